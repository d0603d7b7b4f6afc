// The header of a file compressed in the LZ form that the platform's LZ functions expand:
// "SZDD", four fixed bytes, the method 'A', the replaced last character of the file's
// name (0 when not stored), and the expanded size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tol {

inline constexpr std::string_view kLzMagic{"SZDD\x88\xF0\x27\x33", 8};
inline constexpr std::size_t kLzHeaderSize = 14;

struct LzHeader {
  char lastChar = 0;  // the character that the "_" of the name stands for, or 0
  std::uint32_t expandedSize = 0;
};

// The header at the start of a file's bytes; nullopt when they do not start with one.
std::optional<LzHeader> ParseLzHeader(std::string_view bytes);

// The name that a compressed file expands to: a final "_" replaced by the stored
// character when the header has one; the name unchanged otherwise.
std::string ExpandedNameOf(std::string_view compressedName, const LzHeader& header);

}  // namespace tol
