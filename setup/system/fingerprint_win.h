// The fingerprint of an uninstall record: its SHA-256, computed by the program itself.
#pragma once

#include <string>
#include <string_view>

namespace tol {

// The SHA-256 of the bytes as 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::string_view bytes);

}  // namespace tol
