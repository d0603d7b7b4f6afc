// The Win32 edge of setup for texts, files and system folders. Every text is UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "setup/script/registry_values.h"
#include "win32/edge.h"

namespace tol {

using win32::Narrow;
using win32::Wide;

// The whole command line of the process.
std::string ProcessCommandLine();
// The running program's own file.
std::string ProgramFile();
// A file opened once, at the first call for its path, and held until the program ends with
// reading shared only: nobody can change, rename or delete it meanwhile. The program holds
// its own file from the start, so that what it installs as the uninstaller is the program
// that runs. INVALID_HANDLE_VALUE when the system does not give it.
void* HeldFile(const std::string& path);
// A held file's bytes and last-write time, read through its handle.
bool ReadHeldFile(const std::string& path, std::string& bytes, unsigned long long& writeTime);
// The folder of the running program file, with its final "\".
std::string ProgramFolder();
// The temporary, Windows and system folders as the system gives them; "" when it gives none.
std::string SystemTempFolder();
std::string SystemWindowsFolder();
// The system folder of a view: SysWOW64 for the 32-bit one (the one system folder of a
// Windows without it), System32 for the 64-bit one (reached through Sysnative from a
// 32-bit program on 64-bit Windows).
std::string SystemSystemFolder(RegistryView view);

// True when the program runs as the system account (LocalSystem), as deployment tools
// run it: that account's own desktop and Start menu are nobody's.
bool RunsAsSystemAccount();

// True when the path names an existing file (not a folder).
bool FileExists(std::string_view path);
bool DeleteFileAt(std::string_view path);

// The system's own text for an error code (GetLastError, a registry status or an
// HRESULT), in the system's language, with the code: "Access denied. (5)".
std::string SystemErrorText(unsigned long code);

}  // namespace tol
