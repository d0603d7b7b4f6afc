// UTF-8 texts of the form library's interface, turned into the platform's UTF-16 at the
// Win32 calls. Independent of the system's ANSI code page.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace forms {

std::wstring Wide(std::string_view utf8);
std::string Narrow(std::wstring_view wide);

// The text of a window or control.
std::string WindowTextOf(HWND hwnd);

}  // namespace forms
