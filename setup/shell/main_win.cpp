// Program entry of the setup program (also the installed uninstaller).
#include <windows.h>

#include "forms/application.h"
#include "setup/run/command_line.h"
#include "setup/run/log_file_win.h"
#include "setup/shell/back_form.h"
#include "setup/shell/main_form.h"
#include "setup/shell/start_win.h"
#include "setup/shell/texts.h"
#include "setup/shell/unattended_win.h"
#include "setup/system/files_win.h"
#include "setup/system/startup_win.h"

namespace {

// A command line that cannot be used: a log line and exit code 1 when no question may be
// asked, else a message box.
int RefuseCommandLine(const tol::Switches& switches, tol::LogFile& logFile) {
  if (switches.NoQuestions()) {
    tol::RunLog log;
    if (logFile.IsOpen()) log.Attach(&logFile);
    log.Message(switches.error);
    log.Summary("command line", tol::OutcomeText(tol::kExitNotStarted), tol::kExitNotStarted);
    return tol::kExitNotStarted;
  }
  std::string text = switches.error + "\r\n\r\n" + tol::kSwitchUsage;
  MessageBoxW(nullptr, tol::Wide(text).c_str(), tol::Wide(texts::kApplicationTitle).c_str(), MB_OK | MB_ICONSTOP);
  return tol::kExitNotStarted;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  tol::RestrictLibrarySearch();
  tol::HeldFile(tol::ProgramFile());  // from the start: the uninstaller is copied from it

  const std::vector<std::string> arguments = tol::CommandArguments(tol::ProcessCommandLine());
  const std::string argument = arguments.empty() ? std::string() : arguments.front();
  tol::Switches switches = tol::ParseSwitches(arguments);

  // A second copy ends at once and touches nothing, not even the log file, which may be
  // the running copy's: silently with the window, with its own exit code otherwise.
  const std::optional<tol::InstanceGuard> guard = tol::ClaimSingleInstance(texts::kInstanceMutex);
  if (!guard) return switches.NoQuestions() ? tol::kExitAlreadyRunning : 0;

  tol::LogFile logFile;
  if (switches.logFile && !logFile.Open(*switches.logFile) && switches.error.empty())
    switches.error = "ログファイルを作成できません：" + *switches.logFile + "\r\n" +
                     tol::SystemErrorText(logFile.OpenError());
  if (!switches.error.empty()) return RefuseCommandLine(switches, logFile);

  if (switches.unattended) {
    tol::MainGlobals globals;
    if (logFile.IsOpen()) globals.Log.Attach(&logFile);
    int code = tol::RunUnattended(globals, argument, switches);
    globals.Log.Summary(tol::UninstallScript(globals) ? "uninstall" : "install", tol::OutcomeText(code), code);
    return code;
  }

  forms::Application& app = forms::Application::Get();
  app.Initialize();
  app.SetTitle(texts::kApplicationTitle);

  TfrmBack frmBack;  // the principal window: created first
  TfrmMain frmMain(frmBack);
  if (logFile.IsOpen()) frmMain.globals.Log.Attach(&logFile);
  if (switches.folder) frmMain.SetStartFolder(*switches.folder);
  frmMain.globals.AllUsers = tol::AllUsersLinks(switches);
  if (switches.ProgressOnly()) frmMain.RunProgressOnly(argument, switches);
  frmMain.Prepare();
  frmBack.SetMainForm(&frmMain);
  app.Run();
  if (switches.ProgressOnly()) {
    const int code = frmMain.ProgressOnlyExitCode();
    frmMain.globals.Log.Summary(frmMain.UninstallMode() ? "uninstall" : "install", tol::OutcomeText(code), code);
    return code;
  }
  frmMain.globals.Log.Summary(frmMain.UninstallMode() ? "uninstall" : "install", "window closed", 0);
  return 0;
}
