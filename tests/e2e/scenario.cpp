/*
 * Gives the window tests their common steps: finding the program's main window, saving pictures
 * and comparing the controls of a window with a table of expected ones. Expected places are
 * written for 96 dpi and go through Scaled before they are compared. Differences are recorded
 * without stopping the test, so one run can report several.
 */
#include "e2e/scenario.h"

#include <cstdlib>
#include <filesystem>

#include "win/wide.h"

namespace scenario {

std::string PathFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable and an empty one look the same to callers.
  return value ? value : "";
}

std::optional<HWND> WaitForMainWindow(DWORD processId, const std::string& caption, int timeoutMs) {
  return e2e::WaitForWindow(
      processId,
      [&](HWND h) { return IsWindowVisible(h) && e2e::ClassName(h) == "TolForm" && e2e::WindowText(h) == caption; },
      timeoutMs);
}

void SaveScreenshot(HWND window, const std::string& name) {
  std::string folder = PathFromEnvironment("TOL_SCREENS");
  // Without the variable no pictures are wanted, so this is not a failure.
  if (folder.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(toltest::Wide(folder), ec);
  EXPECT_TRUE(e2e::SaveScreenshotPng(window, folder + "\\" + name + ".png")) << name;
}

int Scaled(int pixels) {
  // MulDiv rounds to the nearest pixel: 13 at 120 dpi is 16.25 and becomes 16. The temporary
  // device context lives until the end of the whole expression, so it is still valid during the
  // query.
  return MulDiv(pixels, GetDeviceCaps(win32::WindowDc(nullptr).Get().dc, LOGPIXELSY), 96);
}

LONG StyleOf(HWND window) { return GetWindowLongW(window, GWL_STYLE); }

void ExpectControls(HWND window, const std::vector<ExpectedControl>& expected) {
  std::vector<e2e::Control> children = e2e::Children(window);
  // A control that has met one expectation is not offered again, so two equal entries need two
  // controls.
  std::vector<bool> used(children.size(), false);
  for (const ExpectedControl& want : expected) {
    SCOPED_TRACE(std::string(want.className) + " [" + want.text + "]");
    // Among the controls of that class and text, the one at the expected place (several
    // empty edit boxes or labels may share class and text).
    std::size_t pick = children.size();
    for (std::size_t i = 0; i < children.size(); ++i) {
      const e2e::Control& c = children[i];
      if (used[i] || _stricmp(c.className.c_str(), want.className) != 0 || c.text != want.text) continue;
      const RECT& r = c.clientRectInParent;
      // In place, right and bottom hold width and height, not edges; a negative value leaves that
      // size unchecked.
      bool placed = r.left == Scaled(want.place.left) && r.top == Scaled(want.place.top) &&
                    (want.place.right < 0 || r.right - r.left == Scaled(want.place.right)) &&
                    (want.place.bottom < 0 || r.bottom - r.top == Scaled(want.place.bottom));
      // The first candidate is kept as a fallback, so a misplaced control is reported with its
      // wrong position instead of as missing. With candidates 1 and 4 and only 4 in place, pick
      // moves from 1 to 4.
      if (pick == children.size() || placed) pick = i;
      if (placed) break;
    }
    bool found = pick < children.size();
    if (found) {
      used[pick] = true;
      const e2e::Control& c = children[pick];
      const RECT& r = c.clientRectInParent;
      EXPECT_EQ(r.left, Scaled(want.place.left));
      EXPECT_EQ(r.top, Scaled(want.place.top));
      if (want.place.right >= 0) {
        EXPECT_EQ(r.right - r.left, Scaled(want.place.right));
      }
      if (want.place.bottom >= 0) {
        EXPECT_EQ(r.bottom - r.top, Scaled(want.place.bottom));
      }
      EXPECT_EQ(c.visible, want.visible);
      EXPECT_EQ(c.enabled, want.enabled);
      if (want.checkState >= 0) {
        EXPECT_EQ(c.checkState, want.checkState);
      }
    }
    EXPECT_TRUE(found);
  }
}

}  // namespace scenario
