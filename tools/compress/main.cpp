// setupcompress: compresses files for a distribution medium. Each result takes the name
// with "_" in place of its last character, and setup expands it to the original name.
// Usage: setupcompress <file>...  or  setupcompress <file> <output file>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <vector>

#include "tools/compress/lzcompress.h"

namespace fs = std::filesystem;

namespace {

// Names are held as UTF-8 strings throughout and become paths only here; going through char8_t
// keeps the system's code page out of the conversion. Utf8 is the way back.
fs::path PathOf(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

std::string Utf8(const fs::path& path) {
  std::u8string s = path.u8string();
  return std::string(s.begin(), s.end());
}

constexpr const char* kUsage =
    "usage: setupcompress <file>...\n"
    "       setupcompress <file> <output file>\n"
    "\n"
    "Compresses each file into the LZ form that setup expands, beside it and named with \"_\" in\n"
    "place of its last character (README.TXT becomes README.TX_); that character is kept in the\n"
    "header. With two names of which the second does not exist yet, the first file is compressed\n"
    "into the second. An existing file is never written over. A file that fails is reported and\n"
    "the others are still compressed.\n"
    "\n"
    "  --help   show this text\n"
    "\n"
    "Exit code: 0 every file compressed, 1 some file failed, 2 a wrong command line\n";

// Compresses one file into `output`, or beside it when `output` is empty; false, with
// its reason told, when it fails.
bool CompressFile(const std::string& given, const std::string& outputGiven) {
  const fs::path input = PathOf(given);
  // A path that ends in a separator has an empty file name; it is refused here because name.back()
  // below needs at least one character.
  const std::string name = Utf8(input.filename());
  if (name.empty()) {
    std::fprintf(stderr, "setupcompress: %s names no file\n", given.c_str());
    return false;
  }
  const fs::path output =
      outputGiven.empty() ? input.parent_path() / PathOf(lzc::CompressedName(name)) : PathOf(outputGiven);
  std::error_code ec;
  // This also catches two inputs whose names differ only in the last character: A.TXT and A.TXA
  // both become A.TX_, so the second is reported and the first result stays.
  if (fs::exists(output, ec)) {
    std::fprintf(stderr, "setupcompress: %s exists already; nothing was written\n", Utf8(output).c_str());
    return false;
  }
  std::ifstream in(input, std::ios::binary);
  // Some platforms open a directory as a stream without an error, hence the separate test.
  if (!in || fs::is_directory(input, ec)) {
    std::fprintf(stderr, "setupcompress: cannot read %s\n", given.c_str());
    return false;
  }
  in.seekg(0, std::ios::end);
  // tellg gives -1 on failure, which the checks below report as unreadable. An empty file skips
  // the read and is compressed to a header alone.
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  std::string data(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
  if (size < 0 || (size > 0 && !in.read(data.data(), size))) {
    std::fprintf(stderr, "setupcompress: cannot read %s\n", given.c_str());
    return false;
  }
  // The header keeps the size in 32 bits, and Compress would cut a larger one without a word.
  if (data.size() > 0xFFFFFFFFu) {
    std::fprintf(stderr, "setupcompress: %s is larger than 4 GB, which the format cannot tell\n", given.c_str());
    return false;
  }
  // The character kept in the header comes from the input's name, even when an output name was
  // given.
  std::string packed = lzc::Compress(data, name.back());
  std::ofstream out(output, std::ios::binary);
  // The flush brings a late write error, such as a full disk, to light before success is told. On
  // failure the stream is closed first, since Windows does not delete an open file, and the
  // partial output is removed, or the next run would stop at it as an existing file.
  if (!out.write(packed.data(), static_cast<std::streamsize>(packed.size())) || !out.flush()) {
    out.close();
    fs::remove(output, ec);
    std::fprintf(stderr, "setupcompress: cannot write %s\n", Utf8(output).c_str());
    return false;
  }
  std::printf("%s: %zu -> %zu bytes\n", Utf8(output).c_str(), data.size(), packed.size());
  return true;
}

int Run(const std::vector<std::string>& args) {
  std::vector<std::string> files;
  bool endOfOptions = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!endOfOptions && (a == "--help" || a == "-h")) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // After "--" a name may begin with a dash; a lone "-" counts as a file name even without it.
    if (!endOfOptions && a == "--") {
      endOfOptions = true;
    } else if (!endOfOptions && a.size() > 1 && a.front() == '-') {
      std::fputs(kUsage, stderr);
      return 2;
    } else {
      files.push_back(a);
    }
  }
  if (files.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::error_code ec;
  // Two names are ambiguous, and the disk decides: if the second exists, both are inputs and each
  // is compressed beside itself.
  if (files.size() == 2 && !fs::exists(PathOf(files[1]), ec)) return CompressFile(files[0], files[1]) ? 0 : 1;
  int failed = 0;
  for (const auto& file : files) failed += CompressFile(file, "") ? 0 : 1;
  return failed > 0 ? 1 : 0;
}

}  // namespace

#ifdef _WIN32
// On Windows the arguments come in UTF-16, whatever the system's code page.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.push_back(Utf8(fs::path(argv[i])));
  return Run(args);
}
#else
int main(int argc, char** argv) { return Run(std::vector<std::string>(argv, argv + argc)); }
#endif
