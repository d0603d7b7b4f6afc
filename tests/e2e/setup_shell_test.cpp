// The setup program's start and windows, driven from outside as a user sees them.
#include <gtest/gtest.h>

#include "e2e/driver.h"
#include "e2e/scenario.h"

namespace {

using scenario::Scaled;

// Starts the setup program with no arguments and no script beside it, and checks its two windows
// from outside: order, styles, layout, the close question and a second start. The fixture starts a
// fresh program for each test and keeps the handles of the main and the background window. Every
// test ends with CloseWithYes, which closes the program through its question and checks its exit
// code.
constexpr int kWait = 15000;
// The background window's own caption, which tells it apart from the main window, called Tollik
// while no script gives a title.
const std::string kBackCaption = "Tollik Version1.41(Build:0777)";

// Gives an empty optional when the window does not show in time; SetUp turns that into a failure.
std::optional<HWND> WindowTitled(const e2e::Process& p, const std::string& caption) {
  return scenario::WaitForMainWindow(p.Id(), caption, kWait);
}

class SetupShell : public ::testing::Test {
 protected:
  void SetUp() override {
    setup_ = e2e::Process::Start(scenario::PathFromEnvironment("TOL_SETUP_EXE"), {});
    auto main = WindowTitled(setup_, "Tollik");
    auto back = WindowTitled(setup_, kBackCaption);
    // A fatal failure in SetUp keeps the test body from running, so the tests use both handles
    // without checking them.
    ASSERT_TRUE(main && back);
    main_ = *main;
    back_ = *back;
  }

  // Ends the program through the close question, answered Yes.
  void CloseWithYes() {
    // Posted, not sent: SendMessage would wait until the close is handled, and so until the
    // question is answered, which only the next lines do.
    PostMessageW(main_, WM_CLOSE, 0, 0);
    auto box = e2e::WaitForMessageBox(setup_.Id(), kWait);
    ASSERT_TRUE(box.has_value());
    ASSERT_TRUE(e2e::AnswerMessageBox(*box, IDYES));
    // Starts at a value other than 0, so that an exit code of 0 can only come from WaitExit.
    DWORD code = 99;
    ASSERT_TRUE(setup_.WaitExit(kWait, &code));
    EXPECT_EQ(code, 0u);
  }

  e2e::Process setup_;
  HWND main_ = nullptr;
  HWND back_ = nullptr;
};

TEST_F(SetupShell, BackgroundWindowCoversTheDesktopBehindTheMainWindow) {
  EXPECT_TRUE(e2e::IsMaximized(back_));
  EXPECT_FALSE(IsWindowEnabled(back_)) << "disabled until the work is finished";
  EXPECT_EQ(scenario::StyleOf(back_) & WS_SYSMENU, 0) << "no system menu and no close box";
  // Waits, because a window can exist before it has painted itself. The spot at x = 4 lies left of
  // the title label, which starts at Scaled(16).
  EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::PixelAt(back_, 4, Scaled(200)) == RGB(0, 128, 128); }, kWait))
      << "teal background";
  // The title label is empty as long as no script gives a title, so it is looked up by its empty
  // text.
  auto title = e2e::FindChild(back_, "Static", "");
  ASSERT_TRUE(title.has_value());
  EXPECT_EQ(title->clientRectInParent.left, Scaled(16));
  EXPECT_EQ(title->clientRectInParent.right - title->clientRectInParent.left, Scaled(769));

  // The main window lies above the background window and takes the input.
  std::vector<HWND> order = e2e::TopWindows(setup_.Id());
  // The position in the window list, where a smaller number is nearer to the top. A window not in
  // the list gets the list's size, so a missing main window fails the comparison.
  auto at = [&](HWND h) { return std::find(order.begin(), order.end(), h) - order.begin(); };
  EXPECT_LT(at(main_), at(back_));
  EXPECT_TRUE(IsWindowEnabled(main_));
  scenario::SaveScreenshot(nullptr, "setup-start");
  CloseWithYes();
}

// Started without a script next to it, the window shows the start-up error state; the
// layout is the window's own.
TEST_F(SetupShell, MainWindowLayoutAndTheStatesWithoutAScript) {
  ASSERT_TRUE(e2e::WaitUntil(
      [&] {
        auto end = e2e::FindChild(main_, "Button", "終了(&E)");
        // The optional is tested first: the button may not have this caption yet in the early
        // rounds.
        return end && end->enabled;
      },
      kWait))
      << "the start-up ends in the error state";
  // The client area leaves out caption and borders, so the size does not depend on the Windows
  // theme.
  SIZE client = e2e::ClientSize(main_);
  EXPECT_EQ(client.cx, Scaled(489));
  EXPECT_EQ(client.cy, Scaled(313));
  LONG style = scenario::StyleOf(main_);
  EXPECT_EQ(style & WS_SYSMENU, WS_SYSMENU);
  // One test for three bits: the result is 0 only if none of them is set, so the window has no
  // minimize or maximize box and cannot be resized.
  EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0);

  // Places are relative to each control's own container. Controls inside hidden frames
  // are not visible to the user even where their own state is visible.
  scenario::ExpectControls(
      main_, {
                 {"Button", "メッセージ", {8, 8, 473, 89}, true, true},
                 {"Static", "セットアップ・アンセットアップ情報ファイルが見つかりません．\r", {8, 16, 457, 65}, true, true},
                 {"Button", "コピー進行状況", {8, 40, 457, 41}, false, true},
                 {"msctls_progress32", "", {8, 16, 401, 17}, false, true},
                 {"Static", "0%", {416, 16, 32, 17}, false, true},
                 {"Button", "セットアップフォルダ", {8, 104, 473, 49}, true, true},
                 {"Edit", "C:\\Program Files\\", {8, 16, 401, 24}, true, false},
                 {"Button", "参照(&R)", {416, 16, 49, 25}, true, false},
                 {"Button", "セットアップオプション", {8, 160, 473, 113}, true, true},
                 {"Button", "自動的に上書きする．", {8, 16, 457, 17}, true, false, BST_CHECKED},
                 {"Button", "ショートカットの作成", {8, 40, 457, 65}, true, true},
                 {"Button", "「デスクトップ」へ作成する．", {8, 16, 217, 17}, true, false, BST_CHECKED},
                 {"Button", "「スタートメニュー」へ作成する．", {232, 16, 217, 17}, true, false, BST_CHECKED},
                 {"Button", "「スタートアップ」へ作成する．", {8, 40, 217, 17}, true, false, BST_CHECKED},
                 {"Button", "「送る」へ作成する．", {232, 40, 217, 17}, true, false, BST_CHECKED},
                 {"Button", "", {8, 8, 473, 265}, false, true},
                 {"Edit", "", {8, 16, 457, 241}, false, true},
                 {"Button", "アンセットアップ開始(&S)", {48, 280, 185, 25}, true, false},
                 {"Button", "セットアップ開始(&S)", {48, 280, 185, 25}, true, false},
                 {"Button", "セットアップ続行(&C)", {48, 280, 185, 25}, false, false},
                 {"Button", "続行(&C)", {48, 280, 185, 25}, false, true},
                 {"Button", "終了(&E)", {256, 280, 185, 25}, true, true},
             });
  CloseWithYes();
}

TEST_F(SetupShell, SecondStartEndsAtOnceAndLeavesTheFirstAlone) {
  // Two rounds, so that the first extra start is also shown to leave things as they were for the
  // next one.
  for (int i = 0; i < 2; ++i) {
    e2e::Process second = e2e::Process::Start(scenario::PathFromEnvironment("TOL_SETUP_EXE"), {});
    DWORD code = 99;
    ASSERT_TRUE(second.WaitExit(kWait, &code));
    // Finding another copy running is a normal end, not an error.
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(e2e::TopWindows(second.Id(), false).empty());
  }
  // The fixture's program is the first one: it must still run, with its main window usable and the
  // background window still disabled.
  EXPECT_TRUE(setup_.Running());
  EXPECT_TRUE(IsWindowVisible(main_));
  EXPECT_TRUE(IsWindowEnabled(main_));
  EXPECT_FALSE(IsWindowEnabled(back_));
  CloseWithYes();
}

TEST_F(SetupShell, CloseQuestionAnsweredNoKeepsTheWindow) {
  // The main window's close box, and the close of the taskbar button (the application's
  // window), both ask first.
  auto application = e2e::WaitForWindow(
      setup_.Id(), [](HWND h) { return e2e::ClassName(h) == "TolApplication"; }, kWait);
  ASSERT_TRUE(application.has_value());
  // One round for each window; the answer No has to leave the program ready for the next close.
  for (HWND target : {main_, *application}) {
    PostMessageW(target, WM_CLOSE, 0, 0);
    auto box = e2e::WaitForMessageBox(setup_.Id(), kWait);
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->caption, "終了確認");
    EXPECT_EQ(box->text, "セットアップ・アンセットアップは終了していません．\rよろしいですか？");
    // Compares the whole list, so an extra button such as Cancel or another order would fail.
    EXPECT_EQ(box->buttonIds, (std::vector<int>{IDYES, IDNO}));
    // The question looks the same in both rounds, so one picture is enough.
    if (target == main_) scenario::SaveScreenshot(nullptr, "setup-close-question");
    ASSERT_TRUE(e2e::AnswerMessageBox(*box, IDNO));

    // Passes only if the program is still running when the time is up. The whole wait is spent
    // each time it passes, so it is much shorter than kWait.
    EXPECT_FALSE(setup_.WaitExit(1000));
    EXPECT_TRUE(IsWindowVisible(main_));
    // A message box disables its owner while it is open; after No the main window must take input
    // again.
    EXPECT_TRUE(IsWindowEnabled(main_));
    EXPECT_FALSE(IsWindowEnabled(back_)) << "not finished";
  }
  // After two refusals, Yes must still end the program.
  CloseWithYes();
}

}  // namespace
