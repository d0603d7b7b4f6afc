// The log that an administrator asks for with /LOG=<file>: a line per step and per item,
// ending with a summary. Without a sink nothing is written, but the counts are kept.
#pragma once

#include <string>
#include <string_view>

namespace tol {

// Where the lines go (a file, or a list in tests). Each line comes without its line end.
class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void Append(std::string_view line) = 0;
};

// Lines are fields separated by tabs:
//   step     <what>
//   <verb>   <kind>  <item> [<detail>]   verbs: created copied expanded linked written
//                                               merged opened deleted scheduled kept
//                                               skipped failed
//   message  <text>
//   summary  <mode> <outcome>: <n> done, <n> failed, <n> kept; exit code <n>
class RunLog {
 public:
  void Attach(LogSink* sink) { sink_ = sink; }
  bool Attached() const { return sink_ != nullptr; }

  void Step(std::string_view what);
  // An item that was done (created, copied, ...); "kept" and "skipped" are counted apart,
  // and "scheduled" (left for the next restart) also on its own.
  void Item(std::string_view verb, std::string_view kind, std::string_view item, std::string_view detail = {});
  void Failed(std::string_view kind, std::string_view item, std::string_view reason);
  void Message(std::string_view text);
  void Summary(std::string_view mode, std::string_view outcome, int exitCode);

  int Done() const { return done_; }
  int FailedCount() const { return failed_; }
  int Kept() const { return kept_; }
  // Items left for the system to finish at the next restart.
  int Scheduled() const { return scheduled_; }

 private:
  void Line(std::initializer_list<std::string_view> fields);

  LogSink* sink_ = nullptr;
  int done_ = 0;
  int failed_ = 0;
  int kept_ = 0;
  int scheduled_ = 0;
};

}  // namespace tol
