// The main window: the one window the user works with, shown modally over the
// background window.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "forms/controls.h"
#include "forms/form.h"
#include "setup/run/command_line.h"
#include "setup/run/globals.h"
#include "setup/shell/folder_dialog.h"

class TfrmBack;

class TfrmMain : public forms::Form {
 public:
  explicit TfrmMain(TfrmBack& frmBack);

  // Ends the work: sets the finished mark and the modal result, so that the window
  // closes without the close question at the modal loop's next turn.
  void FinishAndClose();
  // The finished mark: the background window's enabled state.
  bool Finished() const;

  forms::GroupBox grpMessage;
  forms::Label lblMessage;
  forms::GroupBox fraStatus;
  forms::ProgressBar prgStatus;
  forms::Label lblStatus;
  forms::GroupBox grpSetupFolder;
  forms::Edit txtFolder;
  forms::Button btnRefer;
  forms::GroupBox grpOption;
  forms::CheckBox chkOverWrite;
  forms::GroupBox fraShortCut;
  forms::CheckBox chkSCutDesktop;
  forms::CheckBox chkSCutStartMenu;
  forms::CheckBox chkSCutStartUp;
  forms::CheckBox chkSCutSendTo;
  forms::GroupBox fraReadme;
  forms::Memo txtReadme;
  forms::Button btnUnSetup;
  forms::Button btnSetup;
  forms::Button btnContinue;
  forms::Button btnCloseErrorLog;
  forms::Button btnEnd;
  TFolderDialog dlgFolder;

  // The shared state of the window and the runs.
  tol::MainGlobals globals;

  // The error-log view: shows the text in the read-me frame under the caption and waits
  // until the user presses btnCloseErrorLog.
  void ShowErrorLog(const std::string& Caption, const std::string& LogText);
  // Uninstall mode: the script is the record's copy UNSETUP.INI.
  bool UninstallMode() const;
  // The target folder first offered, in place of the script's (/D=<folder>).
  void SetStartFolder(const std::string& folder);
  // /PASSIVE: the window runs the install or uninstall at once, as /S would, shows only
  // its progress and closes itself at the end; the run's exit code is kept.
  void RunProgressOnly(const std::string& argument, const tol::Switches& switches);
  int ProgressOnlyExitCode() const { return progressOnlyExitCode_; }
  // Reads the script and puts both windows in their first state before they are shown, so
  // that their first painting shows the titles and the read-me; runs by itself at the
  // first activation when not called before.
  void Prepare();

 protected:
  void FormActivate() override;
  void FormCloseQuery(bool& CanClose) override;
  void EscapePressed() override;
  LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  void StartUp();
  void btnContinueClick();
  void btnReferClick();
  void btnEndClick();
  void btnCloseErrorLogClick();
  void btnSetupClick();
  void btnUnSetupClick();
  bool ScriptPresent() const;
  void UseReadmeFont();
  void StartProgressOnly();

  TfrmBack& frmBack_;
  bool started_ = false;
  bool prepared_ = false;
  bool readmeShown_ = false;  // the read-me is the first page: 続行 goes on from it
  bool readmeFontSet_ = false;
  bool recordCopyFailed_ = false;
  std::string startFolder_;
  std::optional<std::pair<std::string, tol::Switches>> progressOnly_;  // the argument and switches of /PASSIVE
  int progressOnlyExitCode_ = 0;
};
