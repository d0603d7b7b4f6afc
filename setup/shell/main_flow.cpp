// The main window's states outside the runs: start-up, read-me, initialisation, folder
// choice, end and close question, and the error-log view.
#include <windows.h>

#include "forms/application.h"
#include "setup/install/collect.h"
#include "setup/install/install_run_win.h"
#include "setup/run/record_trust_win.h"
#include "setup/run/texts.h"
#include "setup/script/fileio.h"
#include "setup/script/pathedge.h"
#include "setup/script/profile.h"
#include "setup/script/script_keys.h"
#include "setup/script/textcodec.h"
#include "setup/shell/back_form.h"
#include "setup/shell/main_form.h"
#include "setup/shell/start_win.h"
#include "setup/shell/texts.h"
#include "setup/shell/unattended_win.h"
#include "setup/shell/window_run_view.h"
#include "setup/system/files_win.h"
#include "setup/uninstall/uninstall_run_win.h"

namespace {

constexpr char kCR = '\r';
constexpr int kProgressOnlyLingerMs = 500;
constexpr UINT kStartProgressOnly = WM_APP + 40;

}  // namespace

bool TfrmMain::Finished() const { return frmBack_.Enabled(); }

void TfrmMain::FinishAndClose() {
  frmBack_.SetEnabled(true);
  SetModalResult(forms::mrOk);
}

bool TfrmMain::UninstallMode() const { return tol::UninstallScript(globals); }

void TfrmMain::SetStartFolder(const std::string& folder) { startFolder_ = folder; }

bool TfrmMain::ScriptPresent() const {
  return !recordCopyFailed_ && (UninstallMode() || tol::FileExists(globals.ScriptFile));
}

// The start-up runs once, when the modal showing first activates the window.
void TfrmMain::FormActivate() {
  if (started_) return;
  started_ = true;
  StartUp();
}

void TfrmMain::StartUp() {
  // From here on only btnEnd and FinishAndClose close the window.
  EnableMenuItem(GetSystemMenu(Handle(), FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED | MF_DISABLED);
  // The run with progress only starts once the window is shown and painted, from the
  // message loop, not while the window is still being activated.
  if (progressOnly_) {
    PostMessageW(Handle(), kStartProgressOnly, 0, 0);
    return;
  }
  Prepare();
  if (readmeShown_) {
    btnContinue.SetFocus();
    return;
  }
  btnContinueClick();
}

void TfrmMain::Prepare() {
  if (prepared_ || progressOnly_) return;
  prepared_ = true;
  const std::string argument = tol::FirstArgument(tol::ProcessCommandLine());
  recordCopyFailed_ = !tol::PrepareScript(globals, argument);
  globals.Log.Step(std::string(UninstallMode() ? "uninstall" : "install") + " with the window, script " +
                   globals.ScriptFile);
  if (!ScriptPresent()) return;

  globals.SetupTitle = tol::ScriptValue(globals, script::kTitle, script::kSetup, script::kDefaultTitle);
  globals.UnSetupTitle = tol::ScriptValue(globals, script::kTitle, script::kUnSetup, globals.SetupTitle);
  const std::string& title = UninstallMode() ? globals.UnSetupTitle : globals.SetupTitle;
  frmBack_.lblBackTitle.SetText(title);
  SetCaption(title);
  if (UninstallMode()) return;

  std::string readmeName = tol::ReadProfile(script::kReadme, script::kFile, "", globals.ScriptFile);
  std::string readmePath = tol::JoinPath(globals.SourceFolder, readmeName);
  if (readmeName.empty() || !tol::FileExists(readmePath)) return;
  readmeShown_ = true;
  // The read-me covers the setup page: its controls are made right after the window shows.
  MakeAfterShowing({&grpMessage, &grpSetupFolder, &grpOption, &btnUnSetup, &btnSetup});
  UseReadmeFont();
  btnContinue.SetVisible(true);
  btnContinue.SetEnabled(true);
  btnEnd.SetEnabled(true);
  fraReadme.SetVisible(true);
  std::string bytes;
  if (tol::ReadWholeFile(readmePath, bytes)) {
    txtReadme.SetText(tol::DecodeTextFile(bytes));
    fraReadme.SetText(tol::ReadProfile(script::kReadme, script::kReadmeTitle, "", globals.ScriptFile));
  } else {
    txtReadme.SetText(std::string(texts::kReadmeUnreadable) + "\r\n" + readmePath);
  }
}

LRESULT TfrmMain::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kStartProgressOnly && progressOnly_) {
    UpdateWindow(Handle());
    StartProgressOnly();
    return 0;
  }
  return Form::WindowProc(msg, wp, lp);
}

void TfrmMain::RunProgressOnly(const std::string& argument, const tol::Switches& switches) {
  progressOnly_.emplace(argument, switches);
}

// The window in its running state from the start: the titles, the folder and the start
// button of the mode shown, nothing enabled, and the run's status and progress.
void TfrmMain::StartProgressOnly() {
  lblMessage.SetText(texts::kInitialising);
  forms::Application::Get().ProcessMessages();
  ProgressOnlyRunView view(*this);
  const auto starting = [this](const tol::MainGlobals& g, const std::string& targetFolder) {
    const bool uninstall = tol::UninstallScript(g);
    const std::string& title = uninstall ? g.UnSetupTitle : g.SetupTitle;
    frmBack_.lblBackTitle.SetText(title);
    SetCaption(title);
    txtFolder.SetText(targetFolder);
    btnContinue.SetVisible(false);
    btnSetup.SetVisible(!uninstall);
    btnUnSetup.SetVisible(uninstall);
    btnEnd.SetText(uninstall ? texts::kEndUninstallCaption : texts::kEndSetupCaption);
    forms::Application::Get().ProcessMessages();
  };
  progressOnlyExitCode_ = tol::RunUnattended(globals, progressOnly_->first, progressOnly_->second, &view, starting);
  // The outcome stays in sight for a moment, so that the person at the keyboard sees the
  // run end rather than a window that vanishes.
  forms::Application& app = forms::Application::Get();
  for (int waited = 0; waited < kProgressOnlyLingerMs && !app.Terminated(); waited += 50) {
    app.ProcessMessages();
    Sleep(50);
  }
  FinishAndClose();
}

void TfrmMain::btnContinueClick() {
  btnContinue.SetEnabled(false);
  btnContinue.SetVisible(false);
  btnEnd.SetEnabled(false);
  fraReadme.SetVisible(false);

  std::string errors;
  lblMessage.SetText(texts::kInitialising);
  forms::Application::Get().ProcessMessages();

  if (!globals.MediumFault.empty()) {
    globals.Log.Failed("medium", globals.ProgramFile, globals.MediumFault);
    errors += std::string(run_texts::kMediumDamaged) + kCR;
  } else if (!ScriptPresent()) {
    errors += std::string(texts::kScriptMissing) + kCR;
  } else if (UninstallMode()) {
    // The uninstall acts only on the record that the install wrote.
    if (std::string why = tol::RecordDistrust(globals.RecordBytes, globals.RecordPath); !why.empty()) {
      globals.Log.Failed("record", globals.RecordPath, why);
      tol::DropRecordCopy(globals);
      errors += std::string(texts::kRecordNotTrusted) + kCR;
    }
  }
  errors += tol::FindSystemFolders(globals);

  std::string raw = tol::ScriptValue(globals, script::kDefaultFolder, script::kFolder, script::kDefaultTargetFolder);
  std::string targetFolder = startFolder_.empty() ? tol::DefaultTargetFolder(globals, raw) : startFolder_;

  globals.Tables.Clear();

  if (tol::FileNamePart(globals.ScriptFile) == script::kScriptFileName) {
    std::string bytes;
    tol::ReadWholeFile(globals.ScriptFile, bytes);
    const tol::ShortcutPlaces named = tol::NamedShortcutPlaces(tol::ProfileSnapshot(bytes));
    if (named.desktop) chkSCutDesktop.SetEnabled(true);
    if (named.startMenu) chkSCutStartMenu.SetEnabled(true);
    if (named.startup) chkSCutStartUp.SetEnabled(true);
    if (named.sendTo) chkSCutSendTo.SetEnabled(true);
  }
  txtFolder.SetText(targetFolder);
  globals.MessageText.clear();

  if (!errors.empty()) {
    globals.Log.Message(errors);
    globals.MessageText = errors;
    btnEnd.SetText(texts::kEndCaption);
    btnEnd.SetEnabled(true);
  } else if (UninstallMode()) {
    globals.MessageText = std::string(texts::kUninstallIntro) + kCR + kCR + texts::kUninstallHowTo;
    btnUnSetup.SetVisible(true);
    btnUnSetup.SetEnabled(true);
    btnSetup.SetVisible(false);
    btnEnd.SetText(texts::kEndUninstallCaption);
    btnEnd.SetEnabled(true);
  } else {
    for (int n = 1; n <= script::kTopMessageLines; ++n)
      globals.MessageText +=
          tol::ReadProfile(script::kTopMessage, script::NumberedKey(script::kMessage, n), "", globals.ScriptFile) + kCR;
    btnSetup.SetVisible(true);
    btnSetup.SetEnabled(true);
    btnUnSetup.SetVisible(false);
    btnEnd.SetText(texts::kEndSetupCaption);
    btnEnd.SetEnabled(true);
    txtFolder.SetEnabled(true);
    btnRefer.SetEnabled(true);
    chkOverWrite.SetEnabled(true);
  }
  if (globals.MessageText == std::string(script::kTopMessageLines, kCR)) globals.MessageText = texts::kSetupIntro;
  lblMessage.SetText(globals.MessageText);
  FocusFirstControl();
}

void TfrmMain::btnReferClick() {
  if (!dlgFolder.Execute()) return;
  std::string path = dlgFolder.FolderPath;
  if (tol::Utf8ToUtf16(path).size() >= 2) path = tol::AddEdgeSlash(path, "B");
  txtFolder.SetText(path);
}

void TfrmMain::btnEndClick() { SetModalResult(forms::mrOk); }

void TfrmMain::FormCloseQuery(bool& CanClose) {
  if (Finished()) return;
  int answer = forms::Application::Get().MessageBox(texts::kCloseQuestion, texts::kCloseCaption,
                                                    MB_YESNO | MB_ICONQUESTION);
  if (answer != IDYES) {
    CanClose = false;
    return;
  }
  if (UninstallMode()) tol::DropRecordCopy(globals);
  FinishAndClose();
}

// Esc closes the window as the user may close it now: with the close question while End is
// enabled; while the window initialises or a run works, nothing can close it, nor does Esc.
void TfrmMain::EscapePressed() {
  if (btnEnd.Enabled()) Close();
}

// The read-me's fixed-pitch typeface is made when the read-me or the error log first shows,
// so that a window that never shows them does not load it.
void TfrmMain::UseReadmeFont() {
  if (readmeFontSet_) return;
  readmeFontSet_ = true;
  txtReadme.SetFont({texts::kGothic, 12, false, SHIFTJIS_CHARSET});
}

void TfrmMain::ShowErrorLog(const std::string& Caption, const std::string& LogText) {
  UseReadmeFont();
  txtReadme.SetText("");
  txtReadme.SetText(LogText);
  btnCloseErrorLog.SetVisible(true);
  fraReadme.SetText(Caption);
  fraReadme.SetVisible(true);
  forms::Application& app = forms::Application::Get();
  while (btnCloseErrorLog.Visible() && !app.Terminated()) {
    Sleep(200);
    app.ProcessMessages();
  }
  fraReadme.SetVisible(false);
}

void TfrmMain::btnCloseErrorLogClick() { btnCloseErrorLog.SetVisible(false); }

void TfrmMain::btnSetupClick() {
  // Nothing can start a second run or change a choice while this one works.
  for (forms::Control* c : std::initializer_list<forms::Control*>{&txtFolder, &btnRefer, &chkOverWrite, &chkSCutDesktop,
                                                                  &chkSCutStartMenu, &chkSCutStartUp, &chkSCutSendTo,
                                                                  &btnSetup, &btnEnd})
    c->SetEnabled(false);
  tol::InstallChoices choices;
  choices.targetFolder = txtFolder.Text();
  choices.overwriteAll = chkOverWrite.Checked();
  choices.desktop = chkSCutDesktop.Checked();
  choices.startMenu = chkSCutStartMenu.Checked();
  choices.startup = chkSCutStartUp.Checked();
  choices.sendTo = chkSCutSendTo.Checked();
  WindowRunView view(*this);
  try {
    tol::InstallRun(globals, view, choices).Run();
  } catch (const std::exception& e) {
    // Never leave the window disabled with no way out.
    forms::Application::Get().MessageBox(e.what(), texts::kRunErrorCaption, MB_OK | MB_ICONSTOP);
    FinishAndClose();
  }
}

void TfrmMain::btnUnSetupClick() {
  btnUnSetup.SetEnabled(false);
  btnEnd.SetEnabled(false);
  WindowRunView view(*this);
  try {
    tol::UninstallRun(globals, view).Run();
  } catch (const std::exception& e) {
    forms::Application::Get().MessageBox(e.what(), texts::kRunErrorCaption, MB_OK | MB_ICONSTOP);
    FinishAndClose();
  }
}
