// Registry entries of the script and the record: root tokens and integer data.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tol {

enum class RegistryRoot { CurrentUser, ClassesRoot, LocalMachine, Users };

// The registry view of an install, and with it its system folder: on 64-bit Windows a
// 32-bit product reads its machine-wide keys below SOFTWARE\Wow6432Node and loads its
// libraries from SysWOW64; a 64-bit product uses SOFTWARE and System32.
enum class RegistryView { Bits32, Bits64 };

// The view that a [Product] Platform value asks for: "x86" or no value gives Bits32, "x64"
// Bits64 (letter case aside); nullopt for anything else.
std::optional<RegistryView> PlatformView(std::string_view platform);

// The root that an exact root token names; nullopt for any other head.
std::optional<RegistryRoot> RootOfToken(std::string_view head);

// The root token of a root: "(Cuser)", "(Class)", "(Local)" or "(Users)".
const char* RootToken(RegistryRoot root);

// A key entry split into its root and the key path below it: a 7-character root token
// at the head, else the whole entry below HKEY_CURRENT_USER. One leading and one
// trailing backslash are taken from the path.
struct RegistryKeyEntry {
  RegistryRoot root = RegistryRoot::CurrentUser;
  std::string path;
};
RegistryKeyEntry SplitRegistryKey(std::string_view entry);

// A [DeleteRegistry] entry of the record split as the uninstall takes it: an exact root
// token at the head names the root and the rest is the path; anything else is, whole, a
// path below HKEY_CURRENT_USER. Leading backslashes are taken from the path; an empty
// path names the root itself, which the uninstall never deletes.
RegistryKeyEntry SplitDeleteRegistryKey(std::string_view entry);

// "(Int)" data: a signed 32-bit decimal number, or hexadecimal after "$"; anything else
// (also a number out of range) gives 0.
std::int32_t ParseRegistryInteger(std::string_view text);
// The same, with nullopt where ParseRegistryInteger falls back to 0.
std::optional<std::int32_t> TryParseRegistryInteger(std::string_view text);

// The data of a [Registry] value: "(Int)" and the number, "(Str)" and the text, or the
// whole value, token-like head included, as a string.
struct RegistryData {
  bool integer = false;
  std::string text;          // a string value
  std::int32_t number = 0;   // an integer value
};
RegistryData RegistryDataOf(std::string_view value);

}  // namespace tol
