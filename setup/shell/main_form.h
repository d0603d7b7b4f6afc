// The main window: the one window the user works with, shown modally over the
// background window.
#pragma once

#include "forms/controls.h"
#include "forms/form.h"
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

 protected:
  void FormActivate() override;
  void FormCloseQuery(bool& CanClose) override;
  void EscapePressed() override;

 private:
  void StartUp();
  void btnContinueClick();
  void btnReferClick();
  void btnEndClick();
  void btnCloseErrorLogClick();
  void btnSetupClick();
  void btnUnSetupClick();
  bool ScriptPresent() const;

  TfrmBack& frmBack_;
  bool started_ = false;
  bool recordCopyFailed_ = false;
  std::string startFolder_;
};
