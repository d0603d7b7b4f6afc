// The profile reader against the platform's own GetPrivateProfileStringA, on a table of
// tricky ASCII profile texts.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "common/testfiles.h"
#include "setup/script/profile.h"

namespace {

// One lookup in one profile text. The pointers are borrowed, so they must come from literals or
// from a string that lives as long as the query.
struct Query {
  std::string file;
  const char* section;
  const char* key;
  const char* def;
};

// Longer than the platform's buffer, so values and defaults made of it get cut. It must stand
// before the table, which keeps its c_str() and is initialised after it in this file.
const std::string kLong(300, 'x');

// The rows carry no expected answer, because the platform's own reply is the expectation. Row
// numbers name the case in a failure. The row with a null inside needs its explicit length of 10,
// or the text would end at "A=x".
const Query kQueries[] = {
    {"[S]\r\nA=1\r\n", "S", "A", "d"},
    {"[sEc]\nkEY=v\n", "Sec", "Key", "d"},
    {"[Sec]\nKey=v\n", "SEC", "kEY", "d"},
    {"  [ Sec ]  \n  Key  =  Value  \n", "Sec", "Key", "d"},
    {"[S]\n\tA\t=\t1\t\n", "S", "A", "d"},
    {"[S]\nA=1\n", "S ", " A", "d"},
    {"[S]\nA=\"V\"\n", "S", "A", "d"},
    {"[S]\nA='V'\n", "S", "A", "d"},
    {"[S]\nA=\"V'\n", "S", "A", "d"},
    {"[S]\nA=\" V \"\n", "S", "A", "d"},
    {"[S]\nA=  \"V\"  \n", "S", "A", "d"},
    {"[S]\nA=\"\"\n", "S", "A", "d"},
    {"[S]\nA=\"\n", "S", "A", "d"},
    {"[S]\nA='\n", "S", "A", "d"},
    {"[S]\nA=\"'\n", "S", "A", "d"},
    {"[S]\nA=\"\"\"\n", "S", "A", "d"},
    {"[S]\nA=\"a\"b\"\n", "S", "A", "d"},
    {"[S]\nA=\"\"x\n", "S", "A", "d"},
    {"[S]\nA=1\n[T]\nB=2\n[S]\nA=3\nC=4\n", "S", "A", "d"},
    {"[S]\nA=1\n[T]\nB=2\n[S]\nA=3\nC=4\n", "S", "C", "d"},
    {"[S]\nA=1\n[T]\nB=2\n[S]\nA=3\nC=4\n", "T", "B", "d"},
    {"[S]\nA=1\nA=2\n", "S", "A", "d"},
    {"[S]\nA\nA=2\n", "S", "A", "d"},
    {"[S]\nA\nB=2\n", "S", "B", "d"},
    {"[S]\n;A=1\nA=2\n", "S", "A", "d"},
    {"[S]\n;A=1\n", "S", ";A", "d"},
    {"[S]\n  ; A=1\n", "S", "; A", "d"},
    {"[S]\n#A=1\n", "S", "#A", "d"},
    {"[S]\nA=1 ;c\n", "S", "A", "d"},
    {"A=1\n[S]\nB=2\n", "S", "A", "d"},
    {"A=1\n[S]\nB=2\n", "", "A", "d"},
    {"[]\nA=1\n", "", "A", "d"},
    {"[S]\nA=\n", "S", "A", "d"},
    {"[S]\nA=   \n", "S", "A", "d"},
    {"[S]\nA=b=c\n", "S", "A", "d"},
    {"[S]\n=v\n", "S", "", "d"},
    {"[S]\nKey Name=1\n", "S", "Key Name", "d"},
    {"[S]\n[T]\n", "S", "A", "d"},
    {"[S\nA=1\n", "S", "A", "d"},
    {"[S]\n[\nA=1\n", "S", "A", "d"},
    {"[S]junk\nA=1\n", "S", "A", "d"},
    {"[S] ; c\nA=1\n", "S", "A", "d"},
    {"[a]b]\nA=1\n", "a]b", "A", "d"},
    {"[a]b]\nA=1\n", "a", "A", "d"},
    {"[S]\rA=1\rB=2\r", "S", "B", "d"},
    {"[S]\r\nA=1\nB=2\rC=3", "S", "B", "d"},
    {"[S]\r\nA=1\nB=2\rC=3", "S", "C", "d"},
    {"[S]\n\n\n\r\r\nA=1\n", "S", "A", "d"},
    {"[S]\nA=1", "S", "A", "d"},
    {"[S]\nA=", "S", "A", "d"},
    {"[S]", "S", "A", "d"},
    {"", "S", "A", "d"},
    {"[S]\nA=1\x1A", "S", "A", "d"},
    {"[S]\nA=1 \x1A\n", "S", "A", "d"},
    {"[S]\nA=1\n", "S", "X", "def  "},
    {"[S]\nA=1\n", "S", "X", "  def"},
    {"[S]\nA=1\n", "S", "X", ""},
    {"[S]\nA=" + kLong + "\n", "S", "A", "d"},
    {"[S]\nA=\"" + kLong + "\"\n", "S", "A", "d"},
    {"[S]\nA=" + std::string(254, 'y') + "\n", "S", "A", "d"},
    {"[S]\nA=" + std::string(255, 'y') + "\n", "S", "A", "d"},
    {"[S]\nA=1\n", "S", "X", kLong.c_str()},
    {"\xEF\xBB\xBF[S]\nA=1\n", "S", "A", "d"},
    {std::string("[S]\nA=x\0y\n", 10), "S", "A", "d"},
};

std::string PlatformRead(const Query& q, const std::string& path) {
  char buffer[256] = {};
  // The size counts the terminating null, so at most 254 characters come back: the row of 254 'y'
  // fits whole and the row of 255 loses one. ReadProfile has to cut at the same place.
  DWORD n = GetPrivateProfileStringA(q.section, q.key, q.def, buffer, 255, path.c_str());
  // n leaves out the terminating null, and building from it keeps whatever the call counted
  // instead of stopping at a first null.
  return std::string(buffer, n);
}

TEST(Crosscheck, ReadProfileAnswersLikeThePlatform) {
  toltest::ScratchFolder dir;
  for (std::size_t i = 0; i < sizeof kQueries / sizeof kQueries[0]; ++i) {
    const Query& q = kQueries[i];
    // A new name for every case: the platform caches profile files by name.
    std::string path = dir.Write("case" + std::to_string(i) + ".ini", q.file);
    SCOPED_TRACE("case " + std::to_string(i) + ": " + q.file.substr(0, 60));
    std::string platform = PlatformRead(q, path);
    // Both readers get the same file and default, so a difference can only come from how they read
    // it.
    std::string ours = tol::ReadProfile(q.section, q.key, q.def, path);
    EXPECT_EQ(ours, platform);
  }
}

TEST(Crosscheck, WrittenFilesReadBackThroughThePlatform) {
  toltest::ScratchFolder dir;
  std::string path = dir.File("written.ini");
  ASSERT_TRUE(tol::WriteProfile("Title", "UnSetup", "Tool", path));
  // An empty value is still an entry. Read back below it must give "" and not the default "d",
  // which would mean that the key is missing.
  ASSERT_TRUE(tol::WriteProfile("Title", "Setup", "", path));
  ASSERT_TRUE(tol::WriteProfile("DeleteFile", "File1", "C:\\Tool\\A.EXE,/C", path));
  // Section and key differ from the first write only in case, so this has to overwrite "Tool" and
  // not add a second entry that the platform would pass over.
  ASSERT_TRUE(tol::WriteProfile("title", "UNSETUP", "Tool 2", path));
  // The file text stays empty here: PlatformRead uses only the names, the default and the path.
  // Its first call comes after the last write, so the platform's cache can't hold an earlier
  // state.
  Query q{"", "Title", "UnSetup", "d"};
  EXPECT_EQ(PlatformRead(q, path), "Tool 2");
  q = {"", "Title", "Setup", "d"};
  EXPECT_EQ(PlatformRead(q, path), "");
  q = {"", "DeleteFile", "File1", "d"};
  EXPECT_EQ(PlatformRead(q, path), "C:\\Tool\\A.EXE,/C");
}

}  // namespace
