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
constexpr UINT kMakeControlsMessage = WM_APP + 2;

void RegisterFormClass(WNDPROC procedure) {
  static bool done = false;
  if (done) return;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = procedure;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hIcon = LoadIconW(wc.hInstance, MAKEINTRESOURCEW(1));
  wc.hIconSm = Application::Get().SmallIcon();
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
  RegisterFormClass(&Form::StaticProc);
  LoadColors();

  style_ = WS_CLIPCHILDREN | WS_CAPTION;
  exStyle_ = WS_EX_CONTROLPARENT;
  if (layout.border == BorderStyle::Dialog) {
    style_ |= WS_DLGFRAME;
    exStyle_ |= WS_EX_DLGMODALFRAME;
  } else {
    style_ |= WS_BORDER;
  }
  if (layout.systemMenu) {
    style_ |= WS_SYSMENU;
    if (layout.minimizeBox) style_ |= WS_MINIMIZEBOX;
    if (layout.maximizeBox) style_ |= WS_MAXIMIZEBOX;
  }
  DWORD style = style_ | (layout.enabled ? 0 : WS_DISABLED);

  dpi_ = app.SystemDpi();
  RECT r = DesignedRect();
  app.AddForm(this);
  // The form comes with the creation, so that WindowProc sees every message of its window.
  hwnd_ = CreateWindowExW(exStyle_, kFormClass, Wide(layout.caption).c_str(), style, r.left, r.top,
                          r.right - r.left, r.bottom - r.top, app.Handle(), nullptr, GetModuleHandleW(nullptr),
                          this);
  // The window may lie on a display of another DPI than the system's: lay it out there.
  if (int dpi = app.DpiOf(hwnd_); dpi != dpi_) {
    dpi_ = dpi;
    r = DesignedRect();
    SetWindowPos(hwnd_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  font_.Reset(app.MakeFont(layout.font, dpi_));
}

RECT Form::DesignedRect() const {
  const Application& app = Application::Get();
  RECT r = app.FrameRect({0, 0, Scale(layout_.clientWidth), Scale(layout_.clientHeight)}, style_, exStyle_, dpi_);
  int width = r.right - r.left, height = r.bottom - r.top;
  int x = Scale(layout_.left), y = Scale(layout_.top);
  if (layout_.position == Position::ScreenCenter) {
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    x = work.left + (work.right - work.left - width) / 2;
    y = work.top + (work.bottom - work.top - height) / 2;
  }
  return {x, y, x + width, y + height};
}

// The design's own colour stays; the system colours follow the user's scheme (a high
// contrast one, say), with the text colour that belongs to the background.
void Form::LoadColors() {
  if (layout_.color != CLR_INVALID) {
    color_ = layout_.color;
    int light = GetRValue(color_) * 299 + GetGValue(color_) * 587 + GetBValue(color_) * 114;
    textColor_ = light >= 128000 ? RGB(0, 0, 0) : RGB(255, 255, 255);
  } else {
    color_ = GetSysColor(layout_.systemColor);
    textColor_ = GetSysColor(layout_.systemColor == COLOR_WINDOW ? COLOR_WINDOWTEXT : COLOR_BTNTEXT);
  }
  brush_.Reset(CreateSolidBrush(color_));
}

void Form::ChangeDpi(int dpi) {
  dpi_ = dpi;
  // The controls take the new font before the old one goes.
  Font old = std::move(font_);
  font_.Reset(Application::Get().MakeFont(layout_.font, dpi_));
  for (auto& [hwnd, control] : controls_) control->ApplyDpi();
  RedrawWindow(hwnd_, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

Form::~Form() {
  Application::Get().RemoveForm(this);
  if (hwnd_) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
}

// The form arrives with WM_NCCREATE, the window's first message, and is let go after
// WM_NCDESTROY, its last (the destructor lets it go before it destroys the window).
LRESULT CALLBACK Form::StaticProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* created = static_cast<Form*>(reinterpret_cast<const CREATESTRUCTW*>(lp)->lpCreateParams);
    created->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
  }
  auto* form = reinterpret_cast<Form*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!form) return DefWindowProcW(hwnd, msg, wp, lp);
  const LRESULT result = form->WindowProc(msg, wp, lp);
  if (msg == WM_NCDESTROY) {  // destroyed with its owner: the form no longer has a window
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    form->hwnd_ = nullptr;
  }
  return result;
}

void Form::Adopt(Control* control) {
  adopted_.push_back(control);
  stacking_.push_back(control);
}

// A window just made goes right below the nearest sibling above it that is made already,
// so that the windows keep the order of the controls whenever they are made.
void Form::Placed(Control* control) {
  controls_[control->Handle()] = control;
  HWND above = HWND_TOP;
  for (Control* c : stacking_) {
    if (c == control) break;
    if (c->Made() && &c->Parent() == &control->Parent()) above = c->Handle();
  }
  SetWindowPos(control->Handle(), above, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void Form::Unregister(Control* control) {
  if (control->Made()) controls_.erase(control->Handle());
  for (std::vector<Control*>* list : {&adopted_, &stacking_, &waiting_})
    list->erase(std::remove(list->begin(), list->end(), control), list->end());
  defaultButtons_.erase(std::remove(defaultButtons_.begin(), defaultButtons_.end(), control), defaultButtons_.end());
}

void Form::BringToFront(Control* control) {
  stacking_.erase(std::remove(stacking_.begin(), stacking_.end(), control), stacking_.end());
  stacking_.insert(stacking_.begin(), control);
  if (control->Made())
    SetWindowPos(control->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void Form::MakeAfterShowing(std::vector<Control*> controls) { waiting_ = std::move(controls); }

// A control may wait when it, or a frame that holds it, is hidden or is one of those the
// form named: nothing of it is in sight.
bool Form::MayWait(const Control* control) const {
  for (const Control* c = control; c; c = dynamic_cast<const Control*>(&c->Parent()))
    if (!c->Visible() || std::find(waiting_.begin(), waiting_.end(), c) != waiting_.end()) return true;
  return false;
}

// Makes the windows of the controls not made yet, but for those that may wait unless all;
// tells whether some are left.
bool Form::MakeControls(bool all) {
  bool left = false;
  const std::vector<Control*> controls = adopted_;
  for (Control* c : controls) {
    if (c->Made()) continue;
    if (all || !MayWait(c)) {
      c->Handle();
    } else {
      left = true;
    }
  }
  if (all) waiting_.clear();
  return left;
}

void Form::SetDefaultButtons(std::vector<Button*> buttons) {
  defaultButtons_ = std::move(buttons);
  ControlStateChanged();
}

Button* Form::DefaultButton() const {
  for (auto it = defaultButtons_.rbegin(); it != defaultButtons_.rend(); ++it)
    if ((*it)->Visible() && (*it)->Enabled()) return *it;
  return nullptr;
}

// The default button shows as such (BS_DEFPUSHBUTTON), for the eye and for screen readers.
void Form::ControlStateChanged() {
  Button* current = DefaultButton();
  for (Button* b : defaultButtons_) b->ShowAsDefault(b == current);
}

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
    case kMakeControlsMessage:
      MakeControls(true);
      return 0;
    case WM_CLOSE:
      Close();
      return 0;
    case DM_GETDEFID:
      if (Button* b = DefaultButton()) return MAKELRESULT(b->Id(), DC_HASDEFID);
      return 0;
    case WM_DPICHANGED: {
      ChangeDpi(HIWORD(wp));
      const RECT* r = reinterpret_cast<const RECT*>(lp);
      SetWindowPos(hwnd_, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_SYSCOLORCHANGE:
      LoadColors();
      for (auto& [hwnd, control] : controls_) SendMessageW(hwnd, WM_SYSCOLORCHANGE, wp, lp);
      RedrawWindow(hwnd_, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN);
      break;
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
  // The controls that could wait are made once the form is shown and painted, before the
  // input that comes meanwhile is handled (or in a loop that its activation runs).
  if (MakeControls(false)) PostMessageW(hwnd_, kMakeControlsMessage, 0, 0);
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
    } else if (c->TabStop() && c->Visible() && c->Enabled() && IsWindowVisible(c->Handle()) &&
               EnabledWithAncestors(c->Handle())) {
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
    auto* button = dynamic_cast<Button*>(ControlOf(msg.hwnd));
    if (!button) button = DefaultButton();
    if (!button) return false;
    button->Click();
    return true;
  }
  if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
    EscapePressed();
    return true;
  }
  if (msg.message == WM_SYSCHAR) {
    wchar_t key = static_cast<wchar_t>(std::towupper(static_cast<wchar_t>(msg.wParam)));
    for (auto& [hwnd, control] : controls_) {
      if (!IsWindowVisible(hwnd) || !EnabledWithAncestors(hwnd)) continue;
      if (AccessKey(Wide(control->Text())) != key) continue;
      if (auto* button = dynamic_cast<ButtonBase*>(control)) {
        button->SetFocus();
        button->Click();
        return true;
      }
      // A frame's letter leads to the first control inside it that takes the focus.
      if (auto* group = dynamic_cast<GroupBox*>(control)) {
        std::vector<Control*> stops;
        CollectTabStops(*group, stops);
        if (stops.empty()) continue;
        stops.front()->SetFocus();
        return true;
      }
    }
  }
  return false;
}

}  // namespace forms
