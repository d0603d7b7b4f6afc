// Whether an uninstall record is the one that the install wrote: its bytes against the
// fingerprint kept in the product's Add/Remove Programs entry, which only administrators
// can change, while the record lies in a folder that others may write.
#pragma once

#include <string>
#include <string_view>

namespace tol {

// The entry's value that holds the SHA-256 of the record's bytes.
inline constexpr const char* kRecordFingerprintValue = "RecordSha256";

// Why the record at recordPath, read as these bytes, is not to be trusted; "" when it is:
// it names an entry of its own below the Uninstall key, that entry (in the registry view
// that the record names) holds the fingerprint of exactly these bytes, and the record
// lies in the setup folder that it names.
std::string RecordDistrust(std::string_view bytes, std::string_view recordPath);

}  // namespace tol
