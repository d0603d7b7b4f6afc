// The uninstall run: removes what the record lists, reports what it could not remove.
#pragma once

#include <string>
#include <vector>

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
  // The listed files other than the record (records false), or the record (true).
  void DeleteFiles(bool records);
  void DeleteOneFile(const std::string& path);
  // Removal at the next restart; false when the system refuses it.
  bool Schedule(const std::string& path);
  bool EmptyAfterRestart(const std::string& folder);
  void DeleteShortcuts();
  void RemoveFolders();
  void RemoveFolder(const char* tag, const std::string& folder);
  void DeleteRegistryKeys();
  void DeleteEntry(const std::string& keyPath);
  void Report();
  void Fail(const char* tag, const char* kind, const std::string& path, const std::string& reason);

  MainGlobals& g_;
  RunView& view_;
  std::string failureLog_;
  int failureCount_ = 0;
  std::vector<std::string> scheduled_;  // upper-cased paths removed at the next restart
  RegistryView registryView_ = RegistryView::Bits64;  // the view of the install, as its record says
  RunOutcome outcome_ = RunOutcome::NotStarted;
};

// Whether the folder that held a link may be removed once empty: a folder below one of
// the places of links (desktop, Start menu, its programs, Startup, Send To, per user or
// for all users), never a place itself and never a folder outside them.
bool RemovableLinkFolder(const std::string& folder);

}  // namespace tol
