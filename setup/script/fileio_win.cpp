#include <windows.h>

#include "setup/script/fileio.h"
#include "win32/edge.h"

namespace tol {
namespace {

using win32::Wide;

// A single ReadFile or WriteFile call moves less than 4 GB.
constexpr DWORD kChunk = 1u << 30;

bool WriteAll(HANDLE h, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD part = bytes.size() < kChunk ? static_cast<DWORD>(bytes.size()) : kChunk;
    DWORD written = 0;
    if (!WriteFile(h, bytes.data(), part, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

}  // namespace

bool ReadWholeFile(std::string_view path, std::string& bytes) {
  bytes.clear();
  // A folder does not open without FILE_FLAG_BACKUP_SEMANTICS, so only files are read.
  win32::UniqueFile file(CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size;
  if (!file.Valid() || !GetFileSizeEx(file.Get(), &size) || size.QuadPart < 0) return false;
  if (static_cast<unsigned long long>(size.QuadPart) > bytes.max_size()) return false;
  bytes.resize(static_cast<std::size_t>(size.QuadPart));
  std::size_t have = 0;
  while (have < bytes.size()) {
    std::size_t left = bytes.size() - have;
    DWORD part = left < kChunk ? static_cast<DWORD>(left) : kChunk;
    DWORD got = 0;
    if (!ReadFile(file.Get(), bytes.data() + have, part, &got, nullptr)) {
      bytes.clear();
      return false;
    }
    if (got == 0) break;  // the file became shorter while being read
    have += got;
  }
  bytes.resize(have);
  return true;
}

bool PathExists(std::string_view path) {
  return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool ReplaceFileContent(std::string_view path, std::string_view bytes) {
  const std::wstring target = Wide(path);
  DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }

  // A new file beside the target, under a name that nothing else uses: CREATE_NEW fails
  // rather than open a file that exists.
  std::wstring temp;
  ULONGLONG stamp = GetTickCount64();
  win32::UniqueFile out;
  for (int attempt = 0; attempt < 100 && !out.Valid(); ++attempt) {
    std::string number = std::to_string(stamp + attempt);
    temp = target + L".~" + std::wstring(number.begin(), number.end()) + L".tmp";
    out.Reset(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out.Valid() && GetLastError() != ERROR_FILE_EXISTS) return false;
  }
  if (!out.Valid()) return false;
  bool written = WriteAll(out.Get(), bytes) && FlushFileBuffers(out.Get());
  written = out.Close() && written;
  if (written && MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  const DWORD error = GetLastError();  // the reason, for the caller's report
  DeleteFileW(temp.c_str());
  SetLastError(error);
  return false;
}

}  // namespace tol
