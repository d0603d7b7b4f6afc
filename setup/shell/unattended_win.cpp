/*
 * Takes an install or an uninstall from its arguments to an exit code without asking anything.
 * RunUnattended prepares the script, then checks the medium, the script, the system folders and
 * the record, and returns before a run starts when one of these fails. After that it reads the
 * titles, picks the target folder of an install and hands the globals and a view to the run. The
 * globals carry the state from step to step, so the order matters: the choice of the folder needs
 * the registry view and the uninstall title set earlier.
 */
#include "setup/shell/unattended_win.h"

#include <windows.h>

#include <exception>

#include "setup/install/install_run_win.h"
#include "setup/run/record_trust_win.h"
#include "setup/run/trust.h"
#include "setup/script/profile.h"
#include "setup/script/script_keys.h"
#include "setup/shell/start_win.h"
#include "setup/shell/texts.h"
#include "setup/system/files_win.h"
#include "setup/uninstall/uninstall_run_win.h"

namespace tol {
namespace {

// A view that shows nothing. The runs ask nothing when unattended; should a box still
// come, its text goes to the log and it gets the answer that changes nothing.
class SilentRunView : public RunView {
 public:
  explicit SilentRunView(RunLog& log) : log_(log) {}
  void SetStatus(const std::string&) override {}
  int Ask(const std::string& text, const std::string& caption, unsigned flags) override {
    return QuietAnswer(log_, text, caption, flags);
  }
  void ShowErrorLog(const std::string&, const std::string&) override {}
  void ShowProgressFrame(bool) override {}
  void SetProgress(int) override {}
  void Pause(int) override {}
  void* OwnerWindow() override { return nullptr; }
  void FinishAndClose() override {}

 private:
  RunLog& log_;
};

// Failures outweigh a restart: a finished run with 2 failures and 3 scheduled gives kExitFailures,
// with 0 and 3 kExitRestart, with 0 and 0 kExitSuccess. The counts matter only for a finished run.
int ExitCodeOf(RunOutcome outcome, int failures, int scheduled) {
  switch (outcome) {
    case RunOutcome::Finished:
      return failures > 0 ? kExitFailures : scheduled > 0 ? kExitRestart : kExitSuccess;
    case RunOutcome::FolderNotMade:
      return kExitFolderNotMade;
    case RunOutcome::Stopped:
    case RunOutcome::NotStarted:
      break;
  }
  return kExitNotStarted;
}

// The target folder of an unattended install: /D=, else the installed product's (an
// upgrade in place, where a trusted record of the script's entry names it), else the
// script's. The log tells which and why.
std::string UnattendedTargetFolder(MainGlobals& g, const Switches& switches) {
  if (switches.folder) {
    g.Log.Message("target folder " + *switches.folder + ": given by /D=");
    return *switches.folder;
  }
  const std::string scriptFolder = DefaultTargetFolder(
      g, ReadProfile(script::kDefaultFolder, script::kFolder, script::kDefaultTargetFolder, g.ScriptFile));
  // The uninstall title is the default for the key name, so g.UnSetupTitle must be set before this
  // function is called.
  const std::string keyName =
      SafeEntryKeyName(ReadProfile(script::kTitle, script::kUnSetupKey, g.UnSetupTitle, g.ScriptFile), scriptFolder);
  const InstalledProduct installed = FindInstalledProduct(keyName, g.View);
  // An entry passed over is only logged; without a folder in the result the script's default is
  // taken.
  if (!installed.passedOver.empty()) g.Log.Message("installed product not followed: " + installed.passedOver);
  if (installed.folder) {
    g.Log.Message("target folder " + *installed.folder + ": the installed product's, named by " + installed.entry +
                  " and its trusted record (an upgrade in place)");
    return *installed.folder;
  }
  g.Log.Message("target folder " + scriptFolder + ": the script's default folder");
  return scriptFolder;
}

}  // namespace

int QuietAnswer(RunLog& log, const std::string& text, const std::string& caption, unsigned flags) {
  log.Message(caption + ": " + text);
  // The flags also carry the icon and the default button, so the type is masked out first:
  // MB_YESNO | MB_ICONQUESTION is 0x24, masked 0x04, and gets IDNO.
  return (flags & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK;
}

// A number outside the list, such as 2, gives "ended", so the result is never null.
const char* OutcomeText(int exitCode) {
  switch (exitCode) {
    case kExitSuccess:
      return "finished";
    case kExitNotStarted:
      return "not started";
    case kExitFolderNotMade:
      return "stopped, the target folder could not be created";
    case kExitFailures:
      return "finished with failures";
    case kExitAlreadyRunning:
      return "not started, another copy is running";
    case kExitRestart:
      return "finished, a restart completes it";
  }
  return "ended";
}

int RunUnattended(MainGlobals& g, const std::string& argument, const Switches& switches, RunView* shown,
                  const RunStarting& starting) {
  g.Unattended = true;
  g.AllUsers = AllUsersLinks(switches);
  const bool copied = PrepareScript(g, argument);
  // Told from the name of the script file, which PrepareScript sets even when it then fails to
  // read the record; the errors below can therefore name the right file.
  const bool uninstall = UninstallScript(g);
  g.Log.Step(std::string(uninstall ? "uninstall" : "install") + (shown ? " with progress only" : " unattended") +
             ", script " + g.ScriptFile);
  // A medium's fault also makes PrepareScript return false, so it is tested first; otherwise it
  // would be logged as a missing script.
  if (!g.MediumFault.empty()) {
    g.Log.Failed("medium", g.ProgramFile, g.MediumFault);
    return kExitNotStarted;
  }
  // An uninstall works from the bytes in memory, so only an install needs the script file to
  // exist.
  if (!copied || (!uninstall && !FileExists(g.ScriptFile))) {
    g.Log.Failed("script", uninstall ? argument : g.ScriptFile, texts::kScriptMissing);
    return kExitNotStarted;
  }
  if (std::string errors = FindSystemFolders(g); !errors.empty()) {
    g.Log.Failed("system", "", errors);
    if (uninstall) DropRecordCopy(g);
    return kExitNotStarted;
  }
  if (uninstall) {
    // The uninstall acts only on the record that the install wrote.
    if (std::string why = RecordDistrust(g.RecordBytes, g.RecordPath); !why.empty()) {
      g.Log.Failed("record", g.RecordPath, why);
      DropRecordCopy(g);
      return kExitNotStarted;
    }
  }
  // The setup title is the default of the uninstall title and must be read first.
  g.SetupTitle = ScriptValue(g, script::kTitle, script::kSetup, script::kDefaultTitle);
  g.UnSetupTitle = ScriptValue(g, script::kTitle, script::kUnSetup, g.SetupTitle);
  g.Tables.Clear();

  SilentRunView silent(g.Log);
  RunView& view = shown ? *shown : silent;
  try {
    if (uninstall) {
      // An empty std::function throws when called, and the default argument is an empty one.
      if (starting) starting(g, "");
      UninstallRun run(g, view);
      run.Run();
      if (run.Outcome() != RunOutcome::Finished) DropRecordCopy(g);
      return ExitCodeOf(run.Outcome(), run.FailureCount(), g.Log.Scheduled());
    }
    InstallChoices choices;
    choices.targetFolder = UnattendedTargetFolder(g, switches);
    choices.overwriteAll = true;
    choices.desktop = choices.startMenu = choices.startup = choices.sendTo = true;
    if (starting) starting(g, choices.targetFolder);
    InstallRun run(g, view, choices);
    run.Run();
    return ExitCodeOf(run.Outcome(), run.FailureCount(), g.Log.Scheduled());
  } catch (const std::exception& e) {
    // An exception can come from the middle of a run, when part of the work is already done.
    g.Log.Failed("run", "", e.what());
    return kExitFailures;
  }
}

}  // namespace tol
