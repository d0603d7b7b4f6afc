// Reading the system's state in tests: special folders, files and registry keys.
#pragma once

#include <windows.h>
#include <shlobj.h>

#include <filesystem>
#include <string>

#include "win/wide.h"

namespace toltest {

inline std::string Special(int csidl) {
  wchar_t path[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, csidl, nullptr, 0, path);
  return Narrow(path);
}

inline bool Exists(const std::string& path) { return std::filesystem::exists(Wide(path)); }

inline bool KeyExists(HKEY root, const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, Wide(path).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// A string value, or "<none>" when there is none (so an empty value can be told apart).
inline std::string RegString(HKEY root, const std::string& key, const std::string& name) {
  wchar_t buffer[1024] = {};
  DWORD size = sizeof buffer;
  if (RegGetValueW(root, Wide(key).c_str(), Wide(name).c_str(), RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS)
    return "<none>";
  return Narrow(buffer);
}

}  // namespace toltest
