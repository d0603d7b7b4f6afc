// Text conversion between UTF-8 (the program's inner form), UTF-16 (the Win32 edge) and
// Shift-JIS (code page 932, the traditional form of setup scripts and records).
// Nothing here depends on the system's ANSI code page.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tol {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// Decodes the UTF-8 character at s[pos] and advances pos past it. An invalid or cut
// sequence gives U+FFFD and advances by one byte, so decoding always makes progress.
char32_t NextUtf8(std::string_view s, std::size_t& pos);

// The text split after its first `chars` characters (the whole text and "" when shorter).
std::pair<std::string, std::string> SplitHead(std::string_view text, std::size_t chars);

// Length in bytes of the well-formed UTF-8 character at s[pos], or 0 when it is not one.
std::size_t Utf8CharLength(std::string_view s, std::size_t pos);

void AppendUtf8(std::string& out, char32_t cp);

// Replaces every ill-formed UTF-8 sequence with U+FFFD.
std::string SanitizeUtf8(std::string_view s);

std::u16string Utf8ToUtf16(std::string_view s);
std::string Utf16ToUtf8(std::u16string_view s);  // unpaired surrogates become U+FFFD

// Shift-JIS: a lead byte followed by a valid trail byte forms one character.
bool IsShiftJisLeadByte(unsigned char b);
std::size_t ShiftJisCharLength(std::string_view s, std::size_t pos);  // 1 or 2

// Characters that are not in code page 932 become U+FFFD. When `clean` is given, it is set
// to false if that happened.
std::string ShiftJisToUtf8(std::string_view s, bool* clean = nullptr);

// nullopt when some character has no Shift-JIS form (or the UTF-8 is ill-formed).
std::optional<std::string> Utf8ToShiftJis(std::string_view s);

// A text file's encoding, as its first bytes name it: UTF-8 or UTF-16LE after that
// byte-order mark, Shift-JIS without one.
enum class TextEncoding { ShiftJis, Utf8, Utf16Le };
inline constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
inline constexpr std::string_view kUtf16Mark = "\xFF\xFE";
TextEncoding EncodingOfFile(std::string_view bytes);
// The length of the mark that starts a file of the encoding (none for Shift-JIS).
std::size_t MarkLength(TextEncoding encoding);

// UTF-16LE units of bytes (a last odd byte is no unit), and back.
std::u16string Utf16FromBytes(std::string_view bytes);
std::string BytesFromUtf16(std::u16string_view units);

// The text of a file: UTF-8 or UTF-16LE when it starts with that byte-order mark (which
// is dropped), Shift-JIS otherwise.
std::string DecodeTextFile(std::string_view bytes);

}  // namespace tol
