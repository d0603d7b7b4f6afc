/*
 * Puts together the folders from which the end-to-end tests start the setup program. The sources
 * come from environment variables, and a failed copy throws, so that no test goes on with half a
 * medium. Texts pass through a Shift-JIS conversion, while programs and compressed data are stored
 * as bytes.
 */
#include "e2e/medium.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <stdexcept>

#include "e2e/scenario.h"
#include "setup/script/textcodec.h"
#include "tools/compress/lzcompress.h"
#include "win/wide.h"

namespace scenario {

Medium::Medium() {
  std::string program = PathFromEnvironment("TOL_SETUP_EXE");
  if (!CopyFileW(toltest::Wide(program).c_str(), toltest::Wide(SetupExe()).c_str(), FALSE))
    throw std::runtime_error("cannot copy " + program);
}

SampleMedium::SampleMedium() : ready_(PathFromEnvironment("TOL_SAMPLE_MEDIUM")) {
  // Past this line ready_ is empty, so Path leads into the scratch folder; a ready medium is never
  // written to.
  if (!ready_.empty()) return;
  const std::string source = PathFromEnvironment("TOL_SAMPLE_SOURCE");
  auto copy = [&](const std::string& from, const std::string& name) {
    if (!CopyFileW(toltest::Wide(from).c_str(), toltest::Wide(Path(name)).c_str(), FALSE))
      throw std::runtime_error("cannot copy " + from);
  };
  for (const char* name : {"SETUP.INI", "README.TXT", "SAMPLE.TXT", "MYRTE.INI"}) copy(source + "\\" + name, name);
  copy(PathFromEnvironment("TOL_SETUP_EXE"), "SETUP.EXE");
  copy(PathFromEnvironment("TOL_STARTNOTE_EXE"), "startnote.exe");
  // 'T' is the letter that MANUAL.TXT loses when its name becomes MANUAL.TX_.
  folder_.Write(lzc::CompressedName("MANUAL.TXT"), lzc::Compress(toltest::ReadBytes(source + "\\MANUAL.TXT"), 'T'));
}

std::string SampleMedium::Path(std::string_view name) const {
  return ready_.empty() ? folder_.File(name) : ready_ + "\\" + std::string(name);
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
