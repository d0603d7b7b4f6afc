// Links planted below a product's folder, as a user who can write there would plant them.
// Under Wine a symbolic link of the Unix side stands for a junction: the system resolves it
// when it opens a path through it, and reports where the handle really lies in its final
// path. The links are made and removed with the Unix tools, which never follow them.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "wide.h"

namespace toltest {

// The Unix path of a Windows path under Wine ("" elsewhere); the file need not exist.
inline std::string UnixPath(const std::string& path) {
  using Convert = char*(CDECL*)(LPCWSTR);
  auto convert = reinterpret_cast<Convert>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!convert) return {};
  char* unix = convert(Wide(path).c_str());
  if (!unix) return {};
  std::string text = unix;
  HeapFree(GetProcessHeap(), 0, unix);
  return text;
}

// Runs a Unix tool with the arguments given (each quoted) and waits for it; false when it
// could not be started. Wine gives no exit code of a Unix program: callers look at its work.
inline bool RunUnixTool(const std::string& tool, const std::vector<std::string>& args) {
  std::wstring command = L"\"Z:" + Wide(tool) + L"\"";
  for (auto& c : command)
    if (c == L'/') c = L'\\';
  for (const auto& a : args) command += L" \"" + Wide(a) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return false;
  WaitForSingleObject(process.hProcess, 30000);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

// Waits until something is at the path (there true) or nothing is (there false).
inline bool WaitForPath(const std::string& path, bool there) {
  for (int i = 0; i < 100; ++i) {
    if ((GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES) == there) return true;
    Sleep(50);
  }
  return false;
}

// A link at `link` (a path whose folder exists and whose name is free) to `target`;
// removed, as a link, when it goes out of scope.
class PlantedLink {
 public:
  PlantedLink(const std::string& link, const std::string& target) : link_(link), unix_(UnixPath(link)) {
    made_ = !unix_.empty() && RunUnixTool("/bin/ln", {"-s", "-n", UnixPath(target), unix_}) && WaitForPath(link, true);
  }
  ~PlantedLink() { Remove(); }
  PlantedLink(const PlantedLink&) = delete;
  PlantedLink& operator=(const PlantedLink&) = delete;
  void Remove() {
    if (made_ && RunUnixTool("/bin/rm", {"-f", unix_})) WaitForPath(link_, false);
    made_ = false;
  }
  bool Made() const { return made_; }

 private:
  std::string link_;
  std::string unix_;
  bool made_ = false;
};

}  // namespace toltest
