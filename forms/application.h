// The application object: its title, its forms, the message loop and message boxes.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "forms/gdi.h"

namespace forms {

class Form;

class Application {
 public:
  static Application& Get();

  // Common controls and the application window; call once before creating forms.
  void Initialize();

  // The title of the application's taskbar button.
  void SetTitle(const std::string& title);
  std::string Title() const;
  // The hidden window that owns every form.
  HWND Handle() const { return window_; }

  // Shows the principal form (the first form created) and runs the message loop until
  // Terminate. Returns the process exit code.
  int Run();
  // Handles every message that is waiting, then returns.
  void ProcessMessages();
  // Waits for one message and handles it; false when the loop is to end.
  bool HandleOneMessage();
  void Terminate();
  bool Terminated() const { return terminated_; }

  // A system message box owned by the active form. Returns the button (IDYES, IDNO, IDOK...).
  int MessageBox(const std::string& text, const std::string& caption, UINT flags);

  Form* MainForm() const { return forms_.empty() ? nullptr : forms_.front(); }
  Form* ActiveForm() const { return active_; }

  // The system's DPI: the primary display's when the program started.
  int SystemDpi() const { return dpi_; }
  // The DPI that a window is shown at: its display's where the system can tell it, else
  // the system's.
  int DpiOf(HWND window) const;
  // The window rectangle around a client rectangle, with the frame at that DPI.
  RECT FrameRect(RECT client, DWORD style, DWORD exStyle, int dpi) const;
  // The program's icon (resource 1) in the system's small size; shared, not to be destroyed.
  HICON SmallIcon() const;
  // A font of the layouts at that DPI; the caller owns it.
  HFONT MakeFont(const FontSpec& spec, int dpi) const;

  // Bookkeeping of the form library.
  void AddForm(Form* form);
  void RemoveForm(Form* form);
  void SetActiveForm(Form* form) { active_ = form; }
  Form* FormOf(HWND hwnd) const;

 private:
  Application() = default;
  void Dispatch(MSG& msg);

  HWND window_ = nullptr;
  std::vector<Form*> forms_;
  Form* active_ = nullptr;
  bool terminated_ = false;
  int exitCode_ = 0;
  int dpi_ = 96;
};

}  // namespace forms
