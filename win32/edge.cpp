#include "win32/edge.h"

namespace win32 {
namespace {

constexpr wchar_t kReplacement = 0xFFFD;

// False when the text holds a sequence that is no well-formed UTF-8.
bool WideStrict(std::string_view utf8, std::wstring& out) {
  const int size = static_cast<int>(utf8.size());
  int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
  if (n <= 0) return false;
  out.assign(static_cast<std::size_t>(n), L'\0');
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, out.data(), n) == n;
}

}  // namespace

std::wstring Wide(std::string_view utf8) {
  std::wstring out;
  if (utf8.empty() || WideStrict(utf8, out)) return out;
  // Ill-formed text, character by character: each byte that starts none becomes U+FFFD, as
  // in the program's own decoder (the system's converter gives one for a whole broken run).
  out.clear();
  for (std::size_t pos = 0; pos < utf8.size();) {
    wchar_t units[2];
    int n = 0;
    std::size_t length = 1;
    for (; length <= 4 && pos + length <= utf8.size(); ++length) {
      n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data() + pos, static_cast<int>(length), units, 2);
      if (n > 0) break;
    }
    if (n > 0) {
      out.append(units, static_cast<std::size_t>(n));
      pos += length;
    } else {
      out += kReplacement;
      ++pos;
    }
  }
  return out;
}

std::string Narrow(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace win32
