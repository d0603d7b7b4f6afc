// The uninstall run: removes what the record lists, reports what it could not remove.
#pragma once

#include <string>
#include <vector>

#include "setup/run/failure_report.h"
#include "setup/run/globals.h"
#include "setup/run/run_view.h"

namespace tol {

class UninstallRun {
 public:
  UninstallRun(MainGlobals& globals, RunView& view);
  // Every way out ends the program through the view's FinishAndClose.
  void Run();

  const std::string& FailureLog() const { return failures_.Text(); }
  int FailureCount() const { return failures_.Count(); }
  RunOutcome Outcome() const { return outcome_; }

 private:
  // The listed files other than the record (records false), or the record (true).
  void DeleteFiles(bool records);
  void DeleteOneFile(const std::string& path);
  void DeleteShortcuts();
  void RemoveFolders();
  void RemoveFolder(const char* tag, const std::string& folder);
  void DeleteRegistryKeys();
  // From a shared key: the values that the installs wrote in it or below it, then the
  // keys that they created there once empty; a key that stays is a failure line.
  void DeleteSharedKeyPart(const std::string& entry, const RegistryKeyEntry& key, RegistryView view);
  void DeleteEntry(const std::string& keyPath);

  MainGlobals& g_;
  RunView& view_;
  FailureReport failures_;
  bool restart_ = false;  // something goes at the next restart
  RegistryView registryView_ = RegistryView::Bits64;  // the view of the install, as its record says
  RunOutcome outcome_ = RunOutcome::NotStarted;
};

// Whether the folder that held a link may be removed once empty: a folder below one of
// the places of links (desktop, Start menu, its programs, Startup, Send To, per user or
// for all users), never a place itself and never a folder outside them.
bool RemovableLinkFolder(const std::string& folder);

// Deletes the record's copy in the temporary folder, when this run wrote it.
void DropRecordCopy(MainGlobals& globals);

}  // namespace tol
