// The program's command line: its arguments, and the switches that follow the argument
// the program has always read (the uninstall record), for unattended runs and a log.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tol {

// The arguments after the program's name: blanks end one outside quotes, and the quotes
// themselves are removed.
std::vector<std::string> CommandArguments(std::string_view commandLine);

struct Switches {
  bool unattended = false;                // /S: no window at all
  bool passive = false;                   // /PASSIVE: the window shows the run's progress only
  std::optional<std::string> folder;      // /D=<folder>, with a final "\"
  std::optional<std::string> logFile;     // /LOG=<file>
  bool allUsers = false;                  // /ALLUSERS: links in the places of all users
  bool noRestart = false;                 // /NORESTART: accepted; the program never restarts the machine
  std::string error;                      // why the command line cannot be used; "" when it can

  // No question is asked: /S, or /PASSIVE (with /S there is no window even so).
  bool NoQuestions() const { return unattended || passive; }
  // The run shows its progress in the window, and nothing else.
  bool ProgressOnly() const { return passive && !unattended; }
};

// Reads the switches. The first argument is a switch only when it starts with "/"; any
// other first argument is the program's own (the uninstall record) and is left alone.
// Switch names are matched without regard to letter case.
Switches ParseSwitches(const std::vector<std::string>& arguments);

// How the switches are written, for messages.
inline constexpr const char* kSwitchUsage = "SETUP.EXE [/S | /PASSIVE] [/D=<フォルダ>] [/LOG=<ファイル>] [/ALLUSERS] [/NORESTART]";

}  // namespace tol
