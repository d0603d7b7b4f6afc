// Where a registry key of an install lies on 64-bit Windows: in the 32-bit view, the
// system keeps many keys of HKEY_LOCAL_MACHINE\SOFTWARE, and a few class keys, below a
// WOW6432Node key of their own; the 64-bit view and the keys of a user are as written.
#pragma once

#include <string>

#include "setup/script/registry_values.h"

namespace check {

// The root's full name: "HKEY_CURRENT_USER" and the like.
const char* RootName(tol::RegistryRoot root);

// A registry key as the script names it: HKEY_CURRENT_USER\path and the like.
std::string KeyText(const tol::RegistryKeyEntry& key);

// The key as a registry editor of 64-bit Windows shows it after an install in `view`:
// HKEY_LOCAL_MACHINE\SOFTWARE\Maker becomes HKEY_LOCAL_MACHINE\SOFTWARE\WOW6432Node\Maker
// in the 32-bit view; the keys that both views share stay as they are.
std::string KeyAsItLies(const tol::RegistryKeyEntry& key, tol::RegistryView view);

}  // namespace check
