/*
 * Reads the machine number from a program file's first bytes, checking lengths before each read.
 */
#include "tools/check/pe.h"

namespace check {
namespace {

std::uint32_t LittleEndian(std::string_view bytes, std::size_t at, int count) {
  std::uint32_t value = 0;
  // Without the cast a byte of 0x80 or more could be sign-extended and spoil the higher bits.
  for (int i = count - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

}  // namespace

std::uint16_t PeMachine(std::string_view bytes) {
  if (bytes.size() < 0x40 || bytes.substr(0, 2) != "MZ") return 0;
  const std::uint32_t at = LittleEndian(bytes, 0x3C, 4);
  // Subtracting avoids the overflow that at + 6 could have; 6 covers the signature and the Machine
  // field.
  if (at > bytes.size() || bytes.size() - at < 6 || bytes.substr(at, 4) != std::string_view("PE\0\0", 4)) return 0;
  return static_cast<std::uint16_t>(LittleEndian(bytes, at + 4, 2));
}

}  // namespace check
