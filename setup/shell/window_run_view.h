// The main window as the view of a run.
#pragma once

#include "setup/run/run_view.h"

class TfrmMain;

class WindowRunView : public tol::RunView {
 public:
  explicit WindowRunView(TfrmMain& form) : form_(form) {}
  void SetStatus(const std::string& text) override;
  int Ask(const std::string& text, const std::string& caption, unsigned flags) override;
  void ShowErrorLog(const std::string& caption, const std::string& log) override;
  void ShowProgressFrame(bool visible) override;
  void SetProgress(int percent) override;
  void Pause(int milliseconds) override;
  void* OwnerWindow() override;
  void FinishAndClose() override;

 protected:
  TfrmMain& form_;
};

// The window of /PASSIVE: the status line and the progress only. No box is shown (the
// unattended answer is taken and logged), no pause paces the run, the progress stays
// shown once the copying has begun, and the window closes when the caller is done.
class ProgressOnlyRunView : public WindowRunView {
 public:
  using WindowRunView::WindowRunView;
  void ShowProgressFrame(bool visible) override;
  int Ask(const std::string& text, const std::string& caption, unsigned flags) override;
  void ShowErrorLog(const std::string&, const std::string&) override {}
  void Pause(int) override;
  void FinishAndClose() override {}
};
