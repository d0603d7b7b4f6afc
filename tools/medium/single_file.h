// One executable that carries a whole medium: the setup program, then every file and
// folder of the medium folder with an index of their places, sizes, times and SHA-256
// digests, which the program reads in place. A signature added afterwards covers it all.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace medium {

struct SingleFileResult {
  bool ok = false;
  std::string error;                 // what failed (UTF-8), when not ok
  std::vector<std::string> skipped;  // links in the medium folder, never followed nor carried
  std::uintmax_t programBytes = 0;   // the program at the file's start
  std::uintmax_t mediumBytes = 0;    // the medium's files, as they lie in the folder
  std::uintmax_t fileBytes = 0;      // the whole file
};

// Writes `output` from the medium folder (its SETUP.EXE is not carried: `program` is the
// program at the start). `signedProgram`, when given, is carried as the program alone that
// is installed as the uninstaller. The file is made under a name of its own beside output
// and takes output's name at the end, so that a failure leaves no half file.
SingleFileResult WriteSingleFile(const std::filesystem::path& mediumFolder, std::string_view program,
                                 const std::optional<std::string>& signedProgram, const std::filesystem::path& output);

// Runs the publisher's signing command, its "{in}" and "{out}" replaced by the quoted paths;
// true when it ended with 0 and `out` holds a file. The command is the publisher's own.
bool RunSigningCommand(const std::string& command, const std::filesystem::path& in, const std::filesystem::path& out,
                       std::string& error);

}  // namespace medium
