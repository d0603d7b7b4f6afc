/*
 * Checks how an install turns a script and the system's folders into paths, tables and folder
 * trees. MainGlobals supplies the folders that replace tokens such as (Prg) and also receives the
 * two halves of the path last resolved. A ProfileSnapshot holds the script's text, from which the
 * Collect functions fill tables counted from 1, in the numeric order of the keys. Files and
 * folders are asked for through callbacks, so media made up in memory take the place of a disk.
 * The lists that drop repeated entries are also compared with a plain scan, and the last test
 * covers the decoding of text files.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "setup/install/collect.h"
#include "setup/run/globals.h"
#include "setup/run/tables.h"
#include "setup/script/script_keys.h"
#include "setup/script/textcodec.h"

namespace {

// The program files folder is derived from the Windows folder, so a test sets two folders and gets
// the third to match.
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
  // The last name is cut off the Windows folder and what remains is the boot folder, without a
  // final backslash: D:\OS\WINNT gives D:\OS. "C:\" gives "C:", so the backslash put before
  // "Program Files" is not doubled. An empty folder leaves just that backslash.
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
  // A token is replaced as plain text with no separator added, hence (Sys)X becomes SYSTEMX.
  // Letter case counts, so (prg) stays as it is, and so does (App), as this function works out the
  // very folder it would mean. The result ends in one backslash even for an empty value.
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
  // The entry is split after its first five characters, the length of a token; the head is
  // replaced if it is one, and the halves are joined with exactly one backslash. "D:\" with "\SUB"
  // drops one, "D:\APP" with "\SUB" has the right number, and "D:\TO" with "OLS\A.EXE" gains one.
  // The head is cut the same way when it is no token.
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
    // The call also leaves the two halves in g, which the next lines read. The same g serves all
    // the rows, so each call must overwrite both, the empty rest included.
    EXPECT_EQ(tol::ResolveEntryPath(g, c.target, c.entry), c.resolved);
    EXPECT_EQ(g.PathHead, c.head);
    EXPECT_EQ(g.PathRest, c.rest);
  }
}

TEST(InstallPaths, FileNamePartAndFirstArgument) {
  // The name starts after the last backslash or, where there is none, after the drive's colon. A
  // path ending in a backslash has an empty name.
  EXPECT_EQ(tol::FileNamePart("C:\\Program Files\\Tool\\UNSETUP.INI"), "UNSETUP.INI");
  EXPECT_EQ(tol::FileNamePart("C:UNSETUP.INI"), "UNSETUP.INI");
  EXPECT_EQ(tol::FileNamePart("UNSETUP.INI"), "UNSETUP.INI");
  EXPECT_EQ(tol::FileNamePart("C:\\Tool\\"), "");

  struct Case {
    const char* commandLine;
    const char* first;
  };
  // Just the first argument after the program is returned. Quotes inside it are removed wherever
  // they stand, several blanks count as one separator, and a quote left open reaches to the end of
  // the line.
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

TEST(RunTables, TablesGrowAsFarAsNeeded) {
  tol::TextTable table;
  // Slots count from 1: the first text appended is table[1], and table[Count()] is the last.
  for (int i = 1; i <= 10000; ++i) table.Append("entry " + std::to_string(i));
  EXPECT_EQ(table.Count(), 10000u);
  EXPECT_EQ(table[1], "entry 1");
  EXPECT_EQ(table[10000], "entry 10000");
  table.Clear();
  EXPECT_EQ(table.Count(), 0u);
}

TEST(RunTables, AddIfAbsentComparesWithoutCase) {
  tol::RecordList list;
  tol::AddIfAbsent(list, "C:\\Tool\\Data");
  tol::AddIfAbsent(list, "c:\\tool\\DATA");  // present already
  tol::AddIfAbsent(list, "");                // never stored
  // The full-width ａ and the Ａ on the next line have different UTF-8 bytes, so folding case for
  // ASCII letters alone would store both. The spelling that came first is the one kept.
  tol::AddIfAbsent(list, "C:\\\xEF\xBD\x81");  // Ｃ:\ａ
  tol::AddIfAbsent(list, "C:\\\xEF\xBC\xA1");  // the same after upper-casing
  tol::AddIfAbsent(list, "C:\\Third");
  ASSERT_EQ(list.Count(), 3u);
  EXPECT_EQ(list[1], "C:\\Tool\\Data");
  EXPECT_EQ(list[2], "C:\\\xEF\xBD\x81");
  EXPECT_EQ(list[3], "C:\\Third");
  // Reading one slot past the end gives an empty text and is no error, so a loop may stop at the
  // first empty slot.
  EXPECT_EQ(list[4], "") << "past the last slot";
}

TEST(RunTables, AddFileIfAbsentReplacesTheOption) {
  tol::RecordList list;
  tol::AddFileIfAbsent(list, "C:\\Tool\\A.EXE", ",/F");
  // The path is compared without its option, and a match overwrites the slot in place: the count
  // stays and the entry keeps its position, but path and option are both the new ones.
  tol::AddFileIfAbsent(list, "c:\\tool\\a.exe", ",/C");  // same file: new path and option
  tol::AddFileIfAbsent(list, "C:\\Tool\\B.DLL", "");
  ASSERT_EQ(list.Count(), 2u);
  EXPECT_EQ(list[1], "c:\\tool\\a.exe,/C");
  EXPECT_EQ(list[2], "C:\\Tool\\B.DLL");
}

// The lists as they behaved with a scan of every slot: the reference for the indexed ones.
struct ScannedList {
  std::vector<std::string> slots;
  // Compares the whole text with its option, so "A.EXE,/F" and "A.EXE,/C" are two entries here
  // although AddFile would take them for the same file.
  void Add(std::string_view text) {
    for (const auto& s : slots)
      if (tol::SameTextNoCase(s, text)) return;
    if (!text.empty()) slots.emplace_back(text);
  }
  // Replaces the first slot whose path matches and stops. A later slot with the same path, which
  // Add may have stored with another option, keeps its old text; the indexed list has to choose
  // the same slot.
  void AddFile(std::string_view path, std::string_view option) {
    for (auto& s : slots) {
      if (tol::SameTextNoCase(tol::EntryPath(s), path)) {
        s = std::string(path) + std::string(option);
        return;
      }
    }
    // An empty path with an option is still stored, as ",/F" for example; just a text that is
    // empty as a whole is left out. The empty path in the test below reaches this case.
    if (!(std::string(path) + std::string(option)).empty()) slots.push_back(std::string(path) + std::string(option));
  }
};

TEST(RunTables, IndexedListsAnswerAsAScanOfEverySlot) {
  // Merged entries of one path with two options, replaced options, letter cases mixed:
  // the cases in which an index can go stale.
  const char* paths[] = {"C:\\P\\A.EXE", "c:\\p\\a.exe", "C:\\P\\B.TXT", "C:\\P\\\xEF\xBD\x81.TXT",
                         "C:\\P\\\xEF\xBC\xA1.txt", ""};
  const char* options[] = {"", ",/F", ",/C", ",/L"};
  // The seed is fixed, so each run takes the same steps and a failure can be repeated from its
  // round and step numbers.
  std::uint32_t seed = 12345;
  auto next = [&](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    // The upper bits are used because the low bits of such a generator repeat after a short cycle.
    // The multiplication wraps at 32 bits, which is well defined for unsigned numbers.
    return (seed >> 16) % n;
  };
  for (int round = 0; round < 200; ++round) {
    tol::RecordList list;
    ScannedList reference;
    // Six paths and four options make 24 texts, some of them the same apart from case, so 30 steps
    // bring many repeats and replacements. Each round starts with an empty list.
    for (int step = 0; step < 30; ++step) {
      const std::string path = paths[next(std::size(paths))];
      const std::string option = options[next(std::size(options))];
      if (next(2) == 0) {
        tol::AddIfAbsent(list, path + option);
        reference.Add(path + option);
      } else {
        tol::AddFileIfAbsent(list, path, option);
        reference.AddFile(path, option);
      }
      ASSERT_EQ(list.Count(), reference.slots.size()) << "round " << round << " step " << step;
      // The whole list is compared after each step, so a failure shows at the step that caused it.
      // The list counts from 1 and the reference from 0.
      for (std::size_t n = 1; n <= list.Count(); ++n) ASSERT_EQ(list[n], reference.slots[n - 1]);
    }
  }
}

TEST(RunTables, TenThousandFilesAddedTwice) {
  tol::RecordList list;
  // The number in the file name makes all 20000 paths different, and i % 97 spreads them over 97
  // folders. A scan of the slots would need about 200 million comparisons for this loop alone.
  for (int i = 0; i < 20000; ++i) tol::AddFileIfAbsent(list, "C:\\P\\SUB" + std::to_string(i % 97) + "\\F" + std::to_string(i) + ".DAT", "");
  // The same files in small letters replace the entries in place, so the count must not grow.
  for (int i = 0; i < 20000; ++i) tol::AddFileIfAbsent(list, "c:\\p\\sub" + std::to_string(i % 97) + "\\f" + std::to_string(i) + ".dat", ",/L");
  // These texts now match the stored ones with option and all, so nothing is added and the
  // small-letter spelling stays. The last check follows from 19999 % 97 = 17.
  for (int i = 0; i < 20000; ++i) tol::AddIfAbsent(list, "C:\\P\\SUB" + std::to_string(i % 97) + "\\F" + std::to_string(i) + ".DAT,/L");
  ASSERT_EQ(list.Count(), 20000u);
  EXPECT_EQ(list[1], "c:\\p\\sub0\\f0.dat,/L");
  EXPECT_EQ(list[20000], "c:\\p\\sub17\\f19999.dat,/L");
}

TEST(Collect, KeyNumbersInNumericOrderWithoutLeadingZeros) {
  // File02 and File0 do not count, nor do names with no number after them, and the two spellings
  // of File2 give one number. The number with twenty nines is too big for 64 bits, so the numbers
  // have to stay text while they are ordered by value: 9 before 10.
  const std::vector<std::string> keys = {"File10", "file2", "FILE1", "File02", "File0", "File", "Filex", "File9",
                                         "File2", "File99999999999999999999", "Make3", "File100"};
  EXPECT_EQ(script::KeyNumbersOf(keys, "File"),
            (std::vector<std::string>{"1", "2", "9", "10", "100", "99999999999999999999"}));
  EXPECT_EQ(script::KeyNumbersOf(keys, "make"), std::vector<std::string>{"3"});
  EXPECT_TRUE(script::KeyNumbersOf({}, "File").empty());
}

TEST(Collect, KeysOfTheSectionThatAReadReaches) {
  const std::string script =
      "top=1\r\n[CopyFile]\r\n File2 =a\r\nfile2=b\r\nFile1\r\n;c=d\r\n[Other]\r\nFile3=c\r\n[copyfile]\r\nFile4=d\r\n";
  const tol::ProfileSnapshot snapshot(script);
  // Just the first section of the name is read: File4 in the second [copyfile] is absent, as a
  // read of that key would not reach it. Blanks around a key are trimmed, a repeated key is listed
  // once in its first spelling, and a line without "=" still counts as a key.
  EXPECT_EQ(snapshot.Keys("COPYFILE"), (std::vector<std::string>{"File2", "File1", ";c"}));
  // Keys before the first section header belong to the section with the empty name.
  EXPECT_EQ(snapshot.Keys(""), std::vector<std::string>{"top"});
  EXPECT_TRUE(snapshot.Keys("Missing").empty());
  // Every key listed reads as a single read of it would.
  for (const char* section : {"CopyFile", "Other", "", "Missing"})
    for (const char* key : {"File1", "File2", "file3", "File4", "top", ";c", ""})
      EXPECT_EQ(snapshot.Value(section, key, "def "), tol::ProfileValueFromBytes(script, section, key, "def "))
          << section << " " << key;
}

TEST(Collect, EntriesPastTheOldLimitsAndWithGaps) {
  std::string script = "[MakeFolder]\r\nFolder21=(App)\\B\r\nFolder1=(App)\\A\r\nFolder05=(App)\\NEVER\r\n[CopyFile]\r\n";
  // The numbers are written out of order and with gaps. The tables must follow the numeric order
  // and not the order of the lines.
  for (int n : {250, 1, 3, 100, 101}) script += "File" + std::to_string(n) + "=(App)\\F" + std::to_string(n) + ".TXT\r\n";
  script += "File99999999999999999999=(App)\\HUGE.TXT,/L\r\n";
  script += "[ShortCut]\r\nMake25=(App)\\F1.TXT\r\nName25=(Dsk)\\L\r\nName26=(Dsk)\\NO TARGET\r\n";
  script += "[Registry]\r\nKey30=(Cuser)\\S\r\nName30=N\r\nValue30=(Int)3\r\nKey2=(Cuser)\\NO NAME\r\n";
  script += "[DeleteRegistry]\r\nKey40=(Cuser)\\S\r\nKey7=(Cuser)\\T\r\n";
  const tol::ProfileSnapshot snapshot(script);
  tol::RunTables t;
  tol::KeyNumbers folderKeys, fileKeys;
  tol::CollectFolders(snapshot, t, &folderKeys);
  EXPECT_EQ(folderKeys, (tol::KeyNumbers{"1", "21"}));
  ASSERT_EQ(t.FolderCount(), 2u);
  EXPECT_EQ(t.FolderTable[2], "(App)\\B");
  // The probe reports every source as present with 10 bytes, so the six files make the 60 bytes
  // expected below.
  auto probe = [](const std::string&) { return tol::SourceFile{true, true, 10}; };
  tol::CopyTotals totals = tol::CollectFiles(snapshot, "M:\\", probe, t, &fileKeys);
  EXPECT_EQ(fileKeys, (tol::KeyNumbers{"1", "3", "100", "101", "250", "99999999999999999999"}));
  ASSERT_EQ(t.FileCount(), 6u);
  // Position and key number differ: after 1, 3 and 100, File101 is the fourth entry.
  EXPECT_EQ(t.FileTable[4], "(App)\\F101.TXT");
  EXPECT_EQ(t.FileTable[6], "(App)\\HUGE.TXT");
  // The option is split off the path and kept under the same index in a table of its own.
  EXPECT_EQ(t.FileOptionTable[6], ",/L");
  EXPECT_EQ(totals.totalBytes, 60);
  tol::CollectShortcuts(snapshot, {true, true, true, true}, t);
  // Name26 has no Make26 and so no target, and it is dropped. In the same way Key2 below lacks its
  // Name2, which leaves one registry entry.
  ASSERT_EQ(t.ShortcutCount(), 1u);
  EXPECT_EQ(t.ShortcutNameTable[1], "(Dsk)\\L");
  tol::CollectRegistry(snapshot, t);
  ASSERT_EQ(t.RegistryCount(), 1u);
  EXPECT_EQ(t.RegistryValueTable[1], "(Int)3");
  tol::RecordList deleteKeys;
  tol::CollectExtraDeleteKeys(snapshot, deleteKeys);
  ASSERT_EQ(deleteKeys.Count(), 2u);
  // Key7 comes before Key40 although the script has them the other way round.
  EXPECT_EQ(deleteKeys[1], "(Cuser)\\T");
}

// The window offers a place for every numbered name that mentions it, past twenty and
// after gaps, as the install makes every numbered link.
TEST(Collect, ShortcutPlacesNamedByEveryNumberedEntry) {
  // Name7 shows that the token may stand anywhere in the name. Name01 and Name are no numbered
  // keys, so the places they mention are not offered, and a Make without a Name offers none.
  const struct {
    const char* script;
    bool desktop, startMenu, startup, sendTo;
  } cases[] = {
      {"[ShortCut]\nMake21=(App)\\A.EXE\nName21=(Dsk)\\A\n", true, false, false, false},
      {"[ShortCut]\nName1=(Sta)\\A\nName105=(Sup)\\B\nName7=x (Sen)\\C\n", false, true, true, true},
      {"[ShortCut]\nName01=(Dsk)\\A\nName=(Sta)\\B\n", false, false, false, false},
      {"[ShortCut]\nMake1=(App)\\A.EXE\n", false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    const tol::ShortcutPlaces places = tol::NamedShortcutPlaces(tol::ProfileSnapshot(c.script));
    EXPECT_EQ(places.desktop, c.desktop);
    EXPECT_EQ(places.startMenu, c.startMenu);
    EXPECT_EQ(places.startup, c.startup);
    EXPECT_EQ(places.sendTo, c.sendTo);
  }
}

TEST(Collect, TreeSourceIsTheMediumFolderAfterTheToken) {
  const std::pair<const char*, const char*> cases[] = {
      {"(App)\\plugins", "M:\\SRC\\plugins\\"},
      {"(App)\\plugins\\a\\", "M:\\SRC\\plugins\\a\\"},
      {"(Win)\\fonts", "M:\\SRC\\fonts\\"},
      {"(App)", ""},
      {"(App)\\", ""},
      {"(App)\\..\\secret", ""},
      {"(App)\\a\\.\\b", ""},
      {"(App)\\a\\\\b", ""},
      {"(App)\\a/../../b", ""},
  };
  for (const auto& [entry, source] : cases) EXPECT_EQ(tol::TreeSourceOf("M:\\SRC\\", entry), source) << entry;
}

TEST(Collect, FolderTreesListParentsFirstAndSameNamesApart) {
  // A medium in memory: folder → entries, in no particular order.
  std::map<std::string, std::vector<tol::FolderEntry>> medium = {
      {"M:\\plugins\\", {{"b", true, 0}, {"top.dll", false, 7}, {"A", true, 0}}},
      {"M:\\plugins\\A\\", {{"qt.conf", false, 3}, {"deep", true, 0}, {"LIB.DL_", false, 5}}},
      {"M:\\plugins\\A\\deep\\", {}},
      {"M:\\plugins\\b\\", {{"qt.conf", false, 4}}},
      {"M:\\docs\\", {{"x.txt", false, 1}}},
  };
  // A folder missing from the map gives false, which is how the collector learns that it cannot be
  // read. An empty folder gives true with no entries, so the two stay apart.
  tol::FolderLister list = [&](const std::string& folder, std::vector<tol::FolderEntry>& entries) {
    auto at = medium.find(folder);
    if (at == medium.end()) return false;
    entries = at->second;
    return true;
  };
  const std::string script =
      "[CopyFolder]\r\nFolder1=(App)\\plugins\r\nFolder3=(App)\\missing,/C\r\nFolder2=(App)\\docs\\,/L\r\n"
      "Folder4=(App)\\..\r\nFolder5=\r\n";
  const tol::ProfileSnapshot snapshot(script);
  tol::KeyNumbers keys;
  const auto trees = tol::CollectFolderTrees(snapshot, "M:\\", list, &keys);
  // The keys come in numeric order although Folder3 stands before Folder2. Folder5 has an empty
  // value and yields neither a key nor a tree, while Folder4 is kept although its path is refused.
  EXPECT_EQ(keys, (tol::KeyNumbers{"1", "2", "3", "4"}));
  ASSERT_EQ(trees.size(), 4u);
  const tol::FolderTree& plugins = trees[0];
  EXPECT_TRUE(plugins.found);
  EXPECT_EQ(plugins.destination, "(App)\\plugins");
  // A folder comes before those inside it, so creating them in this order finds each parent in
  // place.
  EXPECT_EQ(plugins.folders, (std::vector<std::string>{"A\\", "A\\deep\\", "b\\"}));
  std::vector<std::string> files;
  for (const auto& f : plugins.files) files.push_back(f.path);
  // The files directly in a folder come before those of its subfolders, sorted by name whatever
  // order the lister gave. The two qt.conf stay apart by their paths.
  EXPECT_EQ(files, (std::vector<std::string>{"top.dll", "A\\LIB.DL_", "A\\qt.conf", "b\\qt.conf"}));
  EXPECT_EQ(plugins.bytes, 7 + 3 + 5 + 4);
  EXPECT_TRUE(plugins.unreadable.empty());
  EXPECT_EQ(trees[1].option, ",/L");
  EXPECT_EQ(trees[1].source, "M:\\docs\\");
  EXPECT_FALSE(trees[2].found) << "a missing folder stays, to be reported";
  EXPECT_EQ(trees[2].source, "M:\\missing\\");
  EXPECT_TRUE(trees[3].source.empty()) << "a folder above the medium is never read";
  EXPECT_FALSE(trees[3].found);
}

TEST(Collect, FolderTreesSetAsideLinksAndNamesEndingInADotOrBlank) {
  // Every listed folder is readable, links included: following one would list it (and the
  // self-link "loop" would never end).
  tol::FolderEntry selfLink{"loop", true, 0, true};
  std::map<std::string, std::vector<tol::FolderEntry>> medium = {
      {"M:\\t\\",
       {{"ok.txt", false, 2}, {"out.ini", false, 9, true}, selfLink, {"sub", true, 0}, {"x.dll.", false, 4},
        {"old ", true, 0}}},
      {"M:\\t\\sub\\", {{"a.txt ", false, 1}, {"b.txt", false, 3}, {"etc", true, 0, true}}},
      {"M:\\t\\loop\\", {selfLink}},
      {"M:\\t\\old \\", {{"c.txt", false, 5}}},
      {"M:\\t\\sub\\etc\\", {{"passwd", false, 6}}},
  };
  std::vector<std::string> asked;
  tol::FolderLister list = [&](const std::string& folder, std::vector<tol::FolderEntry>& entries) {
    asked.push_back(folder);
    auto at = medium.find(folder);
    // If links were followed, the loop folder would be listed without end. The limit of ten
    // requests turns that into a failed comparison and not a test that hangs.
    if (at == medium.end() || asked.size() > 10) return false;
    entries = at->second;
    return true;
  };
  const auto trees = tol::CollectFolderTrees(tol::ProfileSnapshot("[CopyFolder]\nFolder1=(App)\\t\n"), "M:\\", list);
  ASSERT_EQ(trees.size(), 1u);
  const tol::FolderTree& tree = trees[0];
  // Neither a link nor the folder with the blank at its end may even be asked for, though the map
  // could answer for them all. A result that merely left them out afterwards would fail here.
  EXPECT_EQ(asked, (std::vector<std::string>{"M:\\t\\", "M:\\t\\sub\\"}));
  EXPECT_EQ(tree.folders, (std::vector<std::string>{"sub\\"}));
  std::vector<std::string> files;
  for (const auto& f : tree.files) files.push_back(f.path);
  EXPECT_EQ(files, (std::vector<std::string>{"ok.txt", "sub\\b.txt"}));
  // Links and files with bad names add nothing to the size; just ok.txt and b.txt count.
  EXPECT_EQ(tree.bytes, 2 + 3);
  EXPECT_EQ(tree.links, (std::vector<std::string>{"loop\\", "out.ini", "sub\\etc\\"}));
  EXPECT_EQ(tree.badNames, (std::vector<std::string>{"old \\", "x.dll.", "sub\\a.txt "}));
}

TEST(TextCodec, TextFilesByTheirMark) {
  // Without a mark at the start the bytes are taken as Shift_JIS: 83 5A and 83 62 become two
  // katakana in UTF-8. Line ends pass through unchanged.
  EXPECT_EQ(tol::DecodeTextFile("\x83\x5A\x83\x62\r\n"), "\xE3\x82\xBB\xE3\x83\x83\r\n");
  EXPECT_EQ(tol::DecodeTextFile("\xEF\xBB\xBF\xC3\xA9"), "\xC3\xA9");
  // FF FE announces UTF-16 with the low byte first, so E9 00 is é and 68 88 is 表 (U+8868). The
  // length is given because the text holds a zero byte, at which a plain C string would end.
  EXPECT_EQ(tol::DecodeTextFile(std::string("\xFF\xFE\xE9\x00\x68\x88", 6)), "\xC3\xA9\xE8\xA1\xA8");
  EXPECT_EQ(tol::DecodeTextFile(""), "");
}

}  // namespace
