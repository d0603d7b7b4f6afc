// What the elevated uninstall may act on: keys shared with the system or other products,
// which it never deletes, and the Add/Remove Programs key name of an install, which is
// never empty and never reaches outside the Uninstall key.
#pragma once

#include <string>
#include <string_view>

#include "setup/script/registry_values.h"

namespace tol {

// True when deleting root\path (path as SplitDeleteRegistryKey gives it; letter case,
// doubled and trailing backslashes do not matter) would take a key that Windows or other
// products share: a root, a key directly below HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER or
// HKEY_USERS, the Uninstall key and the keys above it, SOFTWARE\Microsoft, \Classes,
// \Policies, \Wow6432Node and \Clients below HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER,
// and CLSID, Interface, TypeLib, AppID, *, Directory, Folder and Drive below
// HKEY_CLASSES_ROOT. SOFTWARE\Classes\X counts as HKEY_CLASSES_ROOT\X, and
// SOFTWARE\Wow6432Node\X as SOFTWARE\X.
bool SharedRegistryKey(RegistryRoot root, std::string_view path);

// A name that can stand as one key directly below the Uninstall key: not empty or blank,
// no "\", not made of dots and blanks alone ("." or "..").
bool ValidEntryKeyName(std::string_view name);

// The Add/Remove Programs key name of an install: the resolved name without surrounding
// blanks and with "_" for each "\"; when that is still no valid name, "TollikSetup-" and
// eight hexadecimal digits of a hash of the upper-cased target folder (without a final
// "\"), so that a reinstall into the same folder finds its entry again.
std::string SafeEntryKeyName(std::string_view resolved, std::string_view targetFolder);

// True when path is the Uninstall key followed by one valid entry name (letter case of the
// Uninstall key aside): the only key that a record's [UnSetupRegistryKey] may name.
bool EntryKeyPath(std::string_view path);

}  // namespace tol
