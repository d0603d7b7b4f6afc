// The test display works: a real window with a Japanese caption and a standard control.
#include <windows.h>

#include <gtest/gtest.h>

#include "win32/edge.h"

namespace {

TEST(Display, WindowsAndControlsKeepJapaneseText) {
  const wchar_t* caption = L"\x30BB\x30C3\x30C8\x30A2\x30C3\x30D7";  // セットアップ
  // STATIC is a class the system registers itself, so a top-level frame can be had without a
  // window procedure of the test's own.
  HWND frame = CreateWindowExW(0, L"STATIC", caption, WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(frame, nullptr) << "no display: " << GetLastError();
  HWND button = CreateWindowExW(0, L"BUTTON", L"\x7D42\x4E86", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 80,
                                24, frame, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(button, nullptr);
  ShowWindow(frame, SW_SHOW);
  UpdateWindow(frame);
  wchar_t text[32] = {};
  GetWindowTextW(frame, text, 32);
  EXPECT_STREQ(text, caption);
  GetWindowTextW(button, text, 32);
  EXPECT_STREQ(text, L"\x7D42\x4E86");
  // The temporary owner lives to the end of the full expression, so the context is still held
  // while GetDeviceCaps reads it.
  EXPECT_GT(GetDeviceCaps(win32::WindowDc(frame).Get().dc, LOGPIXELSY), 0);
  // Destroying the frame destroys its child button with it.
  DestroyWindow(frame);
}

}  // namespace
