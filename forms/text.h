// UTF-8 texts of the form library's interface, turned into the platform's UTF-16 at the
// Win32 calls. Independent of the system's ANSI code page.
#pragma once

#include <windows.h>

#include <string>

#include "win32/edge.h"

namespace forms {

using win32::Narrow;
using win32::Wide;

// The text of a window or control.
std::string WindowTextOf(HWND hwnd);

}  // namespace forms
