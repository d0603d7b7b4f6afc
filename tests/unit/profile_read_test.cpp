/*
 * Checks how values are read from INI files, from matching names to cutting long values and
 * surviving damaged bytes. One table of cases feeds three tests: it is read through a file on
 * disk, compared with the line scan, and read again from an uncut snapshot. A new row must
 * therefore hold under all three. The remaining tests cover encodings, line numbering, unreadable
 * paths and very large input.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "common/testfiles.h"
#include "setup/script/mapstring.h"
#include "setup/script/profile.h"

namespace {

using toltest::ScratchFolder;

// One file, one query and the value it must give. The file is raw bytes in whatever encoding the
// case needs, while the query names and the expected value are UTF-8.
struct ReadCase {
  const char* what;
  // A std::string, so that a case can hold a NUL byte; such a case must give its length, as the
  // 10-byte one does, or the text ends at the NUL.
  std::string file;
  const char* section;
  const char* key;
  // Differs from the expected value wherever a row must tell a key that was found empty from one
  // that was not found.
  const char* def;
  std::string expected;
};

// The limit of 254 counts bytes in the Shift-JIS and UTF-8 rows, and a character that would cross
// it is dropped whole. With 253 letters before a two-byte character the total is 255, so 253
// remain; with 252 letters it is exactly 254 and the character stays. The three-byte character
// after 252 letters would also reach 255 and goes.
const ReadCase kReadCases[] = {
    {"plain", "[Title]\r\nSetup=Tool\r\n", "Title", "Setup", "Tollik", "Tool"},
    {"names match without case", "[tItLe]\nsETUP=Tool\n", "Title", "Setup", "d", "Tool"},
    {"missing key gives default", "[Title]\nUnSetup=x\n", "Title", "Setup", "Tollik", "Tollik"},
    {"missing section gives default", "[Other]\nSetup=x\n", "Title", "Setup", "Tollik", "Tollik"},
    {"empty value is empty, not default", "[Title]\nSetup=\n", "Title", "Setup", "Tollik", ""},
    {"blank value is empty", "[Title]\nSetup=   \t\n", "Title", "Setup", "Tollik", ""},
    {"blanks around names and value", "  [ Title ]  \n\t Setup \t=  Tool A  \n", "Title", "Setup", "d", "Tool A"},
    {"query names are trimmed", "[Title]\nSetup=1\n", " Title ", " Setup ", "d", "1"},
    {"double quotes stripped", "[S]\nA=\"(Prg)\\Tool\"\n", "S", "A", "d", "(Prg)\\Tool"},
    {"single quotes stripped", "[S]\nA='x y'\n", "S", "A", "d", "x y"},
    {"blanks inside quotes kept", "[S]\nA=\" x \"\n", "S", "A", "d", " x "},
    {"unmatched quotes kept", "[S]\nA=\"x'\n", "S", "A", "d", "\"x'"},
    {"lone quote kept", "[S]\nA=\"\n", "S", "A", "d", "\""},
    {"empty quotes give empty", "[S]\nA=\"\"\n", "S", "A", "d", ""},
    {"only the outer quotes go", "[S]\nA=\"a\"b\"\n", "S", "A", "d", "a\"b"},
    {"value keeps further equals signs", "[S]\nA=b=c\n", "S", "A", "d", "b=c"},
    {"first of duplicate keys", "[S]\nA=1\nA=2\n", "S", "A", "d", "1"},
    {"first of duplicate sections only", "[S]\nA=1\n[T]\n[S]\nA=3\nC=4\n", "S", "C", "d", "d"},
    {"line without equals sign hides later key", "[S]\nA\nA=2\n", "S", "A", "d", "d"},
    {"semicolon line is an ordinary key", "[S]\n;A=1\nA=2\n", "S", "A", "d", "2"},
    {"comment text stays in value", "[S]\nA=1 ;c\n", "S", "A", "d", "1 ;c"},
    {"keys before any section are unnamed", "A=1\n[S]\nB=2\n", "", "A", "d", "1"},
    {"empty name never reaches a later []", "[S]\n[]\nA=1\n", "", "A", "d", "d"},
    {"keys before any section not in named", "A=1\n[S]\nB=2\n", "S", "A", "d", "d"},
    {"last bracket closes the name", "[a]b]\nA=1\n", "a]b", "A", "d", "1"},
    {"text after bracket ignored", "[S] ; note\nA=1\n", "S", "A", "d", "1"},
    {"unclosed header is skipped", "[S]\n[T\nA=1\n", "S", "A", "d", "1"},
    {"CR line ends", "[S]\rA=1\rB=2\r", "S", "B", "d", "2"},
    {"mixed line ends", "[S]\r\nA=1\nB=2\rC=3", "S", "C", "d", "3"},
    {"no final line break", "[S]\nA=1", "S", "A", "d", "1"},
    {"DOS end-of-file mark is blank", "[S]\nA=1\x1A", "S", "A", "d", "1"},
    {"NUL ends the value", std::string("[S]\nA=x\0y\n", 10), "S", "A", "d", "x"},
    {"default loses trailing spaces", "", "S", "A", "def  ", "def"},
    {"default keeps leading spaces", "", "S", "A", "  def", "  def"},
    {"value over 254 is cut", "[S]\nA=" + std::string(300, 'x') + "\n", "S", "A", "d", std::string(254, 'x')},
    {"quoted value over 254 is cut", "[S]\nA=\"" + std::string(300, 'x') + "\"\n", "S", "A", "d",
     std::string(254, 'x')},
    {"Shift-JIS value", "[Title]\nSetup=\x83\x5A\x83\x62\x83\x67\n", "Title", "Setup", "d",
     "\xE3\x82\xBB\xE3\x83\x83\xE3\x83\x88"},
    {"Shift-JIS bracket trail byte", "[\x81\x5D]\nA=1\n", "\xE2\x80\x90", "A", "d", "1"},
    {"Shift-JIS cut keeps characters whole", "[S]\nA=" + std::string(253, 'x') + "\x95\x5C\n", "S", "A", "d",
     std::string(253, 'x')},
    {"Shift-JIS 254 bytes exactly", "[S]\nA=" + std::string(252, 'x') + "\x95\x5C\n", "S", "A", "d",
     std::string(252, 'x') + "\xE8\xA1\xA8"},
    {"UTF-8 with mark", "\xEF\xBB\xBF[S]\nA=\xC3\xA9\xE8\xA1\xA8\n", "S", "A", "d", "\xC3\xA9\xE8\xA1\xA8"},
    {"UTF-8 cut keeps characters whole", "\xEF\xBB\xBF[S]\nA=" + std::string(252, 'x') + "\xE8\xA1\xA8\n", "S",
     "A", "d", std::string(252, 'x')},
    {"full-width names match without case", "\xEF\xBB\xBF[\xEF\xBD\x81]\nA=1\n", "\xEF\xBC\xA1", "a", "d", "1"},
};

TEST(ReadProfile, FollowsProfileRules) {
  ScratchFolder dir;
  for (const auto& c : kReadCases) {
    SCOPED_TRACE(c.what);
    // Each case overwrites the same file, so content remembered from the previous case would show
    // up as a wrong value.
    std::string path = dir.Write("case.ini", c.file);
    EXPECT_EQ(tol::ReadProfile(c.section, c.key, c.def, path), c.expected);
  }
}

std::string Utf16File(std::u16string_view text) {
  // The bytes FF FE mark the file as UTF-16 with the low byte first, which is the order the loop
  // writes.
  std::string bytes = "\xFF\xFE";
  for (char16_t u : text) {
    bytes += static_cast<char>(u & 0xFF);
    bytes += static_cast<char>(u >> 8);
  }
  return bytes;
}

// Brings a name to one form for use as a map key, since rows query " Title " or "Title" where the
// file may say "tItLe".
std::string Trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return tol::MapString(s, tol::kMapUpperCase);
}

// The line scan marks exactly the lines that reads reach, with the values they give.
TEST(ReadProfile, ScanMarksTheLinesThatReadsReach) {
  // Stands for "no value from the file"; no row holds it as a value, so getting it back means the
  // default was used.
  const char* kUnset = "\x01";
  for (const auto& c : kReadCases) {
    SCOPED_TRACE(c.what);
    std::map<std::pair<std::string, std::string>, int> marked;
    for (const auto& line : tol::ScanProfile(c.file).lines) {
      // Headers and other kinds of line are passed over, as are keys that a read cannot reach,
      // such as the second of two equal names.
      if (line.kind != tol::ProfileLine::Kind::Key || !line.read) continue;
      ++marked[{Trimmed(line.section), Trimmed(line.name)}];
      // Reading by the line's own names must lead back to that very line. A reached line without
      // "=" has no value, so the read must give the default.
      EXPECT_EQ(tol::ProfileValueFromBytes(c.file, line.section, line.name, kUnset), line.hasValue ? line.value : kUnset);
    }
    // Two marked lines with the same names would mean that the scan marks a duplicate which reads
    // never reach.
    for (const auto& [names, count] : marked) EXPECT_EQ(count, 1) << names.first << "/" << names.second;
    // A value read from the file stands on a marked line (a marked line without "=" gives
    // the default, as checked above).
    if (tol::ProfileValueFromBytes(c.file, c.section, c.key, kUnset) != kUnset) {
      EXPECT_EQ(marked.count({Trimmed(c.section), Trimmed(c.key)}), 1u);
    }
  }
}

TEST(ReadProfile, ScanNumbersLinesAndFlagsCutsAndBadBytes) {
  // Mixes CR LF, CR and LF ends and one blank line; each end counts once and the blank line counts
  // too, which makes seven lines.
  const std::string file = "[S]\r\nA=1\rB=\"" + std::string(300, 'x') + "\"\n\nC=\x81\x20\r\n[s]\nA=2\n";
  auto scan = tol::ScanProfile(file);
  EXPECT_EQ(scan.encoding, tol::ProfileEncoding::ShiftJis);
  ASSERT_EQ(scan.lines.size(), 7u);
  for (std::size_t i = 0; i < scan.lines.size(); ++i) EXPECT_EQ(scan.lines[i].number, static_cast<int>(i + 1));
  const auto& b = scan.lines[2];
  EXPECT_EQ(b.name, "B");
  EXPECT_TRUE(b.cut);
  // The length before the cut, without the quotes, so a caller can tell how much was lost.
  EXPECT_EQ(b.valueUnits, 300u);
  EXPECT_EQ(b.value, std::string(254, 'x'));
  EXPECT_FALSE(scan.lines[1].cut);
  // 81 opens a two-byte character, but 20 cannot be its second byte.
  EXPECT_TRUE(scan.lines[4].invalidBytes);
  EXPECT_EQ(scan.lines[4].bytes, "C=\x81\x20");
  EXPECT_FALSE(scan.lines[1].invalidBytes);
  EXPECT_FALSE(scan.lines[5].read) << "a later section of the same name";
  // Holds the number of the header line, counted from 1, and not an index into the lines.
  EXPECT_EQ(scan.lines[6].sectionLine, 6);
  EXPECT_FALSE(scan.lines[6].read);

  // UTF-16: a lone surrogate, and an odd last byte that is no unit.
  auto utf16 = tol::ScanProfile(Utf16File(u"[S]\r\nA=\xD800x\r\nB=2") + "\x41");
  EXPECT_EQ(utf16.encoding, tol::ProfileEncoding::Utf16Le);
  ASSERT_EQ(utf16.lines.size(), 3u);
  EXPECT_FALSE(utf16.lines[0].invalidBytes);
  EXPECT_TRUE(utf16.lines[1].invalidBytes);
  // The extra byte after the text flags the last line, yet its value is still read as "2".
  EXPECT_TRUE(utf16.lines[2].invalidBytes);
  EXPECT_EQ(utf16.lines[2].value, "2");
}

TEST(ReadProfile, Utf16File) {
  ScratchFolder dir;
  std::string path = dir.Write("u16.ini", Utf16File(u"[Title]\r\nSetup = \"\u30BB\u30C3\u30C8\"\r\n"));
  // The blanks around "=" and the quotes must go in UTF-16 as well, and the names still match
  // without case.
  EXPECT_EQ(tol::ReadProfile("title", "SETUP", "d", path), "\xE3\x82\xBB\xE3\x83\x83\xE3\x83\x88");
  EXPECT_EQ(tol::ReadProfile("Title", "Other", "d", path), "d");

  // 253 units and a surrogate pair: the pair does not fit and is not split.
  std::u16string longValue(253, u'x');
  // The emoji takes two UTF-16 units, which makes 255 in all, one over the limit.
  longValue += u"\U0001F600";
  path = dir.Write("u16long.ini", Utf16File(u"[S]\nA=" + longValue + u"\n"));
  EXPECT_EQ(tol::ReadProfile("S", "A", "d", path), std::string(253, 'x'));
}

// Without the cut every other rule holds: a case gives the same value unless its file
// holds a value over the limit, and then the whole of it.
TEST(ReadProfile, UncutSnapshotKeepsEveryOtherRule) {
  for (const auto& c : kReadCases) {
    SCOPED_TRACE(c.what);
    bool longValue = false;
    // Looks at the whole file, while the checks below look at the queried key alone. A table row
    // with a long value must therefore query that same key, or the size check fails.
    for (const auto& line : tol::ScanProfile(c.file).lines) longValue = longValue || line.cut;
    const std::string whole = tol::ProfileSnapshot(c.file, tol::ProfileCut::None).Value(c.section, c.key, c.def);
    if (longValue) {
      EXPECT_TRUE(whole.starts_with(c.expected));
      EXPECT_GT(whole.size(), c.expected.size());
    } else {
      EXPECT_EQ(whole, c.expected);
    }
  }
}

TEST(ReadProfile, UncutSnapshotGivesLongValuesWhole) {
  // Each text is far over the limit in its own encoding, so the cut falls at a different character
  // count in each.
  std::string japanese, sjis, korean, faces;  // 300, 300, 300 and 150 characters
  std::u16string wide;
  for (int i = 0; i < 150; ++i) {
    japanese += "表示";
    sjis += "\x95\x5C\x8E\xA6";
    korean += "자료";
    faces += "\xF0\x9F\x98\x80";
    wide += u"\U0001F600";
  }
  struct LongCase {
    const char* what;
    std::string file;
    const char* key;
    std::string def, whole, cut;
  };
  // The limit is counted in the file's own units. 254 Shift-JIS bytes hold 127 two-byte
  // characters, 254 UTF-8 bytes hold 84 Korean ones (252 bytes), and 254 UTF-16 units hold 127
  // surrogate pairs. The substr lengths multiply these counts by the 3 or 4 bytes each character
  // takes in the expected UTF-8.
  const LongCase cases[] = {
      {"Shift-JIS", "[s]\r\nA = \"" + sjis + "\" \r\n", "a", "d", japanese, japanese.substr(0, 127 * 3)},
      {"UTF-8, first key of the first section", "\xEF\xBB\xBF[S]\nA=" + korean + "\nA=2\n[S]\nB=3\n", "A", "d",
       korean, korean.substr(0, 84 * 3)},
      {"UTF-8, key in a later section of the name", "\xEF\xBB\xBF[S]\nA=1\n[S]\nB=" + korean + "\n", "B", "d", "d",
       "d"},
      {"UTF-16 surrogate pairs", Utf16File(u"[S]\r\nA=" + wide + u"\r\n"), "A", "d", faces, faces.substr(0, 127 * 4)},
      {"long default", "[S]\nB=1\n", "A", std::string(300, 'x') + "  ", std::string(300, 'x'), std::string(254, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(tol::ProfileSnapshot(c.file, tol::ProfileCut::None).Value("S", c.key, c.def), c.whole);
    // The script's readers keep the cut at 254 units.
    EXPECT_EQ(tol::ProfileSnapshot(c.file).Value("S", c.key, c.def), c.cut);
    EXPECT_EQ(tol::ProfileSnapshot(c.file, tol::ProfileCut::AtLimit).Value("S", c.key, c.def), c.cut);
    // Reading straight from bytes must agree with a snapshot that cuts at the limit.
    EXPECT_EQ(tol::ProfileValueFromBytes(c.file, "S", c.key, c.def), c.cut);
  }
}

TEST(ReadProfile, MissingOrUnreadableFileGivesDefault) {
  ScratchFolder dir;
  EXPECT_EQ(tol::ReadProfile("Title", "Setup", "Tollik", dir.File("none.ini")), "Tollik");
  EXPECT_EQ(tol::ReadProfile("Title", "Setup", "Tollik", dir.File("")), "Tollik");  // a folder
  EXPECT_EQ(tol::ReadProfile("Title", "Setup", "Tollik", ""), "Tollik");
}

TEST(ReadProfile, LongDefaultIsCutLikeAValue) {
  ScratchFolder dir;
  std::string missing = dir.File("none.ini");
  EXPECT_EQ(tol::ReadProfile("S", "A", std::string(300, 'x'), missing), std::string(254, 'x'));
  // 127 Japanese characters fill 254 Shift-JIS bytes; the 128th does not fit.
  std::string kanji;
  // Goes one character past the limit: 128 characters would need 256 bytes.
  for (int i = 0; i < 128; ++i) kanji += "\xE8\xA1\xA8";
  EXPECT_EQ(tol::ReadProfile("S", "A", kanji, missing), kanji.substr(0, 127 * 3));
}

TEST(ReadProfile, BadInputNeverBreaksTheReader) {
  ScratchFolder dir;
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 random(12345);
  std::string binary(1 << 16, '\0');
  for (char& c : binary) c = static_cast<char>(random());
  // The line break before [S] ends whatever line the random bytes left open; without it the header
  // would not start a line.
  std::string path = dir.Write("binary.ini", binary + "\n[S]\nA=found\n");
  EXPECT_EQ(tol::ReadProfile("S", "A", "d", path), "found");

  path = dir.Write("badsjis.ini", "[S]\nA=\x81\x81\x82\n[T]\nB=\x85\x40z\xFC\n");
  EXPECT_EQ(tol::ReadProfile("S", "A", "d", path), "\xEF\xBC\x9D\xEF\xBF\xBD");  // ＝ then a cut character
  // The pair 85 40 has no character and becomes one replacement, the z survives, and the lone FC
  // becomes another.
  EXPECT_EQ(tol::ReadProfile("T", "B", "d", path), "\xEF\xBF\xBDz\xEF\xBF\xBD");

  path = dir.Write("longline.ini", "[S]\nA=" + std::string(100000, 'y') + "\nB=2");
  EXPECT_EQ(tol::ReadProfile("S", "A", "d", path), std::string(254, 'y'));
  // A line cut for its length must still be passed over whole, so that the next key is found.
  EXPECT_EQ(tol::ReadProfile("S", "B", "d", path), "2");

  // Every lone CR ends a line, so the header stands behind 50000 empty lines.
  path = dir.Write("cronly.ini", std::string(50000, '\r') + "[S]\rA=1");
  EXPECT_EQ(tol::ReadProfile("S", "A", "d", path), "1");

  path = dir.Write("badutf8.ini", "\xEF\xBB\xBF[S]\nA=\xC0\xAF\xFF\n");
  // None of the three bytes can form a character, so each gives its own replacement.
  EXPECT_EQ(tol::ReadProfile("S", "A", "d", path), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");

  // The single byte after "=" is half a unit and is dropped. The key itself is there, so the
  // result is empty and not the default.
  path = dir.Write("oddutf16.ini", std::string("\xFF\xFE[\0S\0]\0\n\0A\0=\0\x01", 15));  // odd length
  EXPECT_EQ(tol::ReadProfile("S", "A", "d", path), "");
}

TEST(ReadProfile, FiftyMegabyteFile) {
  ScratchFolder dir;
  std::string big;
  big.reserve(50u << 20);
  // The running number keeps section names different, so no section is hidden behind an earlier
  // one of the same name.
  for (int i = 0; big.size() < (50u << 20); ++i) big += "[Section" + std::to_string(i) + "]\r\nKey=Value\r\n";
  big += "[Last]\r\nKey=end\r\n";
  std::string path = dir.Write("big.ini", big);
  // The last section lies behind more than 50 MiB of text, while Section7 lies near the start.
  EXPECT_EQ(tol::ReadProfile("Last", "Key", "d", path), "end");
  EXPECT_EQ(tol::ReadProfile("Section7", "Key", "d", path), "Value");
}

}  // namespace
