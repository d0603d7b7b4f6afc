#include "setup/run/log_file_win.h"

#include <windows.h>

#include <string>
#include <utility>

#include "setup/system/files_win.h"
#include "setup/system/guard_win.h"

namespace tol {

bool LogFile::Open(std::string_view path) {
  // A new file, or one that is there emptied: never a link's target.
  win32::UniqueFile file;
  if (DWORD error = CreateGuardedFile(std::string(path), file)) {
    openError_ = error;
    return false;
  }
  file_ = std::move(file);
  DWORD written = 0;
  WriteFile(file_.Get(), "\xEF\xBB\xBF", 3, &written, nullptr);
  return true;
}

void LogFile::Append(std::string_view line) {
  if (!file_.Valid()) return;
  std::string bytes(line);
  bytes += "\r\n";
  DWORD written = 0;
  WriteFile(file_.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace tol
