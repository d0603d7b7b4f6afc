#include <gtest/gtest.h>

#include "setup/script/profile.h"
#include "setup/uninstall/record.h"

namespace {

TEST(Record, ListsLoadInTheirOrderWithoutDoubles) {
  const std::string record =
      "[DeleteFolder]\r\nFolder1=C:\\P\\\r\nFolder2=C:\\P\\SUB\\\r\nFolder3=c:\\p\\sub\\\r\n"
      "[DeleteFile]\r\nFile1=C:\\P\\A.EXE,/F\r\nFile2=c:\\p\\a.exe,/L\r\nFile4=C:\\P\\B.TXT,/Cxyz\r\n"
      "File5=C:\\WINDOWS\\SYSTEM32\\X.DLL\r\nFile6=C:\\WINDOWS\\SYSTEM32\\Y.DLL,/F\r\nFile7=C:\\WINDOWS\\Z.OCX,/C\r\n"
      "File8=C:\\P\\LIB.DLL\r\nFile9=C:\\WINDOWS\\X.DLLS\\K.TXT,/L\r\nFile10=C:\\P\\C.TXT,\r\nFile101=C:\\P\\LAST\r\n"
      "File102=C:\\P\\NEVER\r\n"
      "[DeleteShortCut]\r\nFile1=C:\\L\\A.lnk\r\nFile2=C:\\L\\a.LNK\r\n"
      "[DeleteRegistry]\r\nKey1=(Local)SOFTWARE\\A\r\nKey2=(Cuser)B\r\nKey3=(local)software\\a\r\n";
  tol::RunTables t;
  tol::LoadRecordTables(record, "C:\\WINDOWS", "C:\\WINDOWS\\SYSTEM32", t);

  ASSERT_EQ(t.FolderCount(), 2u);
  EXPECT_EQ(t.FolderTable[1], "c:\\p\\sub\\") << "highest number first; its spelling wins";
  EXPECT_EQ(t.FolderTable[2], "C:\\P\\");

  const std::pair<const char*, const char*> files[] = {
      {"C:\\P\\A.EXE", ",/F"},  // the first value read wins
      {"C:\\P\\B.TXT", ",/C"},
      {"C:\\WINDOWS\\SYSTEM32\\Y.DLL", ",/F"},
      {"C:\\WINDOWS\\Z.OCX", ",/C"},
      {"C:\\P\\LIB.DLL", ""},  // a library outside the system folders
      {"C:\\P\\C.TXT", ","},
      {"C:\\P\\LAST", ""},
  };
  ASSERT_EQ(t.FileCount(), std::size(files));
  for (std::size_t i = 0; i < std::size(files); ++i) {
    EXPECT_EQ(t.FileTable[i + 1], files[i].first);
    EXPECT_EQ(t.FileOptionTable[i + 1], files[i].second);
  }
  EXPECT_EQ(t.ShortcutCount(), 1u);
  ASSERT_EQ(t.RegistryCount(), 2u);
  EXPECT_EQ(t.RegistryKeyTable[1], "(local)software\\a");
  EXPECT_EQ(t.RegistryKeyTable[2], "(Cuser)B");
}

TEST(Record, JunkAndEmptyRecordsLoadNothing) {
  for (std::string junk : {std::string(), std::string("\x00\xFF\x81[]==\r\r\n", 9), std::string(5000, '[')}) {
    tol::RunTables t;
    tol::LoadRecordTables(junk, "C:\\WINDOWS", "C:\\WINDOWS\\SYSTEM32", t);
    EXPECT_EQ(t.FolderCount() + t.FileCount() + t.ShortcutCount() + t.RegistryCount(), 0u);
  }
}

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
  tol::AddIfAbsent(lists.DeleteRegistryList, "(Local)\\SOFTWARE\\OLD");
  tol::AddIfAbsent(lists.ExtraDeleteKeys, "(Local)\\SOFTWARE\\NEW");
  tol::AddIfAbsent(lists.ExtraDeleteKeys, "(local)\\software\\old");
  tol::CompleteRecordLists(lists, "C:\\P\\UNSETUP.INI");
  tol::CompleteRecordLists(lists, "C:\\P\\UNSETUP.INI");  // the record is listed once
  const std::string bytes = tol::RecordBytes(lists, "T", "C:\\P\\", tol::UninstallEntryKeyPath("Tool"));
  EXPECT_EQ(bytes.substr(0, 3), "[In") << "Shift-JIS when every character fits";

  tol::RunTables t;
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
  EXPECT_EQ(t.RegistryKeyTable[1], "(Local)\\SOFTWARE\\NEW") << "highest number first";
  EXPECT_EQ(t.RegistryKeyTable[2], "(Local)\\SOFTWARE\\OLD");
  const tol::ProfileSnapshot record(bytes);
  EXPECT_EQ(record.Value("SetupFolder", "Folder", ""), "C:\\P\\");
  EXPECT_EQ(record.Value("UnSetupRegistryKey", "Key", ""), "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tool");
}

}  // namespace
