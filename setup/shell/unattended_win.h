// The unattended run (/S): no window, no question, no pause; the outcome is the exit code.
#pragma once

#include <string>

#include "setup/run/command_line.h"
#include "setup/run/globals.h"

namespace tol {

// Exit codes of an unattended run. With the window the program always ends with 0.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitNotStarted = 1;      // no script or record, no system folders, a bad command line
inline constexpr int kExitFolderNotMade = 3;   // the target folder could not be created
inline constexpr int kExitFailures = 4;        // the run finished, but some of it failed
inline constexpr int kExitAlreadyRunning = 5;  // another copy of the program is running
inline constexpr int kExitRestart = 3010;      // finished; a restart replaces or removes files in use

// Installs, or uninstalls when the argument names an uninstall record, as the window
// would with its defaults: the target folder from /D= or the script, existing files
// overwritten, shortcuts in every place that the script names, the file to open at the
// end left closed, and files to be confirmed at uninstall kept. Writes the steps and
// items to globals.Log (not the summary) and returns the exit code.
int RunUnattended(MainGlobals& globals, const std::string& argument, const Switches& switches);

// The summary's words for an exit code.
const char* OutcomeText(int exitCode);

}  // namespace tol
