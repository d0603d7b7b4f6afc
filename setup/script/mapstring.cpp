/*
 * Maps UTF-8 text to upper case one character at a time and compares texts by that mapping without
 * building mapped copies. Both paths use UpperChar, and both treat bytes that are not well-formed
 * UTF-8 as units that equal only themselves.
 */
#include "mapstring.h"

#include <algorithm>

#include "textcodec.h"

namespace tol {
namespace {

#include "upper_table.inc"

}  // namespace

char32_t UpperChar(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 0x20 : c;
  if (c > 0xFFFF) return c;
  const auto* end = kUpperPairs + sizeof kUpperPairs / sizeof kUpperPairs[0];
  // The binary search needs kUpperPairs in ascending order of each pair's first element; an
  // unsorted entry could be missed.
  const auto* it = std::lower_bound(kUpperPairs, end, c,
                                    [](const char16_t(&pair)[2], char32_t v) { return pair[0] < v; });
  return (it != end && (*it)[0] == c) ? (*it)[1] : c;
}

std::string MapString(std::string_view Text, std::uint32_t Flags) {
  if (Flags != kMapUpperCase) return std::string(Text);
  std::string out;
  out.reserve(Text.size());
  for (std::size_t pos = 0; pos < Text.size();) {
    std::size_t len = Utf8CharLength(Text, pos);
    if (len == 0) {  // keep a stray byte as it is
      out += Text[pos++];
      continue;
    }
    AppendUtf8(out, UpperChar(NextUtf8(Text, pos)));
  }
  return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  // Two indices, because characters that map to the same upper case may differ in UTF-8 length.
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    auto ca = static_cast<unsigned char>(a[i]);
    auto cb = static_cast<unsigned char>(b[j]);
    if (ca < 0x80 && cb < 0x80) {
      if (UpperChar(ca) != UpperChar(cb)) return false;
      ++i, ++j;
      continue;
    }
    if (Utf8CharLength(a, i) == 0 || Utf8CharLength(b, j) == 0) {  // stray bytes match only themselves
      if (ca != cb) return false;
      ++i, ++j;
      continue;
    }
    if (UpperChar(NextUtf8(a, i)) != UpperChar(NextUtf8(b, j))) return false;
  }
  return i == a.size() && j == b.size();
}

}  // namespace tol
