#include "setup/run/log_file_win.h"

#include <windows.h>

#include <string>

#include "setup/system/files_win.h"

namespace tol {

LogFile::~LogFile() {
  if (file_) CloseHandle(file_);
}

bool LogFile::Open(std::string_view path) {
  HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    openError_ = GetLastError();
    return false;
  }
  file_ = h;
  DWORD written = 0;
  WriteFile(h, "\xEF\xBB\xBF", 3, &written, nullptr);
  return true;
}

void LogFile::Append(std::string_view line) {
  if (!file_) return;
  std::string bytes(line);
  bytes += "\r\n";
  DWORD written = 0;
  WriteFile(file_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace tol
