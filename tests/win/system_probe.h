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

// The registry functions take a view: 0 (the test program's own, the 64-bit one),
// KEY_WOW64_32KEY or KEY_WOW64_64KEY.
inline bool KeyExists(HKEY root, const std::string& path, REGSAM view = 0) {
  win32::UniqueKey key;
  return RegOpenKeyExW(root, Wide(path).c_str(), 0, KEY_READ | view, key.Put()) == ERROR_SUCCESS;
}

// A string value, or "<none>" when there is none (so an empty value can be told apart).
inline std::string RegString(HKEY root, const std::string& path, const std::string& name, REGSAM view = 0) {
  win32::UniqueKey key;
  if (RegOpenKeyExW(root, Wide(path).c_str(), 0, KEY_QUERY_VALUE | view, key.Put()) != ERROR_SUCCESS) return "<none>";
  wchar_t buffer[1024] = {};
  DWORD size = sizeof buffer;
  LONG result = RegGetValueW(key.Get(), nullptr, Wide(name).c_str(), RRF_RT_REG_SZ, nullptr, buffer, &size);
  return result == ERROR_SUCCESS ? Narrow(buffer) : "<none>";
}

// A DWORD value, or 0xFFFFFFFF when there is none.
inline DWORD RegDword(HKEY root, const std::string& path, const std::string& name, REGSAM view = 0) {
  win32::UniqueKey key;
  DWORD value = 0xFFFFFFFF, size = sizeof value;
  if (RegOpenKeyExW(root, Wide(path).c_str(), 0, KEY_QUERY_VALUE | view, key.Put()) != ERROR_SUCCESS) return value;
  if (RegGetValueW(key.Get(), nullptr, Wide(name).c_str(), RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
    value = 0xFFFFFFFF;
  return value;
}

// Creates the key in the view, with a DWORD value V.
inline void MakeKey(HKEY root, const std::string& path, REGSAM view = 0) {
  win32::UniqueKey key;
  if (RegCreateKeyExW(root, Wide(path).c_str(), 0, nullptr, 0, KEY_WRITE | view, nullptr, key.Put(), nullptr) !=
      ERROR_SUCCESS)
    return;
  DWORD one = 1;
  RegSetValueExW(key.Get(), L"V", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
}

// Deletes the key with everything below it, in the view.
inline void DeleteTree(HKEY root, const std::string& path, REGSAM view = 0) {
  win32::UniqueKey key;
  if (RegOpenKeyExW(root, Wide(path).c_str(), 0, KEY_ALL_ACCESS | view, key.Put()) != ERROR_SUCCESS) return;
  RegDeleteTreeW(key.Get(), nullptr);
  key.Reset();
  RegDeleteKeyExW(root, Wide(path).c_str(), view, 0);
}

}  // namespace toltest
