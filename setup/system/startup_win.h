// What the setup program does before anything else: safe library loading, the
// single-instance guard and COM.
#pragma once

#include <windows.h>

#include <optional>

#include "win32/edge.h"

namespace tol {

// Restricts the search for libraries loaded later to the System32 folder, so that no
// library lying next to the program (in a Downloads folder, say) is ever loaded.
void RestrictLibrarySearch();

// The named mutexes that keep a second copy of the program from running, held for as long
// as the result lives: the name in this session, and the same name in the global space,
// which a copy in another session (the system account's, a deployment tool's) sees too.
// nullopt when another copy holds either. A mutex that cannot be made for another reason
// leaves the program to run without that guard.
struct InstanceGuard {
  win32::UniqueHandle session;
  win32::UniqueHandle global;
};
std::optional<InstanceGuard> ClaimSingleInstance(const wchar_t* name);

// COM on the user-interface thread, started at its first need (the folder dialog, the
// opening of a file by the shell) and kept until the program ends: the first window does
// not wait for it, and an unattended run never starts it.
void EnsureComApartment();

}  // namespace tol
