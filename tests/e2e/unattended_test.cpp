// Unattended runs of the real program: no window ever appears, the exit code tells the
// outcome, the log tells the steps, and the Add/Remove Programs entry's quiet command
// removes the product.
#include <windows.h>
#include <sddl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "common/testfiles.h"
#include "e2e/driver.h"
#include "e2e/medium.h"
#include "e2e/runs.h"
#include "e2e/scenario.h"
#include "win/system_probe.h"
#include "win/wide.h"
#include "win32/edge.h"

namespace {

constexpr int kWait = 60000;
using toltest::Exists;
using toltest::KeyExists;
using toltest::RegString;
using toltest::Special;
using toltest::Wide;

const std::string kArp = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
// The sample medium names no platform: its (Local) values and entry lie in the 32-bit view.
constexpr REGSAM kView32 = KEY_WOW64_32KEY;

struct Ended {
  bool exited = false;
  DWORD code = 99;
  bool windowSeen = false;
};

// Waits for the program's end, looking all the while for a visible window of its own.
Ended WaitWithoutWindows(e2e::Process& p) {
  Ended e;
  DWORD start = GetTickCount();
  while (GetTickCount() - start < static_cast<DWORD>(kWait)) {
    if (!e2e::TopWindows(p.Id(), true).empty()) e.windowSeen = true;
    if (p.WaitExit(20, &e.code)) {
      e.exited = true;
      break;
    }
  }
  return e;
}

Ended RunUnattended(const std::string& exe, const std::vector<std::string>& args) {
  e2e::Process p = e2e::Process::Start(exe, args);
  return WaitWithoutWindows(p);
}

// The log's lines, without its byte-order mark and line ends; the log starts with the mark.
std::vector<std::string> LogLines(const std::string& path) {
  EXPECT_EQ(toltest::ReadBytes(path).substr(0, 3), "\xEF\xBB\xBF") << path;
  return runs::LogLines(path);
}

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(Unattended, SampleMediumInstallAndQuietUninstall) {
  scenario::SampleMedium medium;
  toltest::ScratchFolder logs;
  const std::string target = "C:\\Tol Unattended " + std::to_string(GetTickCount()) + "\\";
  const std::string log = logs.File("install.log");
  Ended install = RunUnattended(medium.SetupExe(), {"/S", "/D=" + target, "/LOG=" + log});
  ASSERT_TRUE(install.exited);
  EXPECT_FALSE(install.windowSeen);
  EXPECT_EQ(install.code, 0u);

  for (const char* file : {"startnote.exe", "MANUAL.TXT", "README.TXT", "DATA\\SAMPLE.TXT", "DATA\\USER\\MYRTE.INI"})
    EXPECT_TRUE(Exists(target + file)) << file;
  const std::string desktopLink = Special(CSIDL_DESKTOPDIRECTORY) + "\\ミルテ.lnk";
  const std::string group = Special(CSIDL_PROGRAMS) + "\\ミルテ";
  EXPECT_TRUE(Exists(desktopLink));
  EXPECT_TRUE(Exists(group + "\\ミルテの説明書.lnk"));
  EXPECT_EQ(RegString(HKEY_CURRENT_USER, "Software\\Myrte\\Settings", "Version"), "1.0");
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Myrte", "Edition", kView32), "見本");

  std::vector<std::string> lines = LogLines(log);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "step\tinstall unattended, script " + medium.Path("SETUP.INI"));
  EXPECT_TRUE(Contains(lines, "message\ttarget folder " + target + ": given by /D="));
  EXPECT_TRUE(Contains(lines, "expanded\tfile\t" + target + "MANUAL.TXT"));
  EXPECT_TRUE(Contains(lines, "linked\tshortcut\t" + desktopLink + "\t" + target + "startnote.exe"));
  EXPECT_TRUE(Contains(lines, "written\tregistry\t(Cuser)\\Software\\Myrte\\Settings StartCount"));
  EXPECT_TRUE(Contains(lines, "skipped\topen\t" + target + "startnote.exe\tnot opened in an unattended run"));
  // The counts depend on whether an uninstaller as new as this one is there already.
  EXPECT_EQ(lines.back().rfind("summary\tinstall finished: ", 0), 0u) << lines.back();
  EXPECT_NE(lines.back().find(" done, 0 failed, "), std::string::npos) << lines.back();
  EXPECT_NE(lines.back().find("; exit code 0"), std::string::npos) << lines.back();

  // The entry, and its quiet command run exactly as the registry holds it.
  const std::string arp = kArp + "Myrte";
  const std::string uninstaller = Special(CSIDL_WINDOWS) + "\\APPUNSET.EXE";
  const std::string command = RegString(HKEY_LOCAL_MACHINE, arp, "UninstallString", kView32);
  const std::string quiet = RegString(HKEY_LOCAL_MACHINE, arp, "QuietUninstallString", kView32);
  EXPECT_EQ(command, uninstaller + " \"" + target + "UNSETUP.INI\"");
  EXPECT_EQ(quiet, "\"" + uninstaller + "\" \"" + target + "UNSETUP.INI\" /S");
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, arp, "InstallLocation", kView32), target);
  // The details by which package channels find the product.
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, arp, "DisplayIcon", kView32), target + "startnote.exe");
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, arp, "DisplayVersion", kView32), "1.0");
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, arp, "Publisher", kView32), "ミルテ工房");
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, arp, "URLInfoAbout", kView32), "https://example.com/myrte/");
  {
    e2e::Process uninstall = e2e::Process::StartCommandLine(quiet);
    Ended e = WaitWithoutWindows(uninstall);
    EXPECT_TRUE(e.exited);
    EXPECT_FALSE(e.windowSeen);
    EXPECT_EQ(e.code, 0u) << "kept files and the folders that hold them are no failure";
  }
  for (const char* gone : {"startnote.exe", "MANUAL.TXT", "README.TXT", "UNSETUP.INI"})
    EXPECT_FALSE(Exists(target + gone)) << gone;
  EXPECT_TRUE(Exists(target + "DATA\\SAMPLE.TXT")) << "to be confirmed: nobody was asked, so it stays";
  EXPECT_TRUE(Exists(target + "DATA\\USER\\MYRTE.INI")) << "marked to stay";
  EXPECT_FALSE(Exists(desktopLink));
  EXPECT_FALSE(Exists(group));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Myrte"));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Myrte", kView32));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, arp, kView32));
  std::filesystem::remove_all(Wide(target));
}

TEST(Unattended, ExitCodes) {
  struct Case {
    const char* what;
    bool script;          // the medium holds SETUP.INI
    std::string folder;   // /D= (relative to a scratch folder); "" for none
    std::vector<std::string> extra;
    bool failingFile;     // the script names a file whose folder is never made
    bool logFolderMissing;
    DWORD code;
    const char* logHas;   // a line start the log must hold; nullptr: no log is expected
  };
  const Case cases[] = {
      {"success", true, "OK\\", {}, false, false, 0, "summary\tinstall finished: "},
      {"no script", false, "OK\\", {}, false, false, 1, "failed\tscript\t"},
      {"folder not made", true, "NO\\NEW\\", {}, false, false, 3, "failed\tfolder\t"},
      {"failures", true, "OK\\", {}, true, false, 4, "failed\tfile\t"},
      {"unknown switch", true, "OK\\", {"/Q"}, false, false, 1, "message\t知らないスイッチです：/Q"},
      {"empty /D=", true, "", {"/D="}, false, false, 1, "message\t/D= "},
      {"log folder missing", true, "OK\\", {}, false, true, 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scenario::Medium medium;
    toltest::ScratchFolder scratch;
    if (c.script)
      medium.WriteScript(std::string("[CopyFile]\nFile1=(App)\\A.TXT\n") +
                         (c.failingFile ? "File2=(App)\\NODIR\\B.TXT\n" : ""));
    medium.WriteText("A.TXT", "a");
    medium.WriteText("B.TXT", "b");
    const std::string log = c.logFolderMissing ? scratch.File("missing\\run.log") : scratch.File("run.log");
    std::vector<std::string> args = {"/S", "/LOG=" + log};
    if (!c.folder.empty()) args.push_back("/D=" + scratch.File(c.folder));
    for (const auto& a : c.extra) args.push_back(a);
    Ended e = RunUnattended(medium.SetupExe(), args);
    ASSERT_TRUE(e.exited);
    EXPECT_FALSE(e.windowSeen);
    EXPECT_EQ(e.code, c.code);
    if (!c.logHas) {
      EXPECT_FALSE(Exists(log));
      continue;
    }
    std::vector<std::string> lines = LogLines(log);
    bool found = false;
    for (const auto& l : lines) found = found || l.rfind(c.logHas, 0) == 0;
    EXPECT_TRUE(found) << c.logHas;
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().substr(0, 8), "summary\t");
    EXPECT_NE(lines.back().find("exit code " + std::to_string(c.code)), std::string::npos) << lines.back();
  }
}

// A second copy ends at once, with the code that deployment tools retry, and touches
// nothing: not the first copy's log, not its own. The first copy is one with the window in
// this session, or one that holds the global name as a copy in another session does (the
// system account's), or one of another account whose mutex this one may not open.
TEST(Unattended, SecondCopyEndsAtOnceTouchingNothing) {
  enum class Holder { Window, Global, GlobalClosed };
  struct Case {
    const char* what;
    Holder holder;
    std::vector<std::string> switches;
    bool sameLog;  // the second copy is given the first copy's /LOG= file
    DWORD code;
  };
  const Case cases[] = {
      {"/S beside a copy with the window", Holder::Window, {"/S"}, false, 1618},
      {"/S with the first copy's log", Holder::Window, {"/S"}, true, 1618},
      {"/PASSIVE with the first copy's log", Holder::Window, {"/PASSIVE"}, true, 1618},
      {"the window beside a copy with the window", Holder::Window, {}, true, 0},
      {"/S beside a copy in another session", Holder::Global, {"/S", "/NORESTART"}, false, 1618},
      {"/PASSIVE beside a copy of another account", Holder::GlobalClosed, {"/PASSIVE"}, false, 1618},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scenario::Medium first, second;
    first.WriteScript("[Title]\nSetup=TolFirst\n");
    second.WriteScript("[Title]\nSetup=TolSecond\n[CopyFile]\nFile1=(App)\\A.TXT\n");
    second.WriteText("A.TXT", "a");
    toltest::ScratchFolder scratch;
    const std::string firstLog = scratch.File("first.log");
    std::optional<e2e::Process> running;
    win32::UniqueHandle held;
    if (c.holder == Holder::Window) {
      running.emplace(e2e::Process::Start(first.SetupExe(), {"/LOG=" + firstLog}));
      ASSERT_TRUE(e2e::WaitForWindow(running->Id(), "TolForm", "TolFirst", kWait).has_value());
    } else {
      // Made under another account: a mutex that nobody may open.
      PSECURITY_DESCRIPTOR closed = nullptr;
      ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:", SDDL_REVISION_1, &closed, nullptr));
      SECURITY_ATTRIBUTES attributes{sizeof attributes, closed, FALSE};
      held = win32::UniqueHandle(
          CreateMutexW(c.holder == Holder::GlobalClosed ? &attributes : nullptr, FALSE, L"Global\\TOLSETUP"));
      LocalFree(closed);
      ASSERT_TRUE(held.Valid());
    }
    // Read beside the first copy, which holds its log open for writing.
    auto bytesOf = [](const std::string& path) {
      const win32::UniqueFile file(CreateFileW(Wide(path).c_str(), GENERIC_READ,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                               OPEN_EXISTING, 0, nullptr));
      if (!file.Valid()) return std::string("<missing>");
      std::string bytes(1 << 16, '\0');
      DWORD read = 0;
      ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
      bytes.resize(read);
      return bytes;
    };
    const std::string before = bytesOf(firstLog);
    const std::string log = c.sameLog ? firstLog : scratch.File("second.log");
    const std::string target = scratch.File("T\\");
    std::vector<std::string> args = c.switches;
    args.push_back("/LOG=" + log);
    args.push_back("/D=" + target);
    Ended e = RunUnattended(second.SetupExe(), args);
    EXPECT_TRUE(e.exited);
    EXPECT_FALSE(e.windowSeen);
    EXPECT_EQ(e.code, c.code);
    EXPECT_FALSE(Exists(target)) << "nothing installed";
    if (c.sameLog)
      EXPECT_EQ(bytesOf(firstLog), before) << "the first copy's log is left alone";
    else
      EXPECT_FALSE(Exists(log));
    if (running) running->Kill();
  }
}

// /NORESTART, which deployment templates add by habit, changes nothing.
TEST(Unattended, NoRestartIsAccepted) {
  scenario::Medium medium;
  toltest::ScratchFolder scratch;
  medium.WriteScript("[CopyFile]\nFile1=(App)\\A.TXT\n");
  medium.WriteText("A.TXT", "a");
  Ended e = RunUnattended(medium.SetupExe(), {"/S", "/norestart", "/D=" + scratch.File("T\\")});
  ASSERT_TRUE(e.exited);
  EXPECT_EQ(e.code, 0u);
  EXPECT_TRUE(Exists(scratch.File("T\\A.TXT")));
}

TEST(Unattended, WithTheWindowBadSwitchesAreShownAndTheFolderIsOffered) {
  scenario::Medium medium;
  medium.WriteScript("[Title]\nSetup=TolSwitches\n");
  {
    e2e::Process p = e2e::Process::Start(medium.SetupExe(), {"/X"});
    auto box = e2e::WaitForMessageBox(p.Id(), kWait);
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->caption, "Tollik");
    EXPECT_EQ(box->text,
              std::string("知らないスイッチです：/X\r\n\r\n") + "SETUP.EXE [/S | /PASSIVE] [/D=<フォルダ>] [/LOG=<ファイル>] [/ALLUSERS] [/NORESTART]");
    ASSERT_TRUE(e2e::AnswerMessageBox(*box, IDOK));
    DWORD code = 99;
    ASSERT_TRUE(p.WaitExit(kWait, &code));
    EXPECT_EQ(code, 1u);
  }
  toltest::ScratchFolder scratch;
  const std::string log = scratch.File("window.log");
  e2e::Process p = e2e::Process::Start(medium.SetupExe(), {"/D=C:\\Tol Offered", "/LOG=" + log});
  auto main = scenario::WaitForMainWindow(p.Id(), "TolSwitches", kWait);
  ASSERT_TRUE(main.has_value());
  std::optional<e2e::Control> end;
  ASSERT_TRUE(e2e::WaitUntil([&] { return (end = e2e::FindChild(*main, "Button", "セットアップ終了(&E)")) && end->enabled; }, kWait));
  EXPECT_TRUE(e2e::FindChild(*main, "Edit", "C:\\Tol Offered\\").has_value());
  ASSERT_TRUE(e2e::Click(end->hwnd));
  auto box = e2e::WaitForMessageBox(p.Id(), kWait);
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->caption, "終了確認");
  ASSERT_TRUE(e2e::AnswerMessageBox(*box, IDYES));
  DWORD code = 99;
  ASSERT_TRUE(p.WaitExit(kWait, &code));
  EXPECT_EQ(code, 0u);
  std::vector<std::string> lines = LogLines(log);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "step\tinstall with the window, script " + medium.Path("SETUP.INI"));
  EXPECT_EQ(lines[1], "summary\tinstall window closed: 0 done, 0 failed, 0 kept; exit code 0");
}

}  // namespace
