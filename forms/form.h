// Forms: top-level windows laid out in 96-DPI pixels, shown normally or modally.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "forms/gdi.h"

namespace forms {

class Button;
class Control;
class Form;

enum class BorderStyle { Single, Dialog };
enum class Position { Designed, ScreenCenter };
enum class WindowState { Normal, Maximized };

inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;

// Something that holds controls: a form or a group box.
class Container {
 public:
  virtual ~Container() = default;
  virtual HWND Handle() = 0;
  virtual Form& OwnerForm() = 0;
  // The keyboard order of the controls it holds; creation order unless set.
  std::vector<Control*>& TabOrder() { return tabOrder_; }
  void SetTabOrder(std::vector<Control*> order) { tabOrder_ = std::move(order); }

 private:
  std::vector<Control*> tabOrder_;
};

struct FormLayout {
  std::string caption;
  int clientWidth = 0, clientHeight = 0;  // at 96 DPI
  int left = 0, top = 0;                  // at 96 DPI, for Position::Designed
  BorderStyle border = BorderStyle::Single;
  bool systemMenu = true;
  bool minimizeBox = false;
  bool maximizeBox = false;
  COLORREF color = CLR_INVALID;     // a colour of the design; CLR_INVALID: the system colour below
  int systemColor = COLOR_BTNFACE;  // COLOR_BTNFACE or COLOR_WINDOW, its text in the matching colour
  Position position = Position::ScreenCenter;
  WindowState state = WindowState::Normal;
  FontSpec font;
  bool enabled = true;
};

class Form : public Container {
 public:
  explicit Form(const FormLayout& layout);
  ~Form() override;
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  HWND Handle() override { return hwnd_; }
  Form& OwnerForm() override { return *this; }

  void Show();
  void Hide();
  // Asks the close query; a modal form gets the modal result mrCancel instead.
  void Close();
  // Shows the form and runs a nested message loop until the modal result is non-zero and
  // the close query allows it. The application's other windows are disabled meanwhile.
  int ShowModal();
  void SetModalResult(int result) { modalResult_ = result; }
  int ModalResult() const { return modalResult_; }
  bool Modal() const { return modal_; }

  void SetCaption(const std::string& caption);
  std::string Caption() const;
  void SetEnabled(bool enabled);
  bool Enabled() const;
  bool Visible() const;

  COLORREF Color() const { return color_; }
  // The colour of text on the form's background.
  COLORREF TextColor() const { return textColor_; }
  HBRUSH BackgroundBrush() const { return brush_.Get(); }
  HFONT FontHandle() const { return font_.Get(); }
  // The DPI the form is laid out at: its display's.
  int Dpi() const { return dpi_; }
  // Pixels of a 96-DPI layout at the form's DPI.
  int Scale(int pixels) const { return MulDiv(pixels, dpi_, 96); }

  // The buttons that Enter clicks, lowest first where they lie on each other: the default
  // button is the topmost of them that is shown and enabled. Enter clicks it unless the
  // focus is on another push button.
  void SetDefaultButtons(std::vector<Button*> buttons);
  Button* DefaultButton() const;

  // Puts the keyboard focus on the first control of the keyboard order that takes it.
  void FocusFirstControl();

  // The form library's share of the message loop: Tab, Enter and access keys.
  bool HandleKey(const MSG& msg);

  // Controls, with what they hold, whose windows may be made right after the form is shown
  // rather than before: those that other controls cover. Hidden ones wait by themselves.
  void MakeAfterShowing(std::vector<Control*> controls);

  // Control bookkeeping: a control joins its form at its construction, below its siblings,
  // and is placed among its siblings' windows when its own is made.
  void Adopt(Control* control);
  void Placed(Control* control);
  void Unregister(Control* control);
  void BringToFront(Control* control);
  int NextControlId() { return nextId_++; }
  // A control was shown, hidden, enabled or disabled.
  void ControlStateChanged();

 protected:
  // Events: activation as the application's active form, the close query, and Esc
  // (nothing unless the form says what it does).
  virtual void FormActivate() {}
  virtual void FormCloseQuery(bool& CanClose) { (void)CanClose; }
  virtual void EscapePressed() {}
  virtual LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp);

 private:
  friend class GroupBox;
  static LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  void Activated();
  bool AskClose();
  Control* ControlOf(HWND hwnd) const;
  void CollectTabStops(Container& container, std::vector<Control*>& out) const;
  LRESULT ForwardedMessage(UINT msg, WPARAM wp, LPARAM lp, bool& handled);
  // The window's rectangle for the layout at the form's DPI.
  RECT DesignedRect() const;
  void LoadColors();
  // Lays the form out again at a new DPI: its fonts, and each control's place and font.
  void ChangeDpi(int dpi);
  bool MakeControls(bool all);
  bool MayWait(const Control* control) const;

  HWND hwnd_ = nullptr;
  FormLayout layout_;
  DWORD style_ = 0, exStyle_ = 0;
  int dpi_ = 96;
  COLORREF color_ = 0, textColor_ = 0;
  Brush brush_;
  Font font_;
  int modalResult_ = mrNone;
  bool modal_ = false;
  std::map<HWND, Control*> controls_;   // the controls whose windows are made
  std::vector<Control*> adopted_;         // every control, in the order of construction
  std::vector<Control*> stacking_;        // every control, topmost first among its siblings
  std::vector<Control*> waiting_;         // may be made after the first showing
  std::vector<Button*> defaultButtons_;
  int nextId_ = 100;
};

}  // namespace forms
