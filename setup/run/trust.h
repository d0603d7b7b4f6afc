// What the elevated uninstall may act on: the product's own registry keys, which it
// deletes whole, and the shared ones, where only what the product wrote goes; and the
// Add/Remove Programs key name of an install, which is never empty and never reaches
// outside the Uninstall key.
#pragma once

#include <string>
#include <string_view>

#include "setup/script/registry_values.h"

namespace tol {

// The product's own and the shared. A listed key goes whole only at one of the product's
// own positions (path as SplitDeleteRegistryKey gives it; letter case, doubled and
// trailing backslashes do not matter):
// - SOFTWARE\<name> and below, of HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER, and of the
//   32-bit mirror SOFTWARE\Wow6432Node\<name>, where <name> is no namespace that the
//   system or all programs share (Microsoft, Classes, Policies, Clients, ...);
// - SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\<program> and below;
// - the class registrations of one program, below HKEY_CLASSES_ROOT or SOFTWARE\Classes
//   (and their 32-bit mirrors): CLSID, TypeLib, AppID or Interface followed by a GUID in
//   braces, and a ProgID that is neither a file extension nor a class of the system or
//   the shell (exefile, Directory, *, ...).
// Everything else is shared: the roots, every other key of the machine and of the user
// (SYSTEM, Control Panel, Environment, ...), the rest of SOFTWARE\Microsoft, extensions,
// system classes, and every key below HKEY_USERS (other accounts, .DEFAULT).
bool OwnRegistryKey(RegistryRoot root, std::string_view path);
inline bool SharedRegistryKey(RegistryRoot root, std::string_view path) { return !OwnRegistryKey(root, path); }

// Whether key (root and path) is the key `outer` or lies below it; letter case, doubled
// and trailing backslashes aside.
bool RegistryKeyWithin(RegistryRoot root, std::string_view path, RegistryRoot outerRoot, std::string_view outerPath);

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
