#include <windows.h>

#include <string>

#include "tools/medium/program_folder.h"

namespace medium {

std::filesystem::path ProgramFolder() {
  // A path longer than the buffer is cut; try again with a larger one.
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return std::filesystem::path(path).parent_path();
    }
    if (path.size() >= 32768) return {};
    path.resize(path.size() * 2);
  }
}

}  // namespace medium
