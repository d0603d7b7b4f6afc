// Expansion of compressed files with the platform's LZ functions, on files compressed by
// Debian's mscompress (a program nobody here wrote).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "common/testfiles.h"
#include "setup/install/expand_win.h"
#include "wide.h"

namespace {

using toltest::ReadBytes;
using toltest::ScratchFolder;

std::string Fixture(const std::string& name) {
  const char* dir = std::getenv("TOL_LZ_FIXTURES");
  return std::string(dir ? dir : "") + "\\" + name;
}

std::string Original(const std::string& name) {
  const char* dir = std::getenv("TOL_LZ_ORIGINALS");
  return ReadBytes(std::string(dir ? dir : "") + "\\" + name);
}

TEST(Expand, CompressedFilesExpandToTheirNameAndContent) {
  struct Case {
    const char* compressed;
    const char* original;
  };
  const Case cases[] = {{"README.TX_", "README.TXT"}, {"prog.ex_", "prog.exe"}};
  ScratchFolder temp;
  const std::string withSlash = temp.File("");
  const std::string withoutSlash = withSlash.substr(0, withSlash.size() - 1);
  for (const Case& c : cases) {
    for (const std::string& folder : {withSlash, withoutSlash}) {
      SCOPED_TRACE(std::string(c.compressed) + " into " + folder);
      tol::ExpandResult r = tol::ExpandCopy(Fixture(c.compressed), folder);
      ASSERT_TRUE(r.ok);
      EXPECT_EQ(_stricmp(r.expandedName.c_str(), c.original), 0) << r.expandedName;
      EXPECT_EQ(r.file, temp.File("EXPAND.BST"));
      EXPECT_EQ(r.Text(), temp.File("EXPAND.BST") + "," + r.expandedName);
      EXPECT_EQ(ReadBytes(r.file), Original(c.original));
      EXPECT_EQ(temp.EntryCount(), 1u) << "only EXPAND.BST is left";
    }
  }
}

TEST(Expand, PlainFilesAreCopiedAsTheyAre) {
  ScratchFolder medium, temp;
  for (const char* content : {"not compressed\r\n", ""}) {
    std::string source = medium.Write("PLAIN.TX_", content);
    tol::ExpandResult r = tol::ExpandCopy(source, temp.File(""));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.expandedName, "PLAIN.TX_");
    EXPECT_EQ(ReadBytes(r.file), content);
  }
}

TEST(Expand, FilesInTheTemporaryFolderAreKept) {
  ScratchFolder temp;
  temp.Write("README.TXT", "someone else's file");
  temp.Write("EXPAND.BST", "stale");
  tol::ExpandResult r = tol::ExpandCopy(Fixture("README.TX_"), temp.File(""));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(ReadBytes(r.file), Original("README.TXT"));
  EXPECT_EQ(ReadBytes(temp.File("README.TXT")), "someone else's file") << "parked and put back";
  EXPECT_FALSE(std::filesystem::exists(toltest::Wide(temp.File("ZZZZZZZZ.ZZZ"))));

  // A parked file left by an earlier run takes the expanded name when that is free.
  ScratchFolder temp2;
  temp2.Write("ZZZZZZZZ.ZZZ", "left over");
  r = tol::ExpandCopy(Fixture("README.TX_"), temp2.File(""));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(ReadBytes(temp2.File(r.expandedName)), "left over");
}

TEST(Expand, FailuresAreReportedAndLoseNothing) {
  ScratchFolder medium, temp;
  // A source that cannot be read: locked by another handle.
  std::string source = medium.Write("LOCKED.TX_", "x");
  HANDLE lock = CreateFileW(toltest::Wide(source).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(tol::ExpandCopy(source, temp.File("")).ok);
  CloseHandle(lock);
  EXPECT_FALSE(tol::ExpandCopy(medium.File("MISSING.TX_"), temp.File("")).ok);

  // A file of the expanded name that cannot be parked (open without sharing) is left
  // alone, and nothing is written over it.
  temp.Write("README.TXT", "in use");
  HANDLE busy = CreateFileW(toltest::Wide(temp.File("README.TXT")).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            0, nullptr);
  ASSERT_NE(busy, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(tol::ExpandCopy(Fixture("README.TX_"), temp.File("")).ok);
  CloseHandle(busy);
  EXPECT_EQ(ReadBytes(temp.File("README.TXT")), "in use");
}

TEST(Expand, LongSourcePaths) {
  ScratchFolder medium, temp;
  std::string folder = medium.File(std::string(150, 'd'));
  ASSERT_TRUE(CreateDirectoryW(toltest::Wide(folder).c_str(), nullptr));
  std::string source = folder + "\\README.TX_";
  ASSERT_TRUE(CopyFileW(toltest::Wide(Fixture("README.TX_")).c_str(), toltest::Wide(source).c_str(), FALSE));
  tol::ExpandResult r = tol::ExpandCopy(source, temp.File(""));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.expandedName, "README.TXT");
  EXPECT_EQ(ReadBytes(r.file), Original("README.TXT"));
}

}  // namespace
