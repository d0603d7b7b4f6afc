/*
 * Gives tests throwaway folders and builds the byte-exact inputs they need. A ScratchFolder owns
 * one directory from constructor to destructor, and its paths travel as UTF-8 strings that become
 * filesystem paths only at each file call. Failures throw std::runtime_error or a filesystem
 * exception, so a test stops at a broken setup.
 */
#include "common/testfiles.h"

#include <fstream>
#include <random>
#include <stdexcept>

#include "setup/script/fileio.h"
#include "setup/script/textcodec.h"

namespace toltest {

ScratchFolder::ScratchFolder() {
  std::random_device rd;
  auto base = std::filesystem::temp_directory_path();
  for (int i = 0; i < 100; ++i) {
    auto candidate = base / ("toltest-" + std::to_string(rd()));
    // False means the name is already taken, so another random one is tried; other errors throw.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("no scratch folder");
}

ScratchFolder::~ScratchFolder() {
  std::error_code ec;
  // Owner rights come back first, since a read-only entry or folder could stop remove_all.
  for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ec))
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

std::string ScratchFolder::File(std::string_view name) const {
  auto full = path_ / PathFromUtf8(name);
  auto u8 = full.u8string();
  return std::string(u8.begin(), u8.end());
}

std::string ScratchFolder::Write(std::string_view name, std::string_view bytes) const {
  std::string path = File(name);
  WriteAt(path, bytes);
  return path;
}

void ScratchFolder::WriteAt(const std::string& path, std::string_view bytes) {
  std::ofstream out(PathFromUtf8(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::size_t ScratchFolder::EntryCount() const {
  std::size_t n = 0;
  // Counts direct entries only: a subfolder is one, whatever it holds.
  for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(path_)) ++n;
  return n;
}

std::string ReadBytes(std::string_view path) {
  std::string bytes;
  if (!tol::ReadWholeFile(path, bytes)) throw std::runtime_error("cannot read " + std::string(path));
  return bytes;
}

void WriteLinkedTree(const ScratchFolder& dir, const ScratchFolder& outside) {
  namespace fs = std::filesystem;
  // Must come first, because Write creates no folders.
  fs::create_directories(PathFromUtf8(dir.File("p")));
  dir.Write("p/a.txt", "a");
  const std::string secret = outside.Write("SECRET.TXT", "outside the tree");
  fs::create_directory_symlink(PathFromUtf8(dir.File("p")), PathFromUtf8(dir.File("p/self")));
  fs::create_symlink(PathFromUtf8(secret), PathFromUtf8(dir.File("p/out.txt")));
  fs::create_directory_symlink(PathFromUtf8(outside.File("")), PathFromUtf8(dir.File("p/out")));
}

std::string ShiftJisLines(std::string_view utf8) {
  std::string lines;
  for (char c : utf8) {
    // Works bytewise because no UTF-8 multibyte sequence contains 0x0A. "a\nb" becomes "a\r\nb";
    // input already holding CR LF would get a second CR.
    if (c == '\n') lines += '\r';
    lines += c;
  }
  auto sjis = tol::Utf8ToShiftJis(lines);
  if (!sjis) throw std::runtime_error("text without a Shift-JIS form");
  return *sjis;
}

std::string PeStart(unsigned machine) {
  std::string bytes(0x100, '\0');
  bytes.replace(0, 2, "MZ");
  bytes[0x3C] = '\x80';
  // The explicit length keeps both NULs; without it the four bytes would shrink to two and shift
  // everything after them.
  bytes.replace(0x80, 4, std::string("PE\0\0", 4));
  // Low byte first: 0x8664 is stored as 64 86.
  bytes[0x84] = static_cast<char>(machine & 0xFF);
  bytes[0x85] = static_cast<char>(machine >> 8);
  return bytes;
}

}  // namespace toltest
