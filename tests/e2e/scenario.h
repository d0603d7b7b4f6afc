// Shared pieces of the end-to-end scenarios: where the programs are, screenshots, and
// the expected place of a control.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "e2e/driver.h"

namespace scenario {

// A path handed over by the test run in an environment variable (Windows form).
std::string PathFromEnvironment(const char* name);

// The shown main window of our programs (a TolForm) of the process with that caption.
std::optional<HWND> WaitForMainWindow(DWORD processId, const std::string& caption, int timeoutMs);

// Saves a screenshot of the window (or the screen) in the run's screenshot folder.
void SaveScreenshot(HWND window, const std::string& name);

// What a control should look like: class, text, parent-relative place in 96-DPI pixels
// (a width or height of -1 is not checked), and its states.
struct ExpectedControl {
  const char* className;
  std::string text;
  RECT place;  // left, top, right, bottom
  bool visible;
  bool enabled;
  int checkState = -1;
};

// Finds each expected control among the window's descendants by class and text (the
// first one not yet matched) and checks place and states.
void ExpectControls(HWND window, const std::vector<ExpectedControl>& expected);

// The window's style bits.
LONG StyleOf(HWND window);

// Pixels of a 96-DPI layout on this display.
int Scaled(int pixels);

}  // namespace scenario
