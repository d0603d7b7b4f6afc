/*
 * Gathers a run's failures into one report text while logging each as it happens, then offers that
 * text once at the end.
 */
#include "setup/run/failure_report.h"

#include <windows.h>

#include "setup/run/texts.h"

namespace tol {

void FailureReport::Fail(const char* tag, const char* kind, const std::string& path, const std::string& reason,
                         const std::string& logItem) {
  text_ += std::string(tag) + path + "\r\n";
  ++count_;
  log_.Failed(kind, logItem.empty() ? path : logItem, reason);
}

void FailureReport::Offer(RunView& view, bool unattended, const char* question, const char* caption) const {
  if (count_ == 0) return;
  view.SetStatus(run_texts::kSomeFailed);
  // The status line is already set here; an unattended run must not stop at a question.
  if (unattended) return;
  if (view.Ask(question, run_texts::kWarningCaption, MB_YESNO | MB_ICONEXCLAMATION) == IDYES)
    view.ShowErrorLog(caption, text_);
}

}  // namespace tol
