// Drives our GUI programs from the outside, the way a user or a screen reader sees them:
// starts a program, finds its windows, reads texts and states, clicks, types, answers
// message boxes and takes screenshots. Every text is UTF-8. Every wait polls with a bound.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "win32/edge.h"

namespace e2e {

// How often the waits below look again.
inline constexpr int kPollMs = 50;
// The bound for one message sent to another program's window.
inline constexpr UINT kSendTimeoutMs = 5000;

// A started program. The destructor ends a program that still runs, so that no test
// leaves processes behind.
class Process {
 public:
  // Throws std::runtime_error when the program cannot be started.
  static Process Start(const std::string& exePath, const std::vector<std::string>& args,
                       const std::string& workDir = "");
  // Starts a whole command line as the system reads it, the way a registered command
  // (an Add/Remove Programs entry's, say) is started.
  static Process StartCommandLine(const std::string& commandLine);

  Process() = default;
  Process(Process&& other) noexcept;
  Process& operator=(Process&& other) noexcept;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process();

  DWORD Id() const { return id_; }
  // True when the program ended within the time; then *exitCode (when given) is its code.
  bool WaitExit(int timeoutMs, DWORD* exitCode = nullptr);
  bool Running() const;
  // Ends the program at once (exit code kKilledExitCode) and waits a little for its end.
  void Kill();

  static constexpr UINT kKilledExitCode = 0xDEAD;

 private:
  static Process Launch(const std::string& exePath, const std::string& line, const std::string& workDir);

  win32::UniqueHandle process_;
  win32::UniqueHandle thread_;
  DWORD id_ = 0;
};

// One argument as the Windows command-line rules (CommandLineToArgvW, the C runtime) read
// it back: quoted when it is empty or holds blanks or quotes, backslashes doubled before a quote.
std::string QuoteArgument(const std::string& arg);

// Polls `done` every kPollMs until it is true or the time is up; true when it became true.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs);

struct Control {
  HWND hwnd = nullptr;
  std::string className;
  std::string text;  // as the window holds it, with its & access markers
  bool enabled = false;
  bool visible = false;
  int checkState = -1;  // BST_* for buttons with a check style, -1 otherwise
  RECT rect{};          // in screen coordinates
  RECT clientRectInParent{};  // relative to the parent's client area
  int id = 0;
  LONG style = 0;
  LONG exStyle = 0;
};

std::string ClassName(HWND window);
// The window's text through WM_GETTEXT (answered by the window itself, also for the edit
// boxes of other programs), with GetWindowTextW when the window does not answer in time.
std::string WindowText(HWND window);
Control Describe(HWND window);

// Top-level windows of the process, in the system's Z order.
std::vector<HWND> TopWindows(DWORD processId, bool visibleOnly = true);
// The first top-level window of the process, shown or hidden, that `match` accepts.
std::optional<HWND> WaitForWindow(DWORD processId, const std::function<bool(HWND)>& match, int timeoutMs);
// A visible top-level window of that class (any class when empty) whose title contains the text.
std::optional<HWND> WaitForWindow(DWORD processId, const std::string& className,
                                  const std::string& titleSubstring, int timeoutMs);

// Every descendant, in the order the system gives (Z order, children after their parent).
std::vector<Control> Children(HWND parent);
// Class compared without case, text exactly (an empty className matches any class).
std::optional<Control> FindChild(HWND parent, const std::string& className, const std::string& text);
std::optional<Control> FindChildById(HWND parent, int id);
// A child window by its exact text, read without sending the program a message (it may be
// busy in a run and answer only between its steps); nullptr when there is none.
HWND FindChildQuietly(HWND parent, const std::string& text);

// Posts BM_CLICK to the button: the button presses itself, takes the focus, flips its own
// check state and sends BN_CLICKED to its parent, as on a real click. Posting never waits
// for the click's handler, which may run a nested message loop. False (and nothing posted)
// when it is no button, or it is hidden or disabled or lies in a disabled window (behind a
// modal box), since a user could not click it either.
bool Click(HWND button);
// Posts WM_COMMAND with that id (and BN_CLICKED) to the window.
bool PostCommand(HWND window, int commandId, HWND fromControl = nullptr);

// Input goes only where a user could put it: not into hidden, disabled or read-only controls.
// Replaces the text of an edit box with WM_SETTEXT; false when it is not taken in time.
bool TypeText(HWND edit, const std::string& text);
// Posts WM_CHAR for each UTF-16 unit, as typing would after the keys were translated.
bool TypeChars(HWND window, const std::string& text);
// Posts WM_KEYDOWN and WM_KEYUP of one virtual key (the program's TranslateMessage may
// turn them into WM_CHAR as well, as for a real key).
bool PressKey(HWND window, UINT virtualKey);

struct MessageBoxInfo {
  HWND hwnd = nullptr;
  std::string caption;
  std::string text;
  std::vector<std::string> buttons;  // texts, in the order of buttonIds
  std::vector<int> buttonIds;        // IDOK, IDYES, ...
};

// A message box: a visible top-level dialog (class #32770) of the process that holds only
// static texts and buttons. Its text is the static with id 0xFFFF, else the longest one.
std::optional<MessageBoxInfo> ReadMessageBox(HWND box);
std::optional<MessageBoxInfo> WaitForMessageBox(DWORD processId, int timeoutMs);
// Posts WM_COMMAND with the id of one of the box's buttons (IDYES, IDNO, IDOK, ...) to the
// box, as that button would, and waits up to timeoutMs for the box to close. False when
// there is no such button or the box stays open.
bool AnswerMessageBox(const MessageBoxInfo& box, int commandId, int timeoutMs = 5000);

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // 3 bytes a pixel, rows top to bottom
};

// The window as it shows on the screen (the whole screen for nullptr), at its full size:
// the parts outside the screen are black.
std::optional<Image> Capture(HWND window);
bool SaveScreenshotPng(HWND window, const std::string& pngPath);

bool IsMaximized(HWND window);
SIZE ClientSize(HWND window);
// The colour on the screen at that point of the window's client area; CLR_INVALID when
// the point cannot be read.
COLORREF PixelAt(HWND window, int clientX, int clientY);

}  // namespace e2e
