// SHA-256 of bytes, computed by the program itself, in pieces or at once; the same on
// every build, so that a digest written by a publisher's tool is checked by the program.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tol {

using Digest = std::array<std::uint8_t, 32>;

class Sha256 {
 public:
  Sha256();
  void Update(const void* data, std::size_t size);
  void Update(std::string_view bytes) { Update(bytes.data(), bytes.size()); }
  // The digest of everything given; the object then starts anew.
  Digest Final();
  // Whether the processor's SHA instructions do the work where it has them (the default);
  // switched off, the portable form does. Gives the setting before.
  static bool UseProcessorInstructions(bool use);

 private:
  // Runs the compression over `count` whole blocks of 64 bytes.
  void Blocks(const std::uint8_t* blocks, std::size_t count);
  std::array<std::uint32_t, 8> state_;
  std::array<std::uint8_t, 64> buffer_{};
  std::size_t buffered_ = 0;
  std::uint64_t length_ = 0;
};

Digest Sha256Of(std::string_view bytes);
// The digest in small hexadecimal digits.
std::string DigestHex(const Digest& digest);

}  // namespace tol
