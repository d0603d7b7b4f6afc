/*
 * Checks path edits on plain strings: adding or removing a backslash at one edge, joining a folder
 * to a name, and resolving a path to its canonical form. The edge table runs each path through
 * both the adding and the removing call, while the join test covers the seam where those edges
 * meet. Names in UTF-8 show that edits work on whole characters.
 */
#include <gtest/gtest.h>

#include "setup/script/pathedge.h"

namespace {

// The mode must match exactly: "B" or "Bottom" works on the end, "T" or "Top" on the start, and
// "b", "t", "X" or an empty mode leaves the path as it is.
struct EdgeCase {
  const char* path;
  const char* mode;
  // An edge that already has a backslash gains no second one.
  const char* added;
  // One backslash goes at most, so two at the end leave one.
  const char* removed;
};

// "表" (E8 A1 A8), "ソ" and "能" end in 0x5C in Shift-JIS; in UTF-8 no trailing byte is 0x5C,
// so a path ending in them has no final backslash.
const EdgeCase kEdgeCases[] = {
    {"", "T", "\\", ""},
    {"", "B", "\\", ""},
    {"\\", "B", "\\", ""},
    {"\\", "T", "\\", ""},
    {"C:\\Tools", "B", "C:\\Tools\\", "C:\\Tools"},
    {"C:\\Tools\\", "B", "C:\\Tools\\", "C:\\Tools"},
    {"C:\\Tools\\\\", "B", "C:\\Tools\\\\", "C:\\Tools\\"},
    {"D:\\", "B", "D:\\", "D:"},
    {"DATA", "T", "\\DATA", "DATA"},
    {"\\DATA", "T", "\\DATA", "DATA"},
    {"\\\\DATA", "T", "\\\\DATA", "\\DATA"},
    {"DATA\\", "T", "\\DATA\\", "DATA\\"},
    {"\\DATA", "B", "\\DATA\\", "\\DATA"},
    {"C:\\Tools", "Bottom", "C:\\Tools\\", "C:\\Tools"},
    {"DATA", "Top", "\\DATA", "DATA"},
    {"\\DATA\\", "b", "\\DATA\\", "\\DATA\\"},
    {"\\DATA\\", "t", "\\DATA\\", "\\DATA\\"},
    {"\\DATA\\", "", "\\DATA\\", "\\DATA\\"},
    {"\\DATA\\", "X", "\\DATA\\", "\\DATA\\"},
    {"C:\\\xE8\xA1\xA8", "B", "C:\\\xE8\xA1\xA8\\", "C:\\\xE8\xA1\xA8"},
    {"C:\\\xE3\x82\xBD", "B", "C:\\\xE3\x82\xBD\\", "C:\\\xE3\x82\xBD"},
    {"C:\\\xE8\x83\xBD", "B", "C:\\\xE8\x83\xBD\\", "C:\\\xE8\x83\xBD"},
    {"\xE8\x83\xBD", "T", "\\\xE8\x83\xBD", "\xE8\x83\xBD"},
};

TEST(PathEdge, AddAndRemoveFollowModeAndEdge) {
  for (const auto& c : kEdgeCases) {
    SCOPED_TRACE(std::string("path=[") + c.path + "] mode=[" + c.mode + "]");
    EXPECT_EQ(tol::AddEdgeSlash(c.path, c.mode), c.added);
    EXPECT_EQ(tol::RemoveEdgeSlash(c.path, c.mode), c.removed);
  }
}

TEST(PathEdge, SeamGivesExactlyOneBackslash) {
  // The four pairings bring zero, one or two backslashes to the seam, and all must give the same
  // path.
  const char* folders[] = {"C:\\Program Files\\Tool", "C:\\Program Files\\Tool\\"};
  const char* names[] = {"SETUP.INI", "\\SETUP.INI"};
  for (const char* f : folders)
    for (const char* n : names) EXPECT_EQ(tol::JoinPath(f, n), "C:\\Program Files\\Tool\\SETUP.INI");
  EXPECT_EQ(tol::JoinPath("D:\\", "\\SETUP.INI"), "D:\\SETUP.INI");
  EXPECT_EQ(tol::JoinPath("C:\\\xE8\xA1\xA8", "A"), "C:\\\xE8\xA1\xA8\\A");
}

// Steps are resolved from left to right: in the second case two ".." cancel App and Tools, the
// doubled backslash shrinks to one, and the final dots go, leaving C:\Windows\System32\X.DLL. A
// ".." at a drive root or a share has nothing to cancel and is dropped.
TEST(PathEdge, CanonicalPathResolvesAsWindowsDoes) {
  struct Case {
    const char* path;
    const char* canonical;
  };
  const Case cases[] = {
      {"C:\\Tools\\..\\Windows\\System32\\x.dll", "C:\\Windows\\System32\\x.dll"},
      {"C:\\Tools\\App\\..\\..\\Windows\\\\System32\\X.DLL...", "C:\\Windows\\System32\\X.DLL"},
      {"C:/Tools/./App/../A.TXT", "C:\\Tools\\A.TXT"},
      {"C:\\..\\..\\X", "C:\\X"},
      {"C:\\Tools\\..", "C:\\"},
      {"C:\\Tools\\..\\", "C:\\"},
      {"c:\\tools\\", "c:\\tools\\"},
      {"C:\\Tools\\\\", "C:\\Tools\\"},
      // Trailing dots and blanks go from the final name alone; only "." and ".." step.
      {"C:\\Tools\\X.DLL. ", "C:\\Tools\\X.DLL"},
      {"C:\\App\\.. \\VICTIM3.TXT", "C:\\App\\.. \\VICTIM3.TXT"},
      {"C:\\App\\. \\X", "C:\\App\\. \\X"},
      {"C:\\A.\\B", "C:\\A.\\B"},
      {"C:\\Tools. \\ App\\X", "C:\\Tools. \\ App\\X"},
      {"C:\\A\\...\\B", "C:\\A\\...\\B"},
      {"C:\\A\\ \\B", "C:\\A\\ \\B"},
      {"C:\\A. \\", "C:\\A. \\"},
      {"C:\\A\\B\\.. ", "C:\\A\\B\\"},
      {"C:\\A\\...", "C:\\A\\"},
      {"C:\\A\\..\\B. .", "C:\\B"},
      {"\\\\server\\share\\d. \\f. ", "\\\\server\\share\\d. \\f"},
      {"C:..\\X", "C:X"},
      {"\\\\server\\share\\..\\..\\X", "\\\\server\\share\\X"},
      {"\\\\server\\\\share\\dir\\", "\\\\server\\share\\dir\\"},
      {"//server/share/./a", "\\\\server\\share\\a"},
      {"\\Windows\\..\\..\\X", "\\X"},
      {"A\\..\\..\\B", "B"},
      {"..\\", ""},
      {"", ""},
      {"C:\\", "C:\\"},
      // No trailing byte of a UTF-8 character is a backslash: "表" and "ソ" stay whole.
      {"C:\\\xE8\xA1\xA8\\..\\\xE3\x82\xBD\\", "C:\\\xE3\x82\xBD\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("[") + c.path + "]");
    EXPECT_EQ(tol::CanonicalPath(c.path), c.canonical);
    // A canonical path must come back unchanged, so resolving twice is harmless.
    EXPECT_EQ(tol::CanonicalPath(c.canonical), c.canonical) << "canonical twice";
  }
}

}  // namespace
