#include <gtest/gtest.h>

#include "setup/script/textcodec.h"

namespace {

TEST(TextCodec, ShiftJisRoundTrip) {
  struct Case {
    const char* sjis;
    const char* utf8;
  };
  const Case cases[] = {
      {"SETUP.INI", "SETUP.INI"},
      {"\x95\x5C\x83\x5C\x94\x5C", "\xE8\xA1\xA8\xE3\x82\xBD\xE8\x83\xBD"},  // 表ソ能
      {"\xB1\xDD", "\xEF\xBD\xB1\xEF\xBE\x9D"},                               // ｱﾝ (half-width)
      {"\x83\x5A\x83\x62\x83\x67\x83\x41\x83\x62\x83\x76",
       "\xE3\x82\xBB\xE3\x83\x83\xE3\x83\x88\xE3\x82\xA2\xE3\x83\x83\xE3\x83\x97"},  // セットアップ
      {"\x81\x40", "\xE3\x80\x80"},                                           // ideographic space
      {"\x87\x40", "\xE2\x91\xA0"},                                           // ① (NEC row 13)
      {"\xFA\x5C", "\xE7\xBA\x8A"},                                           // 纊 (IBM extension)
      {"\xF0\x40", "\xEE\x80\x80"},                                           // user-defined area
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    bool clean = false;
    EXPECT_EQ(tol::ShiftJisToUtf8(c.sjis, &clean), c.utf8);
    EXPECT_TRUE(clean);
    auto back = tol::Utf8ToShiftJis(c.utf8);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, c.sjis);
  }
}

TEST(TextCodec, ShiftJisDuplicatesEncodeToPreferredCode) {
  EXPECT_EQ(tol::ShiftJisToUtf8("\xED\x40"), "\xE7\xBA\x8A");     // NEC-selected 纊
  EXPECT_EQ(*tol::Utf8ToShiftJis("\xE7\xBA\x8A"), "\xFA\x5C");    // encodes as the IBM code
  EXPECT_EQ(tol::ShiftJisToUtf8("\x87\x90"), "\xE2\x89\x92");     // ≒ in NEC row 13
  EXPECT_EQ(*tol::Utf8ToShiftJis("\xE2\x89\x92"), "\x81\xE0");    // encodes as the JIS code
}

TEST(TextCodec, InvalidShiftJisBecomesReplacement) {
  const std::string fffd = "\xEF\xBF\xBD";
  bool clean = true;
  EXPECT_EQ(tol::ShiftJisToUtf8("a\x81", &clean), "a" + fffd);  // lead byte at the end
  EXPECT_FALSE(clean);
  EXPECT_EQ(tol::ShiftJisToUtf8("\x81\x0D" "b"), fffd + "\rb");     // a line break is never a trail byte
  EXPECT_EQ(tol::ShiftJisToUtf8("\x85\x40"), fffd);                  // unassigned code
  EXPECT_EQ(tol::ShiftJisToUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST(TextCodec, CharactersWithoutShiftJisForm) {
  EXPECT_FALSE(tol::Utf8ToShiftJis("\xC3\xA9").has_value());          // é
  EXPECT_FALSE(tol::Utf8ToShiftJis("\xF0\x9F\x98\x80").has_value());  // emoji
  EXPECT_FALSE(tol::Utf8ToShiftJis("a\xFF").has_value());             // ill-formed UTF-8
  EXPECT_EQ(*tol::Utf8ToShiftJis(""), "");
}

TEST(TextCodec, Utf16AndUtf8) {
  const std::string text = "a\xE8\xA1\xA8\xF0\x9F\x98\x80";  // a表😀
  std::u16string wide = tol::Utf8ToUtf16(text);
  EXPECT_EQ(wide, (std::u16string{u'a', 0x8868, 0xD83D, 0xDE00}));
  EXPECT_EQ(tol::Utf16ToUtf8(wide), text);
  EXPECT_EQ(tol::Utf16ToUtf8(std::u16string{0xD800, u'x'}), "\xEF\xBF\xBDx");
  EXPECT_EQ(tol::Utf8ToUtf16("\xC0\xAF"), (std::u16string{0xFFFD, 0xFFFD}));  // overlong form
  EXPECT_EQ(tol::SanitizeUtf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // encoded surrogate
}

}  // namespace
