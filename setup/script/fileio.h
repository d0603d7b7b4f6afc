// Whole-file reading and replacing, for paths given in UTF-8. Each platform has its own
// small implementation (fileio_win.cpp, fileio_posix.cpp) over the system's file calls.
#pragma once

#include <string>
#include <string_view>

namespace tol {

// Reads the whole file into bytes; false when it is missing or cannot be read (a folder,
// a file that another program holds locked).
bool ReadWholeFile(std::string_view path, std::string& bytes);

// True when something, a file or a folder, exists at the path.
bool PathExists(std::string_view path);

// Replaces (or creates) the file with bytes. The new content is written to a file beside
// it first and then renamed over it, so that the file is either the old one or the new
// one, never half written. A read-only file is not replaced. False on any failure, with
// the old file untouched, nothing left behind and, on Windows, the reason as the thread's
// last error.
bool ReplaceFileContent(std::string_view path, std::string_view bytes);

}  // namespace tol
