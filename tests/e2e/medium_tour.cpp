// A scripted user for any medium: installs it through the windows of its SETUP.EXE,
// answering each question as a user who agrees would, then uninstalls it as Add/Remove
// Programs starts the uninstall. With a screenshots folder, a picture of each state and
// the logs of both runs (install.log, uninstall.log) land there. scripts/try-medium.sh
// runs it under Wine.
// Usage: medium_tour.exe <medium folder> [<screenshots folder>]
// Exit code 0 when the install and the uninstall ran to their end, 1 when a step did not
// come (what was missing is printed), 2 for a bad command line.
#include <windows.h>

#include <cstdio>
#include <exception>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "e2e/driver.h"
#include "win32/edge.h"

namespace {

constexpr int kWait = 30000;               // for a window, a button or a question to come
constexpr int kRunLimit = 30 * 60 * 1000;  // for one run of a large medium
constexpr const char* kUninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

void Say(std::string text) {
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::string WithSlash(std::string path) {
  if (path.empty() || path.back() != '\\') path += '\\';
  return path;
}

BOOL CALLBACK AddShown(HWND window, LPARAM windows) {
  if (IsWindowVisible(window)) reinterpret_cast<std::set<HWND>*>(windows)->insert(window);
  return TRUE;
}

// The visible top-level windows of every program.
std::set<HWND> ShownWindows() {
  std::set<HWND> windows;
  EnumWindows(AddShown, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

// A string value of a key of the uninstall key's entries, "" when there is none.
std::string EntryValue(HKEY entries, const std::wstring& entry, const wchar_t* name) {
  wchar_t buffer[2048] = {};
  DWORD size = sizeof buffer - sizeof(wchar_t);
  if (RegGetValueW(entries, entry.c_str(), name, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS) return {};
  return win32::Narrow(buffer);
}

// The uninstall command of the Add/Remove Programs entry whose product lies in `target`,
// in either registry view; "" when there is none.
std::string UninstallCommand(const std::string& target) {
  for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
    win32::UniqueKey entries;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, win32::Wide(kUninstallKey).c_str(), 0, KEY_READ | view, entries.Put()) !=
        ERROR_SUCCESS)
      continue;
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
      DWORD length = 256;
      if (RegEnumKeyExW(entries.Get(), i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      const std::string location = EntryValue(entries.Get(), name, L"InstallLocation");
      if (!location.empty() && CompareStringOrdinal(win32::Wide(WithSlash(location)).c_str(), -1,
                                                    win32::Wide(WithSlash(target)).c_str(), -1, TRUE) == CSTR_EQUAL)
        return EntryValue(entries.Get(), name, L"UninstallString");
    }
  }
  return {};
}

class Tour {
 public:
  Tour(std::string medium, std::string screens) : medium_(WithSlash(medium)), screens_(std::move(screens)) {}

  int Run() {
    if (!Install()) return 1;
    if (!Uninstall()) return 1;
    if (!ProgressOnly()) return 1;
    Say(failures_ ? "done; the runs reported failures or stopped at a question (see the pictures and the logs)" : "done");
    return 0;
  }

 private:
  // A picture of the screen, named by its number in the tour and the state.
  void Shot(const std::string& state) {
    if (screens_.empty()) return;
    char number[8];
    std::snprintf(number, sizeof number, "%02d", ++shots_);
    const std::string file = screens_ + "\\tour-" + number + "-" + state + ".png";
    Say(std::string(e2e::SaveScreenshotPng(nullptr, file) ? "  picture " : "  no picture ") + file);
  }
  std::vector<std::string> LogArgument(const char* name) const {
    if (screens_.empty()) return {};
    return {"/LOG=" + screens_ + "\\" + name};
  }

  // Our main form of the process: the one that holds the button, shown or not; nullptr
  // when a message box comes instead, or nothing.
  HWND MainWindow(DWORD pid, const char* button) {
    HWND found = nullptr;
    bool box = false;
    e2e::WaitUntil(
        [&] {
          for (HWND w : e2e::TopWindows(pid)) {
            if (e2e::ClassName(w) == "TolForm" && e2e::FindChild(w, "Button", button)) found = w;
            box = box || e2e::ReadMessageBox(w).has_value();
          }
          return found != nullptr || box;
        },
        kWait);
    return found;
  }
  // The texts that the window shows in its labels.
  static std::string Shown(HWND window) {
    std::string texts;
    for (const auto& c : e2e::Children(window))
      if (c.visible && _stricmp(c.className.c_str(), "Static") == 0 && !c.text.empty())
        texts += (texts.empty() ? "" : " / ") + c.text;
    return texts;
  }
  std::optional<e2e::Control> Ready(HWND window, const char* text, int timeoutMs = kWait) {
    std::optional<e2e::Control> b;
    e2e::WaitUntil([&] { return (b = e2e::FindChild(window, "Button", text)) && b->enabled && b->visible; }, timeoutMs);
    return b && b->enabled && b->visible ? b : std::nullopt;
  }

  // Answers the questions of a run until its program ends: each message box by its
  // caption, the failure details closed after their picture, the progress pictured once.
  bool Follow(e2e::Process& program, HWND main, const char* detailsCaption, const char* done) {
    std::set<std::string> pictured;
    const DWORD start = GetTickCount();
    while (program.Running()) {
      if (GetTickCount() - start > static_cast<DWORD>(kRunLimit)) {
        Say("the run did not end in time");
        return false;
      }
      if (auto box = e2e::WaitForMessageBox(program.Id(), 200)) {
        Answer(*box, pictured, done);
        continue;
      }
      auto progress = e2e::FindChild(main, "Button", "コピー進行状況");
      if (progress && progress->visible && pictured.insert("progress").second) Shot("progress");
      auto details = e2e::FindChild(main, "Button", detailsCaption);
      if (details && details->visible) {
        Shot("failure-details");
        auto goOn = Ready(main, "続行(&C)");
        if (goOn) e2e::Click(goOn->hwnd);
        e2e::WaitUntil([&] { auto d = e2e::FindChild(main, "Button", detailsCaption); return !d || !d->visible; }, kWait);
      }
    }
    return true;
  }

  void Answer(const e2e::MessageBoxInfo& box, std::set<std::string>& pictured, const char* done) {
    struct Question {
      const char* caption;
      const char* state;
      int answer;
      bool failure;
    };
    static const Question questions[] = {
        {"フォルダ作成", "folder-question", IDYES, false},
        {"上書き確認", "overwrite-question", IDYES, false},
        {"使用中のファイル", "file-in-use", IDCANCEL, true},
        {"ファイル削除の確認", "confirm", IDYES, false},
        {"警告", "failure-question", IDYES, true},
        {"完了", "", IDOK, false},
    };
    const Question* question = nullptr;
    for (const auto& q : questions)
      if (box.caption == q.caption) question = &q;
    const std::string state = !question ? "message" : *question->state ? question->state : done;
    if (pictured.insert(state).second) Shot(state);
    Say("  " + box.caption + ": " + box.text);
    int answer = question ? question->answer : 0;
    bool offered = false;
    for (int id : box.buttonIds) offered = offered || id == answer;
    if (!offered) answer = box.buttonIds.empty() ? IDOK : box.buttonIds.front();  // a notice: its one button
    if (!question || question->failure) ++failures_;
    e2e::AnswerMessageBox(box, answer);
  }

  bool Install() {
    Say("install: " + medium_ + "SETUP.EXE");
    const std::set<HWND> before = ShownWindows();
    e2e::Process setup = e2e::Process::Start(medium_ + "SETUP.EXE", LogArgument("install.log"));
    HWND main = MainWindow(setup.Id(), "セットアップ開始(&S)");
    if (!main) {
      if (auto box = e2e::WaitForMessageBox(setup.Id(), kWait)) {
        Shot("message");
        Say("  " + box->caption + ": " + box->text);
        e2e::AnswerMessageBox(*box, box->buttonIds.empty() ? IDOK : box->buttonIds.front());
      }
      Say("no setup window came");
      return false;
    }
    if (auto goOn = Ready(main, "セットアップ続行(&C)", 3000)) {
      Shot("readme");
      e2e::Click(goOn->hwnd);
    }
    auto start = Ready(main, "セットアップ開始(&S)");
    if (!start) {
      Shot("stopped");
      Say("the setup screen did not come; the window says: " + Shown(main));
      return false;
    }
    for (const auto& child : e2e::Children(main))
      if (child.visible && _stricmp(child.className.c_str(), "Edit") == 0 && target_.empty()) target_ = child.text;
    Shot("choices");
    Say("  target folder " + target_);
    e2e::Click(start->hwnd);
    if (!Follow(setup, main, "作成・コピー処理失敗\u3000詳細表示", "completed")) return false;

    // The file that the script opens at the end: a window that was not there before.
    HWND opened = nullptr;
    e2e::WaitUntil(
        [&] {
          for (HWND w : ShownWindows())
            if (!before.count(w) && (GetWindowLongW(w, GWL_STYLE) & WS_CAPTION) == WS_CAPTION) opened = w;
          return opened != nullptr;
        },
        5000);
    if (opened) {
      // Painted: its controls are there and it has answered a message after them.
      e2e::WaitUntil([&] { return !e2e::Children(opened).empty(); }, kWait);
      SendMessageTimeoutW(opened, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, e2e::kSendTimeoutMs, nullptr);
      RedrawWindow(opened, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
      Shot("opened");
      Say("  opened at the end: " + e2e::WindowText(opened));
      PostMessageW(opened, WM_CLOSE, 0, 0);
      e2e::WaitUntil([&] { return !IsWindow(opened) || !IsWindowVisible(opened); }, kWait);
    }
    return true;
  }

  bool Uninstall() {
    const std::string command = UninstallCommand(target_);
    if (command.empty()) {
      Say("no Add/Remove Programs entry for " + target_);
      return false;
    }
    const std::vector<std::string> log = LogArgument("uninstall.log");
    Say("uninstall: " + command);
    e2e::Process uninstall = e2e::Process::StartCommandLine(command + (log.empty() ? "" : " " + e2e::QuoteArgument(log[0])));
    HWND main = MainWindow(uninstall.Id(), "アンセットアップ開始(&S)");
    auto start = main ? Ready(main, "アンセットアップ開始(&S)") : std::nullopt;
    if (!start) {
      if (auto box = e2e::WaitForMessageBox(uninstall.Id(), 1000)) {
        Shot("message");
        Say("  " + box->caption + ": " + box->text);
        e2e::AnswerMessageBox(*box, box->buttonIds.empty() ? IDOK : box->buttonIds.front());
      }
      Say("the uninstall screen did not come");
      return false;
    }
    Shot("uninstall");
    e2e::Click(start->hwnd);
    return Follow(uninstall, main, "削除処理失敗\u3000詳細表示", "uninstalled");
  }

  // The same install and uninstall with progress only (/PASSIVE), as a package manager
  // starts them: no question, and the window closes by itself.
  bool ProgressOnly() {
    Say("install with progress only: SETUP.EXE /PASSIVE /D=" + target_);
    std::vector<std::string> args = {"/PASSIVE", "/D=" + target_};
    for (const auto& a : LogArgument("install-passive.log")) args.push_back(a);
    if (!FollowProgressOnly(e2e::Process::Start(medium_ + "SETUP.EXE", args), "progress-only")) return false;
    const std::string command = UninstallCommand(target_);
    if (command.empty()) {
      Say("no Add/Remove Programs entry for " + target_);
      return false;
    }
    const std::vector<std::string> log = LogArgument("uninstall-passive.log");
    Say("uninstall with progress only: " + command + " /PASSIVE");
    return FollowProgressOnly(
        e2e::Process::StartCommandLine(command + " /PASSIVE" + (log.empty() ? "" : " " + e2e::QuoteArgument(log[0]))),
        "");
  }
  // Waits for the end of a run with progress only; a picture once its progress shows (the
  // frame stays to the end, and the end stays in sight for a moment). False when it did
  // not end or asked a question.
  bool FollowProgressOnly(e2e::Process p, const std::string& state) {
    bool pictured = state.empty();
    DWORD code = 99;
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < static_cast<DWORD>(kWait) && !p.WaitExit(0, &code)) {
      for (HWND w : e2e::TopWindows(p.Id(), false)) {
        if (IsWindowVisible(w) && e2e::ClassName(w) == "#32770") {
          Say("  a question came, which a run with progress only never asks");
          return false;
        }
        const HWND frame = pictured ? nullptr : e2e::FindChildQuietly(w, "コピー進行状況");
        if (!frame || !IsWindowVisible(frame)) continue;
        Sleep(200);
        Shot(state);
        pictured = true;
      }
    }
    Say("  exit code " + std::to_string(code));
    if (code != 0) ++failures_;
    return code != 99;
  }

  std::string medium_, screens_, target_;
  int shots_ = 0;
  int failures_ = 0;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2 || argc > 3) {
    Say("usage: medium_tour.exe <medium folder> [<screenshots folder>]");
    return 2;
  }
  std::string screens = argc == 3 ? win32::Narrow(argv[2]) : "";
  if (!screens.empty()) CreateDirectoryW(argv[2], nullptr);
  try {
    return Tour(win32::Narrow(argv[1]), screens).Run();
  } catch (const std::exception& e) {
    Say(std::string("the tour stopped: ") + e.what());
    return 1;
  }
}
