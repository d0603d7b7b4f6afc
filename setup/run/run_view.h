// What a run needs of the window it runs in. The main window implements it; tests give a
// run a scripted view and drive it without a window.
#pragma once

#include <string>

namespace tol {

class RunView {
 public:
  virtual ~RunView() = default;
  // The status line; the window repaints before the work goes on.
  virtual void SetStatus(const std::string& text) = 0;
  // A message box with the platform's flags; returns the answer (IDYES, IDNO, IDOK).
  virtual int Ask(const std::string& text, const std::string& caption, unsigned flags) = 0;
  // The failure details, shown until the user goes on.
  virtual void ShowErrorLog(const std::string& caption, const std::string& log) = 0;
  virtual void ShowProgressFrame(bool visible) = 0;
  // The copy progress in percent, on the bar and its label; the window repaints.
  virtual void SetProgress(int percent) = 0;
  // One of the fixed pauses that pace the visible run.
  virtual void Pause(int milliseconds) = 0;
  // The window that owns what the shell opens at the end (an HWND).
  virtual void* OwnerWindow() = 0;
  // Ends the program: the finished mark, then the window closes.
  virtual void FinishAndClose() = 0;
};

// How a run ended, for the exit code of an unattended run.
enum class RunOutcome {
  Finished,        // every step ran (some may have failed)
  Stopped,         // the user declined to go on
  FolderNotMade,   // the target folder could not be created
  NotStarted,      // the run could not start (no working folder, say)
};

// The user's choices, taken from the window when the run starts.
struct InstallChoices {
  std::string targetFolder;
  bool overwriteAll = true;
  bool desktop = false;
  bool startMenu = false;
  bool startup = false;
  bool sendTo = false;
};

}  // namespace tol
