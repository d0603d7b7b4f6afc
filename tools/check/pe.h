// The machine of a program or library, from its PE header: what setupcheck compares with
// the platform and setupmedium names as a package's architecture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace check {

inline constexpr std::uint16_t kMachineX86 = 0x14C;
inline constexpr std::uint16_t kMachineX64 = 0x8664;
inline constexpr std::uint16_t kMachineArm64 = 0xAA64;
// Enough of a program file for its PE header, which lies near the start.
inline constexpr std::size_t kPeHeadBytes = 64 * 1024;

// The Machine field of a PE file's header (after "MZ", the header's offset at 0x3C, and
// "PE\0\0" there); 0 for bytes that are no PE file.
std::uint16_t PeMachine(std::string_view bytes);

}  // namespace check
