#include "e2e/medium.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <stdexcept>

#include "e2e/scenario.h"
#include "setup/script/textcodec.h"
#include "win/wide.h"

namespace scenario {

Medium::Medium() {
  std::string program = PathFromEnvironment("TOL_SETUP_EXE");
  if (!CopyFileW(toltest::Wide(program).c_str(), toltest::Wide(SetupExe()).c_str(), FALSE))
    throw std::runtime_error("cannot copy " + program);
}

void Medium::WriteText(std::string_view name, std::string_view utf8) {
  folder_.Write(name, toltest::ShiftJisLines(utf8));
}

std::string TempFolder() {
  wchar_t buffer[MAX_PATH + 1] = {};
  DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
  return toltest::Narrow(std::wstring_view(buffer, n));
}

}  // namespace scenario
