// The canonical spelling of paths against the platform's own GetFullPathNameW, on full
// paths with dots, blanks and steps. Wine 8 also trims the dots of names before the final
// one ("C:\A.\B"), which Windows keeps; those paths are left to the unit table.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "setup/script/pathedge.h"
#include "win32/edge.h"

namespace {

std::string FullPathName(const std::string& path) {
  const std::wstring wide = win32::Wide(path);
  DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  std::wstring full(size, L'\0');
  size = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  full.resize(size);
  return win32::Narrow(full);
}

TEST(Crosscheck, CanonicalPathAgreesWithThePlatform) {
  const char* paths[] = {
      "C:\\App\\.. \\VICTIM3.TXT", "C:\\App\\X.DLL. ",   "C:\\App\\. \\X",     "C:\\A\\ \\B",
      "C:\\A\\B\\.. ",             "C:\\A\\...",        "C:\\A\\..\\B. .",     "C:\\A\\.\\B\\..\\C",
      "C:\\..\\..\\X",             "C:/A/./B/../C.TXT",  "C:\\A\\\\B",         "C:\\A\\B\\",
      "C:\\A. \\",                 "C:\\Tools\\..",      "\\\\server\\share\\..\\..\\X", "\\\\server\\share\\d. \\f. ",
  };
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    EXPECT_EQ(tol::CanonicalPath(path), FullPathName(path));
  }
}

}  // namespace
