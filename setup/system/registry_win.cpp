#include "setup/system/registry_win.h"

#include <windows.h>

#include <string>

#include "setup/system/files_win.h"

namespace tol {
namespace {

HKEY RootKey(RegistryRoot root) {
  switch (root) {
    case RegistryRoot::ClassesRoot:
      return HKEY_CLASSES_ROOT;
    case RegistryRoot::LocalMachine:
      return HKEY_LOCAL_MACHINE;
    case RegistryRoot::Users:
      return HKEY_USERS;
    case RegistryRoot::CurrentUser:
      break;
  }
  return HKEY_CURRENT_USER;
}

bool WriteValue(RegistryRoot root, std::string_view path, std::string_view name, DWORD type, const void* data,
                DWORD size) {
  HKEY key = nullptr;
  LONG result = RegCreateKeyExW(RootKey(root), Wide(path).c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
  if (result == ERROR_SUCCESS) {
    result = RegSetValueExW(key, Wide(name).c_str(), 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
  }
  SetLastError(static_cast<DWORD>(result));
  return result == ERROR_SUCCESS;
}

}  // namespace

bool WriteRegistryString(RegistryRoot root, std::string_view path, std::string_view name, std::string_view value) {
  std::wstring text = Wide(value);
  return WriteValue(root, path, name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

bool WriteRegistryInteger(RegistryRoot root, std::string_view path, std::string_view name, std::int32_t value) {
  DWORD data = static_cast<DWORD>(value);
  return WriteValue(root, path, name, REG_DWORD, &data, sizeof data);
}

std::optional<std::string> ReadRegistryString(RegistryRoot root, std::string_view path, std::string_view name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(RootKey(root), Wide(path).c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return std::nullopt;
  std::optional<std::string> text;
  const std::wstring valueName = Wide(name);
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(key, valueName.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ) {
    std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
    DWORD got = static_cast<DWORD>(data.size() * sizeof(wchar_t));
    if (RegQueryValueExW(key, valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &got) ==
            ERROR_SUCCESS &&
        type == REG_SZ) {
      data.resize(got / sizeof(wchar_t));
      while (!data.empty() && data.back() == L'\0') data.pop_back();
      text = Narrow(data);
    }
  }
  RegCloseKey(key);
  return text;
}

bool DeleteRegistryTree(RegistryRoot root, std::string_view path) {
  std::wstring key = Wide(path);
  if (key.empty()) return false;  // never the root itself
  LONG result = RegDeleteTreeW(RootKey(root), key.c_str());
  if (result == ERROR_SUCCESS) RegDeleteKeyW(RootKey(root), key.c_str());  // the key itself, where the tree call left it
  SetLastError(static_cast<DWORD>(result));
  return result == ERROR_SUCCESS;
}

}  // namespace tol
