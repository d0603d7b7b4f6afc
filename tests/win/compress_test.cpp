// The publishers' compressor against the platform's own LZ expansion.
#include <windows.h>

#include <gtest/gtest.h>

#include <random>

#include "common/testfiles.h"
#include "setup/install/expand_win.h"
#include "tools/compress/lzcompress.h"

namespace {

TEST(Compress, PlatformExpandsItByteForByte) {
  // mt19937 gives the same sequence for the same seed on each standard library, so a failing case
  // comes back on the next run.
  std::mt19937 random(3);
  std::string incompressible(1 << 20, '\0');
  for (char& c : incompressible) c = static_cast<char>(random());
  std::string large;
  large.reserve(100u << 20);
  // Ends at the first line that reaches 100 MiB. About one line in 64 is followed by 512 random
  // bytes, so long stretches of matches are broken by data that hardly compresses.
  while (large.size() < (100u << 20)) {
    large += "setup folder \xE3\x83\x9F\xE3\x83\xAB\xE3\x83\x86 file " + std::to_string(random() % 1000) + "\r\n";
    if (random() % 64 == 0) large += incompressible.substr(random() % 4096, 512);
  }
  struct Case {
    const char* name;
    std::string data;
  };
  const Case cases[] = {{"EMPTY.DAT", ""},
                        {"TINY.TXT", "a"},
                        {"RUN.TXT", std::string(5000, 'x')},
                        {"RANDOM.BIN", incompressible},
                        {"LARGE.DAT", large}};
  toltest::ScratchFolder medium, target;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string name = c.name;
    // The compressed name loses its last character, so that character goes into the packed data:
    // 'T' for EMPTY.DAT. ExpandedNameOf has to find it there.
    std::string packed = lzc::Compress(c.data, name.back());
    std::string source = medium.Write(lzc::CompressedName(name), packed);
    std::string expandedName;
    ASSERT_TRUE(tol::ExpandedNameOf(source, expandedName));
    EXPECT_EQ(expandedName, name);
    tol::CopyResult r =
        tol::ExpandCopy(source, target.File(expandedName), tol::CopyKind::Expand, tol::WhenInUse::Report);
    ASSERT_TRUE(r.ok) << r.Why();
    // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both strings, here up to 100 MiB
    // each.
    EXPECT_TRUE(toltest::ReadBytes(target.File(expandedName)) == c.data) << "content differs";
  }
}

}  // namespace
