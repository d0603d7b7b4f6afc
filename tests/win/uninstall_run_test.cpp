// The uninstall run headless under Wine: what the record lists goes, what the rules keep
// stays, and the failures are listed in order.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "common/testfiles.h"
#include "pending_renames.h"
#include "scripted_view.h"
#include "setup/uninstall/uninstall_run_win.h"
#include "system_probe.h"
#include "wide.h"

namespace {

using toltest::ScratchFolder;
using toltest::ScriptedView;
using toltest::Exists;
using toltest::KeyExists;
using toltest::MakeKey;
using toltest::RegString;
using toltest::Special;
using toltest::Wide;

// A question that a test leaves unanswered gets No: the run keeps what it asked about.
constexpr auto kSayNo = ScriptedView::Unanswered::SayNo;

// Globals of an uninstall whose record (the bytes that the start-up read) lies in temp.
tol::MainGlobals RecordGlobals(const ScratchFolder& temp, const std::string& recordUtf8) {
  tol::MainGlobals g;
  g.RecordBytes = toltest::ShiftJisLines(recordUtf8);
  g.ScriptFile = temp.Write("UNSETUP.INI", g.RecordBytes);
  g.ScriptCopied = true;
  g.TempFolder = temp.File("");
  g.WindowsFolder = "C:\\windows";
  g.SystemFolder = "C:\\windows\\system32";
  return g;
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

  // Z.DLL is named through "..": it is a library of the system folder all the same.
  const std::string sysName = s.substr(s.find_last_of('\\', s.size() - 2) + 1);
  sys.Write("Z.DLL", "x");
  const std::string record =
      "[SetupFolder]\nFolder=" + t + "\n[DeleteFolder]\nFolder1=" + t + "DATA\\\nFolder2=" + t + "DATA\\SUB\\\n"
      "Folder3=" + t + "KEEP\\\n[DeleteFile]\nFile1=" + t + "UNSETUP.INI\nFile2=" + t + "B.TXT,/F\nFile3=" + t +
      "C1.TXT,/C\nFile4=" + t + "C2.TXT,/C\nFile5=" + t + "L.TXT,/L\nFile6=" + t + "RO.TXT\nFile7=" + t +
      "GONE.TXT\nFile8=" + s + "X.DLL\nFile9=" + s + "Y.DLL,/F\nFile10=" + t + "A.TXT\nFile11=" + t +
      "a.txt,/L\nFile12=" + t + "..\\" + sysName + "Z.DLL\n[DeleteShortCut]\nFile1=" + groupLink + "\nFile2=" +
      startupLink + "\n[DeleteRegistry]\nKey1=(Cuser)" + key + "\nKey2=(Cuser)\nKey3=(Local)\nKey4=(Cuser)Software\n"
      "Key5=(Local)SOFTWARE\\Microsoft\\\n[UnSetupRegistryKey]\nKey=" + arp + "\n";
  ASSERT_TRUE(Exists(t + "..\\" + sysName + "Z.DLL"));
  tol::MainGlobals g = RecordGlobals(temp, record);
  const std::string copy = g.ScriptFile;
  g.SystemFolder = sys.File("");
  ScriptedView view(kSayNo);
  view.answers = {IDYES, IDNO, IDYES};  // C1 yes, C2 no, then show the details
  // The record is deleted after everything that it lists: it is there at every question.
  std::vector<bool> recordThere;
  view.onAsk = [&](const ScriptedView::Box&) { recordThere.push_back(Exists(t + "UNSETUP.INI")); };
  tol::UninstallRun run(g, view);
  run.Run();
  SetFileAttributesW(Wide(t + "RO.TXT").c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(recordThere, (std::vector<bool>{true, true, false, false}));

  EXPECT_TRUE(view.finished);
  // A file that is gone already counts as removed; roots and shared keys are refused.
  const std::string expectedLog = "<File> " + t + "C2.TXT\r\n<File> " + t + "RO.TXT\r\n<Folder> " + t +
                                  "KEEP\\\r\n<Registry> (Local)SOFTWARE\\Microsoft\\\r\n<Registry> (Cuser)Software\r\n"
                                  "<Registry> (Local)\r\n<Registry> (Cuser)\r\n<SetupFolder> " + t + "\r\n";
  EXPECT_EQ(run.FailureLog(), expectedLog);
  EXPECT_EQ(view.errorLog, expectedLog);
  ASSERT_GE(view.boxes.size(), 1u);
  EXPECT_EQ(view.boxes[0].text, t + "C1.TXT\r\rこのファイルを削除してもよろしいですか？\r\r<<\u3000注意\u3000>>\r"
                                    "DLL・OCXなどは他のプログラムでも使用される可能性があります．\r"
                                    "確実に使用されないことがわかっている場合のみ削除してください．");
  EXPECT_EQ(view.Captions(), (std::vector<std::string>{"ファイル削除の確認", "ファイル削除の確認", "警告", "完了"}));

  for (const char* gone : {"A.TXT", "B.TXT", "C1.TXT", "UNSETUP.INI", "DATA"}) EXPECT_FALSE(Exists(t + gone)) << gone;
  for (const char* kept : {"C2.TXT", "L.TXT", "RO.TXT", "KEEP\\OTHER.TXT"}) EXPECT_TRUE(Exists(t + kept)) << kept;
  EXPECT_TRUE(Exists(s + "X.DLL")) << "an unmarked library in the system folder stays";
  EXPECT_TRUE(Exists(s + "Z.DLL")) << "also when named through \"..\"";
  EXPECT_FALSE(Exists(s + "Y.DLL"));
  EXPECT_FALSE(Exists(groupLink));
  EXPECT_FALSE(Exists(group)) << "the emptied program group goes";
  EXPECT_FALSE(Exists(startupLink));
  EXPECT_TRUE(Exists(Special(CSIDL_STARTUP))) << "the Startup folder stays";
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, key));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, key + "Kept"));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software")) << "a root token alone deletes nothing";
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows"));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, arp));
  EXPECT_FALSE(Exists(copy)) << "the temporary copy goes";
  RegDeleteTreeW(HKEY_CURRENT_USER, Wide(key + "Kept").c_str());
  RegDeleteKeyW(HKEY_CURRENT_USER, Wide(key + "Kept").c_str());
}

TEST(UninstallRun, NoWorkingFolderMeansNothingIsDeleted) {
  ScratchFolder target, temp;
  std::string file = target.Write("A.TXT", "x");
  tol::MainGlobals g = RecordGlobals(temp, "[DeleteFile]\nFile1=" + file + "\n");
  const std::string copy = g.ScriptFile;
  g.TempFolder = temp.File("missing\\");
  ScriptedView view(kSayNo);
  tol::UninstallRun(g, view).Run();
  EXPECT_TRUE(view.finished);
  EXPECT_EQ(view.Captions(), (std::vector<std::string>{"警告"}));
  EXPECT_TRUE(Exists(file));
  EXPECT_TRUE(Exists(copy));
}

TEST(UninstallRun, SpecialFoldersAreNeverRemovedAsLinkFolders) {
  for (int csidl : {CSIDL_DESKTOPDIRECTORY, CSIDL_PROGRAMS, CSIDL_STARTMENU, CSIDL_STARTUP, CSIDL_SENDTO,
                    CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_COMMON_PROGRAMS}) {
    EXPECT_FALSE(tol::RemovableLinkFolder(Special(csidl) + "\\")) << csidl;
    EXPECT_FALSE(tol::RemovableLinkFolder(Special(csidl) + "\\Group\\..\\")) << csidl;
    EXPECT_TRUE(tol::RemovableLinkFolder(Special(csidl) + "\\Group\\")) << csidl;
  }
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
                       "C.DLL,/C\nFile3=" + t + "L.TXT,/L\nFile4=" + t + "GONE.TXT\nFile5=" + t + "RO.TXT\n";
  target.Write("RO.TXT", "x");
  SetFileAttributesW(Wide(t + "RO.TXT").c_str(), FILE_ATTRIBUTE_READONLY);
  tol::MainGlobals g = RecordGlobals(temp, record);
  const std::string copy = g.ScriptFile;
  g.Unattended = true;
  LogLines log;
  g.Log.Attach(&log);
  ScriptedView view(kSayNo);
  tol::UninstallRun run(g, view);
  run.Run();
  EXPECT_TRUE(view.boxes.empty());
  EXPECT_EQ(run.Outcome(), tol::RunOutcome::Finished);
  SetFileAttributesW(Wide(t + "RO.TXT").c_str(), FILE_ATTRIBUTE_NORMAL);
  // Neither the kept files, the one gone already nor the folder that still holds files
  // are failures; the read-only file is.
  EXPECT_EQ(run.FailureLog(), "<File> " + t + "RO.TXT\r\n");
  EXPECT_FALSE(Exists(t + "A.TXT"));
  EXPECT_TRUE(Exists(t + "C.DLL") && Exists(t + "L.TXT"));
  auto has = [&](const std::string& line) { return std::find(log.lines.begin(), log.lines.end(), line) != log.lines.end(); };
  EXPECT_TRUE(has("deleted\tfile\t" + t + "A.TXT"));
  EXPECT_TRUE(has("kept\tfile\t" + t + "C.DLL\tmarked to be confirmed; nobody was asked"));
  EXPECT_TRUE(has("kept\tfile\t" + t + "L.TXT\tmarked to stay"));
  EXPECT_TRUE(has("deleted\tfile\t" + t + "GONE.TXT\talready gone"));
  EXPECT_TRUE(has("deleted\trecord\t" + copy));
  EXPECT_TRUE(has("kept\tfolder\t" + t + "\tit still holds files"));
  EXPECT_EQ(g.Log.Kept(), 3);
  EXPECT_EQ(g.Log.FailedCount(), 1);
  EXPECT_EQ(g.Log.Scheduled(), 0);
}

// A product whose program runs: its file is set aside, through its handle, into a folder
// that only administrators can change, and goes from there at the next restart; its folder
// goes now. A file that another program holds without sharing cannot be set aside: it
// stays, as a failure, since a deletion waiting at its own place could be sent through a
// link that a user puts there before the restart.
TEST(UninstallRun, ARunningProgramIsSetAsideForTheRestart) {
  ScratchFolder target, temp;
  const std::string t = target.File("");
  std::filesystem::create_directories(Wide(t + "BIN"));
  std::filesystem::create_directories(Wide(t + "DATA"));
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  const std::string program = t + "BIN\\PROG.EXE";
  ASSERT_TRUE(CopyFileW(self, Wide(program).c_str(), FALSE));
  const std::string held = target.Write("DATA\\HELD.DAT", "held");
  target.Write("A.TXT", "x");
  target.Write("UNSETUP.INI", "record");
  const std::string record = "[SetupFolder]\nFolder=" + t + "\n[DeleteFolder]\nFolder1=" + t + "BIN\\\nFolder2=" + t +
                             "DATA\\\n[DeleteFile]\nFile1=" + program + "\nFile2=" + held + "\nFile3=" + t +
                             "A.TXT\nFile4=" + t + "UNSETUP.INI\n";
  // A program that runs from the file: started and held suspended.
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::wstring command = L"\"" + Wide(program) + L"\" --gtest_list_tests";
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                             &startup, &process));
  win32::UniqueHandle running(process.hProcess), thread(process.hThread);
  win32::UniqueFile holder(CreateFileW(Wide(held).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(holder.Valid());

  tol::MainGlobals g = RecordGlobals(temp, record);
  g.Unattended = true;
  LogLines log;
  g.Log.Attach(&log);
  ScriptedView view(kSayNo);
  tol::UninstallRun run(g, view);
  run.Run();
  auto has = [&](const std::string& line) { return std::find(log.lines.begin(), log.lines.end(), line) != log.lines.end(); };
  EXPECT_TRUE(has("scheduled\tfile\t" + program + "\tin use; removed at the next restart"))
      << ::testing::PrintToString(log.lines);
  EXPECT_FALSE(Exists(program)) << "set aside";
  EXPECT_TRUE(has("deleted\tfolder\t" + t + "BIN\\")) << "empty once the program is set aside";
  EXPECT_EQ(run.FailureLog(), "<File> " + held + "\r\n");
  EXPECT_TRUE(Exists(held));
  EXPECT_FALSE(Exists(t + "A.TXT"));
  EXPECT_FALSE(toltest::PendingRemoval(held)) << "nothing waits at a place that users might change";
  // What waits for the restart lies in a folder of its own at the volume's root, which
  // goes after it.
  std::vector<std::wstring> pending = toltest::PendingRenames();
  std::wstring aside, folder;
  for (std::size_t i = 0; i + 1 < pending.size(); i += 2) {
    if (pending[i].find(L"\\~SETUP.") == std::wstring::npos || !pending[i + 1].empty()) continue;
    (pending[i].ends_with(L".DEL") ? aside : folder) = pending[i].substr(4);
  }
  ASSERT_FALSE(aside.empty()) << "the program waits, set aside";
  EXPECT_EQ(aside.rfind(folder, 0), 0u) << "inside the folder that goes after it";
  EXPECT_TRUE(std::filesystem::exists(aside));
  TerminateProcess(running.Get(), 0);
  WaitForSingleObject(running.Get(), 5000);
  holder.Reset();
  // The restart's work, done here: the aside file and its folder go; nothing else waits.
  std::wstring kept;
  for (std::size_t i = 0; i + 1 < pending.size(); i += 2) {
    if (pending[i].substr(4) == aside) {
      DeleteFileW(aside.c_str());
    } else if (pending[i].substr(4) == folder) {
      RemoveDirectoryW(folder.c_str());
    } else {
      kept += pending[i] + L'\0' + pending[i + 1] + L'\0';
    }
  }
  toltest::KeepPendingRenames(kept);
  EXPECT_FALSE(std::filesystem::exists(folder));
}

// An uninstall broken off half way is run again from its entry: what is gone already
// counts as removed, and what is left goes, the record and the entry last.
TEST(UninstallRun, ASecondRunFinishesABrokenOffOne) {
  ScratchFolder target, temp;
  const std::string t = target.File("");
  const std::string tick = std::to_string(GetTickCount());
  const std::string group = Special(CSIDL_DESKTOPDIRECTORY) + "\\TolNest" + tick;
  std::filesystem::create_directories(Wide(group + "\\Inner"));
  const std::string link = group + "\\Inner\\Tool.lnk";
  toltest::ScratchFolder::WriteAt(link, "link");
  target.Write("LEFT.TXT", "x");
  target.Write("UNSETUP.INI", "record");
  const std::string arp = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TolAgain" + tick;
  MakeKey(HKEY_LOCAL_MACHINE, arp);
  const std::string record = "[SetupFolder]\nFolder=" + t + "\n[DeleteFolder]\nFolder1=" + t + "GONE\\\n[DeleteFile]\nFile1=" +
                             t + "GONE.TXT\nFile2=" + t + "LEFT.TXT\nFile3=" + t + "UNSETUP.INI\n[DeleteShortCut]\nFile1=" +
                             link + "\nFile2=" + group + "\\Gone.lnk\n[DeleteRegistry]\nKey1=(Cuser)Software\\TolGone" + tick +
                             "\n[UnSetupRegistryKey]\nKey=" + arp + "\n";
  tol::MainGlobals g = RecordGlobals(temp, record);
  g.Unattended = true;
  ScriptedView view(kSayNo);
  tol::UninstallRun run(g, view);
  run.Run();
  EXPECT_EQ(run.FailureLog(), "");
  EXPECT_EQ(run.Outcome(), tol::RunOutcome::Finished);
  EXPECT_FALSE(Exists(t)) << "the setup folder went with the last file";
  EXPECT_FALSE(Exists(group)) << "the emptied folders of a desktop link go, up to the desktop";
  EXPECT_TRUE(Exists(Special(CSIDL_DESKTOPDIRECTORY)));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, arp));
}

// A record that names a key outside the Uninstall key as its entry deletes no such key.
TEST(UninstallRun, TheEntryIsOnlyAKeyBelowTheUninstallKey) {
  ScratchFolder temp;
  const std::string tick = std::to_string(GetTickCount());
  for (const std::string& entry : {std::string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"),
                                   std::string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\.."),
                                   "SOFTWARE\\TolNotAnEntry" + tick}) {
    SCOPED_TRACE(entry);
    MakeKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\TolNotAnEntry" + tick);
    tol::MainGlobals g = RecordGlobals(temp, "[UnSetupRegistryKey]\nKey=" + entry + "\n");
    g.Unattended = true;
    ScriptedView view(kSayNo);
    tol::UninstallRun run(g, view);
    run.Run();
    EXPECT_EQ(run.FailureLog(), "<Registry> (Local)" + entry + "\r\n");
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall"));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\TolNotAnEntry" + tick));
  }
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, Wide("SOFTWARE\\TolNotAnEntry" + tick).c_str());
}

// The keys and the entry go in the registry view of the install that the record names;
// the same keys of the other view stay. A record without a view comes from an install of
// the 64-bit view.
TEST(UninstallRun, KeysAndEntryGoInTheViewOfTheRecord) {
  const struct {
    const char* view;
    REGSAM own, other;
  } cases[] = {{"View=32\n", KEY_WOW64_32KEY, KEY_WOW64_64KEY},
               {"View=64\n", KEY_WOW64_64KEY, KEY_WOW64_32KEY},
               {"", KEY_WOW64_64KEY, KEY_WOW64_32KEY}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.view);
    ScratchFolder temp;
    const std::string tick = std::to_string(GetTickCount());
    const std::string key = "SOFTWARE\\TolView" + tick;
    const std::string arp = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TolView" + tick;
    for (REGSAM view : {c.own, c.other}) {
      MakeKey(HKEY_LOCAL_MACHINE, key + "\\Sub", view);
      MakeKey(HKEY_LOCAL_MACHINE, arp, view);
    }
    tol::MainGlobals g = RecordGlobals(
        temp, "[DeleteRegistry]\nKey1=(Local)" + key + "\n[UnSetupRegistryKey]\nKey=" + arp + "\n" + c.view);
    g.Unattended = true;
    ScriptedView view(kSayNo);
    tol::UninstallRun run(g, view);
    run.Run();
    EXPECT_EQ(run.FailureLog(), "");
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, key, c.own));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, arp, c.own));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, key + "\\Sub", c.other));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, arp, c.other));
    for (REGSAM view : {c.own, c.other}) {
      toltest::DeleteTree(HKEY_LOCAL_MACHINE, key, view);
      toltest::DeleteTree(HKEY_LOCAL_MACHINE, arp, view);
    }
  }
}

}  // namespace
