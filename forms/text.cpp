/*
 * Fetches a window's text in UTF-16 and returns it as UTF-8.
 */
#include "forms/text.h"

namespace forms {

std::string WindowTextOf(HWND hwnd) {
  int n = GetWindowTextLengthW(hwnd);
  std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
  // The count really copied replaces the first length, which may be too large.
  n = GetWindowTextW(hwnd, text.data(), n + 1);
  return Narrow(std::wstring_view(text.data(), static_cast<std::size_t>(n)));
}

}  // namespace forms
