#include "pathedge.h"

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

}  // namespace tol
