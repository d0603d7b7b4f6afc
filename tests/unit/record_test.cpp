/*
 * Tests the uninstall record as a round trip: an install's lists become the bytes of a profile
 * file, and those bytes are read back in two ways. RecordBytes writes the lists, LoadRecordTables
 * turns the bytes into the tables that the uninstall works from, and MergeRecordLists puts them
 * back into lists for an install over an earlier one. Loading reverses folders and registry keys
 * while merging keeps the numbering, and both drop doubles without regard to case.
 * CompleteRecordLists must run before RecordBytes where the record itself and the extra keys are
 * to be listed.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "setup/run/record.h"
#include "setup/script/profile.h"

namespace {

// Folders and registry keys load from the highest number down, files from the lowest up. Folder3
// takes slot 1, Folder2 differs from it only in case and is dropped, and Folder1 takes slot 2.
TEST(Record, ListsLoadInTheirOrderWithoutDoubles) {
  // The file numbers jump from 2 to 4, from 11-less 10 to 101 and on to 1020, so a gap must not
  // end the reading.
  const std::string record =
      "[DeleteFolder]\r\nFolder1=C:\\P\\\r\nFolder2=C:\\P\\SUB\\\r\nFolder3=c:\\p\\sub\\\r\n"
      "[DeleteFile]\r\nFile1=C:\\P\\A.EXE,/F\r\nFile2=c:\\p\\a.exe,/L\r\nFile4=C:\\P\\B.TXT,/Cxyz\r\n"
      "File5=C:\\WINDOWS\\SYSTEM32\\X.DLL\r\nFile6=C:\\WINDOWS\\SYSTEM32\\Y.DLL,/F\r\nFile7=C:\\WINDOWS\\Z.OCX,/C\r\n"
      "File8=C:\\P\\LIB.DLL\r\nFile9=C:\\WINDOWS\\X.DLLS\\K.TXT,/L\r\nFile10=C:\\P\\C.TXT,\r\nFile101=C:\\P\\LAST\r\n"
      "File1020=C:\\P\\FAR\r\nFile0=C:\\P\\NEVER\r\nFile011=C:\\P\\NEVER\r\n"
      "[DeleteShortCut]\r\nFile1=C:\\L\\A.lnk\r\nFile2=C:\\L\\a.LNK\r\n"
      "[DeleteRegistry]\r\nKey1=(Local)SOFTWARE\\A\r\nKey2=(Cuser)B\r\nKey3=(local)software\\a\r\n";
  tol::RunTables t;
  tol::LoadRecordTables(record, "C:\\WINDOWS", "C:\\WINDOWS\\SYSTEM32", t);

  ASSERT_EQ(t.FolderCount(), 2u);
  EXPECT_EQ(t.FolderTable[1], "c:\\p\\sub\\") << "highest number first; its spelling wins";
  EXPECT_EQ(t.FolderTable[2], "C:\\P\\");

  // File5 and File9 have no row. File5 is a library in the system folder without an option; File9
  // lies under C:\WINDOWS with ".DLL" inside a folder name and carries /L. With /F or /C, as in
  // File6 and File7, a library there stays listed. B.TXT shows the option cut after its letter:
  // ",/Cxyz" loads as ",/C".
  const std::pair<const char*, const char*> files[] = {
      {"C:\\P\\A.EXE", ",/F"},  // the first value read wins
      {"C:\\P\\B.TXT", ",/C"},
      {"C:\\WINDOWS\\SYSTEM32\\Y.DLL", ",/F"},
      {"C:\\WINDOWS\\Z.OCX", ",/C"},
      {"C:\\P\\LIB.DLL", ""},  // a library outside the system folders
      {"C:\\P\\C.TXT", ","},
      {"C:\\P\\LAST", ""},
      {"C:\\P\\FAR", ""},  // no last number; "File0" and "File011" are no key that the record lists
  };
  ASSERT_EQ(t.FileCount(), std::size(files));
  // The tables count from 1, so row i stands in slot i + 1, and a path and its option share one
  // index. The count is asserted first because the loop reads that many slots.
  for (std::size_t i = 0; i < std::size(files); ++i) {
    EXPECT_EQ(t.FileTable[i + 1], files[i].first);
    EXPECT_EQ(t.FileOptionTable[i + 1], files[i].second);
  }
  EXPECT_EQ(t.ShortcutCount(), 1u);
  ASSERT_EQ(t.RegistryCount(), 2u);
  // Key3 is read first, so its lower-case spelling is kept and Key1 is the double that goes.
  EXPECT_EQ(t.RegistryKeyTable[1], "(local)software\\a");
  EXPECT_EQ(t.RegistryKeyTable[2], "(Cuser)B");
}

TEST(Record, JunkAndEmptyRecordsLoadNothing) {
  // The explicit length keeps the zero byte at the front; without it the string would end there
  // and repeat the empty case. It also leaves off the final "\n", so the last line has no proper
  // end.
  for (std::string junk : {std::string(), std::string("\x00\xFF\x81[]==\r\r\n", 9), std::string(5000, '[')}) {
    tol::RunTables t;
    tol::LoadRecordTables(junk, "C:\\WINDOWS", "C:\\WINDOWS\\SYSTEM32", t);
    EXPECT_EQ(t.FolderCount() + t.FileCount() + t.ShortcutCount() + t.RegistryCount(), 0u);
  }
}

// Both readers are compared with each other, not with fixed values, so they may change only
// together. The input has a UTF-8 mark, bare "\n" line ends and a quoted value; key C exists
// nowhere and must give the default from both.
TEST(Record, SnapshotAnswersLikeASingleRead) {
  const std::string file = "\xEF\xBB\xBF[S]\nA=1\n[T]\nB=\"x\"\n";
  tol::ProfileSnapshot snapshot(file);
  for (const char* key : {"A", "B", "C"})
    for (const char* section : {"S", "T", ""})
      EXPECT_EQ(snapshot.Value(section, key, "d"), tol::ProfileValueFromBytes(file, section, key, "d"));
}

TEST(Record, WrittenListsLoadBackAsTheUninstallReadsThem) {
  tol::RecordLists lists;
  tol::AddIfAbsent(lists.DeleteFolderList, "C:\\P\\");
  tol::AddIfAbsent(lists.DeleteFolderList, "C:\\P\\SUB\\");
  tol::AddFileIfAbsent(lists.DeleteFileList, "C:\\P\\A.EXE", ",/C");
  tol::AddIfAbsent(lists.DeleteShortCutList, "C:\\L\\\xE3\x83\x9F.lnk");
  // ExtraDeleteKeys holds this key again in lower case. CompleteRecordLists brings the extra keys
  // in with the view it is given, here 64-bit too, so the second spelling is a double and only NEW
  // is added, in slot 2.
  lists.DeleteRegistryList.Add({"(Local)\\SOFTWARE\\OLD", "", tol::RegistryView::Bits64});
  tol::AddIfAbsent(lists.ExtraDeleteKeys, "(Local)\\SOFTWARE\\NEW");
  tol::AddIfAbsent(lists.ExtraDeleteKeys, "(local)\\software\\old");
  tol::CompleteRecordLists(lists, "C:\\P\\UNSETUP.INI", tol::RegistryView::Bits64);
  tol::CompleteRecordLists(lists, "C:\\P\\UNSETUP.INI", tol::RegistryView::Bits64);  // the record is listed once
  const std::string bytes = tol::RecordBytes(lists, "T", "C:\\P\\", tol::UninstallEntryKeyPath("Tool"),
                                             tol::RegistryView::Bits64);
  EXPECT_EQ(bytes.substr(0, 3), "[In") << "Shift-JIS when every character fits";

  tol::RunTables t;
  // The text comes back as UTF-8 although the record is Shift-JIS, which is why the shortcut below
  // is compared with the same bytes that went in.
  tol::LoadRecordTables(bytes, "C:\\WINDOWS", "C:\\WINDOWS\\SYSTEM32", t);
  ASSERT_EQ(t.FolderCount(), 2u);
  EXPECT_EQ(t.FolderTable[1], "C:\\P\\SUB\\");
  ASSERT_EQ(t.FileCount(), 2u);
  EXPECT_EQ(t.FileTable[1], "C:\\P\\A.EXE");
  EXPECT_EQ(t.FileOptionTable[1], ",/C");
  EXPECT_EQ(t.FileTable[2], "C:\\P\\UNSETUP.INI");
  ASSERT_EQ(t.ShortcutCount(), 1u);
  EXPECT_EQ(t.ShortcutTable[1], "C:\\L\\\xE3\x83\x9F.lnk");
  ASSERT_EQ(t.RegistryCount(), 2u);
  // NEW was written as Key2 and OLD as Key1; reading from the top number puts NEW in slot 1.
  EXPECT_EQ(t.RegistryKeyTable[1], "(Local)\\SOFTWARE\\NEW") << "highest number first";
  EXPECT_EQ(t.RegistryKeyTable[2], "(Local)\\SOFTWARE\\OLD");
  const tol::ProfileSnapshot record(bytes);
  EXPECT_EQ(record.Value("SetupFolder", "Folder", ""), "C:\\P\\");
  EXPECT_EQ(record.Value("UnSetupRegistryKey", "Key", ""), "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tool");
}

// Target folders long enough that the record's entries pass the script reader's limit.
struct LongFolder {
  const char* what;
  std::string folder;
  bool utf8;  // holds a character without a Shift-JIS form: the record is UTF-8 with a mark
};

// Returns an empty string when times is zero or less.
std::string Repeat(std::string_view part, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += part;
  return s;
}

// The strings are UTF-8, but the lengths in the names count characters: 13 parts of 10 plus "C:"
// make 132. In Shift-JIS that folder takes 2 + 13 * 19 = 249 bytes, so even a short file name with
// its option goes past 254. A new row must start with "C:\", since ListsFor cuts three characters
// off.
std::vector<LongFolder> LongFolders() {
  const std::string japanese = "\\長い名前のフォルダ";  // 10 characters, 19 Shift-JIS bytes
  return {
      {"Japanese, 132 characters", "C:" + Repeat(japanese, 13), false},
      {"Japanese, 302 characters", "C:" + Repeat(japanese, 30), false},
      {"Korean and Japanese, 125 characters", "C:\\자료" + Repeat(japanese, 12), true},
      // DATA.TXT,/L fits in 254; SETTINGS.DAT,/C would lose its "C", SHARED\LIB.DLL,/F even a letter of its path.
      {"ASCII, 240 characters", "C:\\Tools\\" + std::string(231, 'x'), false},
      {"ASCII, 602 characters", "C:" + Repeat("\\" + std::string(59, 'd'), 10), false},
  };
}

// An install's lists for a target folder: folders, files with each option and without,
// a shortcut, a registry key, and the record itself.
tol::RecordLists ListsFor(const std::string& folder) {
  tol::RecordLists lists;
  tol::AddIfAbsent(lists.DeleteFolderList, folder + "\\");
  tol::AddIfAbsent(lists.DeleteFolderList, folder + "\\SHARED\\");
  tol::AddFileIfAbsent(lists.DeleteFileList, folder + "\\DATA.TXT", ",/L");
  // This must stay the second file: LongPathsLoadBackWithTheirOptions reads it as File2 to show
  // the cut.
  tol::AddFileIfAbsent(lists.DeleteFileList, folder + "\\SETTINGS.DAT", ",/C");
  tol::AddFileIfAbsent(lists.DeleteFileList, folder + "\\SHARED\\LIB.DLL", ",/F");
  tol::AddFileIfAbsent(lists.DeleteFileList, folder + "\\README.TXT", "");
  // Has a Shift-JIS form, so the ASCII folders still give a record without a mark.
  tol::AddIfAbsent(lists.DeleteShortCutList, folder + "\\ツール.lnk");
  // substr(3) drops "C:\" so that the rest can follow "SOFTWARE\". It throws for a folder of fewer
  // than three characters.
  lists.DeleteRegistryList.Add({"(Local)SOFTWARE\\" + folder.substr(3), "", tol::RegistryView::Bits64});
  tol::CompleteRecordLists(lists, folder + "\\UNSETUP.INI", tol::RegistryView::Bits64);
  return lists;
}

// A failed count ends this helper before slots are read that one list lacks; the calling test goes
// on with its next line.
void ExpectSameSlots(const tol::RecordList& got, const tol::RecordList& want) {
  ASSERT_EQ(got.Count(), want.Count());
  for (std::size_t n = 1; n <= want.Count(); ++n) EXPECT_EQ(got[n], want[n]) << "slot " << n;
}

// Key, name and view together identify an item, so a slot that differs in just one of them is a
// mismatch.
void ExpectSameSlots(const tol::RegistryItemList& got, const tol::RegistryItemList& want) {
  ASSERT_EQ(got.Count(), want.Count());
  for (std::size_t n = 1; n <= want.Count(); ++n) {
    EXPECT_EQ(got[n].key, want[n].key) << "slot " << n;
    EXPECT_EQ(got[n].name, want[n].name) << "slot " << n;
    EXPECT_EQ(got[n].view, want[n].view) << "slot " << n;
  }
}

// The record may hold entries longer than the script's reader returns. Loading and merging must
// therefore read the bytes without that limit, or an option or part of a path would be lost.
TEST(Record, LongPathsLoadBackWithTheirOptions) {
  for (const auto& c : LongFolders()) {
    SCOPED_TRACE(c.what);
    const std::string& f = c.folder;
    const tol::RecordLists lists = ListsFor(f);
    const std::string bytes = tol::RecordBytes(lists, "T", f + "\\", tol::UninstallEntryKeyPath("Tool"),
                                             tol::RegistryView::Bits64);
    // Only the folder with Korean characters needs UTF-8; a mark on the others would mean that the
    // encoding was chosen too early.
    EXPECT_EQ(bytes.starts_with("\xEF\xBB\xBF"), c.utf8);
    EXPECT_NE(tol::ProfileValueFromBytes(bytes, "DeleteFile", "File2", ""), f + "\\SETTINGS.DAT,/C")
        << "the script's reader cuts this entry";

    tol::RunTables t;
    tol::LoadRecordTables(bytes, "C:\\WINDOWS", "C:\\WINDOWS\\SYSTEM32", t);
    ASSERT_EQ(t.FolderCount(), 2u);
    EXPECT_EQ(t.FolderTable[1], f + "\\SHARED\\");
    EXPECT_EQ(t.FolderTable[2], f + "\\");
    const std::pair<std::string, const char*> files[] = {
        {f + "\\DATA.TXT", ",/L"}, {f + "\\SETTINGS.DAT", ",/C"}, {f + "\\SHARED\\LIB.DLL", ",/F"},
        {f + "\\README.TXT", ""},  {f + "\\UNSETUP.INI", ""},
    };
    ASSERT_EQ(t.FileCount(), std::size(files));
    for (std::size_t i = 0; i < std::size(files); ++i) {
      EXPECT_EQ(t.FileTable[i + 1], files[i].first);
      EXPECT_EQ(t.FileOptionTable[i + 1], files[i].second);
    }
    ASSERT_EQ(t.ShortcutCount(), 1u);
    EXPECT_EQ(t.ShortcutTable[1], f + "\\ツール.lnk");
    ASSERT_EQ(t.RegistryCount(), 1u);
    EXPECT_EQ(t.RegistryKeyTable[1], "(Local)SOFTWARE\\" + f.substr(3));
    // ProfileCut::None asks for the whole value. The longest folder gives 603 characters here with
    // its final "\", far past what the script's reader returns.
    EXPECT_EQ(tol::ProfileSnapshot(bytes, tol::ProfileCut::None).Value("SetupFolder", "Folder", ""), f + "\\");

    // An install over it takes the same lists back, slot for slot.
    tol::RecordLists merged;
    // Merging goes up through the key numbers in all four lists, while LoadRecordTables turns
    // folders and registry keys round. Into empty lists this gives back the order before writing;
    // a reversed merge would change the removal order at each reinstall.
    tol::MergeRecordLists(bytes, merged);
    ExpectSameSlots(merged.DeleteFolderList, lists.DeleteFolderList);
    ExpectSameSlots(merged.DeleteFileList, lists.DeleteFileList);
    ExpectSameSlots(merged.DeleteShortCutList, lists.DeleteShortCutList);
    ExpectSameSlots(merged.DeleteRegistryList, lists.DeleteRegistryList);
  }
}

// Entries already in the lists keep their slots and their spelling; what the record adds goes
// behind them.
TEST(Record, MergeAddsAfterWhatTheListsHold) {
  const std::string record =
      "[DeleteFolder]\r\nFolder2=C:\\P\\SUB\\\r\nFolder1=C:\\P\\\r\nFolder21=C:\\P\\FAR\\\r\n"
      "[DeleteFile]\r\nFile1=c:\\p\\a.exe,/F\r\nFile3=C:\\P\\B.TXT,/L\r\nFile4=C:\\P\\B.TXT,/L\r\nFile101=C:\\P\\LAST\r\n"
      "[DeleteShortCut]\r\nFile1=C:\\L\\A.lnk\r\n"
      "[DeleteRegistry]\r\nKey1=(Local)SOFTWARE\\A\r\nKey2=(Cuser)B\r\n"
      "[DeleteFolder]\r\nFolder3=C:\\P\\LATER\\\r\n";
  tol::RecordLists lists;
  tol::AddIfAbsent(lists.DeleteFolderList, "C:\\Q\\");
  tol::AddIfAbsent(lists.DeleteFileList, "C:\\P\\A.EXE,/F");
  // The record below has no View entries, so its keys count as 64-bit. This entry needs the same
  // view for Key2 to be its double; with the 32-bit view both would be kept.
  lists.DeleteRegistryList.Add({"(cuser)b", "", tol::RegistryView::Bits64});
  tol::MergeRecordLists(record, lists);

  // Key number order, not line order; the first section of a name only; gaps closed up.
  EXPECT_EQ(lists.DeleteFolderList[1], "C:\\Q\\");
  // Folder1, Folder2 and Folder21 take slots 2, 3 and 4 behind the folder that was there. Folder3
  // stands in a second [DeleteFolder] section and is not read.
  EXPECT_EQ(lists.DeleteFolderList[2], "C:\\P\\");
  EXPECT_EQ(lists.DeleteFolderList[3], "C:\\P\\SUB\\");
  EXPECT_EQ(lists.DeleteFolderList[4], "C:\\P\\FAR\\");
  // Reading one slot past the end gives an empty string, which shows that nothing more was added.
  EXPECT_EQ(lists.DeleteFolderList[5], "");
  // A whole entry equal without regard to case is there already.
  EXPECT_EQ(lists.DeleteFileList[1], "C:\\P\\A.EXE,/F");
  // File1 equals the entry in slot 1 except for case, and File4 repeats File3, so only B.TXT and
  // LAST are new.
  EXPECT_EQ(lists.DeleteFileList[2], "C:\\P\\B.TXT,/L");
  EXPECT_EQ(lists.DeleteFileList[3], "C:\\P\\LAST");
  EXPECT_EQ(lists.DeleteFileList[4], "");
  EXPECT_EQ(lists.DeleteShortCutList[1], "C:\\L\\A.lnk");
  ASSERT_EQ(lists.DeleteRegistryList.Count(), 2u);
  EXPECT_EQ(lists.DeleteRegistryList[1].key, "(cuser)b");
  EXPECT_EQ(lists.DeleteRegistryList[2].key, "(Local)SOFTWARE\\A");
}

// Every registry key and value keeps its own view through the record and the merge; a
// record from before the views were kept gives its keys the view of the whole record.
TEST(Record, RegistryItemsKeepTheirViews) {
  constexpr auto k32 = tol::RegistryView::Bits32;
  constexpr auto k64 = tol::RegistryView::Bits64;
  tol::RecordLists earlier;
  earlier.DeleteRegistryList.Add({"(Local)SOFTWARE\\Maker", "", k32});
  earlier.WrittenValueList.Add({"(Local)SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", "Tool", k32});
  earlier.WrittenValueList.Add({"(Cuser)Software\\Maker", "", k32});  // the key's default value
  earlier.CreatedKeyList.Add({"(Cuser)Software\\Maker", "", k32});
  const std::string first =
      tol::RecordBytes(earlier, "T", "C:\\P\\", tol::UninstallEntryKeyPath("Tool"), tol::RegistryView::Bits32);

  // A reinstall in the other view: the same key there is another key.
  tol::RecordLists lists;
  // The merge has to come before the new items are added: the earlier install's 32-bit entries
  // then hold the first slots, and the new ones are checked against them.
  tol::MergeRecordLists(first, lists);
  tol::AddIfAbsent(lists.ExtraDeleteKeys, "(Local)SOFTWARE\\Maker");
  lists.WrittenValueList.Add({"(Local)SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", "Tool", k64});
  // Differs from the merged 32-bit value only in case, in both key and name, so it adds nothing.
  // The 64-bit one above is a separate item and becomes slot 3.
  lists.WrittenValueList.Add({"(Local)software\\microsoft\\windows\\currentversion\\run", "TOOL", k32});
  // The extra key takes the 64-bit view given here. Its 32-bit namesake from the merge is a
  // different key, so both end up in the list.
  tol::CompleteRecordLists(lists, "C:\\P\\UNSETUP.INI", k64);
  ASSERT_EQ(lists.DeleteRegistryList.Count(), 2u);
  EXPECT_EQ(lists.DeleteRegistryList[1].view, k32);
  EXPECT_EQ(lists.DeleteRegistryList[2].view, k64);
  ASSERT_EQ(lists.WrittenValueList.Count(), 3u) << "the same value in the same view is listed once";
  EXPECT_EQ(lists.WrittenValueList[2].name, "");
  EXPECT_EQ(lists.WrittenValueList[3].view, k64);
  // The record as a whole is now 64-bit, yet the merge below must still give 32-bit items; the
  // view kept with each item goes before the record's own.
  const std::string second = tol::RecordBytes(lists, "T", "C:\\P\\", tol::UninstallEntryKeyPath("Tool"), k64);

  tol::RecordLists merged;
  tol::MergeRecordLists(second, merged);
  ExpectSameSlots(merged.DeleteRegistryList, lists.DeleteRegistryList);
  ExpectSameSlots(merged.WrittenValueList, lists.WrittenValueList);
  ExpectSameSlots(merged.CreatedKeyList, lists.CreatedKeyList);
  tol::RunTables t;
  tol::LoadRecordTables(second, "C:\\WINDOWS", "C:\\WINDOWS\\SYSTEM32", t);
  ASSERT_EQ(t.RegistryCount(), 2u);
  // This table counts from 0 while RegistryKeyTable counts from 1: the view at n - 1 belongs to
  // the key in slot n.
  ASSERT_EQ(t.RegistryViewTable.size(), 2u);
  EXPECT_EQ(t.RegistryViewTable[0], k64) << "highest number first";
  EXPECT_EQ(t.RegistryViewTable[1], k32);
  EXPECT_EQ(t.WrittenValueTable.Count(), 3u);
  ASSERT_EQ(t.CreatedKeyTable.Count(), 1u);
  EXPECT_EQ(t.CreatedKeyTable[1].view, k32);

  // Written before the record kept views: each key in the record's own.
  for (auto [line, view] : {std::pair{"View=32", k32}, std::pair{"", k64}}) {
    tol::RunTables old;
    tol::LoadRecordTables(std::string("[DeleteRegistry]\r\nKey1=(Local)SOFTWARE\\A\r\n[UnSetupRegistryKey]\r\n") + line +
                              "\r\n",
                          "C:\\WINDOWS", "C:\\WINDOWS\\SYSTEM32", old);
    ASSERT_EQ(old.RegistryViewTable.size(), 1u);
    EXPECT_EQ(old.RegistryViewTable[0], view) << line;
    EXPECT_EQ(old.WrittenValueTable.Count(), 0u);
  }
}

// What writing the record's entries one by one into an empty profile file gives: the
// bytes that the one-pass record must equal.
std::string EntryByEntry(const tol::RecordLists& lists, std::string_view title, std::string_view folder,
                         std::string_view key, tol::RegistryView view) {
  std::string bytes;
  // When ProfileBytesWithEntry refuses an entry, the bytes stay as they were and the entry is
  // simply missing. Otherwise its result replaces the whole file so far.
  auto put = [&](std::string_view section, const std::string& name, std::string_view value) {
    if (auto next = tol::ProfileBytesWithEntry(bytes, section, name, value)) bytes = std::move(*next);
  };
  // The number is the slot, not a count of entries written, so a refused entry leaves a gap: if
  // slots 1 and 2 are refused, slot 3 is still written as File3.
  auto putList = [&](const char* section, const char* name, const tol::RecordList& list) {
    for (std::size_t n = 1; n <= list.Count(); ++n) put(section, name + std::to_string(n), list[n]);
  };
  // These texts and the order of the sections are part of the comparison. A change to them in
  // RecordBytes needs the same change here.
  put("Information", "Message1", "！！！\u3000警告\u3000！！！");
  put("Information", "Message2", "このファイルをエディタなどで書き換えたり，削除しないでください．");
  put("Information", "Message3", "書き換えた場合，アンセットアップ動作の保証はできません．");
  put("Title", "UnSetup", title);
  put("SetupFolder", "Folder", folder);
  putList("DeleteFolder", "Folder", lists.DeleteFolderList);
  putList("DeleteFile", "File", lists.DeleteFileList);
  putList("DeleteShortCut", "File", lists.DeleteShortCutList);
  // Each key is followed at once by its view. Written values and created keys are not put here, so
  // lists compared with this function must leave both empty.
  for (std::size_t n = 1; n <= lists.DeleteRegistryList.Count(); ++n) {
    put("DeleteRegistry", "Key" + std::to_string(n), lists.DeleteRegistryList[n].key);
    put("DeleteRegistry", "View" + std::to_string(n), lists.DeleteRegistryList[n].view == tol::RegistryView::Bits32 ? "32" : "64");
  }
  put("UnSetupRegistryKey", "Key", key);
  put("UnSetupRegistryKey", "View", view == tol::RegistryView::Bits32 ? "32" : "64");
  return bytes;
}

TEST(Record, OnePassGivesTheBytesOfEntryByEntryWrites) {
  struct Case {
    const char* what;
    std::string title, folder;
    std::vector<std::string> files;
  };
  // The rows move the first character without a Shift-JIS form: none, in the third file, in the
  // title. The one-pass writer must settle on the same encoding as step-by-step writing in each.
  // The row with "\r\n", "\n" and the byte FF tests refused entries, and the last still gets the
  // shortcut and the registry key.
  const Case cases[] = {
      {"Shift-JIS", "ミルテ", "C:\\P\\", {"C:\\P\\A.EXE,/F", "C:\\P\\説明.TXT"}},
      {"UTF-8 from the third file on", "ミルテ", "C:\\P\\", {"C:\\P\\A.EXE", "C:\\P\\～.TXT", "C:\\P\\자료.TXT", "C:\\P\\B.TXT"}},
      {"UTF-8 from the title on", "자료", "C:\\P\\", {"C:\\P\\A.EXE"}},
      {"entries a profile cannot hold are left out", "T\r\nX", "C:\\P\\", {"C:\\P\\A\nB.TXT", "C:\\P\\\xFF.TXT", "C:\\P\\C.TXT"}},
      {"nothing at all", "", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tol::RecordLists lists;
    tol::AddIfAbsent(lists.DeleteFolderList, c.folder);
    for (const auto& f : c.files) tol::AddIfAbsent(lists.DeleteFileList, f);
    tol::AddIfAbsent(lists.DeleteShortCutList, "C:\\L\\ミルテ.lnk");
    lists.DeleteRegistryList.Add({"(Cuser)Software\\T", "", tol::RegistryView::Bits64});
    // Only the record's own view changes; the key in the list stays 64-bit in both runs.
    for (auto view : {tol::RegistryView::Bits32, tol::RegistryView::Bits64}) {
      const std::string key = tol::UninstallEntryKeyPath("Tool");
      EXPECT_EQ(tol::RecordBytes(lists, c.title, c.folder, key, view), EntryByEntry(lists, c.title, c.folder, key, view));
    }
  }
}

// File numbers reach five digits here, so order by number and order by text differ widely: as
// text, File10000 would come before File2.
TEST(Record, ThousandsOfEntriesWriteLoadAndMergeBack) {
  tol::RecordLists lists;
  for (int d = 0; d < 300; ++d) tol::AddIfAbsent(lists.DeleteFolderList, "C:\\P\\D" + std::to_string(d) + "\\");
  for (int f = 0; f < 10000; ++f)
    tol::AddFileIfAbsent(lists.DeleteFileList, "C:\\P\\D" + std::to_string(f % 300) + "\\qt" + std::to_string(f) + ".conf",
                         f % 2 ? ",/L" : "");
  for (int k = 0; k < 150; ++k) lists.DeleteRegistryList.Add({"(Cuser)Software\\K" + std::to_string(k), "", tol::RegistryView::Bits64});
  tol::CompleteRecordLists(lists, "C:\\P\\UNSETUP.INI", tol::RegistryView::Bits64);
  // The record's view is 32-bit while its keys are 64-bit. The slot comparison at the end includes
  // the view and so fails if the keys take the record's.
  const std::string bytes =
      tol::RecordBytes(lists, "T", "C:\\P\\", tol::UninstallEntryKeyPath("Tool"), tol::RegistryView::Bits32);

  tol::RunTables t;
  tol::LoadRecordTables(bytes, "C:\\WINDOWS", "C:\\WINDOWS\\SYSTEM32", t);
  ASSERT_EQ(t.FolderCount(), 300u);
  EXPECT_EQ(t.FolderTable[1], "C:\\P\\D299\\") << "the last listed is removed first";
  EXPECT_EQ(t.FolderTable[300], "C:\\P\\D0\\");
  ASSERT_EQ(t.FileCount(), 10001u);
  // Slot 10000 holds f = 9999: 9999 % 300 is 99, hence D99, and an odd f carries ",/L". The record
  // itself was added last and follows in slot 10001.
  EXPECT_EQ(t.FileTable[10000], "C:\\P\\D99\\qt9999.conf");
  EXPECT_EQ(t.FileOptionTable[10000], ",/L");
  EXPECT_EQ(t.FileTable[10001], "C:\\P\\UNSETUP.INI");
  EXPECT_EQ(t.RegistryCount(), 150u);

  tol::RecordLists merged;
  tol::MergeRecordLists(bytes, merged);
  ExpectSameSlots(merged.DeleteFolderList, lists.DeleteFolderList);
  ExpectSameSlots(merged.DeleteFileList, lists.DeleteFileList);
  ExpectSameSlots(merged.DeleteRegistryList, lists.DeleteRegistryList);
}

// The view of the install: from the script's platform, kept in the record, read back by
// the uninstall; a record from before the views were kept is one of the 64-bit view.
TEST(Record, RegistryViewFromThePlatformAndTheRecord) {
  // The platform is compared without regard to case but otherwise exactly: an empty one means
  // 32-bit, while a trailing space or another name gives no view.
  const struct {
    const char* platform;
    std::optional<tol::RegistryView> view;
  } platforms[] = {{"", tol::RegistryView::Bits32},   {"x86", tol::RegistryView::Bits32},
                   {"X86", tol::RegistryView::Bits32}, {"x64", tol::RegistryView::Bits64},
                   {"X64", tol::RegistryView::Bits64}, {"amd64", std::nullopt},
                   {"x86 ", std::nullopt},             {"64", std::nullopt}};
  for (const auto& p : platforms) EXPECT_EQ(tol::PlatformView(p.platform), p.view) << p.platform;

  // The lists stay empty, which shows that the View entry does not depend on there being keys to
  // delete.
  tol::RecordLists lists;
  for (tol::RegistryView view : {tol::RegistryView::Bits32, tol::RegistryView::Bits64}) {
    const std::string bytes = tol::RecordBytes(lists, "T", "C:\\P\\", tol::UninstallEntryKeyPath("Tool"), view);
    EXPECT_EQ(tol::RecordView(bytes), view);
    EXPECT_EQ(tol::ProfileValueFromBytes(bytes, "UnSetupRegistryKey", "View", ""),
              view == tol::RegistryView::Bits32 ? "32" : "64");
  }
  // A missing View and one that is neither 32 nor 64 both read as 64-bit.
  EXPECT_EQ(tol::RecordView("[UnSetupRegistryKey]\r\nKey=SOFTWARE\\X\r\n"), tol::RegistryView::Bits64);
  EXPECT_EQ(tol::RecordView("[UnSetupRegistryKey]\r\nView=16\r\n"), tol::RegistryView::Bits64);
}

}  // namespace
