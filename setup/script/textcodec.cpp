/*
 * Converts text between UTF-8, UTF-16 and Shift-JIS, and recognises a file's encoding by its mark.
 * UTF-8 is the form in the middle: the decoders read characters from their source and write them
 * with AppendUtf8, and the encoders take them from NextUtf8. Decoding never fails but puts a
 * replacement character where the input is malformed, whereas Utf8ToShiftJis refuses text it can't
 * represent. The Shift-JIS lookup tables are built from Cp932 on first use and then kept.
 */
#include "textcodec.h"

#include "cp932.h"

#include <array>
#include <cstdint>
#include <memory>

namespace tol {
namespace {

constexpr bool IsTrailByte(unsigned char b) {
  return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

// Closes the gap at 0x7F, which is no trail byte: 0x7E gives 62 and 0x80 gives 63, up to 187 for
// 0xFC. The byte must have passed IsTrailByte; TrailFromIndex is the inverse.
constexpr int TrailIndex(unsigned char b) { return b <= 0x7E ? b - 0x40 : b - 0x41; }

constexpr unsigned char TrailFromIndex(int i) {
  return static_cast<unsigned char>(i < 0x3F ? i + 0x40 : i + 0x41);
}

// Row of the two-byte table for each lead byte, or -1.
const std::array<int, 256>& LeadRows() {
  static const std::array<int, 256> rows = [] {
    std::array<int, 256> r{};
    r.fill(-1);
    const Cp932Mapping& m = Cp932();
    for (std::size_t i = 0; i < m.leadCount; ++i) r[m.leads[i]] = static_cast<int>(i);
    return r;
  }();
  return rows;
}

// UTF-16 unit → Shift-JIS bytes (high byte 0 for a single byte; 0 for "none", except
// that U+0000 maps to byte 0). Where the platform has several codes for a character, its
// encoder prefers the lowest one, except that the NEC-selected IBM extensions (lead bytes
// 0xED and 0xEE) yield to any other code; the table is filled in that order.
const std::uint16_t* ReverseTable() {
  static const std::unique_ptr<std::uint16_t[]> table = [] {
    auto t = std::make_unique<std::uint16_t[]>(0x10000);
    // ASCII is entered first, and later steps fill only empty entries, so no other code can
    // replace it.
    for (unsigned b = 0; b < 0x80; ++b) t[b] = static_cast<std::uint16_t>(b);
    const Cp932Mapping& m = Cp932();
    for (unsigned i = 0; i < 128; ++i) {
      char16_t u = m.single[i];
      if (u != 0 && t[u] == 0) t[u] = static_cast<std::uint16_t>(0x80 + i);
    }
    // The first pass takes all lead bytes but 0xED and 0xEE; the second lets those two fill what
    // is still empty.
    for (int pass = 0; pass < 2; ++pass) {
      for (std::size_t row = 0; row < m.leadCount; ++row) {
        unsigned lead = m.leads[row];
        bool necIbm = lead == 0xED || lead == 0xEE;
        if (necIbm != (pass == 1)) continue;
        for (int col = 0; col < 188; ++col) {
          char16_t u = m.pairs[row][col];
          if (u != 0 && t[u] == 0) t[u] = static_cast<std::uint16_t>((lead << 8) | TrailFromIndex(col));
        }
      }
    }
    return t;
  }();
  return table.get();
}

}  // namespace

// Gives the length of the well-formed character at pos, or 0 if there is none; pos must be inside
// s. Cut-off sequences, overlong forms, surrogates and values above U+10FFFF all give 0.
std::size_t Utf8CharLength(std::string_view s, std::size_t pos) {
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char b = at(pos);
  if (b < 0x80) return 1;
  std::size_t len;
  char32_t min;
  if (b >= 0xC2 && b <= 0xDF) { len = 2; min = 0x80; }
  else if (b >= 0xE0 && b <= 0xEF) { len = 3; min = 0x800; }
  else if (b >= 0xF0 && b <= 0xF4) { len = 4; min = 0x10000; }
  else return 0;
  if (pos + len > s.size()) return 0;
  // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes. E3 81 82 thus
  // gives U+3042.
  char32_t cp = b & (0x7F >> len);
  for (std::size_t i = 1; i < len; ++i) {
    unsigned char c = at(pos + i);
    if ((c & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  // Catches what the lead byte can't show: E0 80 80 decodes to 0, below the minimum of 0x800 for
  // three bytes.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

char32_t NextUtf8(std::string_view s, std::size_t& pos) {
  std::size_t len = Utf8CharLength(s, pos);
  if (len == 0) {
    // Skips just one byte, so that loops always move on and a valid character after the bad byte
    // is still found.
    ++pos;
    return kReplacementChar;
  }
  auto b = static_cast<unsigned char>(s[pos]);
  // A single byte is taken as it is, since the mask for length 1 would be 0x3F and turn 'A' (0x41)
  // into 0x01.
  char32_t cp = len == 1 ? b : (b & (0x7F >> len));
  for (std::size_t i = 1; i < len; ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[pos + i]) & 0x3F);
  pos += len;
  return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacementChar;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Well-formed text comes back unchanged, so comparing the result with the input tests validity, as
// ProfileBytesWithEntry does.
std::string SanitizeUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t pos = 0; pos < s.size();) AppendUtf8(out, NextUtf8(s, pos));
  return out;
}

std::u16string Utf8ToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (std::size_t pos = 0; pos < s.size();) {
    char32_t cp = NextUtf8(s, pos);
    if (cp >= 0x10000) {
      // Splits the character into a surrogate pair: U+1F600 leaves 0xF600, which gives D83D and
      // DE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t u = s[i];
    // Only a high surrogate directly followed by a low one is joined. Otherwise the next unit
    // isn't consumed and is read on its own.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      u = 0x10000 + ((u - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    AppendUtf8(out, u);  // a lone surrogate becomes U+FFFD there
  }
  return out;
}

bool IsShiftJisLeadByte(unsigned char b) { return LeadRows()[b] >= 0; }

// A lead byte at the end of the text or before an invalid trail byte counts as one character, so
// the byte after it isn't swallowed.
std::size_t ShiftJisCharLength(std::string_view s, std::size_t pos) {
  if (IsShiftJisLeadByte(static_cast<unsigned char>(s[pos])) && pos + 1 < s.size() &&
      IsTrailByte(static_cast<unsigned char>(s[pos + 1])))
    return 2;
  return 1;
}

std::string ShiftJisToUtf8(std::string_view s, bool* clean) {
  std::string out;
  out.reserve(s.size() + s.size() / 2);
  bool ok = true;
  for (std::size_t pos = 0; pos < s.size();) {
    auto b = static_cast<unsigned char>(s[pos]);
    char32_t u;
    if (ShiftJisCharLength(s, pos) == 2) {
      u = Cp932().pairs[LeadRows()[b]][TrailIndex(static_cast<unsigned char>(s[pos + 1]))];
      pos += 2;
    } else {
      u = b < 0x80 ? b : Cp932().single[b - 0x80];
      pos += 1;
    }
    // A table entry of 0 means that the code has no character; only byte 0 itself really stands
    // for U+0000.
    if (u == 0 && b != 0) {
      u = kReplacementChar;
      ok = false;
    }
    AppendUtf8(out, u);
  }
  if (clean) *clean = ok;
  return out;
}

std::optional<std::string> Utf8ToShiftJis(std::string_view s) {
  const std::uint16_t* table = ReverseTable();
  std::string out;
  out.reserve(s.size());
  for (std::size_t pos = 0; pos < s.size();) {
    // Checked before NextUtf8, which would turn malformed input into a replacement character and
    // hide the error.
    if (Utf8CharLength(s, pos) == 0) return std::nullopt;
    char32_t cp = NextUtf8(s, pos);
    // The table has 0x10000 entries, so a larger character must not reach the lookup.
    if (cp >= 0x10000) return std::nullopt;
    std::uint16_t code = table[cp];
    if (code == 0 && cp != 0) return std::nullopt;
    if (code > 0xFF) out += static_cast<char>(code >> 8);
    out += static_cast<char>(code & 0xFF);
  }
  return out;
}

// A file without a mark counts as Shift-JIS, even if it is empty or holds UTF-8.
TextEncoding EncodingOfFile(std::string_view bytes) {
  if (bytes.starts_with(kUtf8Mark)) return TextEncoding::Utf8;
  if (bytes.starts_with(kUtf16Mark)) return TextEncoding::Utf16Le;
  return TextEncoding::ShiftJis;
}

std::size_t MarkLength(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Utf8: return kUtf8Mark.size();
    case TextEncoding::Utf16Le: return kUtf16Mark.size();
    case TextEncoding::ShiftJis: break;
  }
  return 0;
}

// Joins little-endian byte pairs, so 42 30 gives U+3042; an odd last byte is dropped.
std::u16string Utf16FromBytes(std::string_view bytes) {
  std::u16string units(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  return units;
}

// Adds no mark; a caller writing a file puts it in front, as ProfileBytesWithEntry does.
std::string BytesFromUtf16(std::u16string_view units) {
  std::string bytes;
  bytes.reserve(units.size() * 2);
  for (char16_t u : units) {
    bytes += static_cast<char>(u & 0xFF);
    bytes += static_cast<char>(u >> 8);
  }
  return bytes;
}

std::string DecodeTextFile(std::string_view bytes) {
  const TextEncoding encoding = EncodingOfFile(bytes);
  // The mark is removed first, or it would be decoded as part of the text.
  bytes.remove_prefix(MarkLength(encoding));
  switch (encoding) {
    case TextEncoding::Utf8: return SanitizeUtf8(bytes);
    case TextEncoding::Utf16Le: return Utf16ToUtf8(Utf16FromBytes(bytes));
    case TextEncoding::ShiftJis: break;
  }
  return ShiftJisToUtf8(bytes);
}

// Counts characters, not bytes, and a malformed byte counts as one. The bytes are copied as they
// are, so head and rest joined always give the text again, which SplitRegistryKey relies on. A
// text shorter than chars is all head, with an empty rest.
std::pair<std::string, std::string> SplitHead(std::string_view text, std::size_t chars) {
  std::size_t pos = 0;
  for (std::size_t n = 0; n < chars && pos < text.size(); ++n) NextUtf8(text, pos);
  return {std::string(text.substr(0, pos)), std::string(text.substr(pos))};
}

}  // namespace tol
