// A distribution medium's folder, looked at as Windows looks at it: names found without
// regard to letter case, "\" and "/" both separating folders.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace check {

class MediumFolder {
 public:
  explicit MediumFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}

  const std::filesystem::path& Path() const { return folder_; }

  // The regular file at a path relative to the folder; nullopt when there is none.
  std::optional<std::filesystem::path> FindFile(std::string_view relative) const;
  // The folder at a path relative to the folder; nullopt when there is none.
  std::optional<std::filesystem::path> FindFolder(std::string_view relative) const;

  // The first bytes of a file (at most `count`); "" when it cannot be read.
  static std::string Head(const std::filesystem::path& file, std::size_t count);

 private:
  std::optional<std::filesystem::path> Find(std::string_view relative) const;
  std::filesystem::path folder_;
};

// A path from its UTF-8 form, and back.
std::filesystem::path PathOf(std::string_view utf8);
std::string Utf8Path(const std::filesystem::path& path);

}  // namespace check
