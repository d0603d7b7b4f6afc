// The main window: the one window the user works with, shown modally over the
// background window.
#pragma once

#include "forms/controls.h"
#include "forms/form.h"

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

 protected:
  void FormActivate() override;
  void FormCloseQuery(bool& CanClose) override;

 private:
  void btnEndClick();
  void btnCloseErrorLogClick();

  TfrmBack& frmBack_;
  bool started_ = false;
};
