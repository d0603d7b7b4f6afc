// Text mapping for comparisons without regard to letter case. The mapping is the
// program's own table, so it gives the same result on every system and build.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tol {

// The mapping flag that callers pass; same value as the platform's LCMAP_UPPERCASE.
inline constexpr std::uint32_t kMapUpperCase = 0x00000200;

// Text (UTF-8) mapped by Flags. Only kMapUpperCase is a mapping this program makes; any
// other Flags, like a failed mapping, give Text unchanged. Bytes that are not well-formed
// UTF-8 are kept as they are.
std::string MapString(std::string_view Text, std::uint32_t Flags);

// The upper case of one character (the character itself when it has none).
char32_t UpperChar(char32_t c);

// True when a and b are equal after upper-case mapping.
bool EqualsNoCase(std::string_view a, std::string_view b);

}  // namespace tol
