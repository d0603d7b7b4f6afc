// Shell links in the shell's special folders.
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <utility>

namespace tol {

// An error of a run's step that the run turns into a failure line; its text is the path
// (or name) that the line names, its code the system's error code or HRESULT.
class RunError : public std::exception {
 public:
  RunError(std::string what, unsigned long code) : what_(std::move(what)), code_(code) {}
  const char* what() const noexcept override { return what_.c_str(); }
  unsigned long Code() const { return code_; }

 private:
  std::string what_;
  unsigned long code_;
};

// Makes the link <special folder>\<LinkName>.lnk to Target, with Target's folder as the
// working folder, creating one missing folder level for it. Returns the link's path, or
// "" when the special folder has no path. Throws RunError when the link object cannot
// be made, the link's folder cannot be created or the link not written. COM is not needed:
// the program writes the link file itself.
std::string CreateShortcut(std::string_view Target, std::string_view LinkName, int FolderId);

}  // namespace tol
