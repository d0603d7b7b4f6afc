// The install run driven headlessly through a scripted view, against the real file
// system under Wine.
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <deque>
#include <filesystem>

#include "common/testfiles.h"
#include "setup/install/install_run_win.h"
#include "setup/script/textcodec.h"
#include "wide.h"

namespace {

using toltest::ReadBytes;
using toltest::ScratchFolder;
using toltest::Wide;

// Records what the run shows and answers its questions from a list.
class ScriptedView : public tol::RunView {
 public:
  struct Box {
    std::string text, caption;
    unsigned flags;
  };
  std::deque<int> answers;  // for questions; notices get IDOK
  std::vector<Box> boxes;
  std::vector<std::string> statuses;
  std::vector<int> progress;
  std::string errorLogCaption, errorLog;
  int pauses = 0;
  bool finished = false;

  void SetStatus(const std::string& text) override { statuses.push_back(text); }
  int Ask(const std::string& text, const std::string& caption, unsigned flags) override {
    boxes.push_back({text, caption, flags});
    if ((flags & 0xF) == MB_OK) return IDOK;
    if (answers.empty()) {
      ADD_FAILURE() << "unexpected question: " << caption << ": " << text;
      return IDNO;
    }
    int a = answers.front();
    answers.pop_front();
    return a;
  }
  void ShowErrorLog(const std::string& caption, const std::string& log) override {
    errorLogCaption = caption;
    errorLog = log;
  }
  void ShowProgressFrame(bool) override {}
  void SetProgress(int percent) override { progress.push_back(percent); }
  void Pause(int) override { ++pauses; }
  void* OwnerWindow() override { return nullptr; }
  void FinishAndClose() override { finished = true; }

  std::vector<std::string> Captions() const {
    std::vector<std::string> c;
    for (const auto& b : boxes) c.push_back(b.caption);
    return c;
  }
};

// A medium with SETUP.INI (written in Shift-JIS) and a target folder to install into.
struct Fixture {
  ScratchFolder medium, target;
  tol::MainGlobals globals;

  explicit Fixture(const std::string& script) {
    medium.Write("SETUP.INI", toltest::ShiftJisLines(script));
    globals.SourceFolder = medium.File("");
    globals.TempFolder = medium.File("");
    globals.ScriptFile = medium.File("SETUP.INI");
    globals.WindowsFolder = "C:\\windows";
    globals.SystemFolder = "C:\\windows\\system32";
    globals.ProgramFilesFolder = "C:\\Program Files";
  }
  tol::InstallChoices Choices(bool overwriteAll = true) const {
    tol::InstallChoices c;
    c.targetFolder = target.File("");
    c.overwriteAll = overwriteAll;
    return c;
  }
  void CopyLzFixture(const std::string& name) {
    const char* dir = std::getenv("TOL_LZ_FIXTURES");
    ASSERT_TRUE(CopyFileW(Wide(std::string(dir ? dir : "") + "\\" + name).c_str(), Wide(medium.File(name)).c_str(), FALSE));
  }
};

bool Exists(const std::string& path) { return std::filesystem::exists(Wide(path)); }

TEST(InstallRun, FoldersAndFilesAreMadeRecordedAndLogged) {
  Fixture f(
      "[MakeFolder]\nFolder1=(App)\\DATA\\SUB\nFolder2=(App)\\DATA\nFolder4=(App)\\DOCS\n"
      "[CopyFile]\nFile1=(App)\\PROG.BIN,/F\nFile2=(App)\\DATA\\NOTE.TXT,/C\nFile3=(App)\\MISSING.TXT,/F\n"
      "File5=(App)\\DOCS\\README.TX_,/L\nFile6=(App)\\NOTE.TXT,/LX\nFile100=(App)\\FAR.TXT\n");
  f.medium.Write("PROG.BIN", std::string(3000, 'p'));
  f.medium.Write("NOTE.TXT", std::string(1000, 'n'));
  f.medium.Write("FAR.TXT", "never read");
  f.CopyLzFixture("README.TX_");
  ScriptedView view;
  view.answers = {IDNO};  // no details
  tol::InstallRun run(f.globals, view, f.Choices());
  run.Run();

  const std::string t = f.target.File("");
  EXPECT_TRUE(view.finished);
  // The sub-folder listed before its parent fails; the parent is then made.
  EXPECT_EQ(run.FailureLog(), "<Folder> " + t + "DATA\\SUB\\\r\n");
  EXPECT_EQ(run.FailureCount(), 1);
  EXPECT_TRUE(Exists(t + "DATA") && Exists(t + "DOCS") && !Exists(t + "DATA\\SUB"));
  EXPECT_EQ(ReadBytes(t + "PROG.BIN"), std::string(3000, 'p'));
  EXPECT_EQ(ReadBytes(t + "DATA\\NOTE.TXT"), std::string(1000, 'n'));
  EXPECT_FALSE(Exists(t + "MISSING.TXT"));
  EXPECT_FALSE(Exists(t + "FAR.TXT"));
  EXPECT_EQ(ReadBytes(t + "DOCS\\README.TXT"), ReadBytes(std::string(std::getenv("TOL_LZ_ORIGINALS")) + "\\README.TXT"));
  EXPECT_FALSE(Exists(f.medium.File("EXPAND.BST"))) << "the temporary file is deleted";

  const auto& lists = run.Lists();
  EXPECT_EQ(lists.DeleteFolderList[1], t + "DATA\\SUB\\");
  EXPECT_EQ(lists.DeleteFolderList[2], t + "DATA\\");
  EXPECT_EQ(lists.DeleteFolderList[3], t + "DOCS\\");
  EXPECT_EQ(lists.DeleteFileList[1], t + "PROG.BIN,/F");
  EXPECT_EQ(lists.DeleteFileList[2], t + "DATA\\NOTE.TXT,/C");
  EXPECT_EQ(lists.DeleteFileList[3], t + "DOCS\\README.TXT,/L");
  EXPECT_EQ(lists.DeleteFileList[4], t + "NOTE.TXT,/L");
  EXPECT_EQ(lists.DeleteFileList[5], t + "UNSETUP.INI") << "the record lists itself";

  // Progress by bytes of the medium's files, ending at 100.
  ASSERT_EQ(view.progress.size(), 4u);
  EXPECT_EQ(view.progress.back(), 100);
  EXPECT_EQ(view.progress[0], 3000 * 100 / (3000 + 1000 + 1000 + 67));
  EXPECT_EQ(view.pauses, 3 + 4);
  EXPECT_NE(std::find(view.statuses.begin(), view.statuses.end(), "Copying -> " + t + "DOCS\\README.TXT"),
            view.statuses.end());
  EXPECT_NE(std::find(view.statuses.begin(), view.statuses.end(),
                      "フォルダを作成しています．．．\rCreating -> " + t + "DATA\\"),
            view.statuses.end());
  // The report question, then the completion box.
  EXPECT_EQ(view.Captions(), (std::vector<std::string>{"警告", "完了"}));
  EXPECT_EQ(view.errorLog, "");  // the details were not asked for (answered No below)
}

TEST(InstallRun, OverwriteQuestionAndTheFailureDetails) {
  Fixture f("[CopyFile]\nFile1=(App)\\A.TXT\nFile2=(App)\\B.TXT\n");
  f.medium.Write("A.TXT", "new a");
  f.medium.Write("B.TXT", "new b");
  f.target.Write("A.TXT", "old a");
  f.target.Write("B.TXT", "old b");
  ScriptedView view;
  view.answers = {IDNO, IDYES, IDYES};  // keep A, overwrite B, show the details
  tol::InstallRun run(f.globals, view, f.Choices(false));
  run.Run();
  const std::string t = f.target.File("");
  EXPECT_EQ(ReadBytes(t + "A.TXT"), "old a");
  EXPECT_EQ(ReadBytes(t + "B.TXT"), "new b");
  ASSERT_GE(view.boxes.size(), 2u);
  EXPECT_EQ(view.boxes[0].caption, "上書き確認");
  EXPECT_EQ(view.boxes[0].text, t + "A.TXT\r\rこのファイルは既に存在します．\r上書きしてもよろしいですか？");
  EXPECT_EQ(view.boxes[0].flags, 0x24u);
  EXPECT_EQ(run.FailureLog(), "<File> " + t + "A.TXT\r\n");
  EXPECT_EQ(view.errorLogCaption, "作成・コピー処理失敗\u3000詳細表示");
  EXPECT_EQ(view.errorLog, "<File> " + t + "A.TXT\r\n");
  EXPECT_EQ(run.Lists().DeleteFileList[1], t + "A.TXT") << "a refused file is still recorded";
}

TEST(InstallRun, TargetFolderQuestion) {
  struct Case {
    const char* what;
    int answer;
    bool parentExists;
    std::vector<std::string> captions;
    bool made;
  };
  const Case cases[] = {
      {"refused", IDNO, true, {"フォルダ作成", "セットアップ中止"}, false},
      {"made", IDYES, true, {"フォルダ作成", "完了"}, true},
      {"parent missing", IDYES, false, {"フォルダ作成", "致命的エラー"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f("[CopyFile]\nFile1=(App)\\A.TXT\n");
    f.medium.Write("A.TXT", "a");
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
  for (const char* name : {"RO.TXT", "LOCKED.TXT", "X.TXT", "OK.TXT"}) f.medium.Write(name, "new");
  const std::string t = f.target.File("");
  f.target.Write("RO.TXT", "kept");
  SetFileAttributesW(Wide(t + "RO.TXT").c_str(), FILE_ATTRIBUTE_READONLY);
  f.target.Write("LOCKED.TXT", "kept");
  HANDLE lock = CreateFileW(Wide(t + "LOCKED.TXT").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  ScriptedView view;
  view.answers = {IDNO};  // no details
  tol::InstallRun run(f.globals, view, f.Choices());
  run.Run();
  CloseHandle(lock);
  SetFileAttributesW(Wide(t + "RO.TXT").c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(run.FailureLog(), "<File> " + t + "RO.TXT\r\n<File> " + t + "LOCKED.TXT\r\n<File> " + t + "NODIR\\X.TXT\r\n");
  EXPECT_EQ(ReadBytes(t + "RO.TXT"), "kept");
  EXPECT_EQ(ReadBytes(t + "LOCKED.TXT"), "kept");
  EXPECT_EQ(ReadBytes(t + "OK.TXT"), "new");
  EXPECT_TRUE(view.finished);
  EXPECT_EQ(view.Captions(), (std::vector<std::string>{"警告", "完了"}));
}

TEST(InstallRun, EmptyFilesShowFullProgressAfterTheLast) {
  Fixture f("[CopyFile]\nFile1=(App)\\A.DAT\nFile2=(App)\\B.DAT\n");
  f.medium.Write("A.DAT", "");
  f.medium.Write("B.DAT", "");
  ScriptedView view;
  tol::InstallRun(f.globals, view, f.Choices()).Run();
  EXPECT_EQ(view.progress, (std::vector<int>{0, 100}));
}

TEST(InstallRun, TheFileOpenedAtTheEnd) {
  struct Case {
    const char* execute;
    std::vector<std::string> captions;
  };
  const Case cases[] = {
      {"", {"完了"}},
      {"(App)\\MISSING.EXE", {"完了"}},
      {"(App)\\E1.BAT", {"完了"}},                  // opened: a batch file that ends at once
      {"(App)\\DATA.UNKNOWNKIND", {"完了", "警告"}},  // nothing opens it
  };
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);  // as the program does at its start
  for (const Case& c : cases) {
    SCOPED_TRACE(c.execute);
    Fixture f(std::string("[CopyFile]\nFile1=(App)\\E1.BAT\nFile2=(App)\\DATA.UNKNOWNKIND\n[ExecuteFile]\nFile=") +
              c.execute + "\n");
    f.medium.Write("E1.BAT", "@exit 0\r\n");
    f.medium.Write("DATA.UNKNOWNKIND", "data");
    ScriptedView view;
    tol::InstallRun(f.globals, view, f.Choices()).Run();
    EXPECT_EQ(view.Captions(), c.captions);
    if (c.captions.size() == 2) {
      EXPECT_EQ(view.boxes[1].text,
                "終了後プログラムの起動に失敗しました．\riniファイルの記述ミスの可能性があります．\r"
                "プログラム提供者へご報告ください．");
      EXPECT_EQ(view.boxes[1].flags, 0x30u);
    }
  }
}

// A view that takes a medium file away once the entries are collected.
class VanishingView : public ScriptedView {
 public:
  explicit VanishingView(std::string file) : file_(std::move(file)) {}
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
  EXPECT_EQ(run.Lists().DeleteFileList[2], t + "PROG.EXE,/C");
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
  const std::string root = std::string(drive) + "\\";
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
  EXPECT_NE(ReadBytes(root + "UNSETUP.INI").find("[SetupFolder]\r\nFolder=" + root + "\r\n"), std::string::npos);
  std::filesystem::remove_all(Wide(root + "DATA"));
  DeleteFileW(Wide(root + "UNSETUP.INI").c_str());
}

TEST(InstallRun, FullDiskIsOneFailureLine) {
  // A small file system of its own that the test run provides (scripts/test.sh).
  const char* full = std::getenv("TOL_FULL_DISK");
  if (!full || !*full) GTEST_SKIP() << "no size-limited folder was provided (TOL_FULL_DISK)";
  Fixture f("[CopyFile]\nFile1=(App)\\SMALL.TXT\nFile2=(App)\\BIG.BIN\nFile3=(App)\\LAST.TXT\n");
  f.medium.Write("SMALL.TXT", "small");
  f.medium.Write("BIG.BIN", std::string(4 << 20, 'b'));
  f.medium.Write("LAST.TXT", "last");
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
  EXPECT_EQ(ReadBytes(target + "LAST.TXT"), "last");
  EXPECT_TRUE(view.finished);
}

struct LogLines : tol::LogSink {
  std::vector<std::string> lines;
  void Append(std::string_view line) override { lines.emplace_back(line); }
  bool Has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
  bool HasPrefix(const std::string& prefix) const {
    for (const auto& l : lines)
      if (l.rfind(prefix, 0) == 0) return true;
    return false;
  }
};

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
  EXPECT_TRUE(log.Has("skipped\tfile\t(App)\\NONE.TXT\tno source file " + f.medium.File("NONE.TXT")));
  EXPECT_TRUE(log.HasPrefix("failed\tfile\t" + t + "NODIR\\X.TXT\t")) << "with the system's reason";
  EXPECT_TRUE(log.Has("skipped\topen\t" + t + "E1.BAT\tnot opened in an unattended run"));
  EXPECT_TRUE(log.Has("written\trecord\t" + t + "UNSETUP.INI"));
  EXPECT_EQ(f.globals.Log.FailedCount(), 1);
}

TEST(InstallRun, UnattendedTargetFolderThatCannotBeMade) {
  Fixture f("[CopyFile]\nFile1=(App)\\A.TXT\n");
  f.medium.Write("A.TXT", "a");
  f.globals.Unattended = true;
  LogLines log;
  f.globals.Log.Attach(&log);
  tol::InstallChoices choices = f.Choices();
  choices.targetFolder = f.target.File("NO\\NEW\\");  // its parent is missing
  ScriptedView view;
  tol::InstallRun run(f.globals, view, choices);
  run.Run();
  EXPECT_TRUE(view.boxes.empty());
  EXPECT_EQ(run.Outcome(), tol::RunOutcome::FolderNotMade);
  EXPECT_EQ(f.target.EntryCount(), 0u);
  EXPECT_TRUE(log.HasPrefix("failed\tfolder\t" + choices.targetFolder + "\t"));
}

}  // namespace
