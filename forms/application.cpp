#include "forms/application.h"

#include <commctrl.h>

#include <algorithm>

#include "forms/comctl.h"
#include "forms/form.h"
#include "forms/text.h"

namespace forms {
namespace {

constexpr wchar_t kApplicationClass[] = L"TolApplication";

// Functions of newer Windows (10, version 1607 on), looked up so that the programs still
// start on older ones.
template <class Fn>
Fn User32Function(const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

LRESULT CALLBACK ApplicationProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CLOSE) {
    // Closing the taskbar button closes the form the user works with: a modal form asks
    // its own close query, rather than the principal form ending the program under it.
    Application& app = Application::Get();
    Form* target = app.ActiveForm() && app.ActiveForm()->Modal() ? app.ActiveForm() : app.MainForm();
    if (target) target->Close();
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

Application& Application::Get() {
  static Application app;
  return app;
}

void Application::Initialize() {
  if (window_) return;
  comctl::Initialize(ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS);

  dpi_ = GetDeviceCaps(win32::WindowDc(nullptr).Get().dc, LOGPIXELSY);
  if (dpi_ <= 0) dpi_ = 96;

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = ApplicationProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hIcon = LoadIconW(wc.hInstance, MAKEINTRESOURCEW(1));
  wc.hIconSm = SmallIcon();
  wc.lpszClassName = kApplicationClass;
  RegisterClassExW(&wc);
  // A window without size that carries the taskbar button and owns every form, so that
  // the forms themselves have no buttons there.
  int x = GetSystemMetrics(SM_CXSCREEN) / 2, y = GetSystemMetrics(SM_CYSCREEN) / 2;
  window_ = CreateWindowExW(0, kApplicationClass, L"", WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU |
                            WS_MINIMIZEBOX, x, y, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
}

HICON Application::SmallIcon() const {
  // Its own image of the small size rather than the large one shrunk by the system.
  return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON,
                                       GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_SHARED));
}

void Application::SetTitle(const std::string& title) { SetWindowTextW(window_, Wide(title).c_str()); }

std::string Application::Title() const { return WindowTextOf(window_); }

int Application::DpiOf(HWND window) const {
  using DpiForWindow = UINT(WINAPI*)(HWND);
  const auto dpiForWindow = User32Function<DpiForWindow>("GetDpiForWindow");
  UINT dpi = dpiForWindow && window ? dpiForWindow(window) : 0;
  return dpi > 0 ? static_cast<int>(dpi) : dpi_;
}

RECT Application::FrameRect(RECT client, DWORD style, DWORD exStyle, int dpi) const {
  using AdjustForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  const auto adjustForDpi = User32Function<AdjustForDpi>("AdjustWindowRectExForDpi");
  if (!adjustForDpi || !adjustForDpi(&client, style, FALSE, exStyle, static_cast<UINT>(dpi)))
    AdjustWindowRectEx(&client, style, FALSE, exStyle);
  return client;
}

HFONT Application::MakeFont(const FontSpec& spec, int dpi) const {
  return CreateFontW(-MulDiv(spec.pixelHeight, dpi, 96), 0, 0, 0, FW_NORMAL, spec.italic, FALSE, FALSE, spec.charset,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                     Wide(spec.face).c_str());
}

void Application::AddForm(Form* form) { forms_.push_back(form); }

void Application::RemoveForm(Form* form) {
  forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end());
  if (active_ == form) active_ = nullptr;
}

Form* Application::FormOf(HWND hwnd) const {
  for (Form* f : forms_)
    if (f->Handle() == hwnd) return f;
  return nullptr;
}

void Application::Dispatch(MSG& msg) {
  // Keyboard use of the forms: Tab order, Enter on buttons, access keys.
  if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) {
    HWND top = GetAncestor(msg.hwnd, GA_ROOT);
    if (Form* form = FormOf(top); form && form->HandleKey(msg)) return;
  }
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

bool Application::HandleOneMessage() {
  MSG msg;
  BOOL got = GetMessageW(&msg, nullptr, 0, 0);
  if (got == 0 || got == -1) {
    terminated_ = true;
    exitCode_ = got == 0 ? static_cast<int>(msg.wParam) : exitCode_;
    return false;
  }
  Dispatch(msg);
  return true;
}

void Application::ProcessMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      terminated_ = true;
      PostQuitMessage(static_cast<int>(msg.wParam));  // leave it for the loop that owns it
      return;
    }
    Dispatch(msg);
  }
}

int Application::Run() {
  if (Form* main = MainForm()) {
    ShowWindow(window_, SW_SHOWNOACTIVATE);
    main->Show();
  }
  while (!terminated_ && HandleOneMessage()) {
  }
  // A quit posted inside a nested loop ends this loop too.
  MSG msg;
  while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
  return exitCode_;
}

void Application::Terminate() {
  if (!terminated_) PostQuitMessage(0);
  terminated_ = true;
}

int Application::MessageBox(const std::string& text, const std::string& caption, UINT flags) {
  HWND owner = active_ ? active_->Handle() : (MainForm() ? MainForm()->Handle() : window_);
  return ::MessageBoxW(owner, Wide(text).c_str(), Wide(caption).c_str(), flags);
}

}  // namespace forms
