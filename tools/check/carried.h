// A medium carried in one executable, read for the checks as setup reads it: the trailer at
// the medium's end (before any signature), the index, and every file with its digest.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace check {

// When the file is a program that carries a medium, writes that medium into `folder` (which
// exists), with the program alone as SETUP.EXE, and returns "" or why it cannot be used (a
// cut file, a changed digest); nullopt when the file carries no medium.
std::optional<std::string> UnpackCarried(const std::filesystem::path& file, const std::filesystem::path& folder);

}  // namespace check
