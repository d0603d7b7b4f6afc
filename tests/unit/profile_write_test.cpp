/*
 * Checks what writing one key does to the bytes of an INI file. Most tests write through the
 * profile call and compare the whole file, so a change to any other line, line break or encoding
 * mark shows up. Some read the value back as well, which ties the writer to the reader's rules.
 * Refused writes must return false, and where a file already exists its bytes must stay as they
 * were.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "common/testfiles.h"
#include "setup/script/profile.h"

namespace {

using toltest::ReadBytes;
using toltest::ScratchFolder;

TEST(WriteProfile, NewFileIsShiftJisWhenEverythingFits) {
  ScratchFolder dir;
  std::string path = dir.File("UNSETUP.INI");
  ASSERT_TRUE(tol::WriteProfile("Title", "UnSetup", "\xE8\xA1\xA8\xE3\x82\xBD", path));  // 表ソ
  // "Setup" is also the tail of "UnSetup", so the writer must match whole names and add a second
  // line. The empty value is written as a key with nothing after "=", which reads back as empty
  // and not as the default.
  ASSERT_TRUE(tol::WriteProfile("Title", "Setup", "", path));
  ASSERT_TRUE(tol::WriteProfile("DeleteFile", "File1", "C:\\Tool\\A.EXE,/F", path));
  EXPECT_EQ(ReadBytes(path),
            "[Title]\r\nUnSetup=\x95\x5C\x83\x5C\r\nSetup=\r\n[DeleteFile]\r\nFile1=C:\\Tool\\A.EXE,/F\r\n");
  EXPECT_EQ(tol::ReadProfile("Title", "Setup", "default", path), "");
  EXPECT_EQ(tol::ReadProfile("Title", "UnSetup", "", path), "\xE8\xA1\xA8\xE3\x82\xBD");
  EXPECT_EQ(dir.EntryCount(), 1u);  // nothing left beside it
}

TEST(WriteProfile, NewFileIsUtf8WhenACharacterHasNoShiftJisForm) {
  ScratchFolder dir;
  std::string path = dir.File("UNSETUP.INI");
  ASSERT_TRUE(tol::WriteProfile("DeleteFile", "File1", "C:\\Caf\xC3\xA9\\A.EXE", path));
  // One character without a Shift-JIS form turns the whole file into UTF-8, with the mark EF BB BF
  // in front so that readers can tell.
  EXPECT_EQ(ReadBytes(path), "\xEF\xBB\xBF[DeleteFile]\r\nFile1=C:\\Caf\xC3\xA9\\A.EXE\r\n");
  EXPECT_EQ(tol::ReadProfile("DeleteFile", "File1", "", path), "C:\\Caf\xC3\xA9\\A.EXE");
}

TEST(WriteProfile, ShiftJisFileMovesToUtf8WithoutLosingLines) {
  ScratchFolder dir;
  std::string path = dir.Write("r.ini", "[Title]\r\nUnSetup=\x83\x5A\x83\x62\r\n; note\r\n");
  ASSERT_TRUE(tol::WriteProfile("Title", "Extra", "\xF0\x9F\x98\x80", path));
  // The old value is re-encoded and not copied: 83 5A 83 62 becomes the same two characters in
  // UTF-8.
  EXPECT_EQ(ReadBytes(path),
            "\xEF\xBB\xBF[Title]\r\nUnSetup=\xE3\x82\xBB\xE3\x83\x83\r\n; note\r\nExtra=\xF0\x9F\x98\x80\r\n");
}

TEST(WriteProfile, ShiftJisFileWithBrokenBytesIsNotConverted) {
  ScratchFolder dir;
  const std::string before = "[Title]\r\nUnSetup=\x85\x40\r\n";
  std::string path = dir.Write("r.ini", before);
  // The new text needs UTF-8, but 85 40 stands for no character and could not be carried over, so
  // the write is refused.
  EXPECT_FALSE(tol::WriteProfile("Title", "Extra", "\xC3\xA9", path));
  EXPECT_EQ(ReadBytes(path), before);
  // A text that fits is written, and the broken bytes stay as they were.
  ASSERT_TRUE(tol::WriteProfile("Title", "Extra", "e", path));
  EXPECT_EQ(ReadBytes(path), before + "Extra=e\r\n");
}

TEST(WriteProfile, ReplacesInPlaceAndKeepsOtherLines) {
  ScratchFolder dir;
  std::string path = dir.Write("s.ini",
                               "; publisher's notes\n"
                               "[title]\n"
                               "  SETUP = Old Name  \n"
                               "odd line\n"
                               "\n"
                               "[Other]\n"
                               "Setup=keep\n"
                               "[\x81\x5D]\n");
  ASSERT_TRUE(tol::WriteProfile("Title", "Setup", "New", path));
  ASSERT_TRUE(tol::WriteProfile("Title", "UnSetup", "U", path));
  ASSERT_TRUE(tol::WriteProfile("Other", "Added", "A", path));
  // A replaced line keeps the name as the file spells it but loses its outer blanks. A new key
  // goes after the last line of its section that is not blank, so the empty line still parts the
  // sections.
  EXPECT_EQ(ReadBytes(path),
            "; publisher's notes\n"
            "[title]\n"
            "SETUP=New\n"
            "odd line\n"
            "UnSetup=U\n"
            "\n"
            "[Other]\n"
            "Setup=keep\n"
            "Added=A\n"
            "[\x81\x5D]\n");
}

TEST(WriteProfile, AppendsToFilesWithoutFinalLineBreak) {
  ScratchFolder dir;
  std::string path = dir.Write("s.ini", "[A]\rX=1");
  ASSERT_TRUE(tol::WriteProfile("A", "Y", "2", path));
  ASSERT_TRUE(tol::WriteProfile("B", "Z", "3", path));
  // The file's own line break is used, here a lone CR, and the unfinished last line is ended
  // first; otherwise the new key would run on from "X=1".
  EXPECT_EQ(ReadBytes(path), "[A]\rX=1\rY=2\r[B]\rZ=3\r");

  path = dir.Write("t.ini", "[A]\r\nX=1");
  ASSERT_TRUE(tol::WriteProfile("B", "Z", "3", path));
  EXPECT_EQ(ReadBytes(path), "[A]\r\nX=1\r\n[B]\r\nZ=3\r\n");
}

TEST(WriteProfile, UnnamedSectionIsTheFileStart) {
  ScratchFolder dir;
  std::string path = dir.Write("s.ini", "[S]\nA=1\n");
  ASSERT_TRUE(tol::WriteProfile("", "K", "v", path));
  ASSERT_TRUE(tol::WriteProfile("", "L", "w", path));
  // Unnamed keys must stand before the first header, since anything after it would belong to [S].
  EXPECT_EQ(ReadBytes(path), "K=v\nL=w\n[S]\nA=1\n");
  EXPECT_EQ(tol::ReadProfile("", "L", "d", path), "w");
}

TEST(WriteProfile, KeepsUtf16AndUtf8Files) {
  ScratchFolder dir;
  std::string path = dir.Write("w.ini", std::string("\xFF\xFE[\0S\0]\0\r\0\n\0", 12));
  ASSERT_TRUE(tol::WriteProfile("S", "A", "\xE8\xA1\xA8", path));
  // The lengths are given because the text is full of NUL bytes: 12 bytes before, plus five new
  // units of two bytes each, make 22.
  EXPECT_EQ(ReadBytes(path), std::string("\xFF\xFE[\0S\0]\0\r\0\n\0A\0=\0\x68\x88\r\0\n\0", 22));

  path = dir.Write("u.ini", "\xEF\xBB\xBF[S]\nA=1\n");
  ASSERT_TRUE(tol::WriteProfile("S", "A", "\xE8\xA1\xA8", path));
  EXPECT_EQ(ReadBytes(path), "\xEF\xBB\xBF[S]\nA=\xE8\xA1\xA8\n");
}

TEST(WriteProfile, RefusesTextsThatWouldBreakTheFile) {
  ScratchFolder dir;
  const std::string before = "[S]\r\nA=1\r\n";
  std::string path = dir.Write("s.ini", before);
  EXPECT_FALSE(tol::WriteProfile("S", "A", "1\r\n[Evil]\r\nB=2", path));
  // Written as it stands, "A=B=1" would read back as key A with the value "B=1".
  EXPECT_FALSE(tol::WriteProfile("S", "A=B", "1", path));
  EXPECT_FALSE(tol::WriteProfile("S\n", "A", "1", path));
  // A NUL ends a value on reading, so the text after it would be lost.
  EXPECT_FALSE(tol::WriteProfile("S", "A", std::string("a\0b", 3), path));
  // A lone FF is not valid UTF-8.
  EXPECT_FALSE(tol::WriteProfile("S", "A", "\xFF", path));
  EXPECT_EQ(ReadBytes(path), before);
}

TEST(WriteProfile, FailsCleanlyWhereItCannotWrite) {
  ScratchFolder dir;
  const std::string before = "[S]\r\nA=1\r\n";
  std::string path = dir.Write("ro.ini", before);
  // Takes away write permission for everyone, so that the existing file cannot be changed.
  std::filesystem::permissions(toltest::PathFromUtf8(path),
                               std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                   std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
  EXPECT_FALSE(tol::WriteProfile("S", "A", "2", path));
  EXPECT_EQ(ReadBytes(path), before);
  // A failed write must leave no helper file behind.
  EXPECT_EQ(dir.EntryCount(), 1u);

  EXPECT_FALSE(tol::WriteProfile("S", "A", "2", dir.File("no such folder/x.ini")));
  EXPECT_FALSE(tol::WriteProfile("S", "A", "2", dir.File("")));  // the folder itself
}

TEST(WriteProfile, RoundTripOfManyEntries) {
  ScratchFolder dir;
  std::string path = dir.File("\xE8\xA8\x98\xE9\x8C\xB2.ini");  // a Japanese file name
  // Folder1 and Folder10 to Folder19 begin alike, so a match on the start of a name would
  // overwrite the wrong entry.
  for (int i = 1; i <= 20; ++i)
    ASSERT_TRUE(tol::WriteProfile("DeleteFolder", "Folder" + std::to_string(i), "C:\\P\\" + std::to_string(i), path));
  for (int i = 20; i >= 1; --i)
    EXPECT_EQ(tol::ReadProfile("deletefolder", "FOLDER" + std::to_string(i), "", path), "C:\\P\\" + std::to_string(i));
}

}  // namespace
