// No run loses data: what the user kept, what a broken-off copy would have cut, what a
// broken-off uninstall left, files in use and long paths all come through whole.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "common/testfiles.h"
#include "e2e/driver.h"
#include "e2e/runs.h"
#include "win/pending_renames.h"
#include "win/system_probe.h"
#include "win/wide.h"

namespace {

using runs::Ended;
using runs::Product;
using toltest::Exists;
using toltest::ReadBytes;
using toltest::Special;
using toltest::Wide;

const char* const kStart = "セットアップ開始";  // the start button

// Answers the rest of a window install: no details, then the completion box.
void FinishWindowRun(e2e::Process& p) {
  for (;;) {
    auto box = e2e::WaitForMessageBox(p.Id(), runs::kWait);
    ASSERT_TRUE(box.has_value());
    if (box->caption == "警告") {
      ASSERT_TRUE(e2e::AnswerMessageBox(*box, IDNO));
      continue;
    }
    EXPECT_EQ(box->caption, "完了") << box->text;
    ASSERT_TRUE(e2e::AnswerMessageBox(*box, IDOK));
    break;
  }
  EXPECT_TRUE(p.WaitExit(runs::kWait));
}

TEST(DataSafety, AFileTheUserKeptIsNotRecorded) {
  Product product("Refused");
  product.Script("[CopyFile]\nFile1=(App)\\A.TXT\nFile2=(App)\\MINE.TXT\n");
  product.medium.WriteText("A.TXT", "a");
  product.medium.WriteText("MINE.TXT", "the product's");
  std::filesystem::create_directories(Wide(product.target));
  toltest::ScratchFolder::WriteAt(product.target + "MINE.TXT", "the user's");
  {
    e2e::Process p = e2e::Process::Start(product.medium.SetupExe(), {"/D=" + product.target});
    auto main = runs::WaitForButton(p, product.name, kStart);
    ASSERT_TRUE(main.has_value());
    auto overwrite = runs::FindButton(*main, "自動的に上書きする．");
    ASSERT_TRUE(overwrite && e2e::Click(overwrite->hwnd));
    ASSERT_TRUE(
        e2e::WaitUntil([&] { return e2e::Describe(overwrite->hwnd).checkState == BST_UNCHECKED; }, runs::kWait));
    ASSERT_TRUE(runs::ClickButton(*main, kStart));
    ASSERT_TRUE(runs::Answer(p, "上書き確認", IDNO));
    FinishWindowRun(p);
  }
  EXPECT_EQ(ReadBytes(product.Record()).find("MINE.TXT"), std::string::npos);
  EXPECT_EQ(product.Uninstall().code, 0u);
  EXPECT_FALSE(Exists(product.target + "A.TXT"));
  ASSERT_TRUE(Exists(product.target + "MINE.TXT"));
  EXPECT_EQ(ReadBytes(product.target + "MINE.TXT"), "the user's");
}

// A place named only past the twentieth shortcut entry is offered like any other, and the
// user's choice holds: a box turned off makes no link there.
TEST(DataSafety, APlaceNamedPastTwentyIsTheUsersChoice) {
  Product product("Past");
  product.Script("[CopyFile]\nFile1=(App)\\A.TXT\n[ShortCut]\nMake21=(App)\\A.TXT\nName21=(Dsk)\\" + product.name + "\n");
  product.medium.WriteText("A.TXT", "a");
  const std::string link = Special(CSIDL_DESKTOPDIRECTORY) + "\\" + product.name + ".lnk";
  std::filesystem::create_directories(Wide(product.target));
  {
    e2e::Process p = e2e::Process::Start(product.medium.SetupExe(), {"/D=" + product.target});
    auto main = runs::WaitForButton(p, product.name, kStart);
    ASSERT_TRUE(main.has_value());
    auto desktop = e2e::FindChild(*main, "Button", "「デスクトップ」へ作成する．");
    ASSERT_TRUE(desktop && desktop->enabled && desktop->checkState == BST_CHECKED);
    ASSERT_TRUE(e2e::Click(desktop->hwnd));
    ASSERT_TRUE(e2e::WaitUntil([&] { return e2e::Describe(desktop->hwnd).checkState == BST_UNCHECKED; }, runs::kWait));
    ASSERT_TRUE(runs::ClickButton(*main, kStart));
    FinishWindowRun(p);
  }
  EXPECT_TRUE(Exists(product.target + "A.TXT"));
  EXPECT_FALSE(Exists(link)) << "the user turned the desktop off";
  EXPECT_EQ(product.Uninstall().code, 0u);
}

TEST(DataSafety, LongRecordEntriesKeepTheirOptions) {
  Product product("Long");
  // A target folder of 244 characters: the entries below, and the record's own, are
  // longer than the 254 characters that a value of a setup script is cut to.
  const std::string target = product.target + std::string(244 - product.target.size() - 1, 'L') + "\\";
  ASSERT_EQ(target.size(), 244u);
  std::filesystem::create_directories(Wide(product.target));
  product.Script("[CopyFile]\nFile1=(App)\\KEEP.TXT,/L\nFile2=(App)\\CONF.TXT,/C\nFile3=(App)\\GONE.TXT\n");
  for (const char* name : {"KEEP.TXT", "CONF.TXT", "GONE.TXT"}) product.medium.WriteText(name, name);
  Ended install = product.RunLine(runs::CommandLine(product.medium.SetupExe(), {"/S", "/D=" + target}));
  ASSERT_EQ(install.code, 0u);
  ASSERT_TRUE(Exists(target + "UNSETUP.INI"));

  EXPECT_EQ(product.Uninstall().code, 0u);
  EXPECT_TRUE(Exists(target + "KEEP.TXT")) << ",/L";
  EXPECT_TRUE(Exists(target + "CONF.TXT")) << ",/C with nobody to ask";
  EXPECT_FALSE(Exists(target + "GONE.TXT"));
  EXPECT_FALSE(Exists(target + "UNSETUP.INI"));
}

TEST(DataSafety, ACopyThatBreaksOffLeavesTheOldFile) {
  // A small file system of the test run's own (scripts/test.sh mounts it).
  const char* full = std::getenv("TOL_FULL_DISK");
  if (!full || !*full) GTEST_SKIP() << "no size-limited folder was provided (TOL_FULL_DISK)";
  Product product("Full");
  std::string disk = full;
  std::replace(disk.begin(), disk.end(), '/', '\\');
  const std::string target = disk + "\\" + product.name + "\\";
  const std::string old(300 << 10, 'o');
  product.Script("[CopyFile]\nFile1=(App)\\DATA.BIN\n");
  toltest::ScratchFolder::WriteAt(product.medium.Path("DATA.BIN"), old);
  const std::string install = runs::CommandLine(product.medium.SetupExe(), {"/S", "/D=" + target});
  ASSERT_EQ(product.RunLine(install).code, 0u);

  // Larger than the whole disk.
  toltest::ScratchFolder::WriteAt(product.medium.Path("DATA.BIN"), std::string(4 << 20, 'n'));
  Ended e = product.RunLine(install);
  EXPECT_EQ(e.code, 4u);
  EXPECT_TRUE(e.Logged("failed\tfile\t", "DATA.BIN"));
  std::string now = Exists(target + "DATA.BIN") ? ReadBytes(target + "DATA.BIN") : "<none>";
  EXPECT_TRUE(now == old) << "the old file has " << now.size() << " bytes, starting " << now.substr(0, 8);
  std::error_code ec;
  std::filesystem::remove_all(Wide(target), ec);
}

TEST(DataSafety, WithoutItsRecordAnInstallIsNotRegistered) {
  Product product("NoRecord");
  product.Script("[CopyFile]\nFile1=(App)\\A.TXT\n");
  product.medium.WriteText("A.TXT", "a");
  std::filesystem::create_directories(Wide(product.Record()));  // no record can be written there
  Ended e = product.Install();
  EXPECT_EQ(e.code, 4u);
  EXPECT_TRUE(e.Logged("failed\trecord\t"));
  EXPECT_FALSE(product.EntryThere()) << "an entry whose record is missing";
}

TEST(DataSafety, RecordAndEntryComeBeforeTheFailureReport) {
  struct Case {
    const char* what;
    bool recordBlocked;  // a folder stands where the record goes
  };
  for (const Case c : {Case{"a file fails", false}, Case{"the record fails", true}}) {
    SCOPED_TRACE(c.what);
    Product product("Report");
    const std::string failing = c.recordBlocked ? "" : "File2=(App)\\NODIR\\B.TXT\n";
    product.Script("[CopyFile]\nFile1=(App)\\A.TXT\n" + failing);
    product.medium.WriteText("A.TXT", "a");
    product.medium.WriteText("B.TXT", "b");
    std::filesystem::create_directories(Wide(product.target));
    if (c.recordBlocked) std::filesystem::create_directories(Wide(product.Record()));
    const std::string log = product.NewLog();
    e2e::Process p = e2e::Process::Start(product.medium.SetupExe(), {"/D=" + product.target, "/LOG=" + log});
    auto main = runs::WaitForButton(p, product.name, kStart);
    ASSERT_TRUE(main.has_value());
    ASSERT_TRUE(runs::ClickButton(*main, kStart));
    auto box = e2e::WaitForMessageBox(p.Id(), runs::kWait);
    ASSERT_TRUE(box.has_value());
    ASSERT_EQ(box->caption, "警告") << box->text;
    // The user may leave the question open, or the machine may go down, from here on.
    if (c.recordBlocked) {
      EXPECT_FALSE(product.EntryThere());
    } else {
      EXPECT_TRUE(Exists(product.Record()) && !std::filesystem::is_directory(Wide(product.Record())));
      EXPECT_NE(product.EntryValue("QuietUninstallString"), "<none>");
    }
    ASSERT_TRUE(e2e::AnswerMessageBox(*box, IDYES));
    std::string details;
    ASSERT_TRUE(e2e::WaitUntil([&] {
      for (const auto& child : e2e::Children(*main))
        if (child.className == "Edit" && child.visible && child.text.rfind("<", 0) == 0) details = child.text;
      return !details.empty();
    }, runs::kWait));
    EXPECT_NE(details.find(c.recordBlocked ? product.Record() : product.target + "NODIR\\B.TXT"), std::string::npos)
        << details;
    ASSERT_TRUE(runs::ClickButton(*main, "続行"));
    FinishWindowRun(p);
    if (c.recordBlocked) {
      std::vector<std::string> lines = runs::LogLines(log);
      EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                              [](const std::string& l) { return l.rfind("failed\trecord\t", 0) == 0; }));
    }
  }
}

TEST(DataSafety, TheRegisteredCommandFinishesABrokenOffUninstall) {
  Product product("Broken");
  product.medium.WriteText("A.TXT", "a");
  product.medium.WriteText("C.TXT", "c");
  product.Script("[CopyFile]\nFile1=(App)\\A.TXT\n");
  ASSERT_EQ(product.Install().code, 0u);
  // The next version adds a shared file; its record keeps the earlier record's entries first.
  product.Script("[CopyFile]\nFile1=(App)\\A.TXT\nFile2=(App)\\C.TXT,/C\n");
  ASSERT_EQ(product.Install().code, 0u);
  {
    e2e::Process p = e2e::Process::StartCommandLine(product.EntryValue("UninstallString"));
    auto main = runs::WaitForButton(p, product.name, "アンセットアップ開始");
    ASSERT_TRUE(main.has_value());
    ASSERT_TRUE(runs::ClickButton(*main, "アンセットアップ開始"));
    auto box = e2e::WaitForMessageBox(p.Id(), runs::kWait);
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->caption, "ファイル削除の確認");
    p.Kill();  // the machine goes down at the question
  }
  EXPECT_TRUE(Exists(product.Record())) << "the record goes after everything it lists";
  EXPECT_NE(product.EntryValue("QuietUninstallString"), "<none>") << "the entry goes last";

  EXPECT_EQ(product.Uninstall().code, 0u) << "what the first run removed counts as removed";
  EXPECT_FALSE(Exists(product.target + "A.TXT"));
  EXPECT_TRUE(Exists(product.target + "C.TXT")) << ",/C with nobody to ask";
  EXPECT_FALSE(Exists(product.Record()));
  EXPECT_FALSE(product.EntryThere());
}

// A file in use is replaced at the next restart, and the new file that waits for it is in
// the record. The uninstall schedules nothing at the product's place (a user could swap a
// folder there for a link before the restart): a file held without sharing stays, as a
// failure that says so.
TEST(DataSafety, FilesInUseAreLeftForTheNextRestart) {
  for (bool atInstall : {false, true}) {
    SCOPED_TRACE(atInstall ? "install" : "uninstall");
    Product product(atInstall ? "BusyInstall" : "BusyUninstall");
    product.Script("[CopyFile]\nFile1=(App)\\A.TXT\nFile2=(App)\\B.TXT\n");
    product.medium.WriteText("A.TXT", "old");
    product.medium.WriteText("B.TXT", "b");
    ASSERT_EQ(product.Install().code, 0u);
    product.medium.WriteText("A.TXT", "new");
    const std::string busy = product.target + "A.TXT";
    // Held open without sharing, as a running program holds its files.
    win32::UniqueFile held(CreateFileW(Wide(busy).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_NE(held.Get(), INVALID_HANDLE_VALUE);
    Ended e = atInstall ? product.Install() : product.Uninstall();
    held.Reset();
    const std::string waiting = toltest::PendingReplacementOf(busy);
    const bool scheduled = atInstall ? !waiting.empty() : toltest::PendingRemoval(busy);
    if (atInstall) {
      EXPECT_NE(ReadBytes(product.Record()).find(waiting.substr(waiting.find_last_of('\\') + 1)), std::string::npos)
          << "the waiting file is listed, so that an uninstall before the restart removes it";
      toltest::CancelPendingReplacement(busy);
      EXPECT_EQ(e.code, 3010u);
      EXPECT_TRUE(e.Logged("scheduled\t", "A.TXT"));
      EXPECT_TRUE(scheduled);
      EXPECT_EQ(ReadBytes(busy), "old") << "the file in use stays whole until the restart";
    } else {
      toltest::CancelPendingRemovals(product.target);
      EXPECT_EQ(e.code, 4u);
      EXPECT_TRUE(e.Logged("failed\tfile\t" + busy, "another program holds it")) << ::testing::PrintToString(e.log);
      EXPECT_FALSE(scheduled);
      EXPECT_TRUE(Exists(busy));
      EXPECT_FALSE(Exists(product.target + "B.TXT"));
    }
  }
}

TEST(DataSafety, AnEmptiedLinkFolderGoesButNotAPlace) {
  Product product("Links");
  product.Script("[CopyFile]\nFile1=(App)\\A.TXT\n[ShortCut]\nMake1=(App)\\A.TXT\nName1=(Dsk)\\" + product.name +
                 "\\Tool\n");
  product.medium.WriteText("A.TXT", "a");
  ASSERT_EQ(product.Install().code, 0u);
  const std::string desktop = Special(CSIDL_DESKTOPDIRECTORY);
  const std::string group = desktop + "\\" + product.name;
  ASSERT_TRUE(Exists(group + "\\Tool.lnk"));
  EXPECT_EQ(product.Uninstall().code, 0u);
  EXPECT_FALSE(Exists(group + "\\Tool.lnk"));
  EXPECT_FALSE(Exists(group)) << "the emptied folder on the desktop";
  EXPECT_TRUE(Exists(desktop));
  std::error_code ec;
  std::filesystem::remove_all(Wide(group), ec);
}

}  // namespace
