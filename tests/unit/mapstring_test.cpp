/*
 * Checks upper-casing and caseless comparison of UTF-8 text. Inputs and expected results are
 * mostly spelled as raw bytes, so a wrong encoding fails a case just as a wrong letter does. The
 * comparison test reuses a full-width letter from the mapping table.
 */
#include <gtest/gtest.h>

#include "setup/script/mapstring.h"

namespace {

TEST(MapString, UpperCasesAcrossScripts) {
  struct Case {
    const char* in;
    const char* out;
  };
  // The stray-byte row splits its literal after \xFF because a hex escape takes in each hex digit
  // that follows, and "b" is one.
  const Case cases[] = {
      {"", ""},
      {"setup.ini", "SETUP.INI"},
      {"C:\\Program Files\\tool\\a.dll", "C:\\PROGRAM FILES\\TOOL\\A.DLL"},
      {"\xEF\xBD\x81\xEF\xBD\x9A", "\xEF\xBC\xA1\xEF\xBC\xBA"},        // ａｚ → ＡＺ
      {"\xCE\xB1\xCF\x89", "\xCE\x91\xCE\xA9"},                        // αω → ΑΩ
      {"\xD0\xB0\xD1\x8F\xD1\x91", "\xD0\x90\xD0\xAF\xD0\x81"},        // аяё → АЯЁ
      {"\xC3\xA9\xC3\xBF", "\xC3\x89\xC5\xB8"},                        // éÿ → ÉŸ
      {"\xE2\x85\xB0", "\xE2\x85\xA0"},                                // ⅰ → Ⅰ
      {"\xE3\x81\x82\xE3\x82\xA2\xE6\xBC\xA2", "\xE3\x81\x82\xE3\x82\xA2\xE6\xBC\xA2"},  // kana and kanji unchanged
      {"\xF0\x9F\x98\x80x", "\xF0\x9F\x98\x80X"},                      // outside the BMP kept
      {"a\xFF" "b\xC3", "A\xFF" "B\xC3"},                              // stray bytes kept
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(tol::MapString(c.in, tol::kMapUpperCase), c.out);
  }
}

TEST(MapString, OtherFlagsLeaveTextUnchanged) {
  EXPECT_EQ(tol::MapString("setup.ini", 0), "setup.ini");
  EXPECT_EQ(tol::MapString("setup.ini", 0x100), "setup.ini");
  EXPECT_EQ(tol::MapString("setup.ini", 0x200 | 0x100), "setup.ini");
}

TEST(MapString, EqualsNoCase) {
  EXPECT_TRUE(tol::EqualsNoCase("CopyFile", "COPYFILE"));
  EXPECT_TRUE(tol::EqualsNoCase("\xEF\xBD\x81", "\xEF\xBC\xA1"));
  EXPECT_FALSE(tol::EqualsNoCase("CopyFile", "CopyFiles"));
  // Different stray bytes must stay different; mapping both to one replacement character would
  // make them equal.
  EXPECT_FALSE(tol::EqualsNoCase("\x80", "\x81"));
  EXPECT_TRUE(tol::EqualsNoCase("", ""));
}

}  // namespace
