// The checksums of a package: SHA-256, by which winget checks the zip it downloads, and
// CRC-32, which the zip keeps for each file. Both take their input in pieces.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace medium {

class Sha256 {
 public:
  Sha256();
  void Update(std::string_view bytes);
  // The digest in lower-case hexadecimal; the object is spent afterwards.
  std::string HexDigest();

 private:
  void Block(const unsigned char* block);
  std::array<std::uint32_t, 8> state_;
  unsigned char buffer_[64];
  std::size_t buffered_ = 0;
  std::uint64_t length_ = 0;  // in bytes
};

// CRC-32 as zip files keep it (the reflected polynomial 0xEDB88320); `crc` is the value
// of the bytes before, 0 at the start.
std::uint32_t Crc32(std::uint32_t crc, std::string_view bytes);

}  // namespace medium
