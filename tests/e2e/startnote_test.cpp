// The notice program, driven from outside as a user sees it.
#include <gtest/gtest.h>

#include "e2e/driver.h"
#include "e2e/scenario.h"

namespace {

using scenario::Scaled;

constexpr int kWait = 15000;

HWND NoticeWindow(const e2e::Process& p) {
  auto window = e2e::WaitForWindow(p.Id(), "TolForm", "", kWait);
  EXPECT_TRUE(window.has_value());
  return window.value_or(nullptr);
}

TEST(StartNote, ShowsTheFixedNoticeWindow) {
  e2e::Process p = e2e::Process::Start(scenario::PathFromEnvironment("TOL_STARTNOTE_EXE"), {});
  HWND window = NoticeWindow(p);
  ASSERT_NE(window, nullptr);

  EXPECT_EQ(e2e::WindowText(window), " ");
  SIZE client = e2e::ClientSize(window);
  EXPECT_EQ(client.cx, Scaled(449));
  EXPECT_EQ(client.cy, Scaled(123));
  LONG style = scenario::StyleOf(window);
  EXPECT_EQ(style & WS_SYSMENU, 0) << "no system menu, so no close box";
  EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0) << "not resizable";
  EXPECT_EQ(style & WS_DLGFRAME, WS_DLGFRAME);

  // Centred on the work area.
  RECT work{}, frame{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  GetWindowRect(window, &frame);
  EXPECT_NEAR((frame.left + frame.right) / 2, (work.left + work.right) / 2, 1);
  EXPECT_NEAR((frame.top + frame.bottom) / 2, (work.top + work.bottom) / 2, 1);

  // The labels size themselves to their text: their width and height are not fixed.
  scenario::ExpectControls(
      window, {
                  {"Static", "", {8, 40, 40, 40}, true, true},
                  {"Static", "をクリックして\u3000『 ミルテ 』 を起動させてください。", {48, 56, -1, -1}, true, true},
                  {"Static", "デスクトップ\u3000または\u3000セットアップ・ホルダーの", {56, 16, -1, -1}, true, true},
                  {"Button", "終了", {192, 88, 75, 25}, true, true},
              });
  EXPECT_EQ(e2e::PixelAt(window, 2, 2), RGB(255, 255, 255));
  // The product icon: not the white of the window at the picture's centre.
  EXPECT_NE(e2e::PixelAt(window, Scaled(8 + 16), Scaled(40 + 16)), RGB(255, 255, 255));
  scenario::SaveScreenshot(window, "startnote");

  auto button = e2e::FindChild(window, "Button", "終了");
  ASSERT_TRUE(button.has_value());
  ASSERT_TRUE(e2e::Click(button->hwnd));
  DWORD code = 99;
  ASSERT_TRUE(p.WaitExit(kWait, &code));
  EXPECT_EQ(code, 0u);
}

TEST(StartNote, KeyboardEndsItAndTwoStartsGiveTwoWindows) {
  // Enter and Space on the focused button end the program, each in its own copy.
  const UINT keys[] = {VK_RETURN, VK_SPACE};
  std::vector<e2e::Process> copies;
  std::vector<HWND> windows;
  for (int i = 0; i < 2; ++i) {
    copies.push_back(e2e::Process::Start(scenario::PathFromEnvironment("TOL_STARTNOTE_EXE"), {}));
    windows.push_back(NoticeWindow(copies.back()));
    ASSERT_NE(windows.back(), nullptr);
  }
  EXPECT_NE(windows[0], windows[1]);
  for (int i = 0; i < 2; ++i) {
    auto button = e2e::FindChild(windows[i], "Button", "終了");
    ASSERT_TRUE(button.has_value());
    ASSERT_TRUE(e2e::PressKey(button->hwnd, keys[i]));
    DWORD code = 99;
    ASSERT_TRUE(copies[i].WaitExit(kWait, &code)) << "key " << keys[i];
    EXPECT_EQ(code, 0u);
  }
}

}  // namespace
