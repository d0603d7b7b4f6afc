// Controls of the form library. Each is a real Win32 control of its standard class, laid
// out in 96-DPI pixels relative to its container.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "forms/form.h"
#include "forms/gdi.h"

namespace forms {

struct Bounds {
  int left = 0, top = 0, width = 0, height = 0;  // at 96 DPI
};

// A control's window is made when it is first needed: when its form is first shown, when
// something needs its handle, or, for hidden controls and those that its form lets wait,
// right after the form is shown. Until then the control keeps its text and states itself.
class Control {
 public:
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  // The control's window, made now if it is not made yet.
  HWND Handle();
  bool Made() const { return hwnd_ != nullptr; }
  int Id() const { return id_; }
  Container& Parent() const { return parent_; }
  virtual void SetText(const std::string& text);
  std::string Text() const;
  void SetEnabled(bool enabled);
  bool Enabled() const;
  void SetVisible(bool visible);
  bool Visible() const;
  void SetFocus();
  // A font of the control's own instead of its form's.
  void SetFont(const FontSpec& spec);
  // Places the control and sets its font again at its form's DPI.
  virtual void ApplyDpi();
  void SetTextColor(COLORREF color) { textColor_ = color; }
  // Puts the control above its siblings.
  void BringToFront();

  virtual bool TabStop() const { return false; }
  // A notification (WM_COMMAND code) from the control.
  virtual void Command(WORD code) { (void)code; }
  // The background brush for painting the control, or nullptr for the system's.
  virtual HBRUSH ColorFor(HDC dc, UINT msg);

 protected:
  Control(Container& parent, const wchar_t* className, DWORD style, DWORD exStyle, const Bounds& bounds,
          const std::string& text);
  // What a kind of control adds to its window once it is made.
  virtual void Setup() {}
  // The window when it is made, else nullptr: for what only a made window needs.
  HWND Window() const { return hwnd_; }
  // The window style the control will be made with.
  DWORD& StyleToMake() { return style_; }
  Form& form_;
  Bounds bounds_;
  std::optional<FontSpec> fontSpec_;
  Font font_;
  COLORREF textColor_ = CLR_INVALID;  // CLR_INVALID: the form's text colour

 private:
  void Make();
  Container& parent_;
  const wchar_t* className_;
  DWORD style_, exStyle_;
  std::string text_;  // until the window is made
  int id_;
  HWND hwnd_ = nullptr;
};

enum class Align { Left, Center };

struct LabelStyle {
  bool autoSize = false;          // size follows the text; else fixed, text cut at the edges
  Align align = Align::Left;
  bool centerVertically = false;  // one line, centred top to bottom
  std::optional<FontSpec> font;
  COLORREF color = CLR_INVALID;
};

// Text on its container's colour; lines break at carriage returns only, never by wrapping.
class Label : public Control {
 public:
  Label(Container& parent, const Bounds& bounds, const std::string& text, const LabelStyle& style = {});
  void SetText(const std::string& text) override;
  void ApplyDpi() override;
  HBRUSH ColorFor(HDC dc, UINT msg) override;

 private:
  void Setup() override { FitToText(); }
  void FitToText();
  bool autoSize_;
};

// Buttons and check boxes: clicked with the mouse, Space, Enter (push buttons) or their
// access key (the character after "&" in the caption).
class ButtonBase : public Control {
 public:
  std::function<void()> OnClick;
  virtual void Click() = 0;
  bool TabStop() const override { return true; }

 protected:
  using Control::Control;
};

class Button : public ButtonBase {
 public:
  Button(Container& parent, const Bounds& bounds, const std::string& caption);
  void Click() override;
  void Command(WORD code) override;
  // Drawn as the button that Enter clicks, or not.
  void ShowAsDefault(bool isDefault);
};

class CheckBox : public ButtonBase {
 public:
  CheckBox(Container& parent, const Bounds& bounds, const std::string& caption, bool checked = false);
  bool Checked() const;
  void SetChecked(bool checked);
  void Click() override;
  void Command(WORD code) override;
  HBRUSH ColorFor(HDC dc, UINT msg) override;

 private:
  void Setup() override;
  bool checked_;  // until the window is made
};

// A frame with a caption that holds other controls; their notifications reach the form.
class GroupBox : public Control, public Container {
 public:
  GroupBox(Container& parent, const Bounds& bounds, const std::string& caption);
  ~GroupBox() override;
  HWND Handle() override { return Control::Handle(); }
  Form& OwnerForm() override { return form_; }
  HBRUSH ColorFor(HDC dc, UINT msg) override;

 private:
  void Setup() override;
  static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR data);
};

class Edit : public Control {
 public:
  Edit(Container& parent, const Bounds& bounds, const std::string& text = {});
  bool TabStop() const override { return true; }
};

// Read-only text of many lines with a vertical scroll bar; long lines wrap.
class Memo : public Control {
 public:
  Memo(Container& parent, const Bounds& bounds);
  // Any of CR, LF and CR LF starts a new line.
  void SetText(const std::string& text) override;
  bool TabStop() const override { return true; }
  HBRUSH ColorFor(HDC dc, UINT msg) override;
};

class ProgressBar : public Control {
 public:
  ProgressBar(Container& parent, const Bounds& bounds, int min = 0, int max = 100, int step = 10);
  void SetPosition(int position);
  int Position() const;
  void StepIt();

 private:
  void Setup() override;
  int min_, max_, step_;
};

// An icon of the program's resources at the top-left of the control, iconSize pixels
// square at 96 DPI.
class Picture : public Control {
 public:
  Picture(Container& parent, const Bounds& bounds, int iconId, int iconSize);
  void ApplyDpi() override;
  HBRUSH ColorFor(HDC dc, UINT msg) override;

 private:
  void Setup() override { LoadIcon(); }
  // Loads the icon's image of the size at the form's DPI.
  void LoadIcon();
  int iconId_;
  int iconSize_;
  win32::UniqueIcon icon_;
};

}  // namespace forms
