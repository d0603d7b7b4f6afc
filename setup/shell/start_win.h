// The start of both ways to run the program (the window and the unattended run): where
// the script is, and the system folders it needs.
#pragma once

#include <string>

#include "setup/install/globals.h"

namespace tol {

// Sets the source and temporary folders and the script file. When the argument names an
// uninstall record, the script is the record's copy in the temporary folder; false when
// that copy could not be made.
bool PrepareScript(MainGlobals& globals, const std::string& argument);

// Uninstall mode: the script is the record's copy.
bool UninstallScript(const MainGlobals& globals);

// Reads the Windows, system and Program Files folders; returns the error lines (each
// ending with CR) for what the system did not give, "" when all is there.
std::string FindSystemFolders(MainGlobals& globals);

}  // namespace tol
