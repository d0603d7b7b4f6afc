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

// The named mutex that keeps a second copy of the program from running, held for as long
// as the result lives; nullopt when another copy holds the name. A mutex that cannot be
// made leaves the program to run without the guard.
std::optional<win32::UniqueHandle> ClaimSingleInstance(const wchar_t* name);

// COM on the user-interface thread for the life of the result.
win32::UniqueComInit EnterComApartment();

}  // namespace tol
