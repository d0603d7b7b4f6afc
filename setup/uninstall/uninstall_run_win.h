// The uninstall run: removes what the record lists, reports what it could not remove.
#pragma once

#include <string>

#include "setup/install/globals.h"
#include "setup/install/run_view.h"

namespace tol {

class UninstallRun {
 public:
  UninstallRun(MainGlobals& globals, RunView& view);
  // Every way out ends the program through the view's FinishAndClose.
  void Run();

  const std::string& FailureLog() const { return failureLog_; }
  int FailureCount() const { return failureCount_; }
  RunOutcome Outcome() const { return outcome_; }

 private:
  void DeleteFiles();
  void DeleteShortcuts();
  void RemoveFolders();
  void RemoveFolder(const char* tag, const std::string& folder);
  void DeleteRegistryKeys();
  void Report();
  void Fail(const char* tag, const char* kind, const std::string& path, const std::string& reason);

  MainGlobals& g_;
  RunView& view_;
  std::string failureLog_;
  int failureCount_ = 0;
  RunOutcome outcome_ = RunOutcome::NotStarted;
};

// Whether the folder that held a link may be removed once empty: a program group below
// a Start-menu folder, never a special folder itself (desktop, Start menu, its programs,
// Startup, Send To, per user or for all users).
bool RemovableLinkFolder(const std::string& folder);

}  // namespace tol
