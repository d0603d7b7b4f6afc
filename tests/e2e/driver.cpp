// Processes, windows, controls, input and message boxes. Screenshots are in capture.cpp.
#include "e2e/driver.h"

#include <algorithm>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "win/wide.h"

namespace e2e {

using toltest::Narrow;
using toltest::Wide;

// ---- processes

std::string QuoteArgument(const std::string& arg) {
  // An empty argument must be quoted too, since otherwise it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) return arg;
  std::string out = "\"";
  // Length of the current run of backslashes, held back until the next character shows how to
  // write it. For a\"b the run is 1 when the quote comes, so 2 * 1 + 1 = 3 backslashes go before
  // the quote.
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are literal unless a quote follows: then each one is doubled and the
    // quote itself is escaped.
    out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    out += c;
    backslashes = 0;
  }
  out.append(backslashes * 2, '\\');  // the closing quote follows them
  out += '"';
  return out;
}

// The path serves both as the application name and as the first word of the line, so Windows does
// not have to search for the program.
Process Process::Start(const std::string& exePath, const std::vector<std::string>& args,
                       const std::string& workDir) {
  // The program's name is read up to the next quote, without escapes.
  std::string line = "\"" + exePath + "\"";
  for (const std::string& arg : args) line += " " + QuoteArgument(arg);
  return Launch(exePath, line, workDir);
}

// With no path, Launch passes a null application name and Windows takes the program from the
// line's first word. The caller does all the quoting.
Process Process::StartCommandLine(const std::string& commandLine) { return Launch("", commandLine, ""); }

Process Process::Launch(const std::string& exePath, const std::string& line, const std::string& workDir) {
  // CreateProcessW may write into the command line, so it needs a buffer of its own that can be
  // changed.
  std::wstring wideLine = Wide(line);
  std::wstring wideDir = Wide(workDir);
  std::wstring wideExe = Wide(exePath);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  // An empty workDir becomes null, which starts the child in this process's current directory.
  if (!CreateProcessW(exePath.empty() ? nullptr : wideExe.c_str(), wideLine.data(), nullptr, nullptr, FALSE, 0,
                      nullptr, workDir.empty() ? nullptr : wideDir.c_str(), &startup, &info)) {
    throw std::runtime_error("cannot start " + line + ": error " + std::to_string(GetLastError()));
  }
  Process p;
  p.process_.Reset(info.hProcess);
  p.thread_.Reset(info.hThread);
  p.id_ = info.dwProcessId;
  return p;
}

// Moving a plain number only copies it, so the id is set to 0 in the source explicitly.
Process::Process(Process&& other) noexcept
    : process_(std::move(other.process_)), thread_(std::move(other.thread_)), id_(std::exchange(other.id_, 0)) {}

Process& Process::operator=(Process&& other) noexcept {
  if (this != &other) {
    // The process held so far is ended first, as nothing would own it once its handle is replaced.
    // The check for self-assignment keeps a process from killing itself here.
    Kill();
    process_ = std::move(other.process_);
    thread_ = std::move(other.thread_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

// A child never outlives its Process object, even when a test leaves early. Processes that the
// child started itself are not ended.
Process::~Process() { Kill(); }

bool Process::WaitExit(int timeoutMs, DWORD* exitCode) {
  if (process_.Get() == nullptr) return false;
  // Without the clamp a timeout of -1 would turn into INFINITE. On every false return exitCode
  // stays untouched.
  if (WaitForSingleObject(process_.Get(), static_cast<DWORD>(std::max(timeoutMs, 0))) != WAIT_OBJECT_0) return false;
  DWORD code = 0;
  if (!GetExitCodeProcess(process_.Get(), &code)) return false;
  if (exitCode != nullptr) *exitCode = code;
  return true;
}

bool Process::Running() const {
  return process_.Get() != nullptr && WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT;
}

void Process::Kill() {
  if (!Running()) return;
  TerminateProcess(process_.Get(), kKilledExitCode);
  // TerminateProcess only begins the end of the process, so this waits up to five seconds for it
  // to be really gone.
  WaitForSingleObject(process_.Get(), 5000);
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(std::max(timeoutMs, 0));
  // The condition is tested before the deadline, so it runs at least once even with a timeout of
  // 0.
  while (!done()) {
    if (GetTickCount64() >= deadline) return false;
    Sleep(kPollMs);
  }
  return true;
}

// ---- windows and controls

namespace {

// A plain SendMessage would block the test for as long as the other program hangs. The return
// value tells only whether the message was handled; the window's answer is in result.
bool SendBounded(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD_PTR* result) {
  return SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, kSendTimeoutMs, result) != 0;
}

bool SameAsciiNoCase(const std::string& a, const std::string& b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool HasCheckStyle(LONG style) {
  // The button type is a number in the low bits, not a set of flags. A bit test for BS_CHECKBOX
  // (2) would also accept a group box (7).
  switch (style & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
    case BS_3STATE:
    case BS_AUTO3STATE:
      return true;
    default:
      return false;
  }
}

// What a user can click or type into: shown, and neither it nor a window around it disabled.
bool UserCanReach(HWND window) {
  if (!IsWindow(window) || !IsWindowVisible(window)) return false;
  const HWND desktop = GetDesktopWindow();
  // IsWindowVisible already takes the parents into account, but IsWindowEnabled looks at one
  // window only, hence the walk up to the desktop.
  for (HWND w = window; w != nullptr && w != desktop; w = GetAncestor(w, GA_PARENT)) {
    if (!IsWindowEnabled(w)) return false;
  }
  return true;
}

// Turns the LPARAM back into the caller's callable. The pointer stays valid because the
// enumeration ends before the caller returns. The result is always TRUE, so a callback cannot stop
// early.
template <typename Callback>
BOOL CALLBACK Visit(HWND window, LPARAM callback) {
  (*reinterpret_cast<Callback*>(callback))(window);
  return TRUE;
}

template <typename Callback>
void EnumerateChildren(HWND parent, Callback&& callback) {
  using C = std::remove_reference_t<Callback>;
  // This reaches descendants at every depth, not just direct children.
  EnumChildWindows(parent, Visit<C>, reinterpret_cast<LPARAM>(&callback));
}

template <typename Callback>
void EnumerateTopWindows(Callback&& callback) {
  using C = std::remove_reference_t<Callback>;
  EnumWindows(Visit<C>, reinterpret_cast<LPARAM>(&callback));
}

}  // namespace

std::string ClassName(HWND window) {
  wchar_t name[256] = {};
  int n = GetClassNameW(window, name, 256);
  return Narrow(std::wstring_view(name, n > 0 ? n : 0));
}

std::string WindowText(HWND window) {
  DWORD_PTR length = 0;
  // The window is asked by message because GetWindowTextW does not fetch the text of a control in
  // another process. That call is the fallback when the window does not answer in time.
  if (SendBounded(window, WM_GETTEXTLENGTH, 0, 0, &length)) {
    // WM_GETTEXT counts the terminator in the buffer size: a length of 5 needs 6 units, and the
    // resize below drops the spare one.
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (SendBounded(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), &copied)) {
      text.resize(std::min<std::size_t>(copied, length));
      return Narrow(text);
    }
  }
  wchar_t buffer[1024] = {};
  int n = GetWindowTextW(window, buffer, 1024);
  return Narrow(std::wstring_view(buffer, n > 0 ? n : 0));
}

Control Describe(HWND window) {
  Control c;
  c.hwnd = window;
  c.className = ClassName(window);
  c.text = WindowText(window);
  c.enabled = IsWindowEnabled(window) != FALSE;
  c.visible = IsWindowVisible(window) != FALSE;
  c.style = GetWindowLongW(window, GWL_STYLE);
  c.exStyle = GetWindowLongW(window, GWL_EXSTYLE);
  c.id = static_cast<int>(GetWindowLongPtrW(window, GWLP_ID));
  // Only check boxes and radio buttons are asked for a state; for other controls checkState keeps
  // its initial value.
  if (SameAsciiNoCase(c.className, "Button") && HasCheckStyle(c.style)) {
    DWORD_PTR state = 0;
    if (SendBounded(window, BM_GETCHECK, 0, 0, &state)) c.checkState = static_cast<int>(state);
  }
  GetWindowRect(window, &c.rect);
  c.clientRectInParent = c.rect;
  // A RECT is treated as two points, its corners, which are converted from screen to parent client
  // coordinates.
  MapWindowPoints(nullptr, GetAncestor(window, GA_PARENT), reinterpret_cast<POINT*>(&c.clientRectInParent), 2);
  return c;
}

std::vector<HWND> TopWindows(DWORD processId, bool visibleOnly) {
  std::vector<HWND> found;
  EnumerateTopWindows([&](HWND window) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == processId && (!visibleOnly || IsWindowVisible(window))) found.push_back(window);
  });
  return found;
}

std::optional<HWND> WaitForWindow(DWORD processId, const std::function<bool(HWND)>& match, int timeoutMs) {
  std::optional<HWND> found;
  WaitUntil(
      [&] {
        // Hidden windows are offered too, so match has to test visibility itself if it matters.
        for (HWND window : TopWindows(processId, false)) {
          if (match(window)) {
            found = window;
            return true;
          }
        }
        return false;
      },
      timeoutMs);
  return found;
}

std::optional<HWND> WaitForWindow(DWORD processId, const std::string& className, const std::string& titleSubstring,
                                  int timeoutMs) {
  return WaitForWindow(
      processId,
      [&](HWND window) {
        // An empty class name or title substring accepts any window in that respect.
        return IsWindowVisible(window) && (className.empty() || SameAsciiNoCase(ClassName(window), className)) &&
               WindowText(window).find(titleSubstring) != std::string::npos;
      },
      timeoutMs);
}

std::vector<Control> Children(HWND parent) {
  std::vector<Control> controls;
  EnumerateChildren(parent, [&](HWND child) { controls.push_back(Describe(child)); });
  return controls;
}

std::optional<Control> FindChild(HWND parent, const std::string& className, const std::string& text) {
  for (Control& c : Children(parent)) {
    if ((className.empty() || SameAsciiNoCase(c.className, className)) && c.text == text) return std::move(c);
  }
  return std::nullopt;
}

namespace {

struct QuietSearch {
  std::wstring text;
  HWND found = nullptr;
};

BOOL CALLBACK MatchQuietly(HWND child, LPARAM data) {
  auto* search = reinterpret_cast<QuietSearch*>(data);
  wchar_t buffer[512] = {};
  GetWindowTextW(child, buffer, 512);  // another program's window: no message is sent
  // The comparison is exact and case-sensitive, and the buffer limits it to texts of up to 511
  // units.
  if (search->text != buffer) return TRUE;
  search->found = child;
  return FALSE;
}

}  // namespace

HWND FindChildQuietly(HWND parent, const std::string& text) {
  QuietSearch search{Wide(text)};
  EnumChildWindows(parent, &MatchQuietly, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::optional<Control> FindChildById(HWND parent, int id) {
  std::optional<HWND> found;
  EnumerateChildren(parent, [&](HWND child) {
    // The enumeration cannot be stopped, so the test of found keeps the first match.
    if (!found && GetWindowLongPtrW(child, GWLP_ID) == id) found = child;
  });
  if (!found) return std::nullopt;
  return Describe(*found);
}

// ---- input

bool Click(HWND button) {
  if (!SameAsciiNoCase(ClassName(button), "Button") || !UserCanReach(button)) return false;
  // Posted, not sent: a click that opens a modal dialog would otherwise hold the caller until it
  // closes. True means queued, not yet handled.
  return PostMessageW(button, BM_CLICK, 0, 0) != 0;
}

bool PostCommand(HWND window, int commandId, HWND fromControl) {
  const WPARAM command = MAKEWPARAM(commandId, BN_CLICKED);
  return PostMessageW(window, WM_COMMAND, command, reinterpret_cast<LPARAM>(fromControl)) != 0;
}

bool TypeText(HWND edit, const std::string& text) {
  if (!UserCanReach(edit)) return false;
  // WM_SETTEXT would change a read-only edit as well, which a user cannot do.
  if (SameAsciiNoCase(ClassName(edit), "Edit") && (GetWindowLongW(edit, GWL_STYLE) & ES_READONLY)) return false;
  std::wstring wide = Wide(text);
  DWORD_PTR result = 0;
  // Replaces the whole text. It must be sent, as the system carries the string to the other
  // process only during the call.
  return SendBounded(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()), &result) && result == TRUE;
}

bool TypeChars(HWND window, const std::string& text) {
  if (!UserCanReach(window)) return false;
  // One WM_CHAR goes out per UTF-16 unit, so a character outside the basic plane takes two
  // messages.
  for (wchar_t unit : Wide(text)) {
    if (!PostMessageW(window, WM_CHAR, unit, 1)) return false;
  }
  return true;
}

bool PressKey(HWND window, UINT virtualKey) {
  if (!UserCanReach(window)) return false;
  // Repeat count 1 in the low word, scan code from bit 16. Left arrow, scan code 0x4B, gives
  // 0x014B0001 with the extended bit and 0xC14B0001 on release.
  DWORD down = 1 | MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC) << 16;
  switch (virtualKey) {
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: case VK_HOME: case VK_END:
    case VK_PRIOR: case VK_NEXT: case VK_INSERT: case VK_DELETE:
      down |= 1u << 24;  // keys of the extended block
      break;
    default:
      break;
  }
  const DWORD up = down | 1u << 30 | 1u << 31;  // previous state down, now released
  return PostMessageW(window, WM_KEYDOWN, virtualKey, static_cast<LPARAM>(down)) &&
         PostMessageW(window, WM_KEYUP, virtualKey, static_cast<LPARAM>(up));
}

// ---- message boxes

std::optional<MessageBoxInfo> ReadMessageBox(HWND box) {
  if (ClassName(box) != "#32770" || !IsWindowVisible(box)) return std::nullopt;
  MessageBoxInfo info;
  info.hwnd = box;
  info.caption = WindowText(box);
  std::optional<std::string> idText;
  std::string longest;
  for (const Control& c : Children(box)) {
    if (SameAsciiNoCase(c.className, "Button")) {
      if (!c.visible) continue;
      info.buttons.push_back(c.text);
      info.buttonIds.push_back(c.id);
    } else if (SameAsciiNoCase(c.className, "Static")) {
      // The id -1 marks the message text; it may be read back as 16 bits, 0xFFFF. The longest
      // static text stands in if that one is missing or empty.
      if (c.id == 0xFFFF || c.id == -1) idText = c.text;
      if (c.text.size() > longest.size()) longest = c.text;
    } else {
      return std::nullopt;  // a dialog of the program, not a message box
    }
  }
  if (info.buttons.empty()) return std::nullopt;
  info.text = idText && !idText->empty() ? *idText : longest;
  return info;
}

std::optional<MessageBoxInfo> WaitForMessageBox(DWORD processId, int timeoutMs) {
  std::optional<MessageBoxInfo> found;
  // Each try overwrites found, so after a timeout it is empty.
  WaitForWindow(processId, [&](HWND window) { return (found = ReadMessageBox(window)).has_value(); }, timeoutMs);
  return found;
}

bool AnswerMessageBox(const MessageBoxInfo& box, int commandId, int timeoutMs) {
  std::optional<Control> button = FindChildById(box.hwnd, commandId);
  if (!button || !SameAsciiNoCase(button->className, "Button") || !UserCanReach(button->hwnd)) return false;
  if (!PostCommand(box.hwnd, commandId, button->hwnd)) return false;
  // Success means that the box has gone or is hidden, not merely that the command was posted.
  return WaitUntil([&] { return !IsWindow(box.hwnd) || !IsWindowVisible(box.hwnd); }, timeoutMs);
}

bool IsMaximized(HWND window) { return IsZoomed(window) != FALSE; }

SIZE ClientSize(HWND window) {
  // Zeroed first, so a failed call yields a size of 0 by 0.
  RECT r{};
  GetClientRect(window, &r);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

}  // namespace e2e
