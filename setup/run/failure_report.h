// The failures of one run: each is a line of the report that the user may read at the end
// (a tag and the path) and a failed line of the log; the run goes on after each.
#pragma once

#include <string>

#include "setup/run/run_log.h"
#include "setup/run/run_view.h"

namespace tol {

class FailureReport {
 public:
  explicit FailureReport(RunLog& log) : log_(log) {}

  void Clear() {
    text_.clear();
    count_ = 0;
  }
  // A report line (tag and path) and a log line (logItem, or else the path, with the reason).
  void Fail(const char* tag, const char* kind, const std::string& path, const std::string& reason,
            const std::string& logItem = "");
  const std::string& Text() const { return text_; }
  int Count() const { return count_; }
  // After failures: the status line, and with the window the question whether to show the
  // details, which then are shown. Unattended, the log holds them.
  void Offer(RunView& view, bool unattended, const char* question, const char* caption) const;

 private:
  RunLog& log_;
  std::string text_;
  int count_ = 0;
};

}  // namespace tol
