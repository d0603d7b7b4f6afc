// The renames that the system carries out at the next restart, for tests that schedule
// one and take it away again.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "wide.h"

namespace toltest {

inline constexpr wchar_t kSessionManager[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
inline constexpr wchar_t kPendingRenames[] = L"PendingFileRenameOperations";

// The value's strings in pairs of from and to ("\??\" paths; a to of "!" replaces).
inline std::vector<std::wstring> PendingRenames() {
  std::vector<std::wstring> entries;
  win32::UniqueKey key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_QUERY_VALUE, key.Put()) != ERROR_SUCCESS)
    return entries;
  DWORD size = 0;
  std::wstring data;
  if (RegQueryValueExW(key.Get(), kPendingRenames, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
    data.resize(size / sizeof(wchar_t));
    RegQueryValueExW(key.Get(), kPendingRenames, nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()), &size);
  }
  // The to of a deletion is empty, so only the final extra null ends the list.
  if (data.size() >= 2 && data.back() == L'\0' && data[data.size() - 2] == L'\0') data.pop_back();
  for (std::size_t start = 0, end; start < data.size(); start = end + 1) {
    end = data.find(L'\0', start);
    if (end == std::wstring::npos) end = data.size();
    entries.push_back(data.substr(start, end - start));
  }
  return entries;
}

// The file that waits to replace destination at the next restart; "" when none does.
inline std::string PendingReplacementOf(const std::string& destination) {
  std::vector<std::wstring> entries = PendingRenames();
  for (std::size_t i = 0; i + 1 < entries.size(); i += 2)
    if (_wcsicmp(entries[i + 1].c_str(), (L"!\\??\\" + Wide(destination)).c_str()) == 0 &&
        entries[i].rfind(L"\\??\\", 0) == 0)
      return Narrow(entries[i].substr(4));
  return {};
}

// Writes the pairs to keep (each string ending with its NUL) as the whole value, or
// removes the value when none is left.
inline void KeepPendingRenames(std::wstring kept) {
  win32::UniqueKey key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, key.Put()) != ERROR_SUCCESS) return;
  if (kept.empty()) {
    RegDeleteValueW(key.Get(), kPendingRenames);
  } else {
    kept += L'\0';
    RegSetValueExW(key.Get(), kPendingRenames, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(kept.data()),
                   static_cast<DWORD>(kept.size() * sizeof(wchar_t)));
  }
}

// Takes the pending replacement of destination away, and the file that waited for it.
inline void CancelPendingReplacement(const std::string& destination) {
  std::vector<std::wstring> entries = PendingRenames();
  std::wstring kept;
  for (std::size_t i = 0; i + 1 < entries.size(); i += 2) {
    if (_wcsicmp(entries[i + 1].c_str(), (L"!\\??\\" + Wide(destination)).c_str()) == 0) {
      DeleteFileW(entries[i].substr(4).c_str());
      continue;
    }
    kept += entries[i] + L'\0' + entries[i + 1] + L'\0';
  }
  KeepPendingRenames(kept);
}

// Whether path waits to be deleted at the next restart (a final "\\" does not count).
inline bool PendingRemoval(const std::string& path) {
  auto bare = [](std::wstring p) {
    while (!p.empty() && p.back() == L'\\') p.pop_back();
    return p;
  };
  std::vector<std::wstring> entries = PendingRenames();
  for (std::size_t i = 0; i + 1 < entries.size(); i += 2)
    if (entries[i + 1].empty() && _wcsicmp(bare(entries[i]).c_str(), bare(L"\\??\\" + Wide(path)).c_str()) == 0)
      return true;
  return false;
}

// Takes away every pending removal of a path that starts with prefix.
inline void CancelPendingRemovals(const std::string& prefix) {
  const std::wstring start = L"\\??\\" + Wide(prefix);
  std::vector<std::wstring> entries = PendingRenames();
  std::wstring kept;
  for (std::size_t i = 0; i + 1 < entries.size(); i += 2)
    if (!(entries[i + 1].empty() && _wcsnicmp(entries[i].c_str(), start.c_str(), start.size()) == 0))
      kept += entries[i] + L'\0' + entries[i + 1] + L'\0';
  KeepPendingRenames(kept);
}

}  // namespace toltest
