// An install through the real window that stays installed, so that tests/e2e/check-install.sh
// can inspect the result with tools of its own. Runs only when that script asks for it.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "e2e/driver.h"
#include "e2e/scenario.h"
#include "win/system_probe.h"
#include "win/wide.h"

namespace {

constexpr int kWait = 30000;

TEST(InstallChecked, ThroughTheWindow) {
  const char* medium = std::getenv("TOL_CHECK_MEDIUM");
  const char* target = std::getenv("TOL_CHECK_TARGET");
  if (!medium || !target) GTEST_SKIP() << "started by check-install.sh only";
  e2e::Process p = e2e::Process::Start(std::string(medium) + "\\SETUP.EXE", {});
  auto main = scenario::WaitForMainWindow(p.Id(), "TolCheck", kWait);
  ASSERT_TRUE(main.has_value());
  std::optional<e2e::Control> start;
  ASSERT_TRUE(e2e::WaitUntil(
      [&] { return (start = e2e::FindChild(*main, "Button", "セットアップ開始(&S)")) && start->enabled; }, kWait));
  auto folder = e2e::FindChild(*main, "Edit", "C:\\Program Files\\TolCheck\\");
  ASSERT_TRUE(folder && e2e::TypeText(folder->hwnd, target));
  ASSERT_TRUE(e2e::Click(start->hwnd));
  for (const char* caption : {"フォルダ作成", "完了"}) {
    auto box = e2e::WaitForMessageBox(p.Id(), kWait);
    ASSERT_TRUE(box.has_value()) << caption;
    EXPECT_EQ(box->caption, caption);
    ASSERT_TRUE(e2e::AnswerMessageBox(*box, box->buttonIds.front()));  // Yes, then OK
  }
  DWORD code = 99;
  ASSERT_TRUE(p.WaitExit(kWait, &code));
  EXPECT_EQ(code, 0u);
}

// The uninstall of that install, started by the command of its Add/Remove Programs entry.
TEST(InstallChecked, UninstallByTheRegisteredCommand) {
  if (!std::getenv("TOL_CHECK_UNINSTALL")) GTEST_SKIP() << "started by check-install.sh only";
  const std::string command = toltest::RegString(
      HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TolCheck", "UninstallString",
      KEY_WOW64_32KEY);
  ASSERT_NE(command, "<none>");
  e2e::Process uninstall = e2e::Process::StartCommandLine(command);
  const DWORD pid = uninstall.Id();
  auto main = scenario::WaitForMainWindow(pid, "TolCheck の削除", kWait);
  ASSERT_TRUE(main.has_value());
  std::optional<e2e::Control> start;
  ASSERT_TRUE(e2e::WaitUntil(
      [&] { return (start = e2e::FindChild(*main, "Button", "アンセットアップ開始(&S)")) && start->enabled; }, kWait));
  ASSERT_TRUE(e2e::Click(start->hwnd));
  for (const char* caption : {"ファイル削除の確認", "完了"}) {  // NOTE.TXT is marked ,/C
    auto box = e2e::WaitForMessageBox(pid, kWait);
    ASSERT_TRUE(box.has_value()) << caption;
    EXPECT_EQ(box->caption, caption);
    ASSERT_TRUE(e2e::AnswerMessageBox(*box, box->buttonIds.front()));  // Yes, then OK
  }
  EXPECT_TRUE(uninstall.WaitExit(kWait));
}

}  // namespace
