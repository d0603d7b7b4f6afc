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

 private:
  TfrmMain& form_;
};
