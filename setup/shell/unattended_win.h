// The unattended runs: /S (no window) and /PASSIVE (the window shows the progress only);
// no question, no pause; the outcome is the exit code.
#pragma once

#include <functional>
#include <string>

#include "setup/run/command_line.h"
#include "setup/run/globals.h"
#include "setup/run/run_view.h"

namespace tol {

// Exit codes of an unattended run, as deployment tools read them. With the window the
// program always ends with 0.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitNotStarted = 1;         // no script or record, no system folders, a bad command line
inline constexpr int kExitFolderNotMade = 3;      // the target folder could not be created
inline constexpr int kExitFailures = 4;           // the run finished, but some of it failed
inline constexpr int kExitAlreadyRunning = 1618;  // another copy runs: "another installation is in progress"
inline constexpr int kExitRestart = 3010;         // finished; a restart replaces or removes files in use

// The answer of an unattended run to a box that should not come: its text goes to the log,
// and the answer is the one that changes nothing (No, or OK).
int QuietAnswer(RunLog& log, const std::string& text, const std::string& caption, unsigned flags);

// Called once the script is read and the target folder chosen ("" for an uninstall),
// just before the run starts: the window of /PASSIVE shows its titles then.
using RunStarting = std::function<void(const MainGlobals&, const std::string& targetFolder)>;

// Installs, or uninstalls when the argument names an uninstall record, as the window
// would with its defaults: the target folder from /D=, else the folder of the installed
// product that a trusted record of the script's entry names (an upgrade in place), else
// the script's; existing files overwritten, shortcuts in every place that the script
// names, the file to open at the end left closed, and files to be confirmed at uninstall
// kept. The run shows itself in view (nothing when null). Writes the steps and items to
// globals.Log (not the summary) and returns the exit code.
int RunUnattended(MainGlobals& globals, const std::string& argument, const Switches& switches,
                  RunView* view = nullptr, const RunStarting& starting = {});

// The summary's words for an exit code.
const char* OutcomeText(int exitCode);

}  // namespace tol
