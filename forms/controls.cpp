/*
 * Lets a control be used before its window exists: setters and getters work on stored fields until
 * Handle() makes the window, and on the window itself from then on. Make creates it at scaled
 * bounds, gives it font and text, enters it in the form's map and then runs the derived class's
 * Setup. Notifications and colour requests come back through the form, which finds the control by
 * its window handle and calls Command or ColorFor. Bounds stay in 96-DPI pixels and are scaled
 * afresh at each DPI change.
 */
#include "forms/controls.h"

#include <commctrl.h>

#include "forms/application.h"
#include "forms/comctl.h"
#include "forms/text.h"

namespace forms {
// No window is made here. form_ has to stay declared before id_, because the id is drawn from the
// form while the members are initialised.
Control::Control(Container& parent, const wchar_t* className, DWORD style, DWORD exStyle, const Bounds& bounds,
                 const std::string& text)
    : form_(parent.OwnerForm()),
      bounds_(bounds),
      parent_(parent),
      className_(className),
      style_(style | WS_CHILD | WS_CLIPSIBLINGS),
      exStyle_(exStyle),
      text_(text),
      id_(form_.NextControlId()) {
  form_.Adopt(this);
  parent.TabOrder().push_back(this);
}

Control::~Control() {
  // Off the form's lists first, so that messages sent while the window is destroyed no longer find
  // this half-destroyed object.
  form_.Unregister(this);
  // A parent window takes its children with it when it is destroyed and hwnd_ is not cleared then,
  // hence the IsWindow test.
  if (hwnd_ && IsWindow(hwnd_)) DestroyWindow(hwnd_);
}

// Returns null when creation fails; hwnd_ then stays null and the next call tries again.
HWND Control::Handle() {
  if (!hwnd_) Make();
  return hwnd_;
}

void Control::Make() {
  HWND parent = parent_.Handle();  // a group box is made before what it holds
  const Form& f = form_;
  // The text comes after the font, so that a long text is laid out once, in its own font.
  hwnd_ = CreateWindowExW(exStyle_, className_, L"", style_, f.Scale(bounds_.left),
                          f.Scale(bounds_.top), f.Scale(bounds_.width), f.Scale(bounds_.height), parent,
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(id_)), GetModuleHandleW(nullptr), nullptr);
  if (!hwnd_) return;
  if (fontSpec_) font_.Reset(Application::Get().MakeFont(*fontSpec_, form_.Dpi()));
  SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(fontSpec_ ? font_.Get() : form_.FontHandle()), FALSE);
  // Set before Placed enters the window in the form's map, so a notification caused by this first
  // text reaches no Command.
  if (!text_.empty()) SetWindowTextW(hwnd_, Wide(text_).c_str());
  // The window holds the text from here on; the swap also frees the string's memory.
  std::string().swap(text_);
  // Placed calls Handle() itself, which is why hwnd_ must be set by now. It precedes Setup so that
  // messages Setup provokes already find the control.
  form_.Placed(this);
  Setup();
}

void Control::SetText(const std::string& text) {
  if (hwnd_) {
    SetWindowTextW(hwnd_, Wide(text).c_str());
  } else {
    text_ = text;
  }
}

std::string Control::Text() const { return hwnd_ ? WindowTextOf(hwnd_) : text_; }

void Control::SetEnabled(bool enabled) {
  if (hwnd_) {
    EnableWindow(hwnd_, enabled);
  } else {
    style_ = enabled ? style_ & ~WS_DISABLED : style_ | WS_DISABLED;
  }
  // The form's default button is the last of its candidates that is visible and enabled, so each
  // change of either state has it chosen again.
  form_.ControlStateChanged();
}

bool Control::Enabled() const { return hwnd_ ? IsWindowEnabled(hwnd_) != FALSE : (style_ & WS_DISABLED) == 0; }

void Control::SetVisible(bool visible) {
  if (!hwnd_ && visible && form_.Visible()) Handle();  // in sight from now on
  // Tested again because the line above may just have made the window. On a form not yet shown
  // only the style bit changes, and the window is later created with it.
  if (hwnd_) {
    ShowWindow(hwnd_, visible ? SW_SHOWNA : SW_HIDE);
    if (visible) InvalidateRect(hwnd_, nullptr, TRUE);
  } else {
    style_ = visible ? style_ | WS_VISIBLE : style_ & ~WS_VISIBLE;
  }
  form_.ControlStateChanged();
}

// Visible as the control's own state, whatever its containers show.
bool Control::Visible() const {
  // Reads the style bit because IsWindowVisible also needs visible ancestors: the form picks its
  // default button and the controls to make before it is on screen itself.
  return ((hwnd_ ? static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_STYLE)) : style_) & WS_VISIBLE) != 0;
}

void Control::SetFocus() { ::SetFocus(Handle()); }

void Control::SetFont(const FontSpec& spec) {
  fontSpec_ = spec;
  if (!hwnd_) return;
  font_.Reset(Application::Get().MakeFont(spec, form_.Dpi()));
  SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), TRUE);
}

void Control::ApplyDpi() {
  if (!hwnd_) return;  // made at the form's DPI of its time
  if (fontSpec_) {
    // A copy, since SetFont assigns to fontSpec_ and would otherwise be handed a reference to that
    // same object.
    FontSpec spec = *fontSpec_;
    SetFont(spec);
  } else {
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(form_.FontHandle()), TRUE);
  }
  // Scaled from the 96-DPI bounds, not from the current size, so rounding does not build up over
  // several changes: a width of 100 becomes 150 at 144 DPI.
  SetWindowPos(hwnd_, nullptr, form_.Scale(bounds_.left), form_.Scale(bounds_.top), form_.Scale(bounds_.width),
               form_.Scale(bounds_.height), SWP_NOZORDER | SWP_NOACTIVATE);
}

void Control::BringToFront() { form_.BringToFront(this); }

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
  // Without a window this only records the spec; Make builds the font.
  if (style.font) SetFont(*style.font);
  textColor_ = style.color;
}

void Label::SetText(const std::string& text) {
  Control::SetText(text);
  if (!Made()) return;
  FitToText();
  InvalidateRect(Window(), nullptr, TRUE);
}

// The base class puts back the layout's fixed size, so an auto-sized label has to be measured
// after it, in the new font.
void Label::ApplyDpi() {
  Control::ApplyDpi();
  FitToText();
}

void Label::FitToText() {
  HWND hwnd = Window();
  if (!autoSize_ || !hwnd) return;
  std::wstring text = Wide(Text());
  RECT r{0, 0, 0, 0};
  {
    win32::UniqueWindowDc dc = win32::WindowDc(hwnd, reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0)));
    // DT_CALCRECT draws nothing and only grows r to fit the text. An empty text is measured as one
    // space, so the label keeps the height of a line.
    DrawTextW(dc.Get().dc, text.empty() ? L" " : text.c_str(), -1, &r, DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS);
  }
  SetWindowPos(hwnd, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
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

// The form also calls this directly for Enter and access keys, where no disabled window stops the
// click, so the state is checked here.
void Button::Click() {
  if (OnClick && Enabled()) OnClick();
}

void Button::Command(WORD code) {
  if (code == BN_CLICKED) Click();
}

void Button::ShowAsDefault(bool isDefault) {
  const DWORD type = isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
  if (HWND hwnd = Window()) {
    // The form calls this for its candidate buttons at every state change; comparing first avoids
    // needless repaints.
    if ((static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)) & BS_TYPEMASK) != type)
      SendMessageW(hwnd, BM_SETSTYLE, type, TRUE);
  } else {
    // The button type is a number in the low bits, not a flag, so the old type is cleared before
    // the new one is put in.
    StyleToMake() = (StyleToMake() & ~static_cast<DWORD>(BS_TYPEMASK)) | type;
  }
}

CheckBox::CheckBox(Container& parent, const Bounds& bounds, const std::string& caption, bool checked)
    : ButtonBase(parent, L"BUTTON", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, bounds, caption),
      checked_(checked) {}

void CheckBox::Setup() { SetChecked(checked_); }

// An auto check box toggles itself without touching checked_, so once the window exists only its
// own answer counts.
bool CheckBox::Checked() const {
  return Window() ? SendMessageW(Window(), BM_GETCHECK, 0, 0) == BST_CHECKED : checked_;
}

void CheckBox::SetChecked(bool checked) {
  checked_ = checked;
  if (Window()) SendMessageW(Window(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// For clicks made by the program, such as an access key: the window has not toggled, so the state
// is flipped here before OnClick.
void CheckBox::Click() {
  if (!Enabled()) return;
  SetChecked(!Checked());
  if (OnClick) OnClick();
}

// When BN_CLICKED arrives the window has already toggled itself; flipping here as well would undo
// the click.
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
    : Control(parent, L"BUTTON", WS_VISIBLE | BS_GROUPBOX, WS_EX_CONTROLPARENT, bounds, caption) {}

void GroupBox::Setup() {
  comctl::SetWindowSubclass(Window(), &GroupBox::SubclassProc, 1, reinterpret_cast<DWORD_PTR>(this));
}

// Runs before the base destructor destroys the window, so SubclassProc is not called with a
// GroupBox that is already gone.
GroupBox::~GroupBox() {
  if (Made()) comctl::RemoveWindowSubclass(Window(), &GroupBox::SubclassProc, 1);
}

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

// Edit controls break lines at CR LF only, so each kind of line end becomes that pair:
// "a\nb\r\nc\r" turns into a, b and c, each followed by CR LF.
void Memo::SetText(const std::string& text) {
  std::string lines;
  // Room for some growth, 1700 bytes for a text of 1600; the string still grows if there are more
  // line ends.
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

// A read-only edit asks for its colours as a static control does and would come out grey; this
// gives it the window colours. The system owns the returned brush, so it must not be deleted.
HBRUSH Memo::ColorFor(HDC dc, UINT msg) {
  (void)msg;
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  ::SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  return GetSysColorBrush(COLOR_WINDOW);
}

// --- ProgressBar

ProgressBar::ProgressBar(Container& parent, const Bounds& bounds, int min, int max, int step)
    : Control(parent, PROGRESS_CLASSW, WS_VISIBLE, 0, bounds, ""), min_(min), max_(max), step_(step) {}

// The range goes first because the bar clamps positions to it.
void ProgressBar::Setup() {
  SendMessageW(Window(), PBM_SETRANGE32, static_cast<WPARAM>(min_), static_cast<LPARAM>(max_));
  SendMessageW(Window(), PBM_SETSTEP, static_cast<WPARAM>(step_), 0);
  SendMessageW(Window(), PBM_SETPOS, static_cast<WPARAM>(min_), 0);
}

// No field keeps a position for later, so setting one makes the window at once.
void ProgressBar::SetPosition(int position) {
  SendMessageW(Handle(), PBM_SETPOS, static_cast<WPARAM>(position), 0);
}
int ProgressBar::Position() const {
  return Window() ? static_cast<int>(SendMessageW(Window(), PBM_GETPOS, 0, 0)) : min_;
}
// Moves on by step_: with a range of 0 to 100 and a step of 10, three calls after Setup give 30.
void ProgressBar::StepIt() { SendMessageW(Handle(), PBM_STEPIT, 0, 0); }

// --- Picture

Picture::Picture(Container& parent, const Bounds& bounds, int iconId, int iconSize)
    : Control(parent, L"STATIC", WS_VISIBLE | SS_ICON | SS_REALSIZEIMAGE, 0, bounds, ""),
      iconId_(iconId),
      iconSize_(iconSize) {}

void Picture::LoadIcon() {
  HWND hwnd = Window();
  if (!hwnd) return;
  int size = form_.Scale(iconSize_);
  HICON icon = static_cast<HICON>(
      LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(iconId_), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
  // The control gets the new icon before icon_ lets go of the old one, so it does not hold a
  // destroyed handle.
  SendMessageW(hwnd, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
  icon_.Reset(icon);
  // Setting the icon sizes the control to it; the layout's size holds.
  SetWindowPos(hwnd, nullptr, 0, 0, form_.Scale(bounds_.width), form_.Scale(bounds_.height),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Loads the image again at the new size instead of stretching it: an icon of 32 is asked for at 48
// at 144 DPI.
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
