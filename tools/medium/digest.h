// CRC-32, which a zip keeps for each file (the SHA-256 by which winget checks the zip is
// the program's own, setup/script/sha256.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace medium {

// CRC-32 as zip files keep it (the reflected polynomial 0xEDB88320); `crc` is the value
// of the bytes before, 0 at the start.
std::uint32_t Crc32(std::uint32_t crc, std::string_view bytes);

}  // namespace medium
