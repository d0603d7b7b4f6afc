// Whole-file reading and replacing, for paths given in UTF-8.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tol {

std::filesystem::path PathFromUtf8(std::string_view path);

// Reads the whole file into bytes; false when it is missing or cannot be read.
bool ReadWholeFile(std::string_view path, std::string& bytes);

// Replaces (or creates) the file with bytes. The new content is written to a file beside
// it first and then renamed over it, so that the file is either the old one or the new
// one, never half written. A read-only file is not replaced. False on any failure, with
// the old file untouched and nothing left behind.
bool ReplaceFileContent(std::string_view path, std::string_view bytes);

}  // namespace tol
