// An install through the real window: progress, the overwrite question, the failure
// details and the completion box.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "common/testfiles.h"
#include "e2e/driver.h"
#include "e2e/medium.h"
#include "e2e/scenario.h"
#include "win/wide.h"

namespace {

// Milliseconds, for each wait on its own: a test with several steps may take longer in total.
constexpr int kWait = 20000;

std::optional<HWND> MainWindow(const e2e::Process& p, const std::string& caption) {
  return scenario::WaitForMainWindow(p.Id(), caption, kWait);
}

// Takes whichever message box comes next, so the order of the calls is the order in which the
// boxes must appear. A missing box or a wrong caption only records a failure; after a timeout the
// caller gets an empty box.
e2e::MessageBoxInfo NextBox(const e2e::Process& p, const std::string& caption) {
  auto box = e2e::WaitForMessageBox(p.Id(), kWait);
  EXPECT_TRUE(box.has_value()) << "waiting for " << caption;
  if (!box) return {};
  EXPECT_EQ(box->caption, caption);
  return *box;
}

TEST(InstallWindow, InstallsWithQuestionsDetailsAndCompletion) {
  scenario::Medium medium;
  toltest::ScratchFolder target;
  const std::string t = target.File("");
  // Three cases in one run: A.TXT is already in the target, B.TXT goes into a folder that the
  // script makes, and README.TX_ is compressed.
  medium.WriteScript("[Title]\nSetup=ミルテ\n[MakeFolder]\nFolder1=(App)\\DATA\n"
                     "[CopyFile]\nFile1=(App)\\A.TXT,/F\nFile2=(App)\\DATA\\B.TXT,/C\nFile3=(App)\\README.TX_\n");
  medium.WriteText("A.TXT", "new a");
  medium.WriteText("B.TXT", "new b");
  // Copied byte for byte, because WriteText would convert the compressed data as if it were text.
  ASSERT_TRUE(CopyFileW(toltest::Wide(scenario::PathFromEnvironment("TOL_LZ_FIXTURES") + "\\README.TX_").c_str(),
                        toltest::Wide(medium.Path("README.TX_")).c_str(), FALSE));
  target.Write("A.TXT", "old a");

  e2e::Process p = e2e::Process::Start(medium.SetupExe(), {});
  auto main = MainWindow(p, "ミルテ");
  ASSERT_TRUE(main.has_value());
  std::optional<e2e::Control> start;
  // Each poll looks the button up again, and start keeps the last find for the click below.
  ASSERT_TRUE(e2e::WaitUntil([&] { return (start = e2e::FindChild(*main, "Button", "セットアップ開始(&S)")) && start->enabled; }, kWait));
  // The edit field is found by the folder it proposes, so this must come before the typing
  // replaces that text.
  auto folder = e2e::FindChild(*main, "Edit", "C:\\Program Files\\");
  ASSERT_TRUE(folder.has_value());
  ASSERT_TRUE(e2e::TypeText(folder->hwnd, t));
  auto overwrite = e2e::FindChild(*main, "Button", "自動的に上書きする．");
  ASSERT_TRUE(overwrite && e2e::Click(overwrite->hwnd));
  // The box starts out checked. Starting before the click has taken effect could replace A.TXT
  // without the question this test waits for.
  ASSERT_TRUE(e2e::WaitUntil([&] { return e2e::Describe(overwrite->hwnd).checkState == BST_UNCHECKED; }, kWait));
  ASSERT_TRUE(e2e::Click(start->hwnd));

  // The existing A.TXT: refused.
  e2e::MessageBoxInfo box = NextBox(p, "上書き確認");
  EXPECT_EQ(box.text, t + "A.TXT\r\rこのファイルは既に存在します．\r上書きしてもよろしいですか？");
  // The question is still unanswered, so the copy stands still and the window's state can be
  // checked without a race.
  auto frame = e2e::FindChild(*main, "Button", "コピー進行状況");
  ASSERT_TRUE(frame.has_value());
  EXPECT_TRUE(IsWindowVisible(frame->hwnd)) << "the progress frame shows while copying";
  EXPECT_FALSE(IsWindowEnabled(start->hwnd));
  scenario::SaveScreenshot(nullptr, "install-overwrite-question");
  ASSERT_TRUE(e2e::AnswerMessageBox(box, IDNO));

  // The report question, then the details in the read-me frame until 続行 is pressed.
  box = NextBox(p, "警告");
  EXPECT_EQ(box.text, "フォルダの作成・ファイルのコピーで，一部の処理が失敗しました．\r詳細を表示しますか？");
  ASSERT_TRUE(e2e::AnswerMessageBox(box, IDYES));
  std::optional<e2e::Control> details;
  // The frame must also be visible, since a lookup by caption alone can find a control that is
  // still hidden.
  ASSERT_TRUE(e2e::WaitUntil(
      [&] { return (details = e2e::FindChild(*main, "Button", "作成・コピー処理失敗\u3000詳細表示")) && details->visible; },
      kWait));
  auto log = e2e::FindChild(*main, "Edit", "<File> " + t + "A.TXT\r\n");
  EXPECT_TRUE(log.has_value());
  scenario::SaveScreenshot(nullptr, "install-failure-details");
  auto goOn = e2e::FindChild(*main, "Button", "続行(&C)");
  ASSERT_TRUE(goOn && e2e::Click(goOn->hwnd));

  box = NextBox(p, "完了");
  EXPECT_EQ(box.text,
            "セットアップが完了しました．\r\rプログラムのアンセットアップ（アンインストール）は，\r"
            "「アプリケーションの追加と削除」から行ってください．");
  ASSERT_TRUE(e2e::AnswerMessageBox(box, IDOK));
  // 99 is neither expected nor a success, so a code that was never filled in cannot pass for 0.
  DWORD code = 99;
  ASSERT_TRUE(p.WaitExit(kWait, &code));
  EXPECT_EQ(code, 0u);

  // The refused file keeps its old content, while the files after it in the script are still
  // installed.
  EXPECT_EQ(toltest::ReadBytes(t + "A.TXT"), "old a");
  EXPECT_EQ(toltest::ReadBytes(t + "DATA\\B.TXT"), "new b");
  EXPECT_TRUE(std::filesystem::exists(toltest::Wide(t + "README.TXT"))) << "installed under its expanded name";
}

TEST(InstallWindow, RefusedTargetFolderEndsWithoutChanges) {
  scenario::Medium medium;
  toltest::ScratchFolder target;
  medium.WriteScript("[CopyFile]\nFile1=(App)\\A.TXT\n");
  medium.WriteText("A.TXT", "a");
  e2e::Process p = e2e::Process::Start(medium.SetupExe(), {});
  // This script has no [Title] section, and the window then bears the caption Tollik.
  auto main = MainWindow(p, "Tollik");
  ASSERT_TRUE(main.has_value());
  std::optional<e2e::Control> start;
  ASSERT_TRUE(e2e::WaitUntil([&] { return (start = e2e::FindChild(*main, "Button", "セットアップ開始(&S)")) && start->enabled; }, kWait));
  auto folder = e2e::FindChild(*main, "Edit", "C:\\Program Files\\");
  // NEW does not exist below the scratch folder, which is what brings the question about making
  // it.
  ASSERT_TRUE(folder && e2e::TypeText(folder->hwnd, target.File("NEW\\")));
  ASSERT_TRUE(e2e::Click(start->hwnd));
  e2e::MessageBoxInfo box = NextBox(p, "フォルダ作成");
  EXPECT_EQ(box.text, target.File("NEW\\") + "\r\rこのフォルダは存在しません．\r作成してもよろしいですか？");
  ASSERT_TRUE(e2e::AnswerMessageBox(box, IDNO));
  box = NextBox(p, "セットアップ中止");
  EXPECT_EQ(box.text, "セットアップを続行できませんでした．");
  ASSERT_TRUE(e2e::AnswerMessageBox(box, IDOK));
  DWORD code = 99;
  ASSERT_TRUE(p.WaitExit(kWait, &code));
  EXPECT_EQ(code, 0u);
  // Neither NEW nor a file was made: the refusal comes before the first change to the disk.
  EXPECT_EQ(target.EntryCount(), 0u);
}

}  // namespace
