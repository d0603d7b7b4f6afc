#include "pathedge.h"

#include <vector>

namespace tol {
namespace {

char ModeOf(std::string_view mode) { return mode.empty() ? '\0' : mode.front(); }

}  // namespace

std::string AddEdgeSlash(std::string_view Path, std::string_view Mode) {
  std::string path(Path);
  char mode = ModeOf(Mode);
  if (mode == 'T' && (path.empty() || path.front() != '\\')) path.insert(path.begin(), '\\');
  if (mode == 'B' && (path.empty() || path.back() != '\\')) path.push_back('\\');
  return path;
}

std::string RemoveEdgeSlash(std::string_view Path, std::string_view Mode) {
  char mode = ModeOf(Mode);
  if (mode == 'T' && !Path.empty() && Path.front() == '\\') Path.remove_prefix(1);
  if (mode == 'B' && !Path.empty() && Path.back() == '\\') Path.remove_suffix(1);
  return std::string(Path);
}

std::string JoinPath(std::string_view Folder, std::string_view Name) {
  return RemoveEdgeSlash(Folder, "B") + AddEdgeSlash(Name, "T");
}

std::string CanonicalPath(std::string_view path) {
  std::string text(path);
  for (char& c : text)
    if (c == '/') c = '\\';
  std::string_view rest = text;
  const bool endsWithSlash = !rest.empty() && rest.back() == '\\';

  // The root, which ".." never leaves: a drive ("C:\" or "C:"), a UNC share whose server
  // and share names come first among the names, a lone "\", or nothing.
  std::string root;
  std::size_t fixedNames = 0;
  const bool drive = rest.size() >= 2 && rest[1] == ':' &&
                     ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'));
  if (drive) {
    root = rest.substr(0, 2);
    rest.remove_prefix(2);
    if (!rest.empty() && rest.front() == '\\') root += '\\';
  } else if (rest.starts_with("\\\\")) {
    root = "\\\\";
    fixedNames = 2;
  } else if (!rest.empty() && rest.front() == '\\') {
    root = "\\";
  }

  std::vector<std::string_view> names;
  while (!rest.empty()) {
    std::size_t cut = rest.find('\\');
    std::string_view name = rest.substr(0, cut);
    rest.remove_prefix(cut == std::string_view::npos ? rest.size() : cut + 1);
    if (name.empty()) continue;
    if (names.size() < fixedNames) {
      names.push_back(name);
      continue;
    }
    // Only "." and ".." themselves step: ".. " and "..." are ordinary names.
    if (name == ".") continue;
    if (name == "..") {
      if (names.size() > fixedNames) names.pop_back();
      continue;
    }
    names.push_back(name);
  }

  // Windows drops the trailing dots and blanks of the final name alone ("X.DLL. " opens
  // X.DLL, "A. \B" keeps its "A. "); a final name of dots and blanks only leaves the "\"
  // before it.
  bool finalSlash = endsWithSlash;
  if (!endsWithSlash && names.size() > fixedNames) {
    std::string_view& last = names.back();
    while (!last.empty() && (last.back() == '.' || last.back() == ' ')) last.remove_suffix(1);
    if (last.empty()) {
      names.pop_back();
      finalSlash = true;
    }
  }

  std::string result = root;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) result += '\\';
    result += names[i];
  }
  if (finalSlash && !result.empty() && result.back() != '\\') result += '\\';
  return result;
}

}  // namespace tol
