// The sample medium installed and removed through the real windows, the way an end user
// goes through them, with a screenshot of each state.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/driver.h"
#include "e2e/medium.h"
#include "e2e/scenario.h"
#include "win/system_probe.h"
#include "win/wide.h"
#include "win32/edge.h"

namespace {

constexpr int kWait = 30000;
using toltest::Exists;
using toltest::KeyExists;
using toltest::RegString;
using toltest::Special;
using toltest::Wide;

HWND WindowTitled(DWORD pid, const std::string& title) {
  auto w = scenario::WaitForMainWindow(pid, title, kWait);
  return w.value_or(nullptr);
}

// The outcome of the wait is ignored, so the state is tested again at the end: after a timeout b
// may hold a button that is still disabled or hidden.
std::optional<e2e::Control> EnabledButton(HWND window, const std::string& text) {
  std::optional<e2e::Control> b;
  e2e::WaitUntil([&] { return (b = e2e::FindChild(window, "Button", text)) && b->enabled && b->visible; }, kWait);
  return b && b->enabled && b->visible ? b : std::nullopt;
}

// Waits for the next message box, checks its caption, takes its picture and answers it.
void Answer(DWORD pid, const std::string& caption, int answer, const std::string& shot) {
  auto box = e2e::WaitForMessageBox(pid, kWait);
  ASSERT_TRUE(box.has_value()) << "waiting for " << caption;
  EXPECT_EQ(box->caption, caption);
  // The picture has to be taken before the answer, which closes the box. An empty name means no
  // picture.
  if (!shot.empty()) scenario::SaveScreenshot(nullptr, shot);
  ASSERT_TRUE(e2e::AnswerMessageBox(*box, answer));
}

// The notice window that the install opens at its end: a window of another process.
HWND NoticeWindow() {
  HWND found = nullptr;
  e2e::WaitUntil([&] {
    // The process of this window is not known here, so the search runs over the top-level windows
    // of the class, whoever owns them. The setup windows use the same class, which is why the
    // button text decides. With several matches the last one found is taken.
    for (HWND w = FindWindowW(L"TolForm", nullptr); w; w = FindWindowExW(nullptr, w, L"TolForm", nullptr))
      if (IsWindowVisible(w) && e2e::FindChild(w, "Button", "終了")) found = w;
    return found != nullptr;
  }, kWait);
  return found;
}

TEST(SampleTour, InstallAndUninstallThroughTheWindows) {
  scenario::SampleMedium medium;
  const std::string target = Special(CSIDL_PROGRAM_FILES) + "\\Myrte\\";
  // The product name is fixed by the sample, unlike names with a tick, so files of an earlier run
  // would lie in the same folder and could satisfy the checks below.
  std::filesystem::remove_all(Wide(target));

  e2e::Process setup = e2e::Process::Start(medium.SetupExe(), {});
  HWND main = WindowTitled(setup.Id(), "ミルテ セットアップ");
  ASSERT_NE(main, nullptr);
  // The same main window shows the read-me, the choices and the progress one after another, so its
  // handle stays in use while the buttons are looked up anew for each state.
  auto goOn = EnabledButton(main, "セットアップ続行(&C)");
  ASSERT_TRUE(goOn.has_value());
  EXPECT_TRUE(e2e::FindChild(main, "Button", "ミルテについて").has_value()) << "the read-me frame";
  scenario::SaveScreenshot(nullptr, "tour-01-readme");
  ASSERT_TRUE(e2e::Click(goOn->hwnd));

  auto start = EnabledButton(main, "セットアップ開始(&S)");
  ASSERT_TRUE(start.has_value());
  EXPECT_TRUE(e2e::FindChild(main, "Edit", target).has_value()) << "the default folder below Program Files";
  for (const char* place : {"「デスクトップ」へ作成する．", "「スタートメニュー」へ作成する．"}) {
    auto box = e2e::FindChild(main, "Button", place);
    ASSERT_TRUE(box && box->enabled) << place;
    // A click toggles the box, so one that is already ticked must be left alone.
    if (box->checkState != BST_CHECKED) {
      ASSERT_TRUE(e2e::Click(box->hwnd));
    }
  }
  scenario::SaveScreenshot(nullptr, "tour-02-choices");
  ASSERT_TRUE(e2e::Click(start->hwnd));
  Answer(setup.Id(), "フォルダ作成", IDYES, "tour-03-folder-question");
  // The frame is awaited by its visible flag before the picture is taken; the completion box is
  // looked for only afterwards.
  ASSERT_TRUE(e2e::WaitUntil([&] {
    auto frame = e2e::FindChild(main, "Button", "コピー進行状況");
    return frame && frame->visible;
  }, kWait));
  scenario::SaveScreenshot(nullptr, "tour-04-progress");
  Answer(setup.Id(), "完了", IDOK, "tour-05-completed");
  DWORD code = 99;
  ASSERT_TRUE(setup.WaitExit(kWait, &code));
  EXPECT_EQ(code, 0u);

  // Looked for only after setup has exited, which works because the notice belongs to another
  // process.
  HWND notice = NoticeWindow();
  ASSERT_NE(notice, nullptr) << "the notice program opened at the end";
  scenario::SaveScreenshot(nullptr, "tour-06-notice");
  auto close = e2e::FindChild(notice, "Button", "終了");
  ASSERT_TRUE(close && e2e::Click(close->hwnd));
  // Gives the window time to close before the uninstall begins; a timeout here is not treated as a
  // failure.
  e2e::WaitUntil([&] { return !IsWindow(notice); }, kWait);

  // DATA\USER\MYRTE.INI is in this list but not in the one of removed files at the end, where it
  // is expected to stay.
  for (const char* file : {"startnote.exe", "MANUAL.TXT", "README.TXT", "DATA\\SAMPLE.TXT", "DATA\\USER\\MYRTE.INI"})
    EXPECT_TRUE(Exists(target + file)) << file;
  EXPECT_TRUE(Exists(Special(CSIDL_DESKTOPDIRECTORY) + "\\ミルテ.lnk"));
  EXPECT_TRUE(Exists(Special(CSIDL_PROGRAMS) + "\\ミルテ\\ミルテの説明書.lnk"));
  EXPECT_EQ(RegString(HKEY_CURRENT_USER, "Software\\Myrte\\Settings", "Version"), "1.0");

  // The uninstall, started as the Add/Remove Programs entry starts it.
  const std::string command =
      RegString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Myrte", "UninstallString",
                KEY_WOW64_32KEY);
  // The registry string is passed whole, not split into program and arguments, so its own quoting
  // is tested too.
  e2e::Process uninstall = e2e::Process::StartCommandLine(command);
  const DWORD pid = uninstall.Id();
  HWND un = WindowTitled(pid, "ミルテ アンセットアップ");
  ASSERT_NE(un, nullptr);
  auto unStart = EnabledButton(un, "アンセットアップ開始(&S)");
  ASSERT_TRUE(unStart.has_value());
  scenario::SaveScreenshot(nullptr, "tour-07-uninstall");
  ASSERT_TRUE(e2e::Click(unStart->hwnd));
  // This single question is answered with Yes, so DATA\SAMPLE.TXT must be gone at the end. In the
  // run with progress only nobody answers, and the same file stays.
  Answer(pid, "ファイル削除の確認", IDYES, "tour-08-confirm");
  Answer(pid, "警告", IDYES, "");
  ASSERT_TRUE(e2e::WaitUntil([&] {
    auto frame = e2e::FindChild(un, "Button", "削除処理失敗\u3000詳細表示");
    return frame && frame->visible;
  }, kWait));
  scenario::SaveScreenshot(nullptr, "tour-09-uninstall-details");
  // The completion box comes after this click, so the picture of the details has to be taken
  // first.
  auto unGoOn = EnabledButton(un, "続行(&C)");
  ASSERT_TRUE(unGoOn && e2e::Click(unGoOn->hwnd));
  Answer(pid, "完了", IDOK, "tour-10-uninstalled");
  EXPECT_TRUE(uninstall.WaitExit(kWait));

  EXPECT_TRUE(Exists(target + "DATA\\USER\\MYRTE.INI")) << "the settings stay";
  for (const char* gone : {"startnote.exe", "MANUAL.TXT", "README.TXT", "DATA\\SAMPLE.TXT", "UNSETUP.INI"})
    EXPECT_FALSE(Exists(target + gone)) << gone;
  EXPECT_FALSE(Exists(Special(CSIDL_PROGRAMS) + "\\ミルテ"));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Myrte"));
  // The settings file that the uninstall leaves keeps the folder in existence, so the test removes
  // both.
  std::filesystem::remove_all(Wide(target));
}

// Follows a run with progress only to its end: its window shows the progress with the
// script's title, no box ever comes, and it closes by itself. Returns the exit code (99
// when it did not end).
DWORD FollowProgressOnly(e2e::Process& p, const std::string& title, const std::string& shot) {
  // Both flags stay set once raised, so a box or frame seen in a single pass still counts after it
  // has vanished.
  bool shown = false, boxSeen = false;
  DWORD code = 99;
  const DWORD start = GetTickCount();
  // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFF00 to 0x00000100
  // it is 0x200, or 512 ms. Waiting 0 ms just polls the process and fills code once it has ended.
  while (GetTickCount() - start < static_cast<DWORD>(kWait) && !p.WaitExit(0, &code)) {
    for (HWND w : e2e::TopWindows(p.Id(), false)) {
      // #32770 is the window class of standard dialogs, message boxes included. This test stands
      // before the continue below, so boxes are watched for during the whole run, not just until
      // the frame appears.
      if (IsWindowVisible(w) && e2e::ClassName(w) == "#32770") boxSeen = true;
      // After the first sighting the search is skipped, so title and picture are taken once.
      const HWND frame = shown ? nullptr : e2e::FindChildQuietly(w, "コピー進行状況");
      if (!frame || !IsWindowVisible(frame)) continue;
      shown = true;
      wchar_t caption[256] = {};
      GetWindowTextW(w, caption, 256);
      EXPECT_EQ(toltest::Narrow(caption), title) << "the script's title while the run works";
      // The frame stays to the end, and the end stays in sight for a moment: time for the
      // window to paint it.
      Sleep(200);
      if (!shot.empty()) scenario::SaveScreenshot(nullptr, shot);
    }
  }
  EXPECT_FALSE(boxSeen) << "no question in a run with progress only";
  // Only a run that asks for a picture must have been caught showing its frame. Without one, a run
  // that ends too quickly to be seen passes, and its title is then not compared.
  if (!shot.empty()) {
    EXPECT_TRUE(shown) << "the progress frame";
  }
  return code;
}

TEST(SampleTour, ProgressOnlyInstallAndUninstall) {
  scenario::SampleMedium medium;
  const std::string target = Special(CSIDL_PROGRAM_FILES) + "\\Myrte\\";
  std::filesystem::remove_all(Wide(target));
  {
    // The process object lives in this block alone and is gone before the installed files are
    // checked.
    e2e::Process setup = e2e::Process::Start(medium.SetupExe(), {"/PASSIVE", "/NORESTART"});
    EXPECT_EQ(FollowProgressOnly(setup, "ミルテ セットアップ", "tour-11-progress-only"), 0u);
  }
  for (const char* file : {"startnote.exe", "MANUAL.TXT", "README.TXT", "DATA\\SAMPLE.TXT", "DATA\\USER\\MYRTE.INI"})
    EXPECT_TRUE(Exists(target + file)) << file;
  EXPECT_TRUE(Exists(Special(CSIDL_DESKTOPDIRECTORY) + "\\ミルテ.lnk")) << "links in every place the script names";

  // The path is needed twice: as the argument that tells the uninstall which product to remove,
  // and afterwards to check that the record itself is gone.
  const std::string record = target + "UNSETUP.INI";
  // Program and arguments are given separately here instead of using the registered command, as
  // /PASSIVE has to be added.
  e2e::Process uninstall =
      e2e::Process::Start(Special(CSIDL_WINDOWS) + "\\APPUNSET.EXE", {record, "/PASSIVE"});
  EXPECT_EQ(FollowProgressOnly(uninstall, "ミルテ アンセットアップ", ""), 0u);
  EXPECT_FALSE(Exists(target + "startnote.exe"));
  EXPECT_FALSE(Exists(record));
  EXPECT_TRUE(Exists(target + "DATA\\SAMPLE.TXT")) << "to be confirmed: nobody was asked, so it stays";
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Myrte"));
  // SAMPLE.TXT has just been found in place, so the folder still exists and is removed here.
  std::filesystem::remove_all(Wide(target));
}

}  // namespace
