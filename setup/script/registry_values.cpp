/*
 * Reads the text forms of registry roots, paths and data into typed values. SplitHead cuts a fixed
 * number of characters from an entry, and the cut head is compared with the root or type tokens. A
 * root or number that can't be read becomes CurrentUser or 0; only the functions that return an
 * optional let the caller see the difference.
 */
#include "setup/script/registry_values.h"

#include <charconv>

#include "setup/script/mapstring.h"
#include "setup/script/pathedge.h"
#include "setup/script/script_keys.h"
#include "setup/script/textcodec.h"

namespace tol {

std::optional<RegistryRoot> RootOfToken(std::string_view head) {
  if (head == script::kRootCurrentUser) return RegistryRoot::CurrentUser;
  if (head == script::kRootClasses) return RegistryRoot::ClassesRoot;
  if (head == script::kRootLocalMachine) return RegistryRoot::LocalMachine;
  if (head == script::kRootUsers) return RegistryRoot::Users;
  return std::nullopt;
}

const char* RootToken(RegistryRoot root) {
  switch (root) {
    case RegistryRoot::ClassesRoot: return script::kRootClasses;
    case RegistryRoot::LocalMachine: return script::kRootLocalMachine;
    case RegistryRoot::Users: return script::kRootUsers;
    case RegistryRoot::CurrentUser: break;
  }
  return script::kRootCurrentUser;
}

std::optional<RegistryView> PlatformView(std::string_view platform) {
  if (platform.empty() || EqualsNoCase(platform, "x86")) return RegistryView::Bits32;
  if (EqualsNoCase(platform, "x64")) return RegistryView::Bits64;
  return std::nullopt;
}

RegistryKeyEntry SplitRegistryKey(std::string_view entry) {
  auto [head, rest] = SplitHead(entry, script::kRootTokenLength);
  // Either bracket is enough to take the head as a token, so "(Other)\Key" loses its head and goes
  // below CurrentUser. With neither, head and rest are joined again to restore the whole entry as
  // the path.
  if (!(head.size() >= 1 && head.front() == '(') && !(head.size() >= 7 && head[6] == ')')) {
    rest = head + rest;
    head = script::kRootCurrentUser;
  }
  RegistryKeyEntry result;
  result.root = RootOfToken(head).value_or(RegistryRoot::CurrentUser);
  result.path = RemoveEdgeSlash(RemoveEdgeSlash(rest, "T"), "B");
  return result;
}

RegistryKeyEntry SplitDeleteRegistryKey(std::string_view entry) {
  auto [head, rest] = SplitHead(entry, script::kRootTokenLength);
  std::optional<RegistryRoot> token = RootOfToken(head);
  RegistryKeyEntry result;
  result.root = token.value_or(RegistryRoot::CurrentUser);
  // Unlike SplitRegistryKey, an unknown token stays in the path: "(Other)\Key" is kept whole.
  std::string_view path = token ? std::string_view(rest) : entry;
  while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
  result.path = std::string(path);
  return result;
}

std::optional<std::int32_t> TryParseRegistryInteger(std::string_view text) {
  std::int64_t value = 0;
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  std::from_chars_result r;
  if (!text.empty() && text.front() == '$') {
    // Hexadecimal is read as unsigned so that all 32 bits can be given: "$FFFFFFFF" becomes -1.
    std::uint32_t hex = 0;
    r = std::from_chars(begin + 1, end, hex, 16);
    if (r.ec != std::errc() || r.ptr != end || text.size() == 1) return std::nullopt;
    return static_cast<std::int32_t>(hex);
  }
  r = std::from_chars(begin, end, value, 10);
  // The 64-bit value lets 2147483648 parse and then fail the range check. Requiring r.ptr to reach
  // the end refuses trailing text such as "12 ".
  if (r.ec != std::errc() || r.ptr != end || value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

std::int32_t ParseRegistryInteger(std::string_view text) { return TryParseRegistryInteger(text).value_or(0); }

RegistryData RegistryDataOf(std::string_view value) {
  auto [type, data] = SplitHead(value, script::kTypeTokenLength);
  RegistryData result;
  if (type == script::kTypeInteger) {
    result.integer = true;
    result.number = ParseRegistryInteger(data);
  } else {
    // Only "(Str)" is stripped; "(Abc)x" stays "(Abc)x".
    result.text = type == script::kTypeString ? data : std::string(value);
  }
  return result;
}

}  // namespace tol
