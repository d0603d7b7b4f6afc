#include "setup/system/files_win.h"

#include <windows.h>

#include <vector>

#include "setup/script/textcodec.h"

namespace tol {
namespace {

// Calls a "fill this buffer" function of the system with a buffer that grows until the
// whole text fits, so that no path is cut at a fixed length.
template <class Fill>
std::wstring GrowingBuffer(Fill fill) {
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  for (int attempt = 0; attempt < 8; ++attempt) {
    DWORD n = fill(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) return std::wstring(buffer.data(), n);
    buffer.resize(std::max<std::size_t>(n + 1, buffer.size() * 2));
  }
  return {};
}

}  // namespace

std::wstring Wide(std::string_view utf8) {
  std::u16string u = Utf8ToUtf16(utf8);
  return std::wstring(u.begin(), u.end());
}

std::string Narrow(std::wstring_view wide) {
  return Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

std::string ProcessCommandLine() { return Narrow(GetCommandLineW()); }

std::string ProgramFolder() {
  // GetModuleFileNameW reports a cut path by filling the whole buffer.
  std::wstring path = GrowingBuffer([](wchar_t* b, DWORD size) {
    DWORD n = GetModuleFileNameW(nullptr, b, size);
    return n >= size ? size : n;
  });
  std::size_t cut = path.find_last_of(L"\\/");
  return Narrow(path.substr(0, cut == std::wstring::npos ? 0 : cut + 1));
}

std::string SystemTempFolder() {
  return Narrow(GrowingBuffer([](wchar_t* b, DWORD size) { return GetTempPathW(size, b); }));
}

std::string SystemWindowsFolder() {
  return Narrow(GrowingBuffer([](wchar_t* b, DWORD size) { return GetWindowsDirectoryW(b, size); }));
}

std::string SystemSystemFolder() {
  return Narrow(GrowingBuffer([](wchar_t* b, DWORD size) { return GetSystemDirectoryW(b, size); }));
}

bool FileExists(std::string_view path) {
  DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool CopyFileReplacing(std::string_view from, std::string_view to) {
  return CopyFileW(Wide(from).c_str(), Wide(to).c_str(), FALSE) != FALSE;
}

bool DeleteFileAt(std::string_view path) { return DeleteFileW(Wide(path).c_str()) != FALSE; }

}  // namespace tol
