// Scratch folders and files for tests, with UTF-8 names.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace toltest {

// A path for the standard library's file functions from a UTF-8 text.
inline std::filesystem::path PathFromUtf8(std::string_view path) {
  return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

// A fresh folder below the system's temporary folder, removed with everything in it.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // UTF-8 path of a file in the folder.
  std::string File(std::string_view name) const;
  // Writes bytes to the file and returns its UTF-8 path.
  std::string Write(std::string_view name, std::string_view bytes) const;
  // Writes bytes to a file at a full path (its folder must exist).
  static void WriteAt(const std::string& path, std::string_view bytes);
  // Number of entries in the folder.
  std::size_t EntryCount() const;

 private:
  std::filesystem::path path_;
};

std::string ReadBytes(std::string_view path);

// The folder tree "p" in `dir`, with real symbolic links that lead out of it: the file
// p/a.txt, and p/self (to p itself), p/out.txt (to the file SECRET.TXT of `outside`) and
// p/out (to the folder `outside`, which holds SECRET.TXT). A walk that follows a link
// reaches SECRET.TXT, or never ends.
void WriteLinkedTree(const ScratchFolder& dir, const ScratchFolder& outside);

// A UTF-8 text as a publisher's editor saves it: Shift-JIS with CR LF line ends.
std::string ShiftJisLines(std::string_view utf8);

// The start of a PE file for the machine (0x14C x86, 0x8664 x64, 0xAA64 ARM64): "MZ", the
// header's offset at 0x3C, "PE\0\0" there and the Machine field after it.
std::string PeStart(unsigned machine);

}  // namespace toltest
