// Writing registry values; keys are created with their missing parents. Every call works
// in the registry view that it is given.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "setup/script/registry_values.h"

namespace tol {

// False when the key cannot be created or the value not written; the key is closed in
// every case. The registry's status is left as the thread's last error.
bool WriteRegistryString(RegistryView view, RegistryRoot root, std::string_view path, std::string_view name,
                         std::string_view value);
bool WriteRegistryInteger(RegistryView view, RegistryRoot root, std::string_view path, std::string_view name,
                          std::int32_t value);

// A string value (REG_SZ); nullopt when the key or the value is missing or of another type.
std::optional<std::string> ReadRegistryString(RegistryView view, RegistryRoot root, std::string_view path,
                                              std::string_view name);

// Deletes one value; true when it is gone (also when it was never there).
bool DeleteRegistryValue(RegistryView view, RegistryRoot root, std::string_view path, std::string_view name);

// Whether the key is there in the view.
bool RegistryKeyExists(RegistryView view, RegistryRoot root, std::string_view path);

// Deletes the key when it holds neither values nor keys; false when it is not there, holds
// something (ERROR_DIR_NOT_EMPTY) or stays, the status left as the last error.
bool DeleteEmptyRegistryKey(RegistryView view, RegistryRoot root, std::string_view path);

// Deletes the key with everything below it; false when it is not there or stays (the
// status left as the last error).
bool DeleteRegistryTree(RegistryView view, RegistryRoot root, std::string_view path);

}  // namespace tol
