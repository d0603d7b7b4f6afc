// A distribution medium for a scenario: a scratch folder with a copy of the setup
// program, a setup script and other files.
#pragma once

#include <string>
#include <string_view>

#include "common/testfiles.h"

namespace scenario {

class Medium {
 public:
  Medium();
  // Writes a file of the medium; texts are given in UTF-8 and stored in Shift-JIS with
  // CR LF line ends, as a publisher's editor would save them.
  void WriteText(std::string_view name, std::string_view utf8);
  // The script SETUP.INI.
  void WriteScript(std::string_view utf8) { WriteText("SETUP.INI", utf8); }
  std::string Path(std::string_view name) const { return folder_.File(name); }
  std::string SetupExe() const { return Path("SETUP.EXE"); }

 private:
  toltest::ScratchFolder folder_;
};

// The sample distribution medium of the repository, put together in a scratch folder as
// a publisher would: the script and files of sample/, SETUP.EXE, startnote.exe, and the
// manual compressed as MANUAL.TX_. A medium that is already there (TOL_SAMPLE_MEDIUM, as
// the run command makes it) is used as it is.
class SampleMedium {
 public:
  SampleMedium();
  std::string Path(std::string_view name) const;
  std::string SetupExe() const { return Path("SETUP.EXE"); }

 private:
  toltest::ScratchFolder folder_;
  std::string ready_;
};

// The system's temporary folder, with its final "\".
std::string TempFolder();

}  // namespace scenario
