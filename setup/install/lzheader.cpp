/*
 * Parses the fixed-size header from a compressed file's first bytes; its stored last character
 * then restores the expanded file's name.
 */
#include "setup/install/lzheader.h"

namespace tol {

std::optional<LzHeader> ParseLzHeader(std::string_view bytes) {
  if (bytes.size() < kLzHeaderSize || !bytes.starts_with(kLzMagic)) return std::nullopt;
  LzHeader header;
  header.lastChar = bytes[9];
  // Lowest byte first: 00 01 00 00 gives 256. The unsigned char cast keeps bytes from 0x80 up from
  // sign-extending into the higher bits.
  for (int i = 0; i < 4; ++i)
    header.expandedSize |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[10 + i])) << (8 * i);
  return header;
}

std::string ExpandedNameOf(std::string_view compressedName, const LzHeader& header) {
  std::string name(compressedName);
  // With 'E' stored, "SETUP.EX_" becomes "SETUP.EXE".
  if (!name.empty() && name.back() == '_' && header.lastChar != 0) name.back() = header.lastChar;
  return name;
}

}  // namespace tol
