#include <gtest/gtest.h>

#include "setup/install/globals.h"
#include "setup/install/tables.h"
#include "setup/script/textcodec.h"

namespace {

tol::MainGlobals Folders(const std::string& windows, const std::string& system) {
  tol::MainGlobals g;
  g.WindowsFolder = windows;
  g.SystemFolder = system;
  g.ProgramFilesFolder = tol::ProgramFilesFrom(windows);
  return g;
}

TEST(InstallPaths, SystemFoldersFromTheWindowsFolder) {
  struct Case {
    const char* windows;
    const char* programFiles;
    const char* boot;
  };
  const Case cases[] = {
      {"C:\\WINDOWS", "C:\\Program Files", "C:"},
      {"D:\\OS\\WINNT", "D:\\OS\\Program Files", "D:\\OS"},
      {"C:\\", "C:\\Program Files", "C:"},
      {"", "\\Program Files", ""},
      {"\\\\server\\share\\WIN", "\\\\server\\share\\Program Files", "\\\\server\\share"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.windows);
    EXPECT_EQ(tol::ProgramFilesFrom(c.windows), c.programFiles);
    EXPECT_EQ(tol::BootFolder(c.windows), c.boot);
  }
}

TEST(InstallPaths, DefaultTargetFolderExamples) {
  tol::MainGlobals g = Folders("C:\\WINDOWS", "C:\\WINDOWS\\SYSTEM");
  struct Case {
    const char* raw;
    const char* folder;
  };
  const Case cases[] = {
      {"(Prg)\\", "C:\\Program Files\\"},  // the default when the key is missing
      {"(Prg)\\Sample", "C:\\Program Files\\Sample\\"},
      {"(Win)", "C:\\WINDOWS\\"},
      {"(Sys)X", "C:\\WINDOWS\\SYSTEMX\\"},
      {"(Boo)\\Sample", "C:\\Sample\\"},
      {"D:\\Tools", "D:\\Tools\\"},
      {"(prg)\\x", "(prg)\\x\\"},
      {"(App)\\x", "(App)\\x\\"},
      {"", "\\"},
      {"(Prg)\\\xE8\xA1\xA8", "C:\\Program Files\\\xE8\xA1\xA8\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    EXPECT_EQ(tol::DefaultTargetFolder(g, c.raw), c.folder);
  }
}

TEST(InstallPaths, ResolveEntryPathByThePathTokenRule) {
  tol::MainGlobals g = Folders("D:\\WINDOWS", "D:\\WINDOWS\\SYSTEM32");
  struct Case {
    const char* target;
    const char* entry;
    const char* resolved;
    const char* head;
    const char* rest;
  };
  const Case cases[] = {
      {"D:\\", "(App)", "D:\\", "D:\\", ""},
      {"D:\\", "(App)\\SUB", "D:\\SUB", "D:\\", "\\SUB"},
      {"D:\\APP", "(App)\\SUB", "D:\\APP\\SUB", "D:\\APP", "\\SUB"},
      {"D:\\APP\\", "(App)SUB", "D:\\APP\\SUB", "D:\\APP\\", "SUB"},
      {"D:\\APP\\", "(app)\\X", "(app)\\X", "(app)", "\\X"},
      {"", "(Boo)\\X", "D:\\X", "D:\\", "\\X"},
      {"", "(Prg)\\Tool\\A.EXE", "D:\\Program Files\\Tool\\A.EXE", "D:\\Program Files", "\\Tool\\A.EXE"},
      {"", "(Win)\\A.INI", "D:\\WINDOWS\\A.INI", "D:\\WINDOWS", "\\A.INI"},
      {"", "(Sys)\\A.DLL", "D:\\WINDOWS\\SYSTEM32\\A.DLL", "D:\\WINDOWS\\SYSTEM32", "\\A.DLL"},
      {"", "D:\\TOOLS\\A.EXE", "D:\\TO\\OLS\\A.EXE", "D:\\TO", "OLS\\A.EXE"},
      {"", "D:\\", "D:\\", "D:\\", ""},
      {"", "\xE8\xA1\xA8\xE3\x82\xBD\xE8\x83\xBD\xE8\xA1\xA8\xE3\x82\xBDX", "\xE8\xA1\xA8\xE3\x82\xBD\xE8\x83\xBD\xE8\xA1\xA8\xE3\x82\xBD\\X",
       "\xE8\xA1\xA8\xE3\x82\xBD\xE8\x83\xBD\xE8\xA1\xA8\xE3\x82\xBD", "X"},  // five characters, not five bytes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(tol::ResolveEntryPath(g, c.target, c.entry), c.resolved);
    EXPECT_EQ(g.PathHead, c.head);
    EXPECT_EQ(g.PathRest, c.rest);
  }
}

TEST(InstallPaths, FileNamePartAndFirstArgument) {
  EXPECT_EQ(tol::FileNamePart("C:\\Program Files\\Tool\\UNSETUP.INI"), "UNSETUP.INI");
  EXPECT_EQ(tol::FileNamePart("C:UNSETUP.INI"), "UNSETUP.INI");
  EXPECT_EQ(tol::FileNamePart("UNSETUP.INI"), "UNSETUP.INI");
  EXPECT_EQ(tol::FileNamePart("C:\\Tool\\"), "");

  struct Case {
    const char* commandLine;
    const char* first;
  };
  const Case cases[] = {
      {"setup.exe", ""},
      {"\"C:\\Win dows\\APPUNSET.EXE\" \"C:\\Program Files\\Tool\\UNSETUP.INI\"", "C:\\Program Files\\Tool\\UNSETUP.INI"},
      {"APPUNSET.EXE C:\\Tool\\UNSETUP.INI extra", "C:\\Tool\\UNSETUP.INI"},
      {"APPUNSET.EXE   C:\\\"Program Files\"\\UNSETUP.INI", "C:\\Program Files\\UNSETUP.INI"},
      {"APPUNSET.EXE \"C:\\Tool\\UNSETUP.INI", "C:\\Tool\\UNSETUP.INI"},  // unclosed quote
      {"APPUNSET.EXE\t\"\"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.commandLine);
    EXPECT_EQ(tol::FirstArgument(c.commandLine), c.first);
  }
}

TEST(RunTables, FullTablesTakeNothingMore) {
  tol::TextTable<3> table;
  for (const char* text : {"a", "b", "c"}) EXPECT_TRUE(table.Append(text));
  EXPECT_FALSE(table.Append("d"));
  EXPECT_EQ(table.Count(), 3u);
  EXPECT_EQ(table[3], "c");
  table.Clear();
  EXPECT_EQ(table.Count(), 0u);
  EXPECT_EQ(table[1], "");
}

TEST(RunTables, AddIfAbsentComparesWithoutCase) {
  tol::RecordList<3> list;
  tol::AddIfAbsent(list, "C:\\Tool\\Data");
  tol::AddIfAbsent(list, "c:\\tool\\DATA");  // present already
  tol::AddIfAbsent(list, "");                // never stored
  tol::AddIfAbsent(list, "C:\\\xEF\xBD\x81");  // Ｃ:\ａ
  tol::AddIfAbsent(list, "C:\\\xEF\xBC\xA1");  // the same after upper-casing
  tol::AddIfAbsent(list, "C:\\Third");
  tol::AddIfAbsent(list, "C:\\Fourth");  // the list is full: dropped
  EXPECT_EQ(list[1], "C:\\Tool\\Data");
  EXPECT_EQ(list[2], "C:\\\xEF\xBD\x81");
  EXPECT_EQ(list[3], "C:\\Third");
}

TEST(RunTables, AddFileIfAbsentReplacesTheOption) {
  tol::RecordList<2> list;
  tol::AddFileIfAbsent(list, "C:\\Tool\\A.EXE", ",/F");
  tol::AddFileIfAbsent(list, "c:\\tool\\a.exe", ",/C");  // same file: new path and option
  tol::AddFileIfAbsent(list, "C:\\Tool\\B.DLL", "");
  tol::AddFileIfAbsent(list, "C:\\Tool\\C.DLL", ",/L");  // full: dropped
  EXPECT_EQ(list[1], "c:\\tool\\a.exe,/C");
  EXPECT_EQ(list[2], "C:\\Tool\\B.DLL");
}

TEST(TextCodec, TextFilesByTheirMark) {
  EXPECT_EQ(tol::DecodeTextFile("\x83\x5A\x83\x62\r\n"), "\xE3\x82\xBB\xE3\x83\x83\r\n");
  EXPECT_EQ(tol::DecodeTextFile("\xEF\xBB\xBF\xC3\xA9"), "\xC3\xA9");
  EXPECT_EQ(tol::DecodeTextFile(std::string("\xFF\xFE\xE9\x00\x68\x88", 6)), "\xC3\xA9\xE8\xA1\xA8");
  EXPECT_EQ(tol::DecodeTextFile(""), "");
}

}  // namespace
