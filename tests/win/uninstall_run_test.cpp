// The uninstall run headless under Wine: what the record lists goes, what the rules keep
// stays, and the failures are listed in order.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>

#include "common/testfiles.h"
#include "setup/uninstall/uninstall_run_win.h"
#include "system_probe.h"
#include "wide.h"

namespace {

using toltest::ScratchFolder;
using toltest::Exists;
using toltest::KeyExists;
using toltest::RegString;
using toltest::Special;
using toltest::Wide;

class AnsweringView : public tol::RunView {
 public:
  std::deque<int> answers;
  std::vector<std::string> texts, captions;
  std::string errorLog;
  bool finished = false;
  void SetStatus(const std::string&) override {}
  int Ask(const std::string& text, const std::string& caption, unsigned flags) override {
    texts.push_back(text);
    captions.push_back(caption);
    if ((flags & 0xF) == MB_OK) return IDOK;
    int a = answers.empty() ? IDNO : answers.front();
    if (!answers.empty()) answers.pop_front();
    return a;
  }
  void ShowErrorLog(const std::string&, const std::string& log) override { errorLog = log; }
  void ShowProgressFrame(bool) override {}
  void SetProgress(int) override {}
  void Pause(int) override {}
  void* OwnerWindow() override { return nullptr; }
  void FinishAndClose() override { finished = true; }
};


void MakeKey(HKEY root, const std::string& path) {
  HKEY key = nullptr;
  RegCreateKeyExW(root, Wide(path).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
  DWORD one = 1;
  RegSetValueExW(key, L"V", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
  RegCloseKey(key);
}

TEST(UninstallRun, RemovesWhatTheRecordListsAndKeepsWhatTheRulesKeep) {
  ScratchFolder target, sys, temp;
  const std::string t = target.File("");
  const std::string s = sys.File("");
  for (const char* name : {"A.TXT", "B.TXT", "C1.TXT", "C2.TXT", "L.TXT", "RO.TXT", "UNSETUP.INI"})
    target.Write(name, "x");
  SetFileAttributesW(Wide(t + "RO.TXT").c_str(), FILE_ATTRIBUTE_READONLY);
  sys.Write("X.DLL", "x");
  sys.Write("Y.DLL", "x");
  std::filesystem::create_directories(Wide(t + "DATA\\SUB"));
  std::filesystem::create_directories(Wide(t + "KEEP"));
  target.Write("KEEP\\OTHER.TXT", "not listed");

  const std::string tick = std::to_string(GetTickCount());
  const std::string group = Special(CSIDL_PROGRAMS) + "\\TolGroup" + tick;
  std::filesystem::create_directories(Wide(group));
  std::filesystem::create_directories(Wide(Special(CSIDL_STARTUP)));
  const std::string groupLink = group + "\\Tool.lnk";
  const std::string startupLink = Special(CSIDL_STARTUP) + "\\Tol" + tick + ".lnk";
  for (const std::string& link : {groupLink, startupLink}) toltest::ScratchFolder::WriteAt(link, "link");
  const std::string key = "Software\\TolUninstall" + tick;
  MakeKey(HKEY_CURRENT_USER, key + "\\Sub\\Deep");
  MakeKey(HKEY_CURRENT_USER, key + "Kept");
  const std::string arp = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TolUninstall" + tick;
  MakeKey(HKEY_LOCAL_MACHINE, arp);

  const std::string record =
      "[SetupFolder]\nFolder=" + t + "\n[DeleteFolder]\nFolder1=" + t + "DATA\\\nFolder2=" + t + "DATA\\SUB\\\n"
      "Folder3=" + t + "KEEP\\\n[DeleteFile]\nFile1=" + t + "A.TXT\nFile2=" + t + "B.TXT,/F\nFile3=" + t +
      "C1.TXT,/C\nFile4=" + t + "C2.TXT,/C\nFile5=" + t + "L.TXT,/L\nFile6=" + t + "RO.TXT\nFile7=" + t +
      "GONE.TXT\nFile8=" + s + "X.DLL\nFile9=" + s + "Y.DLL,/F\nFile10=" + t + "a.txt,/L\nFile11=" + t +
      "UNSETUP.INI\n[DeleteShortCut]\nFile1=" + groupLink + "\nFile2=" + startupLink + "\n[DeleteRegistry]\nKey1=(Cuser)" +
      key + "\nKey2=(Cuser)\nKey3=(Local)\n[UnSetupRegistryKey]\nKey=" + arp + "\n";
  std::string copy = temp.Write("UNSETUP.INI", toltest::ShiftJisLines(record));

  tol::MainGlobals g;
  g.ScriptFile = copy;
  g.TempFolder = temp.File("");
  g.WindowsFolder = "C:\\windows";
  g.SystemFolder = sys.File("");
  AnsweringView view;
  view.answers = {IDYES, IDNO, IDYES};  // C1 yes, C2 no, then show the details
  tol::UninstallRun run(g, view);
  run.Run();
  SetFileAttributesW(Wide(t + "RO.TXT").c_str(), FILE_ATTRIBUTE_NORMAL);

  EXPECT_TRUE(view.finished);
  const std::string expectedLog = "<File> " + t + "C2.TXT\r\n<File> " + t + "RO.TXT\r\n<File> " + t +
                                  "GONE.TXT\r\n<Folder> " + t + "KEEP\\\r\n<SetupFolder> " + t + "\r\n";
  EXPECT_EQ(run.FailureLog(), expectedLog);
  EXPECT_EQ(view.errorLog, expectedLog);
  ASSERT_GE(view.texts.size(), 1u);
  EXPECT_EQ(view.texts[0], t + "C1.TXT\r\rこのファイルを削除してもよろしいですか？\r\r<<\u3000注意\u3000>>\r"
                               "DLL・OCXなどは他のプログラムでも使用される可能性があります．\r"
                               "確実に使用されないことがわかっている場合のみ削除してください．");
  EXPECT_EQ(view.captions, (std::vector<std::string>{"ファイル削除の確認", "ファイル削除の確認", "警告", "完了"}));

  for (const char* gone : {"A.TXT", "B.TXT", "C1.TXT", "UNSETUP.INI", "DATA"}) EXPECT_FALSE(Exists(t + gone)) << gone;
  for (const char* kept : {"C2.TXT", "L.TXT", "RO.TXT", "KEEP\\OTHER.TXT"}) EXPECT_TRUE(Exists(t + kept)) << kept;
  EXPECT_TRUE(Exists(s + "X.DLL")) << "an unmarked library in the system folder stays";
  EXPECT_FALSE(Exists(s + "Y.DLL"));
  EXPECT_FALSE(Exists(groupLink));
  EXPECT_FALSE(Exists(group)) << "the emptied program group goes";
  EXPECT_FALSE(Exists(startupLink));
  EXPECT_TRUE(Exists(Special(CSIDL_STARTUP))) << "the Startup folder stays";
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, key));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, key + "Kept"));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software")) << "a root token alone deletes nothing";
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE"));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, arp));
  EXPECT_FALSE(Exists(copy)) << "the temporary copy goes";
  RegDeleteTreeW(HKEY_CURRENT_USER, Wide(key + "Kept").c_str());
  RegDeleteKeyW(HKEY_CURRENT_USER, Wide(key + "Kept").c_str());
}

TEST(UninstallRun, NoWorkingFolderMeansNothingIsDeleted) {
  ScratchFolder target, temp;
  std::string file = target.Write("A.TXT", "x");
  std::string copy = temp.Write("UNSETUP.INI", "[DeleteFile]\r\nFile1=" + file + "\r\n");
  tol::MainGlobals g;
  g.ScriptFile = copy;
  g.TempFolder = temp.File("missing\\");
  AnsweringView view;
  tol::UninstallRun(g, view).Run();
  EXPECT_TRUE(view.finished);
  EXPECT_EQ(view.captions, (std::vector<std::string>{"警告"}));
  EXPECT_TRUE(Exists(file));
  EXPECT_TRUE(Exists(copy));
}

TEST(UninstallRun, SpecialFoldersAreNeverRemovedAsLinkFolders) {
  for (int csidl : {CSIDL_DESKTOPDIRECTORY, CSIDL_PROGRAMS, CSIDL_STARTMENU, CSIDL_STARTUP, CSIDL_SENDTO})
    EXPECT_FALSE(tol::RemovableLinkFolder(Special(csidl) + "\\")) << csidl;
  EXPECT_TRUE(tol::RemovableLinkFolder(Special(CSIDL_PROGRAMS) + "\\Product\\"));
  EXPECT_FALSE(tol::RemovableLinkFolder("C:\\Elsewhere\\Product\\"));
}

struct LogLines : tol::LogSink {
  std::vector<std::string> lines;
  void Append(std::string_view line) override { lines.emplace_back(line); }
};

TEST(UninstallRun, UnattendedKeepsFilesToBeConfirmedAndAsksNothing) {
  ScratchFolder target, temp;
  const std::string t = target.File("");
  for (const char* name : {"A.TXT", "C.DLL", "L.TXT"}) target.Write(name, "x");
  std::string record = "[SetupFolder]\nFolder=" + t + "\n[DeleteFile]\nFile1=" + t + "A.TXT\nFile2=" + t +
                       "C.DLL,/C\nFile3=" + t + "L.TXT,/L\nFile4=" + t + "GONE.TXT\n";
  std::string copy = temp.Write("UNSETUP.INI", toltest::ShiftJisLines(record));
  tol::MainGlobals g;
  g.ScriptFile = copy;
  g.TempFolder = temp.File("");
  g.WindowsFolder = "C:\\windows";
  g.SystemFolder = "C:\\windows\\system32";
  g.Unattended = true;
  LogLines log;
  g.Log.Attach(&log);
  AnsweringView view;
  tol::UninstallRun run(g, view);
  run.Run();
  EXPECT_TRUE(view.captions.empty());
  EXPECT_EQ(run.Outcome(), tol::RunOutcome::Finished);
  // Neither the kept files nor the folder that still holds them are failures; the missing file is.
  EXPECT_EQ(run.FailureLog(), "<File> " + t + "GONE.TXT\r\n");
  EXPECT_FALSE(Exists(t + "A.TXT"));
  EXPECT_TRUE(Exists(t + "C.DLL") && Exists(t + "L.TXT"));
  auto has = [&](const std::string& line) { return std::find(log.lines.begin(), log.lines.end(), line) != log.lines.end(); };
  EXPECT_TRUE(has("deleted\tfile\t" + t + "A.TXT"));
  EXPECT_TRUE(has("kept\tfile\t" + t + "C.DLL\tmarked to be confirmed; nobody was asked"));
  EXPECT_TRUE(has("kept\tfile\t" + t + "L.TXT\tmarked to stay"));
  EXPECT_TRUE(has("deleted\trecord\t" + copy));
  EXPECT_TRUE(has("kept\tfolder\t" + t + "\tit still holds files"));
  EXPECT_EQ(g.Log.Kept(), 3);
  EXPECT_EQ(g.Log.FailedCount(), 1);
}

}  // namespace
