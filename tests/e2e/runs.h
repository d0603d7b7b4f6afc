// Unattended and window runs of the real program for the cases about trust and data
// safety: a product of the test's own, its logs and entry, and the throwaway files and
// keys that no run may touch.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "common/testfiles.h"
#include "e2e/driver.h"
#include "e2e/medium.h"

namespace runs {

inline constexpr int kWait = 60000;
inline const std::string kUninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// The two registry views of HKEY_LOCAL_MACHINE\SOFTWARE that an install may use.
inline constexpr REGSAM kViews[] = {KEY_WOW64_32KEY, KEY_WOW64_64KEY};

// A suffix that makes the names of one test run its own.
std::string Tick();

// How a run ended (99 when it did not end in time), and its /LOG= lines.
struct Ended {
  DWORD code = 99;
  std::vector<std::string> log;
  // True when a log line starts with the text (and holds the other one).
  bool Logged(const std::string& start, const std::string& holding = "") const;
};

// The lines of a /LOG= file, without its byte-order mark and line ends; none when it is missing.
std::vector<std::string> LogLines(const std::string& path);

// Runs a command line (with "/LOG=<file>" added) to its end; a run still going after
// kWait is ended.
Ended Run(const std::string& commandLine, const std::string& logFile);
// The command line of a program and its arguments.
std::string CommandLine(const std::string& exe, const std::vector<std::string>& args);

// A product of the test's own: a medium whose script's title is the product's name,
// the target folder C:\<name>\ and the Add/Remove Programs entry <name>, in whichever
// registry view the install chose. The folder, the entry and the keys HKCU\Software\<name>
// and HKLM\SOFTWARE\<name> (in both views) are removed at the end.
class Product {
 public:
  explicit Product(const std::string& what);  // name "Tol<what><tick>"
  ~Product();
  Product(const Product&) = delete;
  Product& operator=(const Product&) = delete;

  // The script: a title line, then the body.
  void Script(const std::string& body) { medium.WriteScript("[Title]\nSetup=" + name + "\n" + body); }
  // SETUP.EXE /S /D=<target> and the switches given.
  Ended Install(const std::vector<std::string>& more = {});
  // The entry's QuietUninstallString, exactly as the registry holds it.
  Ended Uninstall();
  // Any command line of the product's own (the window's uninstall, a changed one).
  Ended RunLine(const std::string& commandLine);
  std::string Entry() const { return kUninstallKey + "\\" + name; }
  bool EntryThere() const;
  // A value of the entry; "<none>" when there is none.
  std::string EntryValue(const std::string& value) const;
  std::string Record() const { return target + "UNSETUP.INI"; }
  // A fresh log file for a run that the test starts itself.
  std::string NewLog();

  scenario::Medium medium;
  const std::string name;
  const std::string target;  // ends with "\"

 private:
  toltest::ScratchFolder logs_;
  int runs_ = 0;
};

// A scratch file C:\TolVictim<tick>\V.TXT and a throwaway key HKCU\Software\TolVictim<tick>
// with a value: what another product or the user owns. Removed at the end.
class Victim {
 public:
  explicit Victim(const std::string& tick = Tick());
  ~Victim();
  Victim(const Victim&) = delete;
  Victim& operator=(const Victim&) = delete;
  bool FileThere() const;
  bool KeyThere() const;

  const std::string folder;  // ends with "\"
  const std::string file;
  const std::string key;  // below HKEY_CURRENT_USER
};

// The profile text (CR LF lines) with one line added at the top of the section, which is
// appended when it is missing.
std::string WithLine(std::string profile, const std::string& section, const std::string& line);

// Buttons (check boxes too) are found by the start of their text, whatever access key follows.
std::optional<e2e::Control> FindButton(HWND window, const std::string& textStart);
// The main window of a started run, once that button is enabled.
std::optional<HWND> WaitForButton(const e2e::Process& p, const std::string& caption, const std::string& button);
bool ClickButton(HWND window, const std::string& button);
// Waits for the next message box; checks its caption and answers it. False when none came.
bool Answer(const e2e::Process& p, const std::string& caption, int answer);

}  // namespace runs
