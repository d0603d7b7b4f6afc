/*
 * Turns the tokens and paths of a script into real folders. A path is split into a head of token
 * length and a rest, the head is swapped for a folder held in MainGlobals, and the two are joined
 * again. The system folders must therefore be filled in before anything is resolved; (Boo) is
 * derived from WindowsFolder on each use.
 */
#include "setup/run/globals.h"

#include "setup/run/command_line.h"

#include "setup/script/pathedge.h"
#include "setup/script/script_keys.h"
#include "setup/script/textcodec.h"

namespace tol {

std::string ParentFolder(std::string_view path) {
  std::size_t cut = path.find_last_of("\\:");
  if (cut == std::string_view::npos) return "";
  std::string parent(path.substr(0, cut + 1));
  // The cut > 0 test keeps path[cut - 1] inside the text when the only separator is the first
  // character.
  if (parent.back() == '\\' && !(cut > 0 && (path[cut - 1] == ':' || path[cut - 1] == '\\'))) parent.pop_back();
  return parent;
}

std::string ProgramFilesFrom(std::string_view windowsFolder) {
  return RemoveEdgeSlash(ParentFolder(windowsFolder), "B") + "\\Program Files";
}

std::string BootFolder(std::string_view windowsFolder) {
  return RemoveEdgeSlash(ParentFolder(windowsFolder), "B");
}

namespace {

// The system folder that a token names: (Prg), (Win) and (Sys).
const std::string* SystemFolderOf(const MainGlobals& globals, std::string_view head) {
  // Null means that the head is none of these three; callers handle (App) and (Boo) themselves.
  if (head == script::kTokenPrg) return &globals.ProgramFilesFolder;
  if (head == script::kTokenWin) return &globals.WindowsFolder;
  if (head == script::kTokenSys) return &globals.SystemFolder;
  return nullptr;
}

}  // namespace

std::string ResolveEntryPath(MainGlobals& globals, std::string_view targetFolder, std::string_view entry) {
  auto [head, rest] = SplitHead(entry, script::kPathTokenLength);
  if (head == script::kTokenApp) {
    head = targetFolder;
  } else if (const std::string* folder = SystemFolderOf(globals, head)) {
    head = *folder;
  } else if (head == script::kTokenBoo) {
    head = BootFolder(globals.WindowsFolder) + "\\";
  }
  // Overwritten by each call, so read the halves before resolving another entry.
  globals.PathHead = head;
  globals.PathRest = rest;
  return JoinPath(head, rest);
}

bool HasPathToken(std::string_view entry) {
  const std::string head = SplitHead(entry, script::kPathTokenLength).first;
  for (const char* token : {script::kTokenApp, script::kTokenPrg, script::kTokenWin, script::kTokenSys, script::kTokenBoo})
    if (head == token) return true;
  return false;
}

std::string DefaultTargetFolder(const MainGlobals& globals, std::string_view raw) {
  auto [head, rest] = SplitHead(raw, script::kPathTokenLength);
  if (const std::string* folder = SystemFolderOf(globals, head)) {
    head = *folder;
  } else if (head == script::kTokenBoo) {
    head = BootFolder(globals.WindowsFolder);
  }
  // Nothing is inserted between head and rest: with Windows in C:\WINDOWS, (Boo)\TOOLS gives
  // C:\TOOLS\.
  return AddEdgeSlash(head + rest, "B");
}

std::string FileNamePart(std::string_view path) {
  std::size_t cut = path.find_last_of("\\:");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string FolderPart(std::string_view path) {
  std::size_t cut = path.find_last_of("\\:");
  // The cut includes the separator so that a colon survives: C:A.TXT gives C:.
  return cut == std::string_view::npos ? std::string() : RemoveEdgeSlash(path.substr(0, cut + 1), "B");
}

std::string FirstArgument(std::string_view commandLine) {
  std::vector<std::string> arguments = CommandArguments(commandLine);
  return arguments.empty() ? std::string() : arguments.front();
}

}  // namespace tol
