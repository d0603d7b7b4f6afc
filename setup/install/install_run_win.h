// The install run: the steps after the user pressed the start button, in their order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "setup/install/collect.h"
#include "setup/install/globals.h"
#include "setup/install/run_view.h"
#include "setup/install/tables.h"
#include "setup/script/profile.h"

namespace tol {

class InstallRun {
 public:
  InstallRun(MainGlobals& globals, RunView& view, InstallChoices choices);
  // Steps 2 to 14; every way out ends the program through the view's FinishAndClose.
  void Run();

  const std::string& FailureLog() const { return failureLog_; }
  int FailureCount() const { return failureCount_; }
  RunOutcome Outcome() const { return outcome_; }
  const RecordLists& Lists() const { return lists_; }
  // A file in use was scheduled to be replaced at the next restart (unattended runs).
  bool RestartNeeded() const { return restartNeeded_; }
  static constexpr int kPauseMs = 500;

 private:
  void Collect();
  void CollectFolders();
  void CollectFiles();
  void CollectShortcuts();
  void CollectRegistry();
  void CollectExtraDeleteKeys();
  bool CheckTargetFolder();
  void MergeOldRecord();
  void MakeFolders();
  void CopyFiles();
  void CopyOneFile(std::size_t slot);
  void MakeShortcuts();
  void WriteRegistry();
  void CopyUninstaller();
  void ReportFailures();
  void WriteRecord();
  void Complete();
  void OpenExecuteFile();
  // A failure line of the report (tag and path), and in the log (the path, or logItem
  // when given) with the reason.
  void Fail(const char* tag, const char* kind, const std::string& path, const std::string& reason,
            const std::string& logItem = {});
  // One of the fixed pauses, which an unattended run skips.
  void Pause();
  std::string SourceOf(const std::string& destination) const;
  ScriptReader Reader() const;

  MainGlobals& g_;
  RunView& view_;
  InstallChoices choices_;
  RecordLists lists_;
  std::string failureLog_;
  int failureCount_ = 0;
  std::int64_t totalBytes_ = 0;
  std::int64_t copiedBytes_ = 0;
  bool showProgress_ = true;
  bool restartNeeded_ = false;
  RunOutcome outcome_ = RunOutcome::NotStarted;
  std::string recordFile_;
  std::optional<ProfileSnapshot> script_;  // the script while the entries are collected
};

}  // namespace tol
