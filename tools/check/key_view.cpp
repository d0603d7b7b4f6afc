/*
 * Works out where a key lands by splitting its path at the backslashes, comparing parts in upper
 * case and inserting one extra part where the two views diverge. KeyAsItLies hands the path of a
 * 32-bit install to PathAsItLies, which picks the place of the extra part by root and by the
 * tables below; KeyText then puts the root's name in front. Upper case serves comparison alone, so
 * the result keeps the script's own spelling. The work is on text only: no registry is read.
 */
#include "tools/check/key_view.h"

#include <string_view>
#include <vector>

#include "setup/script/mapstring.h"

namespace check {
namespace {

constexpr std::string_view kNode = "WOW6432Node";

// Below HKEY_LOCAL_MACHINE\SOFTWARE: the keys that 64-bit Windows shares between its two
// views (as its documentation lists them), in upper case.
constexpr std::string_view kSharedSoftware[] = {
    "CLASSES",
    "MICROSOFT\\COM3",
    "MICROSOFT\\CRYPTOGRAPHY\\CALAIS\\CURRENT",
    "MICROSOFT\\CRYPTOGRAPHY\\CALAIS\\READERS",
    "MICROSOFT\\CRYPTOGRAPHY\\SERVICES",
    "MICROSOFT\\CTF\\SYSTEMSHARED",
    "MICROSOFT\\CTF\\TIP",
    "MICROSOFT\\DFS",
    "MICROSOFT\\DRIVER SIGNING",
    "MICROSOFT\\ENTERPRISECERTIFICATES",
    "MICROSOFT\\EVENTSYSTEM",
    "MICROSOFT\\MSMQ",
    "MICROSOFT\\NON-DRIVER SIGNING",
    "MICROSOFT\\NOTEPAD\\DEFAULTFONTS",
    "MICROSOFT\\OLE",
    "MICROSOFT\\RAS",
    "MICROSOFT\\RPC",
    "MICROSOFT\\SOFTWARE\\MICROSOFT\\SHARED TOOLS\\MSINFO",
    "MICROSOFT\\SYSTEMCERTIFICATES",
    "MICROSOFT\\TERMSERVLICENSING",
    "MICROSOFT\\TRANSACTION SERVER",
    "MICROSOFT\\WINDOWS\\CURRENTVERSION\\APP MANAGEMENT",
    "MICROSOFT\\WINDOWS\\CURRENTVERSION\\CONTROL PANEL\\CURSORS\\SCHEMES",
    "MICROSOFT\\WINDOWS\\CURRENTVERSION\\DISKQUOTA",
    "MICROSOFT\\WINDOWS\\CURRENTVERSION\\EXPLORER\\AUTOPLAYHANDLERS",
    "MICROSOFT\\WINDOWS\\CURRENTVERSION\\EXPLORER\\DRIVEICONS",
    "MICROSOFT\\WINDOWS\\CURRENTVERSION\\EXPLORER\\KINDMAP",
    "MICROSOFT\\WINDOWS\\CURRENTVERSION\\GROUP POLICY",
    "MICROSOFT\\WINDOWS\\CURRENTVERSION\\POLICIES",
    "MICROSOFT\\WINDOWS\\CURRENTVERSION\\PREVIEWHANDLERS",
    "MICROSOFT\\WINDOWS\\CURRENTVERSION\\SETUP",
    "MICROSOFT\\WINDOWS\\CURRENTVERSION\\TELEPHONY\\LOCATIONS",
    "MICROSOFT\\WINDOWS NT\\CURRENTVERSION\\CONSOLE",
    "MICROSOFT\\WINDOWS NT\\CURRENTVERSION\\FONTDPI",
    "MICROSOFT\\WINDOWS NT\\CURRENTVERSION\\FONTLINK",
    "MICROSOFT\\WINDOWS NT\\CURRENTVERSION\\FONTMAPPER",
    "MICROSOFT\\WINDOWS NT\\CURRENTVERSION\\FONTS",
    "MICROSOFT\\WINDOWS NT\\CURRENTVERSION\\FONTSUBSTITUTES",
    "MICROSOFT\\WINDOWS NT\\CURRENTVERSION\\GRE_INITIALIZE",
    "MICROSOFT\\WINDOWS NT\\CURRENTVERSION\\IMAGE FILE EXECUTION OPTIONS",
    "MICROSOFT\\WINDOWS NT\\CURRENTVERSION\\LANGUAGEPACK",
    "MICROSOFT\\WINDOWS NT\\CURRENTVERSION\\NETWORKCARDS",
    "MICROSOFT\\WINDOWS NT\\CURRENTVERSION\\PERFLIB",
    "MICROSOFT\\WINDOWS NT\\CURRENTVERSION\\PORTS",
    "MICROSOFT\\WINDOWS NT\\CURRENTVERSION\\PRINT",
    "MICROSOFT\\WINDOWS NT\\CURRENTVERSION\\PROFILELIST",
    "MICROSOFT\\WINDOWS NT\\CURRENTVERSION\\TIME ZONES",
    "POLICIES",
    "REGISTEREDAPPLICATIONS",
    "WOW6432NODE",  // a path into the 32-bit view already
};

// The class keys that each view keeps apart, wherever classes are registered.
constexpr std::string_view kSeparateClasses[] = {"CLSID", "DIRECTSHOW", "INTERFACE", "MEDIA TYPE", "MEDIAFOUNDATION"};

std::vector<std::string> Parts(std::string_view path) {
  std::vector<std::string> parts;
  // The `<=` lets an empty path yield one empty part and a trailing backslash an empty last one:
  // `A\B\` gives A, B and an empty string. After the last part, pos lies beyond the size and ends
  // the loop.
  for (std::size_t pos = 0; pos <= path.size();) {
    std::size_t cut = path.find('\\', pos);
    if (cut == std::string_view::npos) cut = path.size();
    parts.emplace_back(path.substr(pos, cut - pos));
    pos = cut + 1;
  }
  return parts;
}

std::string Upper(std::string_view text) { return tol::MapString(text, tol::kMapUpperCase); }

// Whether the upper-case path is `key` or lies below it.
bool AtOrBelow(std::string_view path, std::string_view key) {
  // The character after the prefix must be a backslash, so MICROSOFT\OLE covers MICROSOFT\OLE\X
  // but not MICROSOFT\OLEDB.
  return path.starts_with(key) && (path.size() == key.size() || path[key.size()] == '\\');
}

// The parts with the view's node put in before part `at`.
std::string JoinWithNode(const std::vector<std::string>& parts, std::size_t at) {
  std::string out;
  // Runs one step past the last part so that the node can also go at the end: SOFTWARE alone with
  // `at` 1 becomes SOFTWARE\WOW6432Node.
  for (std::size_t i = 0; i <= parts.size(); ++i) {
    if (i == at) out += (out.empty() ? "" : "\\") + std::string(kNode);
    if (i < parts.size()) out += (out.empty() ? "" : "\\") + parts[i];
  }
  return out;
}

// Whether parts[first], the first key below a classes key, is one that each view keeps apart.
bool SeparateClass(const std::vector<std::string>& parts, std::size_t first) {
  // A path that stops at the classes key itself has no part here and stays as written.
  if (first >= parts.size()) return false;
  const std::string name = Upper(parts[first]);
  for (std::string_view separate : kSeparateClasses)
    if (name == separate) return true;
  return false;
}

// Whether parts[at] and parts[at + 1] are SOFTWARE\Classes.
bool ClassesAt(const std::vector<std::string>& parts, std::size_t at) {
  return parts.size() > at + 1 && Upper(parts[at]) == "SOFTWARE" && Upper(parts[at + 1]) == "CLASSES";
}

// Only the index differs by root: 0 directly below HKEY_CLASSES_ROOT, 2 after Software\Classes, 3
// when a user's name comes first. Software\Classes\CLSID\X thus becomes
// Software\Classes\WOW6432Node\CLSID\X.
std::string PathAsItLies(tol::RegistryRoot root, const std::string& path) {
  const std::vector<std::string> parts = Parts(path);
  switch (root) {
    case tol::RegistryRoot::ClassesRoot:
      return SeparateClass(parts, 0) ? JoinWithNode(parts, 0) : path;
    case tol::RegistryRoot::CurrentUser:
      return ClassesAt(parts, 0) && SeparateClass(parts, 2) ? JoinWithNode(parts, 2) : path;
    case tol::RegistryRoot::Users:  // a user's own keys, below the user's name
      return ClassesAt(parts, 1) && SeparateClass(parts, 3) ? JoinWithNode(parts, 3) : path;
    case tol::RegistryRoot::LocalMachine: break;
  }
  if (parts.empty() || Upper(parts[0]) != "SOFTWARE") return path;
  // Must come before the shared table: CLASSES is listed there, so the loop would return
  // SOFTWARE\Classes\CLSID\X without its node.
  if (ClassesAt(parts, 0)) return SeparateClass(parts, 2) ? JoinWithNode(parts, 2) : path;
  // Skips the first part and its backslash, 9 characters for SOFTWARE. With nothing below, the
  // empty text matches no shared key, and the node is appended to SOFTWARE.
  const std::string below = parts.size() > 1 ? Upper(path.substr(parts[0].size() + 1)) : "";
  for (std::string_view shared : kSharedSoftware)
    if (AtOrBelow(below, shared)) return path;
  return JoinWithNode(parts, 1);
}

}  // namespace

const char* RootName(tol::RegistryRoot root) {
  switch (root) {
    case tol::RegistryRoot::ClassesRoot: return "HKEY_CLASSES_ROOT";
    case tol::RegistryRoot::LocalMachine: return "HKEY_LOCAL_MACHINE";
    case tol::RegistryRoot::Users: return "HKEY_USERS";
    // Leaves the switch for the final return, which also gives a value outside the enumeration a
    // name.
    case tol::RegistryRoot::CurrentUser: break;
  }
  return "HKEY_CURRENT_USER";
}

std::string KeyText(const tol::RegistryKeyEntry& key) {
  // A bare root gets no trailing backslash.
  return key.path.empty() ? RootName(key.root) : std::string(RootName(key.root)) + "\\" + key.path;
}

std::string KeyAsItLies(const tol::RegistryKeyEntry& key, tol::RegistryView view) {
  if (view == tol::RegistryView::Bits64 || key.path.empty()) return KeyText(key);
  return KeyText({key.root, PathAsItLies(key.root, key.path)});
}

}  // namespace check
