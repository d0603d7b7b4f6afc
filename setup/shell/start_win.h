// The start of both ways to run the program (the window and the unattended run): where
// the script is, and the system folders it needs.
#pragma once

#include <string>
#include <string_view>

#include "setup/run/command_line.h"
#include "setup/run/globals.h"

namespace tol {

// Sets the source and temporary folders and the script file. When the argument names an
// uninstall record, its bytes are read once into RecordBytes and the script is the
// record's copy in the temporary folder, which nothing reads back; false when the record
// could not be read or the copy not made. When the program's file carries a medium, the
// source folder is the run's own folder of it; false (MediumFault tells why) when that
// medium cannot be used.
bool PrepareScript(MainGlobals& globals, const std::string& argument);

// Reads every file of a medium carried in the program's own file and checks it against its
// digest, before anything is installed; "" when all are whole (or there is no such medium),
// else why not, which is logged and kept in MediumFault.
std::string CheckCarriedMedium(MainGlobals& globals);

// Uninstall mode: the script is the record's copy.
bool UninstallScript(const MainGlobals& globals);

// A value of the script: in uninstall mode from the record's bytes read at the start.
std::string ScriptValue(const MainGlobals& globals, std::string_view section, std::string_view key,
                        std::string_view defaultText);

// Whether links go to the places of all users: with /ALLUSERS, and always as the system
// account, whose own desktop and Start menu nobody sees.
bool AllUsersLinks(const Switches& switches);

// Reads the Windows, system and Program Files folders, the system folder of the registry
// view (the record's at uninstall, the script's [Product] Platform at install); returns
// the error lines (each ending with CR) for what the system did not give, "" when all is there.
std::string FindSystemFolders(MainGlobals& globals);

}  // namespace tol
