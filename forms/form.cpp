#include "forms/form.h"

#include <algorithm>
#include <cwctype>

#include "forms/application.h"
#include "forms/controls.h"
#include "forms/text.h"

namespace forms {
namespace {

constexpr wchar_t kFormClass[] = L"TolForm";
constexpr UINT kActivateMessage = WM_APP + 1;

void RegisterFormClass() {
  static bool done = false;
  if (done) return;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = DefWindowProcW;  // replaced per window in StaticProc's first call
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hIcon = LoadIconW(wc.hInstance, MAKEINTRESOURCEW(1));
  wc.lpszClassName = kFormClass;
  RegisterClassExW(&wc);
  done = true;
}

bool EnabledWithAncestors(HWND hwnd) {
  for (HWND h = hwnd; h; h = GetParent(h)) {
    if (!IsWindowEnabled(h)) return false;
    if (!(GetWindowLongPtrW(h, GWL_STYLE) & WS_CHILD)) break;
  }
  return true;
}

// The access key of a caption: the character after a single "&".
wchar_t AccessKey(const std::wstring& text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != L'&') continue;
    if (text[i + 1] == L'&') {
      ++i;
      continue;
    }
    return static_cast<wchar_t>(std::towupper(text[i + 1]));
  }
  return 0;
}

struct Disabling {
  HWND keep;
  std::vector<HWND> disabled;
};

BOOL CALLBACK DisableOthers(HWND h, LPARAM param) {
  auto* d = reinterpret_cast<Disabling*>(param);
  if (h != d->keep && IsWindowVisible(h) && IsWindowEnabled(h)) {
    EnableWindow(h, FALSE);
    d->disabled.push_back(h);
  }
  return TRUE;
}

}  // namespace

Form::Form(const FormLayout& layout) : layout_(layout) {
  Application& app = Application::Get();
  app.Initialize();
  RegisterFormClass();
  color_ = layout.color == CLR_INVALID ? GetSysColor(COLOR_BTNFACE) : layout.color;
  brush_.Reset(CreateSolidBrush(color_));
  font_.Reset(app.MakeFont(layout.font));

  DWORD style = WS_CLIPCHILDREN | WS_CAPTION;
  DWORD exStyle = WS_EX_CONTROLPARENT;
  if (layout.border == BorderStyle::Dialog) {
    style |= WS_DLGFRAME;
    exStyle |= WS_EX_DLGMODALFRAME;
  } else {
    style |= WS_BORDER;
  }
  if (layout.systemMenu) {
    style |= WS_SYSMENU;
    if (layout.minimizeBox) style |= WS_MINIMIZEBOX;
    if (layout.maximizeBox) style |= WS_MAXIMIZEBOX;
  }
  if (!layout.enabled) style |= WS_DISABLED;

  RECT r{0, 0, app.Scale(layout.clientWidth), app.Scale(layout.clientHeight)};
  AdjustWindowRectEx(&r, style, FALSE, exStyle);
  int width = r.right - r.left, height = r.bottom - r.top;
  int x = app.Scale(layout.left), y = app.Scale(layout.top);
  if (layout.position == Position::ScreenCenter) {
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    x = work.left + (work.right - work.left - width) / 2;
    y = work.top + (work.bottom - work.top - height) / 2;
  }
  app.AddForm(this);
  hwnd_ = CreateWindowExW(exStyle, kFormClass, Wide(layout.caption).c_str(), style, x, y, width, height,
                          app.Handle(), nullptr, GetModuleHandleW(nullptr), nullptr);
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Form::StaticProc));
}

Form::~Form() {
  Application::Get().RemoveForm(this);
  if (hwnd_) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
}

LRESULT CALLBACK Form::StaticProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* form = reinterpret_cast<Form*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!form) return DefWindowProcW(hwnd, msg, wp, lp);
  return form->WindowProc(msg, wp, lp);
}

int Form::Scale(int pixels) const { return Application::Get().Scale(pixels); }

void Form::Register(Control* control) {
  controls_[control->Handle()] = control;
}

void Form::Unregister(Control* control) { controls_.erase(control->Handle()); }

Control* Form::ControlOf(HWND hwnd) const {
  auto it = controls_.find(hwnd);
  return it == controls_.end() ? nullptr : it->second;
}

LRESULT Form::ForwardedMessage(UINT msg, WPARAM wp, LPARAM lp, bool& handled) {
  handled = false;
  switch (msg) {
    case WM_COMMAND:
      if (Control* c = ControlOf(reinterpret_cast<HWND>(lp))) {
        c->Command(HIWORD(wp));
        handled = true;
      }
      return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
      if (Control* c = ControlOf(reinterpret_cast<HWND>(lp))) {
        if (HBRUSH b = c->ColorFor(reinterpret_cast<HDC>(wp), msg)) {
          handled = true;
          return reinterpret_cast<LRESULT>(b);
        }
      }
      return 0;
    default:
      return 0;
  }
}

LRESULT Form::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
  bool handled = false;
  LRESULT forwarded = ForwardedMessage(msg, wp, lp, handled);
  if (handled) return forwarded;
  switch (msg) {
    case WM_ERASEBKGND: {
      RECT rc;
      GetClientRect(hwnd_, &rc);
      FillRect(reinterpret_cast<HDC>(wp), &rc, brush_.Get());
      return 1;
    }
    case WM_ACTIVATE:
      if (LOWORD(wp) != WA_INACTIVE) Activated();
      break;
    case kActivateMessage:
      Activated();
      return 0;
    case WM_CLOSE:
      Close();
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd_, msg, wp, lp);
}

// The activation event comes when the form becomes the application's active form, not
// each time the system activates its window again (after a message box, say).
void Form::Activated() {
  Application& app = Application::Get();
  if (app.ActiveForm() == this || !Visible()) return;
  app.SetActiveForm(this);
  FormActivate();
}

void Form::Show() {
  int cmd = layout_.state == WindowState::Maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
  ShowWindow(hwnd_, cmd);
  SetForegroundWindow(hwnd_);
  // The keyboard focus starts on the first control of the keyboard order.
  HWND focus = GetFocus();
  if (!focus || GetAncestor(focus, GA_ROOT) != hwnd_) FocusFirstControl();
  UpdateWindow(hwnd_);
  // A disabled window may not be activated by the system: the event comes anyway.
  PostMessageW(hwnd_, kActivateMessage, 0, 0);
}

void Form::FocusFirstControl() {
  std::vector<Control*> stops;
  CollectTabStops(*this, stops);
  if (!stops.empty()) {
    stops.front()->SetFocus();
  } else {
    SetFocus(hwnd_);
  }
}

void Form::Hide() {
  ShowWindow(hwnd_, SW_HIDE);
  Application& app = Application::Get();
  if (app.ActiveForm() == this) app.SetActiveForm(nullptr);
}

bool Form::AskClose() {
  bool canClose = true;
  FormCloseQuery(canClose);
  return canClose;
}

void Form::Close() {
  if (modal_) {
    modalResult_ = mrCancel;
    return;
  }
  if (!AskClose()) return;
  Hide();
  Application& app = Application::Get();
  if (app.MainForm() == this) app.Terminate();
}

int Form::ShowModal() {
  Application& app = Application::Get();
  if (modal_) return mrNone;
  // Disable the application's other windows that are enabled now, and only those.
  Disabling disabling{hwnd_, {}};
  EnumThreadWindows(GetCurrentThreadId(), &DisableOthers, reinterpret_cast<LPARAM>(&disabling));
  Form* previous = app.ActiveForm();
  modal_ = true;
  modalResult_ = mrNone;
  Show();
  bool quit = false;
  for (;;) {
    if (!app.HandleOneMessage()) {
      quit = true;
      break;
    }
    if (modalResult_ != mrNone) {
      if (AskClose()) break;
      modalResult_ = mrNone;
    }
  }
  for (HWND h : disabling.disabled)
    if (IsWindow(h)) EnableWindow(h, TRUE);
  Hide();
  modal_ = false;
  app.SetActiveForm(previous);
  if (quit) PostQuitMessage(0);
  return modalResult_;
}

void Form::SetCaption(const std::string& caption) { SetWindowTextW(hwnd_, Wide(caption).c_str()); }

std::string Form::Caption() const { return WindowTextOf(hwnd_); }

void Form::SetEnabled(bool enabled) { EnableWindow(hwnd_, enabled); }
bool Form::Enabled() const { return IsWindowEnabled(hwnd_) != FALSE; }
bool Form::Visible() const { return IsWindowVisible(hwnd_) != FALSE; }

void Form::CollectTabStops(Container& container, std::vector<Control*>& out) const {
  for (Control* c : container.TabOrder()) {
    if (auto* group = dynamic_cast<GroupBox*>(c)) {
      CollectTabStops(*group, out);
    } else if (c->TabStop() && IsWindowVisible(c->Handle()) && EnabledWithAncestors(c->Handle())) {
      out.push_back(c);
    }
  }
}

bool Form::HandleKey(const MSG& msg) {
  if (msg.message == WM_KEYDOWN && msg.wParam == VK_TAB) {
    std::vector<Control*> stops;
    CollectTabStops(*this, stops);
    if (stops.empty()) return true;
    HWND focus = GetFocus();
    auto it = std::find_if(stops.begin(), stops.end(), [&](Control* c) { return c->Handle() == focus; });
    bool back = GetKeyState(VK_SHIFT) < 0;
    std::size_t i;
    if (it == stops.end()) {
      i = back ? stops.size() - 1 : 0;
    } else {
      auto at = static_cast<std::size_t>(it - stops.begin());
      i = back ? (at + stops.size() - 1) % stops.size() : (at + 1) % stops.size();
    }
    stops[i]->SetFocus();
    return true;
  }
  if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN) {
    if (auto* button = dynamic_cast<Button*>(ControlOf(msg.hwnd))) {
      button->Click();
      return true;
    }
    return false;
  }
  if (msg.message == WM_SYSCHAR) {
    wchar_t key = static_cast<wchar_t>(std::towupper(static_cast<wchar_t>(msg.wParam)));
    for (auto& [hwnd, control] : controls_) {
      auto* button = dynamic_cast<ButtonBase*>(control);
      if (!button || !IsWindowVisible(hwnd) || !EnabledWithAncestors(hwnd)) continue;
      if (AccessKey(Wide(control->Text())) != key) continue;
      button->SetFocus();
      button->Click();
      return true;
    }
  }
  return false;
}

}  // namespace forms
