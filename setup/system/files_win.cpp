/*
 * Asks Windows for the process's own paths, the system folders, the account and error texts, and
 * passes each text on as UTF-8. Folder and path queries run through GrowingBuffer, so a long path
 * makes the buffer grow instead of being cut. HeldFile keeps a process-wide list of open handles,
 * and HeldFileTime and ReadHeldFile go through it, so that time and bytes come from the same open
 * file.
 */
#include "setup/system/files_win.h"

#include <windows.h>

#include <algorithm>
#include <vector>

namespace tol {

std::string ProcessCommandLine() { return Narrow(GetCommandLineW()); }

std::string ProgramFile() {
  // GetModuleFileNameW reports a cut path by filling the whole buffer.
  return Narrow(GrowingBuffer([](wchar_t* b, DWORD size) {
    DWORD n = GetModuleFileNameW(nullptr, b, size);
    // Returning the full size tells GrowingBuffer that the text did not fit: a path that fills the
    // first 261 characters is asked for again with 522.
    return n >= size ? size : n;
  }));
}

void* HeldFile(const std::string& path) {
  // Few files are held (the program's own, in a test the ones it names): a list will do.
  static std::vector<std::pair<std::string, win32::UniqueFile>> held;
  // Paths are compared as written, so two spellings of one file get two handles. A failed open is
  // not kept, and the next call tries again.
  for (auto& [name, file] : held)
    if (name == path && file.Valid()) return file.Get();
  win32::UniqueFile file(CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file.Valid()) return INVALID_HANDLE_VALUE;
  // The list owns the handle, so a caller must not close what it gets.
  held.emplace_back(path, std::move(file));
  return held.back().second.Get();
}

bool HeldFileTime(const std::string& path, unsigned long long& writeTime) {
  FILETIME written{};
  HANDLE file = HeldFile(path);
  if (file == INVALID_HANDLE_VALUE || !GetFileTime(file, nullptr, nullptr, &written)) return false;
  writeTime = (static_cast<unsigned long long>(written.dwHighDateTime) << 32) | written.dwLowDateTime;
  return true;
}

bool ReadHeldFile(const std::string& path, std::string& bytes, unsigned long long& writeTime) {
  HANDLE file = HeldFile(path);
  LARGE_INTEGER size{};
  FILETIME written{};
  // A file of exactly 1 GiB is still read; a larger one is refused before memory is taken for it.
  if (file == INVALID_HANDLE_VALUE || !GetFileSizeEx(file, &size) || size.QuadPart > (1LL << 30) ||
      !GetFileTime(file, nullptr, nullptr, &written))
    return false;
  writeTime = (static_cast<unsigned long long>(written.dwHighDateTime) << 32) | written.dwLowDateTime;
  bytes.assign(static_cast<std::size_t>(size.QuadPart), '\0');
  LARGE_INTEGER start{};
  // The handle is shared by every call for this path and reading moves its position, so each read
  // starts by going back to the beginning.
  if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD read = 0;
    // At most 1 MiB a call: a file of 2.5 MiB takes at least three reads.
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
    if (!ReadFile(file, bytes.data() + done, want, &read, nullptr)) return false;
    // A successful read of nothing means that the file ended before its reported size. ReadFile
    // sets no error for that, so one is set here.
    if (read == 0) {
      SetLastError(ERROR_HANDLE_EOF);
      return false;
    }
    done += read;
  }
  return true;
}

std::string ProgramFolder() {
  const std::string path = ProgramFile();
  std::size_t cut = path.find_last_of("\\/");
  // "C:\Apps\setup.exe" gives "C:\Apps\"; a path without a separator gives "".
  return path.substr(0, cut == std::string::npos ? 0 : cut + 1);
}

std::string SystemTempFolder() {
  return Narrow(GrowingBuffer([](wchar_t* b, DWORD size) { return GetTempPathW(size, b); }));
}

std::string SystemWindowsFolder() {
  return Narrow(GrowingBuffer([](wchar_t* b, DWORD size) { return GetWindowsDirectoryW(b, size); }));
}

std::string SystemSystemFolder(RegistryView view) {
  auto system = [] { return Narrow(GrowingBuffer([](wchar_t* b, DWORD size) { return GetSystemDirectoryW(b, size); })); };
  if (view == RegistryView::Bits32) {
    // A 32-bit Windows has no such folder and the call gives 0, which arrives here as an empty
    // text.
    std::string wow = Narrow(GrowingBuffer([](wchar_t* b, DWORD size) { return GetSystemWow64DirectoryW(b, size); }));
    return wow.empty() ? system() : wow;
  }
  // A 32-bit program's System32 is SysWOW64; Sysnative is the real one.
  BOOL wow64 = FALSE;
  if (IsWow64Process(GetCurrentProcess(), &wow64) && wow64) {
    const std::string windows = SystemWindowsFolder();
    return windows.empty() ? std::string() : windows + "\\Sysnative";
  }
  return system();
}

bool RunsAsSystemAccount() {
  win32::UniqueHandle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Put())) return false;
  DWORD size = 0;
  // This call only asks for the size and is expected to fail; a size still 0 afterwards means that
  // there is no answer.
  GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
  std::vector<BYTE> buffer(size);
  return size > 0 && GetTokenInformation(token.Get(), TokenUser, buffer.data(), size, &size) &&
         IsWellKnownSid(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, WinLocalSystemSid);
}

bool FileExists(std::string_view path) {
  DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}


std::string SystemErrorText(unsigned long code) {
  if (code == 0) return "the cause is not known";
  win32::LocalMemory<wchar_t*> buffer;
  // With ALLOCATE_BUFFER the system writes the address of its own buffer through this argument,
  // hence the cast. IGNORE_INSERTS leaves marks such as %1 in the text, as no arguments are passed
  // for them.
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(buffer.Put()), 0, nullptr);
  std::wstring text = n && buffer.Valid() ? std::wstring(buffer.Get(), n) : std::wstring();
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) text.pop_back();
  std::string number = std::to_string(code);
  if (text.empty()) return "error " + number;
  return Narrow(text) + " (" + number + ")";
}

}  // namespace tol
