#include "setup/run/trust.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "setup/run/record.h"
#include "setup/script/mapstring.h"
#include "setup/script/pathedge.h"

namespace tol {
namespace {

using Names = std::vector<std::string>;  // the names of a key path, upper-case

Names KeyNames(std::string_view path) {
  Names names;
  while (!path.empty()) {
    std::size_t cut = path.find('\\');
    std::string_view name = path.substr(0, cut);
    path.remove_prefix(cut == std::string_view::npos ? path.size() : cut + 1);
    if (!name.empty()) names.push_back(MapString(name, kMapUpperCase));
  }
  return names;
}

bool OneOf(const std::string& name, std::initializer_list<std::string_view> list) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// The Uninstall key and every key above it, below any root.
bool UninstallKeyOrAbove(const Names& names) {
  static const Names uninstall = KeyNames(UninstallEntryKeyPath(""));
  return names.size() <= uninstall.size() && std::equal(names.begin(), names.end(), uninstall.begin());
}

// Below HKEY_CLASSES_ROOT, or below SOFTWARE\Classes: the registrations every program
// and the shell itself look up.
bool SharedClassesKey(Names::const_iterator first, Names::const_iterator last) {
  if (first == last) return true;
  return last - first == 1 && OneOf(*first, {"CLSID", "INTERFACE", "TYPELIB", "APPID", "*", "DIRECTORY", "FOLDER", "DRIVE"});
}

// Below HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER.
bool SharedMachineOrUserKey(const Names& names) {
  if (names.size() <= 1) return true;
  if (names[0] != "SOFTWARE") return false;
  if (names[1] == "WOW6432NODE") {
    if (names.size() == 2) return true;
    // The 32-bit view mirrors SOFTWARE: its keys are shared where SOFTWARE's are.
    Names mirrored{names[0]};
    mirrored.insert(mirrored.end(), names.begin() + 2, names.end());
    return SharedMachineOrUserKey(mirrored);
  }
  if (names[1] == "CLASSES") return SharedClassesKey(names.begin() + 2, names.end());
  if (names.size() == 2 && OneOf(names[1], {"MICROSOFT", "POLICIES", "CLIENTS"})) return true;
  return UninstallKeyOrAbove(names);
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

std::uint32_t Fnv1a(std::string_view bytes) {
  std::uint32_t hash = 2166136261u;
  for (char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return hash;
}

}  // namespace

bool SharedRegistryKey(RegistryRoot root, std::string_view path) {
  const Names names = KeyNames(path);
  if (names.empty() || UninstallKeyOrAbove(names)) return true;
  switch (root) {
    case RegistryRoot::ClassesRoot: return SharedClassesKey(names.begin(), names.end());
    case RegistryRoot::Users: return names.size() == 1;
    case RegistryRoot::LocalMachine:
    case RegistryRoot::CurrentUser: break;
  }
  return SharedMachineOrUserKey(names);
}

bool ValidEntryKeyName(std::string_view name) {
  if (name.find('\\') != std::string_view::npos) return false;
  return std::any_of(name.begin(), name.end(), [](char c) { return c != '.' && !IsBlank(c); });
}

std::string SafeEntryKeyName(std::string_view resolved, std::string_view targetFolder) {
  while (!resolved.empty() && IsBlank(resolved.front())) resolved.remove_prefix(1);
  while (!resolved.empty() && IsBlank(resolved.back())) resolved.remove_suffix(1);
  std::string name(resolved);
  std::replace(name.begin(), name.end(), '\\', '_');
  if (ValidEntryKeyName(name)) return name;
  // A name of the folder alone: the same folder gives the same entry on every install.
  std::uint32_t hash = Fnv1a(MapString(RemoveEdgeSlash(targetFolder, "B"), kMapUpperCase));
  std::string digits(8, '0');
  for (int i = 7; i >= 0; --i, hash >>= 4) digits[i] = "0123456789ABCDEF"[hash & 0xF];
  return "TollikSetup-" + digits;
}

bool EntryKeyPath(std::string_view path) {
  const std::string prefix = UninstallEntryKeyPath("");
  return path.size() > prefix.size() && EqualsNoCase(path.substr(0, prefix.size()), prefix) &&
         ValidEntryKeyName(path.substr(prefix.size()));
}

}  // namespace tol
