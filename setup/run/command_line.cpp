#include "setup/run/command_line.h"

#include "setup/script/pathedge.h"

namespace tol {
namespace {

bool Blank(char c) { return static_cast<unsigned char>(c) <= ' '; }

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// True when the argument starts with the switch name (given in upper case); the rest is
// left in *value.
bool SwitchWithValue(const std::string& argument, std::string_view name, std::string* value) {
  if (argument.size() < name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (AsciiUpper(argument[i]) != name[i]) return false;
  *value = argument.substr(name.size());
  return true;
}

// A full path: a drive letter with ":\" or a "\\server\share" path.
bool FullPath(const std::string& path) {
  bool drive = path.size() >= 3 && ((AsciiUpper(path[0]) >= 'A' && AsciiUpper(path[0]) <= 'Z') && path[1] == ':' &&
                                    path[2] == '\\');
  bool network = path.size() >= 3 && path[0] == '\\' && path[1] == '\\' && path[2] != '\\';
  return drive || network;
}

}  // namespace

std::vector<std::string> CommandArguments(std::string_view commandLine) {
  std::vector<std::string> arguments;
  std::size_t pos = 0;
  for (bool programName = true;; programName = false) {
    while (pos < commandLine.size() && Blank(commandLine[pos])) ++pos;
    if (pos >= commandLine.size()) break;
    std::string argument;
    while (pos < commandLine.size() && !Blank(commandLine[pos])) {
      if (commandLine[pos] == '"') {
        ++pos;
        while (pos < commandLine.size() && commandLine[pos] != '"') argument += commandLine[pos++];
        if (pos < commandLine.size()) ++pos;
      } else {
        argument += commandLine[pos++];
      }
    }
    if (!programName) arguments.push_back(std::move(argument));
  }
  return arguments;
}

Switches ParseSwitches(const std::vector<std::string>& arguments) {
  Switches s;
  // Every argument is read, so that a log named after a wrong switch still tells of it;
  // the first error is the one kept.
  auto fail = [&s](std::string error) {
    if (s.error.empty()) s.error = std::move(error);
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (i == 0 && (a.empty() || a[0] != '/')) continue;  // the program's own argument
    std::string value;
    if (a.size() == 2 && a[0] == '/' && AsciiUpper(a[1]) == 'S') {
      s.unattended = true;
    } else if (SwitchWithValue(a, "/PASSIVE", &value) && value.empty()) {
      s.passive = true;
    } else if (SwitchWithValue(a, "/ALLUSERS", &value) && value.empty()) {
      s.allUsers = true;
    } else if (SwitchWithValue(a, "/NORESTART", &value) && value.empty()) {
      s.noRestart = true;
    } else if (SwitchWithValue(a, "/D=", &value)) {
      if (value.empty()) {
        fail("/D= にフォルダが指定されていません．");
      } else if (!FullPath(value)) {
        fail("/D= にはドライブから始まる完全なパスを指定してください：" + value);
      } else {
        // One final backslash, however many the quoting rules of the caller left.
        while (value.size() > 3 && value.back() == '\\') value.pop_back();
        s.folder = AddEdgeSlash(value, "B");
      }
    } else if (SwitchWithValue(a, "/LOG=", &value)) {
      if (value.empty())
        fail("/LOG= にファイルが指定されていません．");
      else
        s.logFile = value;
    } else {
      fail("知らないスイッチです：" + a);
    }
  }
  return s;
}

}  // namespace tol
