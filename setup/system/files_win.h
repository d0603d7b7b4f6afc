// The Win32 edge of setup for texts, files and system folders. Every text is UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace tol {

std::wstring Wide(std::string_view utf8);
std::string Narrow(std::wstring_view wide);

// The whole command line of the process.
std::string ProcessCommandLine();
// The folder of the running program file, with its final "\".
std::string ProgramFolder();
// The temporary, Windows and system folders as the system gives them; "" when it gives none.
std::string SystemTempFolder();
std::string SystemWindowsFolder();
std::string SystemSystemFolder();

// True when the path names an existing file (not a folder).
bool FileExists(std::string_view path);
// Copies a file over any file of the target's name.
bool CopyFileReplacing(std::string_view from, std::string_view to);
bool DeleteFileAt(std::string_view path);

}  // namespace tol
