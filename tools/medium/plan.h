// Putting a distribution medium together from a product folder: the publisher's SETUP.INI,
// read as setup reads it, tells which files go on the medium; an entry whose name ends in
// "_" is made by compressing the product's original of that name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tools/check/check.h"

namespace medium {

// One file of the medium and where it comes from.
struct MediumFile {
  std::filesystem::path from;  // in the product folder
  std::filesystem::path to;    // relative to the medium folder
  bool compress = false;       // LZ-compressed from `from`, its last character kept
};

// What a product folder gives.
struct Plan {
  check::CheckResult product;            // folder, script path and why it cannot be read, as setupcheck tells it
  std::vector<check::Finding> problems;  // errors with the script's lines; nothing is made while there are any
  std::vector<MediumFile> files;         // SETUP.INI first, then the read-me and the [CopyFile] sources
  std::vector<check::Finding> links;     // warnings: links in the trees, never followed nor put on the medium
  std::vector<std::filesystem::path> folders;  // the trees' folders, relative, parents first: empty ones too
};

// Reads the product folder (or the SETUP.INI in one) as setupcheck reads a medium, which
// collects the entries as setup does, and plans the medium from what it found.
Plan PlanMedium(std::string_view productFolder);

// The files of a folder that may be the original of a compressed name: the name with its
// final "_" replaced by one other character, letter case ignored; sorted by name.
std::vector<std::filesystem::path> OriginalsOf(const std::filesystem::path& folder, std::string_view compressedName);

enum class OutputUse { Fresh, Empty, NotEmpty, NotFolder, IsProduct, InsideProduct, HoldsProduct };

// Whether the medium may be made in `output`: a folder that does not exist or is empty,
// neither the product folder nor inside it nor around it. Names are compared as Windows
// compares them, without regard to letter case.
OutputUse JudgeOutput(const std::filesystem::path& product, const std::filesystem::path& output);

// What writing a medium did, or where it stopped.
struct WriteResult {
  struct Written {
    std::string name;  // relative to the medium folder, "\"-separated
    std::string from;  // the original's name, for a compressed file; "" else
    std::uintmax_t sourceBytes = 0, bytes = 0;
  };
  std::vector<Written> written;
  bool ok = true;
  bool reading = false;  // the failure was in reading `path`, not in writing it
  std::string path;      // the file that failed (UTF-8)
};

// Writes the planned files and SETUP.EXE (its bytes given) into `output`, which exists.
WriteResult WriteMedium(const Plan& plan, std::string_view setupProgram, const std::filesystem::path& output);

// Removes everything inside a folder, leaving the folder; false when something stays.
bool EmptyFolder(const std::filesystem::path& folder);

}  // namespace medium
