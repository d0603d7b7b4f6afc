/*
 * Reads, writes and deletes registry values and keys in the 32-bit or 64-bit view that the caller
 * names. Each call opens its own key and closes it before returning, so the calls share no state
 * and need no order. The registry functions return their status instead of setting the last error;
 * the writing and deleting calls here copy it there, where GetLastError finds it. The two reading
 * calls report through their result alone.
 */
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
  // Outside the switch, so that a value beyond the enumeration also gets a key.
  return HKEY_CURRENT_USER;
}

// The access flag that opens a key in the view, whichever the program's own is.
REGSAM ViewFlag(RegistryView view) { return view == RegistryView::Bits32 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY; }

bool WriteValue(RegistryView view, RegistryRoot root, std::string_view path, std::string_view name, DWORD type,
                const void* data, DWORD size) {
  win32::UniqueKey key;
  // Creates the key and any missing ones above it, or opens the one that is there. KEY_SET_VALUE
  // is all that the write below needs.
  LONG result = RegCreateKeyExW(RootKey(root), Wide(path).c_str(), 0, nullptr, 0, KEY_SET_VALUE | ViewFlag(view), nullptr,
                                key.Put(), nullptr);
  if (result == ERROR_SUCCESS)
    result = RegSetValueExW(key.Get(), Wide(name).c_str(), 0, type, static_cast<const BYTE*>(data), size);
  SetLastError(static_cast<DWORD>(result));
  return result == ERROR_SUCCESS;
}

}  // namespace

bool WriteRegistryString(RegistryView view, RegistryRoot root, std::string_view path, std::string_view name,
                         std::string_view value) {
  std::wstring text = Wide(value);
  // The size is in bytes and includes the terminating zero: "abc" is stored as 8 bytes.
  return WriteValue(view, root, path, name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

bool WriteRegistryInteger(RegistryView view, RegistryRoot root, std::string_view path, std::string_view name,
                          std::int32_t value) {
  // The bits are kept as they are, so -1 is stored as 0xFFFFFFFF.
  DWORD data = static_cast<DWORD>(value);
  return WriteValue(view, root, path, name, REG_DWORD, &data, sizeof data);
}

std::optional<std::string> ReadRegistryString(RegistryView view, RegistryRoot root, std::string_view path,
                                              std::string_view name) {
  win32::UniqueKey key;
  if (RegOpenKeyExW(RootKey(root), Wide(path).c_str(), 0, KEY_QUERY_VALUE | ViewFlag(view), key.Put()) != ERROR_SUCCESS)
    return std::nullopt;
  std::optional<std::string> text;
  const std::wstring valueName = Wide(name);
  DWORD type = 0, size = 0;
  // The first query gets only type and size. A value of another type, REG_EXPAND_SZ included,
  // gives no text.
  if (RegQueryValueExW(key.Get(), valueName.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      type == REG_SZ) {
    // One character more than the stored size: 8 bytes give room for 5. The second query sets got
    // to the bytes really read, and the zeros at the end are then dropped, as a stored string may
    // have none or several.
    std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
    DWORD got = static_cast<DWORD>(data.size() * sizeof(wchar_t));
    if (RegQueryValueExW(key.Get(), valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &got) ==
            ERROR_SUCCESS &&
        type == REG_SZ) {
      data.resize(got / sizeof(wchar_t));
      while (!data.empty() && data.back() == L'\0') data.pop_back();
      text = Narrow(data);
    }
  }
  return text;
}

bool DeleteRegistryValue(RegistryView view, RegistryRoot root, std::string_view path, std::string_view name) {
  win32::UniqueKey key;
  LONG result = RegOpenKeyExW(RootKey(root), Wide(path).c_str(), 0, KEY_SET_VALUE | ViewFlag(view), key.Put());
  if (result == ERROR_SUCCESS) result = RegDeleteValueW(key.Get(), Wide(name).c_str());
  SetLastError(static_cast<DWORD>(result));
  // A value or key that is not there counts as deleted, though the last error still says
  // ERROR_FILE_NOT_FOUND.
  return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
}

bool RegistryKeyExists(RegistryView view, RegistryRoot root, std::string_view path) {
  win32::UniqueKey key;
  // A key that exists but that the system refuses to open for reading gives false too.
  return RegOpenKeyExW(RootKey(root), Wide(path).c_str(), 0, KEY_QUERY_VALUE | ViewFlag(view), key.Put()) ==
         ERROR_SUCCESS;
}

bool DeleteEmptyRegistryKey(RegistryView view, RegistryRoot root, std::string_view path) {
  const std::wstring name = Wide(path);
  if (name.empty()) return false;  // never the root itself
  win32::UniqueKey key;
  LONG result = RegOpenKeyExW(RootKey(root), name.c_str(), 0, KEY_QUERY_VALUE | ViewFlag(view), key.Put());
  DWORD keys = 0, values = 0;
  if (result == ERROR_SUCCESS)
    result = RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, &keys, nullptr, nullptr, &values, nullptr, nullptr,
                              nullptr, nullptr);
  // Closed before the deletion, since a deleted key stays until its last handle is closed.
  key.Reset();
  if (result == ERROR_SUCCESS) {
    // RegDeleteKeyExW refuses a key with subkeys but would delete one that still holds values, so
    // both are counted first. ERROR_DIR_NOT_EMPTY tells the caller that the key was left for that
    // reason.
    result = keys != 0 || values != 0 ? ERROR_DIR_NOT_EMPTY : RegDeleteKeyExW(RootKey(root), name.c_str(), ViewFlag(view), 0);
  }
  SetLastError(static_cast<DWORD>(result));
  return result == ERROR_SUCCESS;
}

// The tree is emptied through a key opened in the view, and the key itself deleted in
// the same view: a path alone would name the key of the program's own view.
bool DeleteRegistryTree(RegistryView view, RegistryRoot root, std::string_view path) {
  const std::wstring name = Wide(path);
  if (name.empty()) return false;  // never the root itself
  win32::UniqueKey key;
  LONG result =
      RegOpenKeyExW(RootKey(root), name.c_str(), 0,
                    DELETE | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | KEY_SET_VALUE | ViewFlag(view), key.Put());
  if (result == ERROR_SUCCESS) {
    // Without a subkey name this removes everything below the key and its values but leaves the
    // key, which the call after the close deletes. A failure part way does not bring back what has
    // already gone.
    result = RegDeleteTreeW(key.Get(), nullptr);
    key.Reset();
    if (result == ERROR_SUCCESS) result = RegDeleteKeyExW(RootKey(root), name.c_str(), ViewFlag(view), 0);
  }
  SetLastError(static_cast<DWORD>(result));
  return result == ERROR_SUCCESS;
}

}  // namespace tol
