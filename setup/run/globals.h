// The shared state of the main window and the runs, and the path rules that use it.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "setup/run/run_log.h"
#include "setup/run/tables.h"
#include "setup/script/registry_values.h"

namespace tol {

struct MainGlobals {
  std::string SourceFolder;        // the program's folder, ending with "\"
  std::string ProgramFile;         // the running program's own file: the uninstaller to install
  std::string TempFolder;          // the temporary folder, ending with "\"
  std::string ScriptFile;          // SETUP.INI next to the program, or the record's copy
  std::string RecordPath;          // uninstall: the record that the command line names
  std::string RecordBytes;         // uninstall: its bytes, read once; the run acts on these alone
  bool ScriptCopied = false;       // uninstall: the record's copy in the temporary folder is ours
  std::string MediumFault;         // why the medium in the program's own file cannot be used; "" when sound
  std::string SetupTitle;
  std::string UnSetupTitle;
  std::string WindowsFolder;       // no final "\" unless a drive root
  std::string SystemFolder;
  std::string ProgramFilesFolder;
  std::string MessageText;
  std::string PathHead;            // the halves of the entry last resolved
  std::string PathRest;
  RunTables Tables;
  bool Unattended = false;         // /S or /PASSIVE: no question, no pause
  RegistryView View = RegistryView::Bits32;  // of the registry work and of SystemFolder
  bool AllUsers = false;           // /ALLUSERS or the system account: links for all users
  RunLog Log;                      // /LOG=<file>
};

// The folder that holds the path: cut after the last "\" or ":", without that "\"
// unless it follows ":" or another "\" (so C:\WINDOWS gives C:\, D:\OS\WINNT gives D:\OS).
std::string ParentFolder(std::string_view path);
// The Program Files folder beside the Windows folder.
std::string ProgramFilesFrom(std::string_view windowsFolder);
// The folder that holds the Windows folder, without a final "\" (C: for C:\WINDOWS).
std::string BootFolder(std::string_view windowsFolder);

// A script path with its path token replaced by the folder it names, and exactly one
// backslash at the seam; the halves are left in PathHead and PathRest.
std::string ResolveEntryPath(MainGlobals& globals, std::string_view targetFolder, std::string_view entry);

// True when the entry starts with a path token ((App), (Prg), (Win), (Sys), (Boo)) exactly
// as written.
bool HasPathToken(std::string_view entry);

// The target folder first offered, from the script's raw DefaultFolder value: the tokens
// (Prg), (Win), (Sys) and (Boo) replaced (not (App)), and a final "\" ensured.
std::string DefaultTargetFolder(const MainGlobals& globals, std::string_view raw);

// The text after a path's last "\" or ":".
std::string FileNamePart(std::string_view path);
// The text before a path's last "\" or ":", without a final "\" ("" when there is none).
std::string FolderPart(std::string_view path);

// The first argument of a command line (after the program's name): blanks end it
// outside quotes, and the quotes themselves are removed.
std::string FirstArgument(std::string_view commandLine);

}  // namespace tol
