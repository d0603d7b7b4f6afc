// The fingerprint of an uninstall record: SHA-256 through the system's own cryptography.
#pragma once

#include <string>
#include <string_view>

namespace tol {

// The SHA-256 of the bytes as 64 lower-case hexadecimal digits; "" when the system's
// cryptography is not available.
std::string Sha256Hex(std::string_view bytes);

}  // namespace tol
