/*
 * Turns the events of a run into tab-separated lines and counts them for the closing summary. The
 * public methods update the counts first and then hand their fields to Line, which alone talks to
 * the sink.
 */
#include "setup/run/run_log.h"

namespace tol {
namespace {

// Tabs and line ends inside a field would break the line's form.
void AppendField(std::string& line, std::string_view field) {
  // Each such character becomes one space, so a CR LF pair leaves two.
  for (char c : field) line += (c == '\t' || c == '\r' || c == '\n') ? ' ' : c;
}

}  // namespace

void RunLog::Line(std::initializer_list<std::string_view> fields) {
  if (!sink_) return;
  std::string line;
  bool first = true;
  for (std::string_view field : fields) {
    if (!first) line += '\t';
    first = false;
    AppendField(line, field);
  }
  while (!line.empty() && line.back() == '\t') line.pop_back();
  sink_->Append(line);
}

void RunLog::Step(std::string_view what) { Line({"step", what}); }

// For example, the verbs created, scheduled, kept and skipped, once each, give 2 done, 1 scheduled
// and 1 kept; skipped changes no count. A verb not named here counts as done.
void RunLog::Item(std::string_view verb, std::string_view kind, std::string_view item, std::string_view detail) {
  if (verb == "kept") {
    ++kept_;
  } else if (verb == "scheduled") {
    ++done_;
    ++scheduled_;
  } else if (verb != "skipped") {
    ++done_;
  }
  Line({verb, kind, item, detail});
}

void RunLog::Failed(std::string_view kind, std::string_view item, std::string_view reason) {
  ++failed_;
  Line({"failed", kind, item, reason});
}

void RunLog::Message(std::string_view text) { Line({"message", text}); }

void RunLog::Summary(std::string_view mode, std::string_view outcome, int exitCode) {
  std::string text = std::string(mode) + " " + std::string(outcome) + ": " + std::to_string(done_) + " done, " +
                     std::to_string(failed_) + " failed, " + std::to_string(kept_) + " kept; exit code " +
                     std::to_string(exitCode);
  Line({"summary", text});
}

}  // namespace tol
