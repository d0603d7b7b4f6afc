// The log file of a run that /LOG=<file> asks for.
#pragma once

#include <string_view>

#include "setup/run/run_log.h"
#include "win32/edge.h"

namespace tol {

// A log file that /LOG=<file> names: UTF-8 with a byte-order mark and CR LF line ends,
// written line by line as the run goes, so that it holds everything up to an abrupt end.
class LogFile : public LogSink {
 public:
  LogFile() = default;
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;
  // Creates (or empties) the file; false, with the system's error code kept, when it cannot.
  bool Open(std::string_view path);
  unsigned long OpenError() const { return openError_; }
  bool IsOpen() const { return file_.Valid(); }
  void Append(std::string_view line) override;

 private:
  win32::UniqueFile file_;
  unsigned long openError_ = 0;
};

}  // namespace tol
