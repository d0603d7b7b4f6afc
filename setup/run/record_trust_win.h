// Whether an uninstall record is the one that the install wrote: its bytes against the
// fingerprint kept in the product's Add/Remove Programs entry, which only administrators
// can change, while the record lies in a folder that others may write.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "setup/script/registry_values.h"

namespace tol {

// The entry's value that holds the SHA-256 of the record's bytes.
inline constexpr const char* kRecordFingerprintValue = "RecordSha256";

// Why the record at recordPath, read as these bytes, is not to be trusted; "" when it is:
// it names an entry of its own below the Uninstall key, that entry (in the registry view
// that the record names) holds the fingerprint of exactly these bytes, and the record
// lies in the setup folder that it names.
std::string RecordDistrust(std::string_view bytes, std::string_view recordPath);

// Where the product of an entry is installed, for an upgrade in place: the entry's key
// below the Uninstall key, looked for in the view given first and then in the other.
struct InstalledProduct {
  std::optional<std::string> folder;  // the trusted record's setup folder, with a final "\"
  std::string entry;                  // the entry that named it, "(Local)..." with the view
  std::string passedOver;             // entries found but not followed, and why; "" when none
};
InstalledProduct FindInstalledProduct(std::string_view entryKeyName, RegistryView first);

}  // namespace tol
