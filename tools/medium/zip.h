// A medium folder as one zip file, the form in which winget downloads it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace medium {

struct ZipResult {
  enum class Failure { None, Read, Write, Link, Name, TooLarge };
  Failure failure = Failure::None;
  std::string path;      // the file or folder that failed (UTF-8)
  std::string sha256;    // of the zip file, lower-case hexadecimal
  std::uint64_t bytes = 0;
  std::size_t entries = 0;
};

// Writes everything below `folder` into the new file `zip`: every file stored as it is,
// named by its path below the folder with "/" between the names, in UTF-8 (flag bit 11),
// with no folder above them; every folder as an entry of its own, so that an empty one is
// kept. Entries are in the order of their names, with each file's time of last change.
// A link, a name that is not UTF-8, or a size past the 32-bit fields of the zip form
// (4 GB, 65,535 entries) is refused before anything is written; on any failure the zip
// file is removed.
ZipResult ZipFolder(const std::filesystem::path& folder, const std::filesystem::path& zip);

}  // namespace medium
