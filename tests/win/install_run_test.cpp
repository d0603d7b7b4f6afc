// The install run driven headlessly through a scripted view, against the real file
// system under Wine.
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>

#include "common/testfiles.h"
#include "pending_renames.h"
#include "scripted_view.h"
#include "setup/install/install_run_win.h"
#include "setup/script/profile.h"
#include "setup/script/textcodec.h"
#include "setup/uninstall/uninstall_run_win.h"
#include "tools/compress/lzcompress.h"
#include "wide.h"

namespace {

using toltest::ReadBytes;
using toltest::ScratchFolder;
using toltest::ScriptedView;
using toltest::Wide;

// A medium with SETUP.INI (written in Shift-JIS) and a target folder to install into.
struct Fixture {
  ScratchFolder medium, target;
  // Handed to each run by the test. Tests change single fields, such as TempFolder, Unattended or
  // the log, after the constructor and before Run.
  tol::MainGlobals globals;

  // The script comes in with plain \n line ends and is stored as Shift-JIS lines. File("") gives
  // the folder itself with its closing backslash, the form in which the runs join names to it.
  explicit Fixture(const std::string& script) {
    medium.Write("SETUP.INI", toltest::ShiftJisLines(script));
    globals.SourceFolder = medium.File("");
    globals.TempFolder = medium.File("");
    globals.ScriptFile = medium.File("SETUP.INI");
    globals.WindowsFolder = "C:\\windows";
    globals.SystemFolder = "C:\\windows\\system32";
    globals.ProgramFilesFolder = "C:\\Program Files";
  }
  // With overwriteAll true, files that already exist are replaced without a question. Tests of
  // that question pass false.
  tol::InstallChoices Choices(bool overwriteAll = true) const {
    tol::InstallChoices c;
    c.targetFolder = target.File("");
    c.overwriteAll = overwriteAll;
    return c;
  }
  // The ASSERT leaves this helper on failure, not the test, which then goes on without the file on
  // its medium.
  void CopyLzFixture(const std::string& name) {
    const char* dir = std::getenv("TOL_LZ_FIXTURES");
    ASSERT_TRUE(CopyFileW(Wide(std::string(dir ? dir : "") + "\\" + name).c_str(), Wide(medium.File(name)).c_str(), FALSE));
  }
};

bool Exists(const std::string& path) { return std::filesystem::exists(Wide(path)); }

// Whether any file slot of the record names path.
bool Recorded(const tol::RecordLists& lists, const std::string& path) {
  // The record's lists count from 1, so the loop runs up to and including Count(). Paths are
  // compared without regard to case, as Windows treats them.
  for (std::size_t k = 1; k <= lists.DeleteFileList.Count(); ++k)
    if (_stricmp(std::string(tol::EntryPath(lists.DeleteFileList[k])).c_str(), path.c_str()) == 0) return true;
  return false;
}

// The names in a folder.
std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(toltest::PathFromUtf8(folder)))
    names.push_back(entry.path().filename().string());
  // Sorted, because the iterator's order is not specified and the tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

// Keeps the lines of the run's log in order. It is attached by address, so it has to live as long
// as the run writes to it. Has wants the whole line; HasPrefix is for lines that end in a reason
// given by the system.
struct LogLines : tol::LogSink {
  std::vector<std::string> lines;
  void Append(std::string_view line) override { lines.emplace_back(line); }
  bool Has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
  bool HasPrefix(const std::string& prefix) const {
    // rfind with position 0 can match at the start of the line and nowhere else, so it works as
    // "starts with".
    for (const auto& l : lines)
      if (l.rfind(prefix, 0) == 0) return true;
    return false;
  }
};

TEST(InstallRun, FoldersAndFilesAreMadeRecordedAndLogged) {
  // The numbers have gaps on purpose: Folder3, File4 and File7 to File999 are missing, and the
  // entries after them must still be found. File0100 has a source on the medium, so its absence
  // from the target comes from its key.
  Fixture f(
      "[MakeFolder]\nFolder1=(App)\\DATA\\SUB\nFolder2=(App)\\DATA\nFolder4=(App)\\DOCS\n"
      "[CopyFile]\nFile1=(App)\\PROG.BIN,/F\nFile2=(App)\\DATA\\NOTE.TXT,/C\nFile3=(App)\\MISSING.TXT,/F\n"
      "File5=(App)\\DOCS\\README.TX_,/L\nFile6=(App)\\NOTE.TXT,/LX\nFile1000=(App)\\FAR.TXT\nFile0100=(App)\\NOT.TXT\n");
  f.medium.Write("PROG.BIN", std::string(3000, 'p'));
  f.medium.Write("NOTE.TXT", std::string(1000, 'n'));
  f.medium.Write("FAR.TXT", "far");
  f.medium.Write("NOT.TXT", "a key with a leading zero is never read");
  f.CopyLzFixture("README.TX_");
  ScriptedView view;
  // The failed sub-folder brings up the report question, and this is the answer to it. Without a
  // failure the run would have nothing to ask.
  view.answers = {IDNO};  // no details
  tol::InstallRun run(f.globals, view, f.Choices());
  run.Run();

  const std::string t = f.target.File("");
  EXPECT_TRUE(view.finished);
  // The sub-folder listed before its parent fails; the parent is then made.
  EXPECT_EQ(run.FailureLog(), "<Folder> " + t + "DATA\\SUB\\\r\n");
  // MISSING.TXT has no source on the medium and does not count as a failure; the sub-folder is the
  // one that does.
  EXPECT_EQ(run.FailureCount(), 1);
  EXPECT_TRUE(Exists(t + "DATA") && Exists(t + "DOCS") && !Exists(t + "DATA\\SUB"));
  EXPECT_EQ(ReadBytes(t + "PROG.BIN"), std::string(3000, 'p'));
  EXPECT_EQ(ReadBytes(t + "DATA\\NOTE.TXT"), std::string(1000, 'n'));
  EXPECT_FALSE(Exists(t + "MISSING.TXT"));
  EXPECT_EQ(ReadBytes(t + "FAR.TXT"), "far") << "past the 99 of old, after a gap";
  EXPECT_FALSE(Exists(t + "NOT.TXT"));
  EXPECT_EQ(ReadBytes(t + "DOCS\\README.TXT"), ReadBytes(std::string(std::getenv("TOL_LZ_ORIGINALS")) + "\\README.TXT"));

  const auto& lists = run.Lists();
  // The folder that could not be made is recorded all the same, in script order. Files are treated
  // differently: MISSING.TXT gets no slot, so README.TXT comes third.
  EXPECT_EQ(lists.DeleteFolderList[1], t + "DATA\\SUB\\");
  EXPECT_EQ(lists.DeleteFolderList[2], t + "DATA\\");
  EXPECT_EQ(lists.DeleteFolderList[3], t + "DOCS\\");
  EXPECT_EQ(lists.DeleteFileList[1], t + "PROG.BIN,/F");
  EXPECT_EQ(lists.DeleteFileList[2], t + "DATA\\NOTE.TXT,/C");
  EXPECT_EQ(lists.DeleteFileList[3], t + "DOCS\\README.TXT,/L");
  // The entry said /LX and the record says /L. README.TX_ above is likewise recorded by the name
  // it has after expansion.
  EXPECT_EQ(lists.DeleteFileList[4], t + "NOTE.TXT,/L");
  EXPECT_EQ(lists.DeleteFileList[5], t + "FAR.TXT");
  EXPECT_EQ(lists.DeleteFileList[6], t + "UNSETUP.INI") << "the record lists itself";

  // Progress by bytes of the medium's files, ending at 100.
  ASSERT_EQ(view.progress.size(), 5u);
  EXPECT_EQ(view.progress.back(), 100);
  // Integer division: 300000 / 5070 = 59. NOTE.TXT counts twice because two entries copy it, and
  // README.TX_ counts with its 67 compressed bytes, not its expanded size.
  EXPECT_EQ(view.progress[0], 3000 * 100 / (3000 + 1000 + 1000 + 67 + 3));
  // Three folder entries, the failed one included, and five copied files.
  EXPECT_EQ(view.pauses, 3 + 5);
  EXPECT_NE(std::find(view.statuses.begin(), view.statuses.end(), "Copying -> " + t + "DOCS\\README.TXT"),
            view.statuses.end());
  EXPECT_NE(std::find(view.statuses.begin(), view.statuses.end(),
                      "フォルダを作成しています．．．\rCreating -> " + t + "DATA\\"),
            view.statuses.end());
  // The report question, then the completion box.
  EXPECT_EQ(view.Captions(), (std::vector<std::string>{"警告", "完了"}));
  EXPECT_EQ(view.errorLog, "");  // the details were not asked for (answered No below)
}

TEST(InstallRun, FolderTreesInstallAndUninstallWithNestedSameNames) {
  // Entries are listed out of order on purpose. The run goes by number, so docs comes before the
  // plugins tree and File7 before File150, as the record below shows.
  Fixture f("[MakeFolder]\nFolder1=(App)\\DATA\n"
            "[CopyFolder]\nFolder3=(App)\\rt\\plugins\nFolder1=(App)\\docs,/L\nFolder2=(App)\\nothing\n"
            "[CopyFile]\nFile150=(App)\\rt\\plugins\\b\\EXTRA.TXT,/C\nFile7=(App)\\DATA\\A.TXT\n");
  for (const char* folder : {"rt\\plugins\\a", "rt\\plugins\\b\\c", "rt\\plugins\\empty", "docs"})
    std::filesystem::create_directories(Wide(f.medium.File(folder)));
  // Two files named qt.conf in sibling folders, with different content, so that one taken for the
  // other would show.
  f.medium.Write("rt\\plugins\\a\\qt.conf", "a");
  f.medium.Write("rt\\plugins\\b\\qt.conf", "bb");
  f.medium.Write("docs\\d.txt", "d");
  f.medium.Write("EXTRA.TXT", "e");
  f.medium.Write("A.TXT", "x");
  const char* lz = std::getenv("TOL_LZ_FIXTURES");
  ASSERT_TRUE(CopyFileW(Wide(std::string(lz ? lz : "") + "\\README.TX_").c_str(),
                        Wide(f.medium.File("rt\\plugins\\b\\c\\README.TX_")).c_str(), FALSE));
  ScriptedView view;
  view.answers = {IDNO};  // no details
  tol::InstallRun run(f.globals, view, f.Choices());
  run.Run();

  const std::string t = f.target.File("");
  const std::string p = t + "rt\\plugins\\";
  EXPECT_EQ(run.FailureLog(), "<Folder> " + t + "nothing\\\r\n") << "a tree without its folder fails";
  EXPECT_EQ(ReadBytes(p + "a\\qt.conf"), "a");
  EXPECT_EQ(ReadBytes(p + "b\\qt.conf"), "bb");
  EXPECT_EQ(ReadBytes(p + "b\\c\\README.TXT"), ReadBytes(std::string(std::getenv("TOL_LZ_ORIGINALS")) + "\\README.TXT"));
  EXPECT_EQ(ReadBytes(p + "b\\EXTRA.TXT"), "e") << "a numbered file into a tree's folder";
  EXPECT_EQ(ReadBytes(t + "docs\\d.txt"), "d");
  EXPECT_TRUE(Exists(p + "empty"));
  EXPECT_EQ(view.pauses, 1 + 2) << "the folder and the numbered files pause, the trees never";
  ASSERT_FALSE(view.progress.empty());
  // Trees and numbered files share one scale, so the percentage must not fall back when the run
  // passes from one to the other.
  EXPECT_TRUE(std::is_sorted(view.progress.begin(), view.progress.end()));
  EXPECT_EQ(view.progress.back(), 100);

  const auto& lists = run.Lists();
  // First the folder of [MakeFolder], then the trees by number, each parent ahead of what lies in
  // it. The parent rt is listed too, although no entry names it alone: the run had to make it.
  const std::vector<std::string> folders = {t + "DATA\\", t + "docs\\", t + "rt\\", p, p + "a\\", p + "b\\", p + "b\\c\\",
                                            p + "empty\\"};
  ASSERT_EQ(lists.DeleteFolderList.Count(), folders.size());
  for (std::size_t n = 0; n < folders.size(); ++n) EXPECT_EQ(lists.DeleteFolderList[n + 1], folders[n]);
  // The tree's /L is carried to each file in it, here d.txt. The trees' files come before the
  // numbered ones, and the record itself is last.
  const std::vector<std::string> files = {t + "docs\\d.txt,/L", p + "a\\qt.conf",     p + "b\\qt.conf",
                                          p + "b\\c\\README.TXT", t + "DATA\\A.TXT",  p + "b\\EXTRA.TXT,/C",
                                          t + "UNSETUP.INI"};
  ASSERT_EQ(lists.DeleteFileList.Count(), files.size());
  for (std::size_t n = 0; n < files.size(); ++n) EXPECT_EQ(lists.DeleteFileList[n + 1], files[n]);

  // The uninstall of that record takes the tree away, deepest folders first, and keeps
  // the files marked to stay.
  ScratchFolder temp;
  tol::MainGlobals u;
  // The uninstall gets the record as bytes and as a copy in another folder, so it does not depend
  // on the UNSETUP.INI in the target.
  u.RecordBytes = ReadBytes(t + "UNSETUP.INI");
  u.ScriptFile = temp.Write("UNSETUP.INI", u.RecordBytes);
  u.ScriptCopied = true;
  u.TempFolder = temp.File("");
  u.WindowsFolder = "C:\\windows";
  u.SystemFolder = "C:\\windows\\system32";
  ScriptedView uninstallView;
  uninstallView.answers = {IDYES, IDNO};  // delete EXTRA.TXT (,/C); no details
  tol::UninstallRun uninstall(u, uninstallView);
  uninstall.Run();
  // The tree can go because the question about EXTRA.TXT was answered with yes; had the file been
  // kept, b, plugins and rt would have stayed with it.
  EXPECT_FALSE(Exists(t + "rt"));
  EXPECT_FALSE(Exists(t + "DATA"));
  EXPECT_EQ(ReadBytes(t + "docs\\d.txt"), "d");
  // d.txt is marked /L and stays, so docs is not empty and cannot be removed, and for the same
  // reason neither can the target folder. Both are reported as failures.
  EXPECT_EQ(uninstall.FailureLog(), "<Folder> " + t + "docs\\\r\n<SetupFolder> " + t + "\r\n")
      << "the folders that still hold the kept file";
}

TEST(InstallRun, OverwriteQuestionAndTheFailureDetails) {
  Fixture f("[CopyFile]\nFile1=(App)\\A.TXT\nFile2=(App)\\B.TXT\n");
  f.medium.Write("A.TXT", "new a");
  f.medium.Write("B.TXT", "new b");
  f.target.Write("A.TXT", "old a");
  f.target.Write("B.TXT", "old b");
  ScriptedView view;
  // Answers are used up in the order the boxes ask: two overwrite questions, then the report
  // question, which comes because the kept A.TXT counts as a failure.
  view.answers = {IDNO, IDYES, IDYES};  // keep A, overwrite B, show the details
  tol::InstallRun run(f.globals, view, f.Choices(false));
  run.Run();
  const std::string t = f.target.File("");
  EXPECT_EQ(ReadBytes(t + "A.TXT"), "old a");
  EXPECT_EQ(ReadBytes(t + "B.TXT"), "new b");
  ASSERT_GE(view.boxes.size(), 2u);
  EXPECT_EQ(view.boxes[0].caption, "上書き確認");
  EXPECT_EQ(view.boxes[0].text, t + "A.TXT\r\rこのファイルは既に存在します．\r上書きしてもよろしいですか？");
  // 0x24 is MB_YESNO (0x04) with MB_ICONQUESTION (0x20).
  EXPECT_EQ(view.boxes[0].flags, 0x24u);
  EXPECT_EQ(run.FailureLog(), "<File> " + t + "A.TXT\r\n");
  EXPECT_EQ(view.errorLogCaption, "作成・コピー処理失敗\u3000詳細表示");
  EXPECT_EQ(view.errorLog, "<File> " + t + "A.TXT\r\n");
  // The file kept at the user's word stays the user's: the uninstall must not delete it.
  EXPECT_FALSE(Recorded(run.Lists(), t + "A.TXT"));
  // B.TXT has the first slot, so the kept file does not leave an empty one behind.
  EXPECT_EQ(run.Lists().DeleteFileList[1], t + "B.TXT");
}

TEST(InstallRun, TargetFolderQuestion) {
  struct Case {
    const char* what;
    int answer;
    bool parentExists;
    std::vector<std::string> captions;
    bool made;
  };
  // The target folder is missing in all three cases. Setup makes one level: NEW below an existing
  // folder works, while NO\NEW fails because NO does not exist either. In that case the user has
  // said yes, so the run ends with the fatal box and not with the cancelled one.
  const Case cases[] = {
      {"refused", IDNO, true, {"フォルダ作成", "セットアップ中止"}, false},
      {"made", IDYES, true, {"フォルダ作成", "完了"}, true},
      {"parent missing", IDYES, false, {"フォルダ作成", "致命的エラー"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f("[CopyFile]\nFile1=(App)\\A.TXT\n");
    f.medium.Write("A.TXT", "a");
    // A run without failures asks no report question, so the one scripted answer is enough.
    tol::InstallChoices choices = f.Choices();
    choices.targetFolder = f.target.File(c.parentExists ? "NEW\\" : "NO\\NEW\\");
    ScriptedView view;
    view.answers = {c.answer};
    tol::InstallRun(f.globals, view, choices).Run();
    EXPECT_TRUE(view.finished);
    EXPECT_EQ(view.Captions(), c.captions);
    EXPECT_EQ(Exists(choices.targetFolder + "A.TXT"), c.made);
    if (!c.made) {
      EXPECT_EQ(f.target.EntryCount(), 0u) << "nothing changed on disk";
    }
  }
}

TEST(InstallRun, FilesThatCannotBeWrittenAreLoggedAndTheRunGoesOn) {
  Fixture f("[CopyFile]\nFile1=(App)\\RO.TXT\nFile2=(App)\\LOCKED.TXT\nFile3=(App)\\NODIR\\X.TXT\nFile4=(App)\\OK.TXT\n");
  // All four sources exist, so each failure below comes from the target: a read-only file, a
  // locked one and a folder that is not there.
  for (const char* name : {"RO.TXT", "LOCKED.TXT", "X.TXT", "OK.TXT"}) f.medium.Write(name, "new");
  const std::string t = f.target.File("");
  f.target.Write("RO.TXT", "kept");
  SetFileAttributesW(Wide(t + "RO.TXT").c_str(), FILE_ATTRIBUTE_READONLY);
  f.target.Write("LOCKED.TXT", "kept");
  win32::UniqueFile lock(
      CreateFileW(Wide(t + "LOCKED.TXT").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_NE(lock.Get(), INVALID_HANDLE_VALUE);
  ScriptedView view;
  // The read-only file and the missing folder fail without a question; the file in use is the one
  // that asks.
  view.answers = {IDCANCEL, IDNO};  // skip the file in use, no details
  tol::InstallRun run(f.globals, view, f.Choices());
  run.Run();
  // The lock and the attribute are lifted before the checks: the lock would keep ReadBytes out,
  // and a read-only file could not be deleted afterwards.
  lock.Reset();
  SetFileAttributesW(Wide(t + "RO.TXT").c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(run.FailureLog(), "<File> " + t + "RO.TXT\r\n<File> " + t + "LOCKED.TXT\r\n<File> " + t + "NODIR\\X.TXT\r\n");
  EXPECT_EQ(ReadBytes(t + "RO.TXT"), "kept");
  EXPECT_EQ(ReadBytes(t + "LOCKED.TXT"), "kept");
  EXPECT_EQ(ReadBytes(t + "OK.TXT"), "new");
  for (const char* name : {"RO.TXT", "LOCKED.TXT", "NODIR\\X.TXT"}) EXPECT_FALSE(Recorded(run.Lists(), t + name)) << name;
  EXPECT_TRUE(Recorded(run.Lists(), t + "OK.TXT"));
  // The exact list also shows that the three failed copies left no temporary files and that NODIR
  // was not made.
  EXPECT_EQ(Listing(t), (std::vector<std::string>{"LOCKED.TXT", "OK.TXT", "RO.TXT", "UNSETUP.INI"}));
  EXPECT_TRUE(view.finished);
  EXPECT_EQ(view.Captions(), (std::vector<std::string>{"使用中のファイル", "警告", "完了"}));
  EXPECT_EQ(view.boxes[0].text, t + "LOCKED.TXT\r\rこのファイルは使用中のため置き換えられません．\r"
                                    "このファイルを使っているプログラムを終了してから［再試行］を押してください．"
                                    "［キャンセル］でこのファイルをスキップします．");
  EXPECT_EQ(view.boxes[0].flags, unsigned{MB_RETRYCANCEL | MB_ICONEXCLAMATION});
}

TEST(InstallRun, AFileInUseIsReplacedOnRetryOnceFreed) {
  Fixture f("[CopyFile]\nFile1=(App)\\PROG.EXE\n");
  f.medium.Write("PROG.EXE", "new");
  const std::string t = f.target.File("");
  f.target.Write("PROG.EXE", "old");
  win32::UniqueFile lock(
      CreateFileW(Wide(t + "PROG.EXE").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_NE(lock.Get(), INVALID_HANDLE_VALUE);
  ScriptedView view;
  view.answers = {IDRETRY, IDRETRY};  // the first while it is still held
  // The box is already in the list when this is called, so a size of 2 means the second question
  // is open. The first retry meets the lock again and asks once more; the lock goes before the
  // second answer is returned, and the third attempt succeeds.
  view.onAsk = [&](const ScriptedView::Box&) {
    if (view.boxes.size() == 2) lock.Reset();
  };
  tol::InstallRun run(f.globals, view, f.Choices());
  run.Run();
  // Normally empty by now; it matters when the second question did not come, since the lock would
  // then still keep ReadBytes out.
  lock.Reset();
  EXPECT_EQ(view.Captions(), (std::vector<std::string>{"使用中のファイル", "使用中のファイル", "完了"}));
  EXPECT_EQ(run.FailureLog(), "");
  EXPECT_EQ(ReadBytes(t + "PROG.EXE"), "new");
  EXPECT_TRUE(Recorded(run.Lists(), t + "PROG.EXE"));
  // A file replaced on retry is in place at once, so nothing waits for a restart.
  EXPECT_FALSE(run.RestartNeeded());
  EXPECT_EQ(Listing(t), (std::vector<std::string>{"PROG.EXE", "UNSETUP.INI"}));
}

TEST(InstallRun, CompressedFilesNeverPassThroughTheTemporaryFolder) {
  Fixture f("[CopyFile]\nFile1=(App)\\README.TX_\n");
  f.CopyLzFixture("README.TX_");
  ScratchFolder temp;
  // A folder of its own, because the fixture uses the medium as temporary folder, where the
  // compressed source would show up in the listing.
  f.globals.TempFolder = temp.File("");
  const std::string t = f.target.File("");
  f.target.Write("README.TXT", "the user's");
  ScriptedView view;
  view.answers = {IDYES};
  std::vector<std::string> tempAtQuestion, targetAtQuestion;
  // Looks at both folders while the question is open, the moment at which a file expanded ahead of
  // its answer would be lying somewhere.
  view.onAsk = [&](const ScriptedView::Box&) {
    tempAtQuestion = Listing(temp.File(""));
    targetAtQuestion = Listing(t);
    std::erase(targetAtQuestion, "UNSETUP.INI");  // the record may come first
  };
  tol::InstallRun run(f.globals, view, f.Choices(false));
  run.Run();
  ASSERT_EQ(view.Captions(), (std::vector<std::string>{"上書き確認", "完了"}));
  // README.TXT has 10 characters, so the text up to there is the full path.
  EXPECT_EQ(view.boxes[0].text.substr(0, t.size() + 10), t + "README.TXT") << "asked by the expanded name";
  EXPECT_EQ(tempAtQuestion, std::vector<std::string>{}) << "nothing waits in the temporary folder";
  EXPECT_EQ(targetAtQuestion, std::vector<std::string>{"README.TXT"});
  EXPECT_EQ(ReadBytes(t + "README.TXT"), ReadBytes(std::string(std::getenv("TOL_LZ_ORIGINALS")) + "\\README.TXT"));
  EXPECT_EQ(temp.EntryCount(), 0u);
  EXPECT_EQ(Listing(t), (std::vector<std::string>{"README.TXT", "UNSETUP.INI"}));
}

TEST(InstallRun, EmptyFilesShowFullProgressAfterTheLast) {
  Fixture f("[CopyFile]\nFile1=(App)\\A.DAT\nFile2=(App)\\B.DAT\n");
  f.medium.Write("A.DAT", "");
  f.medium.Write("B.DAT", "");
  ScriptedView view;
  tol::InstallRun(f.globals, view, f.Choices()).Run();
  // The total is 0 bytes, so the percentage cannot be a share of it: the first file leaves it at 0
  // and the last one sets it to 100.
  EXPECT_EQ(view.progress, (std::vector<int>{0, 100}));
}

TEST(InstallRun, TheFileOpenedAtTheEnd) {
  struct Case {
    const char* execute;
    std::vector<std::string> captions;
    const char* logged;  // the log's verb for the file, "" for none
  };
  // Elevated under Wine, the desktop's shell opens the file as the signed-in user.
  const Case cases[] = {
      {"", {"完了"}, ""},
      {"(App)\\MISSING.EXE", {"完了"}, ""},
      {"(App)\\E1.BAT", {"完了"}, "opened"},                  // a batch file that ends at once
      {"(App)\\DATA.UNKNOWNKIND", {"完了", "警告"}, "failed"},  // nothing opens it
  };
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);  // as the program does at its start
  for (const Case& c : cases) {
    SCOPED_TRACE(c.execute);
    Fixture f(std::string("[CopyFile]\nFile1=(App)\\E1.BAT\nFile2=(App)\\DATA.UNKNOWNKIND\n[ExecuteFile]\nFile=") +
              c.execute + "\n");
    f.medium.Write("E1.BAT", "@exit 0\r\n");
    f.medium.Write("DATA.UNKNOWNKIND", "data");
    LogLines log;
    f.globals.Log.Attach(&log);
    ScriptedView view;
    tol::InstallRun(f.globals, view, f.Choices()).Run();
    EXPECT_EQ(view.Captions(), c.captions);
    // With an empty verb the prefix is "\topen\t", which must not be found; with a verb, a line
    // such as "opened\topen\t" must be there.
    EXPECT_EQ(log.HasPrefix(std::string(c.logged) + "\topen\t"), *c.logged != '\0');
    if (c.captions.size() == 2) {
      EXPECT_EQ(view.boxes[1].text,
                "終了後プログラムの起動に失敗しました．\riniファイルの記述ミスの可能性があります．\r"
                "プログラム提供者へご報告ください．");
      // 0x30 is MB_ICONEXCLAMATION with a plain OK button.
      EXPECT_EQ(view.boxes[1].flags, 0x30u);
    }
  }
}

// A view that takes a medium file away once the entries are collected.
class VanishingView : public ScriptedView {
 public:
  explicit VanishingView(std::string file) : file_(std::move(file)) {}
  // The status text serves as the signal: it is shown after the run has found its sources and
  // before it copies them. It must match the program's wording exactly, or the file stays and the
  // test fails. The base call keeps the text in the view's list.
  void SetStatus(const std::string& text) override {
    ScriptedView::SetStatus(text);
    if (text == "フォルダをチェックしています．．．") DeleteFileW(Wide(file_).c_str());
  }

 private:
  std::string file_;
};

TEST(InstallRun, VanishedSourceAndCompressedNamesInUpperCase) {
  Fixture f("[CopyFile]\nFile1=(App)\\GONE.TXT\nFile2=(App)\\prog.ex_,/C\n");
  f.medium.Write("GONE.TXT", "here at first");
  f.CopyLzFixture("prog.ex_");
  VanishingView view(f.medium.File("GONE.TXT"));
  view.answers = {IDNO};
  tol::InstallRun run(f.globals, view, f.Choices());
  run.Run();
  const std::string t = f.target.File("");
  EXPECT_EQ(run.FailureLog(), "<File> " + t + "GONE.TXT\r\n");
  EXPECT_FALSE(Recorded(run.Lists(), t + "GONE.TXT")) << "nothing was written";
  // PROG.EXE has the first slot because GONE.TXT was not recorded. The script and the medium spell
  // the name in lower case, yet the run uses the expanded name in upper case.
  EXPECT_EQ(run.Lists().DeleteFileList[1], t + "PROG.EXE,/C");
  EXPECT_EQ(ReadBytes(t + "PROG.EXE"), ReadBytes(std::string(std::getenv("TOL_LZ_ORIGINALS")) + "\\prog.exe"));
  EXPECT_TRUE(view.finished);
}

TEST(InstallRun, DriveRootTarget) {
  Fixture f("[MakeFolder]\nFolder1=(App)\\DATA\n[CopyFile]\nFile1=(App)\\DATA\\A.TXT\n");
  f.medium.Write("A.TXT", "a");
  // A drive of the test run's own (scripts/test.sh maps it in the prefix), for a target
  // that is a drive root.
  const char* drive = std::getenv("TOL_SPARE_DRIVE");
  if (!drive || !*drive) GTEST_SKIP() << "no spare drive was provided (TOL_SPARE_DRIVE)";
  // A root already ends in its backslash, so names join to it as to other target folders, without
  // doubling it.
  const std::string root = std::string(drive) + "\\";
  // The drive outlasts a single run of the tests, so what an earlier run left there is removed
  // first.
  std::filesystem::remove_all(Wide(root + "DATA"));
  tol::InstallChoices choices = f.Choices();
  choices.targetFolder = root;
  ScriptedView view;
  tol::InstallRun run(f.globals, view, choices);
  run.Run();
  EXPECT_EQ(run.FailureLog(), "");
  EXPECT_EQ(ReadBytes(root + "DATA\\A.TXT"), "a");
  EXPECT_EQ(run.Lists().DeleteFolderList[1], root + "DATA\\");
  EXPECT_EQ(run.Lists().DeleteFileList[1], root + "DATA\\A.TXT");
  EXPECT_EQ(run.Lists().DeleteFileList[2], root + "UNSETUP.INI") << "the record lies in the drive's root";
  // The record must keep the backslash of the root: a drive letter and colon alone would mean the
  // current folder on that drive.
  EXPECT_NE(ReadBytes(root + "UNSETUP.INI").find("[SetupFolder]\r\nFolder=" + root + "\r\n"), std::string::npos);
  // The root is no scratch folder, so the test takes away its own files.
  std::filesystem::remove_all(Wide(root + "DATA"));
  DeleteFileW(Wide(root + "UNSETUP.INI").c_str());
}

TEST(InstallRun, FullDiskIsOneFailureLine) {
  // A small file system of its own that the test run provides (scripts/test.sh).
  const char* full = std::getenv("TOL_FULL_DISK");
  if (!full || !*full) GTEST_SKIP() << "no size-limited folder was provided (TOL_FULL_DISK)";
  Fixture f("[CopyFile]\nFile1=(App)\\SMALL.TXT\nFile2=(App)\\BIG.BIN\nFile3=(App)\\LAST.TXT\n");
  f.medium.Write("SMALL.TXT", "small");
  // 4 MiB, meant to be more than the small file system holds, while the files before and after it
  // fit.
  f.medium.Write("BIG.BIN", std::string(4 << 20, 'b'));
  f.medium.Write("LAST.TXT", "last");
  // The tick count keeps the name apart from folders that earlier runs left on this disk.
  std::string target = std::string(full) + "\\target" + std::to_string(GetTickCount()) + "\\";
  ASSERT_TRUE(CreateDirectoryW(Wide(target).c_str(), nullptr));
  tol::InstallChoices choices = f.Choices();
  choices.targetFolder = target;
  ScriptedView view;
  view.answers = {IDNO};
  tol::InstallRun run(f.globals, view, choices);
  run.Run();
  EXPECT_EQ(run.FailureLog(), "<File> " + target + "BIG.BIN\r\n");
  EXPECT_EQ(ReadBytes(target + "SMALL.TXT"), "small") << "what was installed stays";
  // The third file fits because the part of BIG.BIN already written was removed when its copy
  // failed.
  EXPECT_EQ(ReadBytes(target + "LAST.TXT"), "last");
  EXPECT_TRUE(view.finished);
}

TEST(InstallRun, TreeLinksAreSkippedAndNamesEndingInADotOrBlankFail) {
  const char* linked = std::getenv("TOL_LINK_MEDIUM");
  ASSERT_TRUE(linked && *linked) << "the build makes the medium with links (TOL_LINK_MEDIUM)";
  Fixture f("[CopyFolder]\nFolder1=(App)\\p\n");
  std::string source(linked);
  // The path may arrive with forward slashes, while the log lines compared below have backslashes.
  std::replace(source.begin(), source.end(), '/', '\\');
  // The files are taken from the linked medium; the script still comes from the fixture's own
  // folder.
  f.globals.SourceFolder = source + "\\";
  LogLines log;
  f.globals.Log.Attach(&log);
  ScriptedView view;
  view.answers = {IDNO};  // no details
  tol::InstallRun run(f.globals, view, f.Choices());
  run.Run();

  const std::string p = f.target.File("") + "p\\";
  // The out and self links are not followed. Following self, if it leads back into its own tree,
  // would not come to an end.
  EXPECT_EQ(Listing(p), std::vector<std::string>{"a.txt"}) << "nothing through a link, no bad name";
  for (const char* link : {"out\\", "self\\"})
    EXPECT_TRUE(log.Has(std::string("skipped\tfolder\t") + p + link + "\ta link in the medium is not followed")) << link;
  // Windows drops a dot or blank at the end of a name, so "x.dll." would be written as "x.dll" and
  // the record would name something else. Such names are failures, while the links above are
  // merely skipped.
  EXPECT_EQ(run.FailureLog(), "<Folder> " + p + "old \\\r\n<File> " + p + "x.dll.\r\n");
  EXPECT_TRUE(log.Has("failed\tfile\t" + p + "x.dll.\ta name that ends in a dot or a blank"));
}

TEST(InstallRun, FullDiskLeavesTheOldFileWhole) {
  const char* full = std::getenv("TOL_FULL_DISK");
  if (!full || !*full) GTEST_SKIP() << "no size-limited folder was provided (TOL_FULL_DISK)";
  // An old file of 600 KB on a disk of 1 MB, and a new one larger than what is left.
  std::string old;
  for (int i = 0; old.size() < 600u << 10; ++i) old += "old line " + std::to_string(i) + "\r\n";
  const std::string bigger(700u << 10, 'n');
  struct Case {
    const char* what;
    const char* entry;
    const char* mediumName;
    std::string mediumBytes;
  };
  const Case cases[] = {
      {"copied", "(App)\\BIG.DAT", "BIG.DAT", bigger},
      {"expanded", "(App)\\BIG.DA_", "BIG.DA_", lzc::Compress(bigger, 'T')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f(std::string("[CopyFile]\nFile1=") + c.entry + "\n");
    f.medium.Write(c.mediumName, c.mediumBytes);
    const std::string target = std::string(full) + "\\old" + std::to_string(GetTickCount()) + "\\";
    ASSERT_TRUE(CreateDirectoryW(Wide(target).c_str(), nullptr));
    ScratchFolder::WriteAt(target + "BIG.DAT", old);
    tol::InstallChoices choices = f.Choices();
    choices.targetFolder = target;
    LogLines log;
    f.globals.Log.Attach(&log);
    ScriptedView view;
    view.answers = {IDNO};
    tol::InstallRun run(f.globals, view, choices);
    run.Run();
    EXPECT_EQ(run.FailureLog(), "<File> " + target + "BIG.DAT\r\n");
    // The reason is the full disk, for the expansion too.
    EXPECT_TRUE(log.HasPrefix("failed\tfile\t" + target + "BIG.DAT\t")) << "no failure line";
    for (const auto& line : log.lines) {
      if (line.rfind("failed\t", 0) == 0) {
        // 112 is ERROR_DISK_FULL. Each failure line is checked, including one for the record if
        // there was no room for it.
        EXPECT_TRUE(line.ends_with("(112)")) << line;
      }
    }
    // The old file stays in place until the new one is complete, so running out of space part way
    // costs nothing but the new copy.
    EXPECT_TRUE(ReadBytes(target + "BIG.DAT") == old) << "the old content is not whole";
    EXPECT_FALSE(Recorded(run.Lists(), target + "BIG.DAT"));
    std::vector<std::string> names = Listing(target);
    std::erase(names, "UNSETUP.INI");  // the record, when there was room for it
    EXPECT_EQ(names, std::vector<std::string>{"BIG.DAT"}) << "no part of the new file is left";
    // Gives the space back, so the second case starts with the same room as the first.
    std::filesystem::remove_all(Wide(target));
  }
}

TEST(InstallRun, UnattendedAsksNothingPausesNeverAndLogsEveryItem) {
  Fixture f("[MakeFolder]\nFolder1=(App)\\DATA\n[CopyFile]\nFile1=(App)\\DATA\\A.TXT\nFile2=(App)\\NODIR\\X.TXT\n"
            "File3=(App)\\README.TX_\nFile4=(App)\\NONE.TXT\nFile5=(App)\\E1.BAT\n[ExecuteFile]\nFile=(App)\\E1.BAT\n");
  f.medium.Write("A.TXT", "a");
  f.medium.Write("X.TXT", "x");
  f.medium.Write("E1.BAT", "@exit 0\r\n");
  f.CopyLzFixture("README.TX_");
  f.globals.Unattended = true;
  LogLines log;
  f.globals.Log.Attach(&log);
  tol::InstallChoices choices = f.Choices(false);
  choices.targetFolder = f.target.File("NEW\\");  // missing: made without a question
  ScriptedView view;
  tol::InstallRun run(f.globals, view, choices);
  run.Run();

  const std::string t = choices.targetFolder;
  // The streamed text is evaluated when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(view.boxes.empty()) << view.boxes.front().caption;
  EXPECT_EQ(view.pauses, 0);
  EXPECT_TRUE(view.finished);
  EXPECT_EQ(run.Outcome(), tol::RunOutcome::Finished);
  EXPECT_EQ(run.FailureLog(), "<File> " + t + "NODIR\\X.TXT\r\n");
  EXPECT_EQ(ReadBytes(t + "DATA\\A.TXT"), "a");
  EXPECT_TRUE(log.Has("created\tfolder\t" + t));
  EXPECT_TRUE(log.Has("step\tfolders"));
  EXPECT_TRUE(log.Has("created\tfolder\t" + t + "DATA\\"));
  EXPECT_TRUE(log.Has("copied\tfile\t" + t + "DATA\\A.TXT"));
  EXPECT_TRUE(log.Has("expanded\tfile\t" + t + "README.TXT"));
  // Named as the script wrote it, with (App) unreplaced. A missing source is a skip and does not
  // add to FailedCount.
  EXPECT_TRUE(log.Has("skipped\tfile\t(App)\\NONE.TXT\tno source file " + f.medium.File("NONE.TXT")));
  EXPECT_TRUE(log.HasPrefix("failed\tfile\t" + t + "NODIR\\X.TXT\t")) << "with the system's reason";
  // E1.BAT was installed and could be opened; it is the unattended run that holds it back.
  EXPECT_TRUE(log.Has("skipped\topen\t" + t + "E1.BAT\tnot opened in an unattended run"));
  EXPECT_TRUE(log.Has("written\trecord\t" + t + "UNSETUP.INI"));
  // Agrees with the one line of the failure log: the two skips are not counted.
  EXPECT_EQ(f.globals.Log.FailedCount(), 1);
}

TEST(InstallRun, UnattendedSchedulesAFileInUseForTheRestart) {
  Fixture f("[CopyFile]\nFile1=(App)\\PROG.DLL,/C\nFile2=(App)\\FREE.TXT\n");
  f.medium.Write("PROG.DLL", "new");
  f.medium.Write("FREE.TXT", "free");
  const std::string t = f.target.File("");
  f.target.Write("PROG.DLL", "old");
  win32::UniqueFile lock(
      CreateFileW(Wide(t + "PROG.DLL").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_NE(lock.Get(), INVALID_HANDLE_VALUE);
  f.globals.Unattended = true;
  LogLines log;
  f.globals.Log.Attach(&log);
  ScriptedView view;
  tol::InstallRun run(f.globals, view, f.Choices());
  run.Run();
  lock.Reset();
  const std::string waiting = toltest::PendingReplacementOf(t + "PROG.DLL");
  std::string waitingBytes = waiting.empty() ? std::string() : ReadBytes(waiting);
  // The waiting file is read first and the pending rename cancelled before any check below, so
  // that a failing ASSERT cannot leave it for the next restart.
  toltest::CancelPendingReplacement(t + "PROG.DLL");

  EXPECT_TRUE(view.boxes.empty());
  // Scheduling is not a failure: it shows in RestartNeeded and in the log, and the old content
  // stays until the restart.
  EXPECT_EQ(run.FailureLog(), "");
  EXPECT_TRUE(run.RestartNeeded());
  EXPECT_TRUE(log.Has("scheduled\tfile\t" + t + "PROG.DLL\treplaced at the next restart"));
  EXPECT_TRUE(log.Has("copied\tfile\t" + t + "FREE.TXT"));
  // Recorded with its option although the new content is not in place yet, unlike a file in use
  // that the user skips.
  EXPECT_EQ(run.Lists().DeleteFileList[1], t + "PROG.DLL,/C") << "what the restart writes is the run's";
  EXPECT_EQ(ReadBytes(t + "PROG.DLL"), "old");
  // ASSERT, because the lines below take the path apart.
  ASSERT_FALSE(waiting.empty()) << "no rename pending for the restart";
  EXPECT_EQ(_stricmp(tol::FolderPart(waiting).c_str(), tol::FolderPart(t + "PROG.DLL").c_str()), 0) << waiting;
  EXPECT_EQ(waitingBytes, "new");
}

// The target folder, unattended: one that is there already is named in the log when others
// may change it (under Wine, as in a user's own folder on Windows, the signed-in user owns
// it); one that the run makes gets the rights of Program Files without a failure; one
// that cannot be made stops the run.
TEST(InstallRun, UnattendedTargetFolder) {
  struct Case {
    const char* below;  // the target below the scratch folder
    tol::RunOutcome outcome;
    // Whether the log names the folder as open to other users, and whether the run made it. In the
    // first case the scratch folder itself is the target, so it is named and not made.
    bool named, made;
  };
  const Case cases[] = {
      {"", tol::RunOutcome::Finished, true, false},
      {"NEW\\", tol::RunOutcome::Finished, false, true},
      {"NO\\NEW\\", tol::RunOutcome::FolderNotMade, false, false},  // its parent is missing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.below);
    Fixture f("[CopyFile]\nFile1=(App)\\A.TXT\n");
    f.medium.Write("A.TXT", "a");
    f.globals.Unattended = true;
    LogLines log;
    f.globals.Log.Attach(&log);
    tol::InstallChoices choices = f.Choices();
    choices.targetFolder = f.target.File(c.below);
    ScriptedView view;
    tol::InstallRun run(f.globals, view, choices);
    run.Run();
    const std::string t = choices.targetFolder;
    EXPECT_TRUE(view.boxes.empty());
    EXPECT_EQ(run.Outcome(), c.outcome);
    // Compared with the expected value, so the line must be present in the first case and absent
    // in the other two.
    EXPECT_EQ(log.Has("message\tusers other than administrators can change the target folder " + t), c.named);
    EXPECT_EQ(log.Has("created\tfolder\t" + t), c.made);
    // Rights that could not be set on the new folder would leave such a line, even though the run
    // goes on to finish.
    EXPECT_FALSE(log.HasPrefix("failed\trights\t"));
    if (c.outcome == tol::RunOutcome::FolderNotMade) {
      // The run stopped before it wrote anything: neither the missing parent nor a record was
      // made.
      EXPECT_EQ(f.target.EntryCount(), 0u);
      // The log names the missing folder above it.
      EXPECT_TRUE(log.Has("failed\tfolder\t" + t + "\tthe folder above it, " + f.target.File("NO\\") +
                          ", does not exist: setup makes the target folder one level deep only"));
    } else {
      EXPECT_EQ(ReadBytes(t + "A.TXT"), "a");
    }
  }
}

}  // namespace
