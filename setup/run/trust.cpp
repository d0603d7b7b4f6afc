#include "setup/run/trust.h"

#include <algorithm>
#include <cstdint>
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

// Whether the name stands in the list, whose names are each between two "|".
bool Listed(std::string_view list, const std::string& name) {
  return list.find("|" + name + "|") != std::string_view::npos;
}

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-cased.
bool IsBracedGuid(std::string_view name) {
  if (name.size() != 38 || name.front() != '{' || name.back() != '}') return false;
  for (std::size_t i = 1; i < 37; ++i) {
    const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
    if (dash ? name[i] != '-' : !IsHex(name[i])) return false;
  }
  return true;
}

// Names directly below SOFTWARE that the system or all programs share.
constexpr std::string_view kSharedSoftwareNames =
    "|MICROSOFT|CLASSES|POLICIES|CLIENTS|REGISTEREDAPPLICATIONS|WOW6432NODE|WOW3264NODE|APPDATALOW|ODBC|"
    "DEFAULTUSERENVIRONMENT|";

// Classes of the system and the shell, and the containers of classes, which no one
// program owns (names upper-cased).
constexpr std::string_view kSystemClasses =
    "|*|ALLFILESYSTEMOBJECTS|DIRECTORY|FOLDER|DRIVE|UNKNOWN|NETWORK|PRINTERS|NETSERVER|NETSHARE|EXEFILE|LNKFILE|"
    "TXTFILE|BATFILE|CMDFILE|COMFILE|DLLFILE|INIFILE|REGFILE|PIFFILE|SCRFILE|SYSFILE|VBSFILE|JSFILE|HTMLFILE|"
    "URLFILE|INTERNETSHORTCUT|COMPRESSEDFOLDER|HTTP|HTTPS|FTP|MAILTO|FILE|CLSID|TYPELIB|APPID|INTERFACE|MIME|"
    "INSTALLER|SYSTEMFILEASSOCIATIONS|APPLICATIONS|PERCEIVEDTYPE|PROTOCOLS|MEDIA TYPE|COMPONENT CATEGORIES|"
    "DIRECTSHOW|FILTER|LOCAL SETTINGS|EXTENSIONS|ACTIVATABLECLASSES|PACKAGEDCOM|WOW6432NODE|";

// The containers whose keys named by a GUID are one program's registrations.
constexpr std::string_view kGuidContainers = "|CLSID|TYPELIB|APPID|INTERFACE|";

// Below HKEY_CLASSES_ROOT or SOFTWARE\Classes: a class of one program.
bool OwnClassesKey(Names::const_iterator first, Names::const_iterator last, bool mirrored) {
  if (first == last) return false;
  if (*first == "WOW6432NODE" && !mirrored) return OwnClassesKey(first + 1, last, true);  // the 32-bit mirror
  if (Listed(kGuidContainers, *first)) return last - first >= 2 && IsBracedGuid(first[1]);
  return first->front() != '.' && !Listed(kSystemClasses, *first);
}

// Below SOFTWARE of HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER (first: the name after it).
// The 32-bit view mirrors SOFTWARE: its keys are the product's where SOFTWARE's are.
bool OwnSoftwareKey(Names::const_iterator first, Names::const_iterator last, bool mirrored) {
  if (first == last) return false;
  if (*first == "WOW6432NODE" && !mirrored) return OwnSoftwareKey(first + 1, last, true);
  if (*first == "CLASSES") return OwnClassesKey(first + 1, last, false);
  if (*first == "MICROSOFT")  // only the keys of single programs below App Paths
    return last - first > 4 && first[1] == "WINDOWS" && first[2] == "CURRENTVERSION" && first[3] == "APP PATHS";
  return !Listed(kSharedSoftwareNames, *first);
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

bool OwnRegistryKey(RegistryRoot root, std::string_view path) {
  const Names names = KeyNames(path);
  switch (root) {
    case RegistryRoot::ClassesRoot: return OwnClassesKey(names.begin(), names.end(), false);
    case RegistryRoot::Users: return false;  // other accounts' keys, and the default one
    case RegistryRoot::LocalMachine:
    case RegistryRoot::CurrentUser: break;
  }
  return !names.empty() && names[0] == "SOFTWARE" && OwnSoftwareKey(names.begin() + 1, names.end(), false);
}

bool RegistryKeyWithin(RegistryRoot root, std::string_view path, RegistryRoot outerRoot, std::string_view outerPath) {
  const Names key = KeyNames(path), outer = KeyNames(outerPath);
  return root == outerRoot && key.size() >= outer.size() && std::equal(outer.begin(), outer.end(), key.begin());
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
