#include "forms/controls.h"

#include <commctrl.h>

#include "forms/application.h"
#include "forms/comctl.h"
#include "forms/text.h"

namespace forms {
Control::Control(Container& parent, const wchar_t* className, DWORD style, DWORD exStyle, const Bounds& bounds,
                 const std::string& text)
    : form_(parent.OwnerForm()), bounds_(bounds) {
  const Form& f = form_;
  hwnd_ = CreateWindowExW(exStyle, className, Wide(text).c_str(), style | WS_CHILD | WS_CLIPSIBLINGS,
                          f.Scale(bounds.left), f.Scale(bounds.top), f.Scale(bounds.width), f.Scale(bounds.height),
                          parent.Handle(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(form_.NextControlId())),
                          GetModuleHandleW(nullptr), nullptr);
  SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(form_.FontHandle()), FALSE);
  form_.Register(this);
  parent.TabOrder().push_back(this);
}

Control::~Control() {
  form_.Unregister(this);
  if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
}

void Control::SetText(const std::string& text) { SetWindowTextW(hwnd_, Wide(text).c_str()); }

std::string Control::Text() const { return WindowTextOf(hwnd_); }

void Control::SetEnabled(bool enabled) {
  EnableWindow(hwnd_, enabled);
  form_.ControlStateChanged();
}
bool Control::Enabled() const { return IsWindowEnabled(hwnd_) != FALSE; }

void Control::SetVisible(bool visible) {
  ShowWindow(hwnd_, visible ? SW_SHOWNA : SW_HIDE);
  if (visible) InvalidateRect(hwnd_, nullptr, TRUE);
  form_.ControlStateChanged();
}

// Visible as the control's own state, whatever its containers show.
bool Control::Visible() const { return (GetWindowLongPtrW(hwnd_, GWL_STYLE) & WS_VISIBLE) != 0; }

void Control::SetFocus() { ::SetFocus(hwnd_); }

void Control::SetFont(const FontSpec& spec) {
  fontSpec_ = spec;
  font_.Reset(Application::Get().MakeFont(spec, form_.Dpi()));
  SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), TRUE);
}

void Control::ApplyDpi() {
  if (fontSpec_) {
    FontSpec spec = *fontSpec_;
    SetFont(spec);
  } else {
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(form_.FontHandle()), TRUE);
  }
  SetWindowPos(hwnd_, nullptr, form_.Scale(bounds_.left), form_.Scale(bounds_.top), form_.Scale(bounds_.width),
               form_.Scale(bounds_.height), SWP_NOZORDER | SWP_NOACTIVATE);
}

void Control::BringToFront() {
  SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

HBRUSH Control::ColorFor(HDC dc, UINT msg) {
  (void)dc;
  (void)msg;
  return nullptr;
}

// --- Label

Label::Label(Container& parent, const Bounds& bounds, const std::string& text, const LabelStyle& style)
    : Control(parent, L"STATIC",
              WS_VISIBLE | SS_NOPREFIX |
                  (style.align == Align::Center ? SS_CENTER : SS_LEFTNOWORDWRAP) |
                  (style.centerVertically ? SS_CENTERIMAGE : 0),
              0, bounds, text),
      autoSize_(style.autoSize) {
  if (style.font) SetFont(*style.font);
  textColor_ = style.color;
  FitToText();
}

void Label::SetText(const std::string& text) {
  Control::SetText(text);
  FitToText();
  InvalidateRect(hwnd_, nullptr, TRUE);
}

void Label::ApplyDpi() {
  Control::ApplyDpi();
  FitToText();
}

void Label::FitToText() {
  if (!autoSize_) return;
  std::wstring text = Wide(Text());
  RECT r{0, 0, 0, 0};
  {
    win32::UniqueWindowDc dc = win32::WindowDc(hwnd_, reinterpret_cast<HFONT>(SendMessageW(hwnd_, WM_GETFONT, 0, 0)));
    DrawTextW(dc.Get().dc, text.empty() ? L" " : text.c_str(), -1, &r, DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS);
  }
  SetWindowPos(hwnd_, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HBRUSH Label::ColorFor(HDC dc, UINT msg) {
  (void)msg;
  SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, textColor_ == CLR_INVALID ? form_.TextColor() : textColor_);
  SetBkColor(dc, form_.Color());
  return form_.BackgroundBrush();
}

// --- Buttons

Button::Button(Container& parent, const Bounds& bounds, const std::string& caption)
    : ButtonBase(parent, L"BUTTON", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, bounds, caption) {}

void Button::Click() {
  if (OnClick && Enabled()) OnClick();
}

void Button::Command(WORD code) {
  if (code == BN_CLICKED) Click();
}

CheckBox::CheckBox(Container& parent, const Bounds& bounds, const std::string& caption, bool checked)
    : ButtonBase(parent, L"BUTTON", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, bounds, caption) {
  SetChecked(checked);
}

bool CheckBox::Checked() const { return SendMessageW(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void CheckBox::SetChecked(bool checked) {
  SendMessageW(hwnd_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void CheckBox::Click() {
  if (!Enabled()) return;
  SetChecked(!Checked());
  if (OnClick) OnClick();
}

void CheckBox::Command(WORD code) {
  if (code == BN_CLICKED && OnClick) OnClick();
}

HBRUSH CheckBox::ColorFor(HDC dc, UINT msg) {
  (void)msg;
  ::SetTextColor(dc, form_.TextColor());
  SetBkColor(dc, form_.Color());
  return form_.BackgroundBrush();
}

// --- GroupBox

GroupBox::GroupBox(Container& parent, const Bounds& bounds, const std::string& caption)
    : Control(parent, L"BUTTON", WS_VISIBLE | BS_GROUPBOX, WS_EX_CONTROLPARENT, bounds, caption) {
  comctl::SetWindowSubclass(hwnd_, &GroupBox::SubclassProc, 1, reinterpret_cast<DWORD_PTR>(this));
}

GroupBox::~GroupBox() { comctl::RemoveWindowSubclass(hwnd_, &GroupBox::SubclassProc, 1); }

// The group box's own class ignores what its children report; hand it to the form.
LRESULT CALLBACK GroupBox::SubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data) {
  auto* self = reinterpret_cast<GroupBox*>(data);
  switch (msg) {
    case WM_COMMAND:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT: {
      bool handled = false;
      LRESULT result = self->form_.ForwardedMessage(msg, wp, lp, handled);
      if (handled) return result;
      break;
    }
    case WM_ERASEBKGND: {
      RECT rc;
      GetClientRect(hwnd, &rc);
      FillRect(reinterpret_cast<HDC>(wp), &rc, self->form_.BackgroundBrush());
      return 1;
    }
    default:
      break;
  }
  return comctl::DefSubclassProc(hwnd, msg, wp, lp);
}

HBRUSH GroupBox::ColorFor(HDC dc, UINT msg) {
  (void)msg;
  ::SetTextColor(dc, form_.TextColor());
  SetBkColor(dc, form_.Color());
  return form_.BackgroundBrush();
}

// --- Edit and Memo

Edit::Edit(Container& parent, const Bounds& bounds, const std::string& text)
    : Control(parent, L"EDIT", WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, bounds, text) {}

Memo::Memo(Container& parent, const Bounds& bounds)
    : Control(parent, L"EDIT", WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
              WS_EX_CLIENTEDGE, bounds, "") {}

void Memo::SetText(const std::string& text) {
  std::string lines;
  lines.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      lines += "\r\n";
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      lines += c;
    }
  }
  Control::SetText(lines);
}

HBRUSH Memo::ColorFor(HDC dc, UINT msg) {
  (void)msg;
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  ::SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  return GetSysColorBrush(COLOR_WINDOW);
}

// --- ProgressBar

ProgressBar::ProgressBar(Container& parent, const Bounds& bounds, int min, int max, int step)
    : Control(parent, PROGRESS_CLASSW, WS_VISIBLE, 0, bounds, "") {
  SendMessageW(hwnd_, PBM_SETRANGE32, static_cast<WPARAM>(min), static_cast<LPARAM>(max));
  SendMessageW(hwnd_, PBM_SETSTEP, static_cast<WPARAM>(step), 0);
  SendMessageW(hwnd_, PBM_SETPOS, static_cast<WPARAM>(min), 0);
}

void ProgressBar::SetPosition(int position) { SendMessageW(hwnd_, PBM_SETPOS, static_cast<WPARAM>(position), 0); }
int ProgressBar::Position() const { return static_cast<int>(SendMessageW(hwnd_, PBM_GETPOS, 0, 0)); }
void ProgressBar::StepIt() { SendMessageW(hwnd_, PBM_STEPIT, 0, 0); }

// --- Picture

Picture::Picture(Container& parent, const Bounds& bounds, int iconId, int iconSize)
    : Control(parent, L"STATIC", WS_VISIBLE | SS_ICON | SS_REALSIZEIMAGE, 0, bounds, ""),
      iconId_(iconId),
      iconSize_(iconSize) {
  LoadIcon();
}

void Picture::LoadIcon() {
  int size = form_.Scale(iconSize_);
  HICON icon = static_cast<HICON>(
      LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(iconId_), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
  SendMessageW(hwnd_, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
  icon_.Reset(icon);
  // Setting the icon sizes the control to it; the layout's size holds.
  SetWindowPos(hwnd_, nullptr, 0, 0, form_.Scale(bounds_.width), form_.Scale(bounds_.height),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Picture::ApplyDpi() {
  Control::ApplyDpi();
  LoadIcon();
}

HBRUSH Picture::ColorFor(HDC dc, UINT msg) {
  (void)msg;
  SetBkColor(dc, form_.Color());
  return form_.BackgroundBrush();
}

}  // namespace forms
