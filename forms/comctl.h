// The four functions of the common controls library that the forms use, taken from it
// when the first window is made: a run without a window (the unattended install) never
// loads the library and the window machinery it brings.
#pragma once

#include <windows.h>
#include <commctrl.h>

namespace forms::comctl {

// Loads the library (version 6, as the program's manifest asks) and registers the classes.
void Initialize(DWORD classes);
BOOL SetWindowSubclass(HWND window, SUBCLASSPROC proc, UINT_PTR id, DWORD_PTR data);
BOOL RemoveWindowSubclass(HWND window, SUBCLASSPROC proc, UINT_PTR id);
LRESULT DefSubclassProc(HWND window, UINT message, WPARAM wp, LPARAM lp);

}  // namespace forms::comctl
