/*
 * Runs the program from a command line to its end and hands back the exit code with the log lines,
 * so that a test can judge a run by its traces. Install and Uninstall of a product both go through
 * RunLine, which gives each run a new log file. Product and Victim set up their files in the
 * constructor and clean up in the destructor, so the cleanup also happens when a failed assertion
 * leaves the test early. The button and message box helpers are for tests that drive the windows
 * themselves.
 */
#include "e2e/runs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "e2e/scenario.h"
#include "win/system_probe.h"
#include "win/wide.h"

namespace runs {

using toltest::Wide;

std::string Tick() { return std::to_string(GetTickCount()); }

// Both conditions must hold for the same line; an empty second text matches any line.
bool Ended::Logged(const std::string& start, const std::string& holding) const {
  return std::any_of(log.begin(), log.end(), [&](const std::string& l) {
    return l.rfind(start, 0) == 0 && l.find(holding) != std::string::npos;
  });
}

std::vector<std::string> LogLines(const std::string& path) {
  std::vector<std::string> lines;
  if (!toltest::Exists(path)) return lines;
  std::string bytes = toltest::ReadBytes(path);
  std::size_t pos = bytes.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
  while (pos < bytes.size()) {
    std::size_t end = bytes.find("\r\n", pos);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(pos, end - pos));
    // Skips the CR LF. Text that ends with CR LF gives no extra empty line, while an empty line in
    // the middle is kept: "a", CR LF, CR LF, "b" gives "a", "" and "b". Without a final line end,
    // pos passes the size and the loop stops.
    pos = end + 2;
  }
  return lines;
}

std::string CommandLine(const std::string& exe, const std::vector<std::string>& args) {
  std::string line = "\"" + exe + "\"";
  for (const std::string& a : args) line += " " + e2e::QuoteArgument(a);
  return line;
}

Ended Run(const std::string& commandLine, const std::string& logFile) {
  Ended e;
  {
    // The inner block destroys the process object before the log is read, so the order of the two
    // steps matters.
    e2e::Process p = e2e::Process::StartCommandLine(commandLine + " " + e2e::QuoteArgument("/LOG=" + logFile));
    p.WaitExit(kWait, &e.code);
  }
  e.log = LogLines(logFile);
  return e;
}

// Members are initialised in the order of their declaration, so name must stay declared before
// target, which is built from it. The empty body gives the medium a valid title-only script until
// the test writes its own.
Product::Product(const std::string& what) : name("Tol" + what + Tick()), target("C:\\" + name + "\\") {
  Script("");
}

Product::~Product() {
  // With an error code remove_all reports failures instead of throwing, which a destructor must
  // not do.
  std::error_code ec;
  std::filesystem::remove_all(Wide(target), ec);
  for (REGSAM view : kViews) {
    toltest::DeleteTree(HKEY_LOCAL_MACHINE, Entry(), view);
    toltest::DeleteTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\" + name, view);
  }
  toltest::DeleteTree(HKEY_CURRENT_USER, "Software\\" + name);
}

Ended Product::Install(const std::vector<std::string>& more) {
  std::vector<std::string> args = {"/S", "/D=" + target};
  args.insert(args.end(), more.begin(), more.end());
  return RunLine(CommandLine(medium.SetupExe(), args));
}

Ended Product::Uninstall() {
  const std::string quiet = EntryValue("QuietUninstallString");
  // Without an entry there is nothing to run: the test is marked as failed and the result keeps
  // code 99 and an empty log.
  if (quiet == "<none>") {
    ADD_FAILURE() << "no entry " << Entry();
    return {};
  }
  return RunLine(quiet);
}

Ended Product::RunLine(const std::string& commandLine) { return Run(commandLine, NewLog()); }

// Counting up first gives run1.log, run2.log and so on, so no run reads the lines of an earlier
// one.
std::string Product::NewLog() { return logs_.File("run" + std::to_string(++runs_) + ".log"); }

bool Product::EntryThere() const {
  return std::any_of(std::begin(kViews), std::end(kViews),
                     [&](REGSAM view) { return toltest::KeyExists(HKEY_LOCAL_MACHINE, Entry(), view); });
}

// The first view that has the key decides, 32-bit before 64-bit, even if the value itself is
// missing there.
std::string Product::EntryValue(const std::string& value) const {
  for (REGSAM view : kViews)
    if (toltest::KeyExists(HKEY_LOCAL_MACHINE, Entry(), view))
      return toltest::RegString(HKEY_LOCAL_MACHINE, Entry(), value, view);
  return "<none>";
}

Victim::Victim(const std::string& tick)
    : folder("C:\\TolVictim" + tick + "\\"), file(folder + "V.TXT"), key("Software\\TolVictim" + tick) {
  std::filesystem::create_directories(Wide(folder));
  toltest::ScratchFolder::WriteAt(file, "not the product's");
  toltest::MakeKey(HKEY_CURRENT_USER, key);
}

Victim::~Victim() {
  std::error_code ec;
  std::filesystem::remove_all(Wide(folder), ec);
  toltest::DeleteTree(HKEY_CURRENT_USER, key);
}

// Comparing the content also catches a file that was overwritten rather than deleted.
bool Victim::FileThere() const { return toltest::Exists(file) && toltest::ReadBytes(file) == "not the product's"; }

bool Victim::KeyThere() const { return toltest::RegDword(HKEY_CURRENT_USER, key, "V") == 1; }

// For "[A]" with x=1 below it, adding y=2 to A puts y=2 directly under the header and x=1 after
// it. The header is searched together with its CR LF.
std::string WithLine(std::string profile, const std::string& section, const std::string& line) {
  const std::string header = "[" + section + "]\r\n";
  std::size_t at = profile.find(header);
  if (at == std::string::npos) {
    // Closes an unfinished last line, so that the new header starts on a line of its own.
    if (!profile.empty() && profile.back() != '\n') profile += "\r\n";
    return profile + header + line + "\r\n";
  }
  return profile.insert(at + header.size(), line + "\r\n");
}

std::optional<e2e::Control> FindButton(HWND window, const std::string& textStart) {
  // The first match wins, so the given start has to be long enough to single out one button.
  for (const e2e::Control& c : e2e::Children(window))
    if (_stricmp(c.className.c_str(), "Button") == 0 && c.text.rfind(textStart, 0) == 0) return c;
  return std::nullopt;
}

std::optional<HWND> WaitForButton(const e2e::Process& p, const std::string& caption, const std::string& button) {
  auto main = scenario::WaitForMainWindow(p.Id(), caption, kWait);
  if (!main) return std::nullopt;
  std::optional<e2e::Control> found;
  if (!e2e::WaitUntil([&] { return (found = FindButton(*main, button)) && found->enabled; }, kWait))
    return std::nullopt;
  // Returns the window, not the button; ClickButton looks the button up again.
  return main;
}

bool ClickButton(HWND window, const std::string& button) {
  auto found = FindButton(window, button);
  return found && e2e::Click(found->hwnd);
}

bool Answer(const e2e::Process& p, const std::string& caption, int answer) {
  auto box = e2e::WaitForMessageBox(p.Id(), kWait);
  if (!box) {
    ADD_FAILURE() << "no message box; waiting for " << caption;
    return false;
  }
  // A wrong caption is recorded but the box is answered all the same, so the run is not left
  // waiting.
  EXPECT_EQ(box->caption, caption) << box->text;
  return e2e::AnswerMessageBox(*box, answer);
}

}  // namespace runs
