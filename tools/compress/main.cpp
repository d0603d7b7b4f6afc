// setupcompress: compresses a file for a distribution medium. The result takes the name
// with "_" in place of its last character, and setup expands it to the original name.
// Usage: setupcompress <file> [output file]
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <vector>

#include "tools/compress/lzcompress.h"

namespace fs = std::filesystem;

namespace {

fs::path PathOf(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

std::string Utf8(const fs::path& path) {
  std::u8string s = path.u8string();
  return std::string(s.begin(), s.end());
}

int Run(const std::vector<std::string>& args) {
  if (args.size() < 2 || args.size() > 3) {
    std::fprintf(stderr, "usage: setupcompress <file> [output file]\n");
    return 2;
  }
  const fs::path input = PathOf(args[1]);
  const std::string name = Utf8(input.filename());
  if (name.empty()) {
    std::fprintf(stderr, "setupcompress: %s names no file\n", args[1].c_str());
    return 1;
  }
  const fs::path output = args.size() == 3 ? PathOf(args[2]) : input.parent_path() / PathOf(lzc::CompressedName(name));
  std::error_code ec;
  if (fs::exists(output, ec)) {
    std::fprintf(stderr, "setupcompress: %s exists already; nothing was written\n", Utf8(output).c_str());
    return 1;
  }
  std::ifstream in(input, std::ios::binary);
  if (!in || fs::is_directory(input, ec)) {
    std::fprintf(stderr, "setupcompress: cannot read %s\n", args[1].c_str());
    return 1;
  }
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  std::string data(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
  if (size < 0 || (size > 0 && !in.read(data.data(), size))) {
    std::fprintf(stderr, "setupcompress: cannot read %s\n", args[1].c_str());
    return 1;
  }
  if (data.size() > 0xFFFFFFFFu) {
    std::fprintf(stderr, "setupcompress: %s is larger than 4 GB, which the format cannot tell\n", args[1].c_str());
    return 1;
  }
  std::string packed = lzc::Compress(data, name.back());
  std::ofstream out(output, std::ios::binary);
  if (!out.write(packed.data(), static_cast<std::streamsize>(packed.size())) || !out.flush()) {
    out.close();
    fs::remove(output, ec);
    std::fprintf(stderr, "setupcompress: cannot write %s\n", Utf8(output).c_str());
    return 1;
  }
  std::printf("%s: %zu -> %zu bytes\n", Utf8(output).c_str(), data.size(), packed.size());
  return 0;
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
