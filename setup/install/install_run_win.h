// The install run: the steps after the user pressed the start button, in their order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "setup/install/collect.h"
#include "setup/run/failure_report.h"
#include "setup/run/globals.h"
#include "setup/run/run_view.h"
#include "setup/run/tables.h"
#include "setup/script/profile.h"

#include "win32/edge.h"

namespace tol {

class InstallRun {
 public:
  InstallRun(MainGlobals& globals, RunView& view, InstallChoices choices);
  // Steps 2 to 14; every way out ends the program through the view's FinishAndClose.
  void Run();

  const std::string& FailureLog() const { return failures_.Text(); }
  int FailureCount() const { return failures_.Count(); }
  RunOutcome Outcome() const { return outcome_; }
  const RecordLists& Lists() const { return lists_; }
  // A file in use was scheduled to be replaced at the next restart (unattended runs).
  bool RestartNeeded() const { return restartNeeded_; }
  static constexpr int kPauseMs = 500;

 private:
  void Collect();
  // The files and trees, with their sizes for the progress bar.
  void CollectFiles(const ProfileSnapshot& script);
  void CollectFolderTrees(const ProfileSnapshot& script);
  bool CheckTargetFolder();
  void MergeOldRecord();
  void MakeFolders();
  void CopyFiles();
  void CopyFolderTrees();
  void CopyFolderTree(const FolderTree& tree);
  void MakeFolder(const std::string& path);
  // Whether files may be written into the folder: it is reached without a link on the way.
  // The folder is held open, so that it cannot be renamed or swapped while files go in.
  bool HoldFolder(const std::string& folder, std::string& why);
  bool TargetReachedDirectly();
  // One file of the medium put in place, with the overwrite question, the read-only and
  // in-use rules and its failure line; recorded only when this run wrote it. A file of a
  // tree comes with its size from the listing and does not pause.
  void PutFile(const std::string& source, std::string dest, const std::string& option,
               std::optional<std::int64_t> treeSize);
  // The progress after one more file of `bytes`; a paced one pauses after it.
  void Advance(std::int64_t bytes, bool paced);
  void MakeShortcuts();
  void WriteRegistry();
  void CopyUninstaller();
  void WriteRecord();
  enum class EntryOwner { Nobody, This, Other };
  EntryOwner OwnerOf(RegistryView view, const std::string& keyPath) const;
  std::string EntryKeyName();
  // The [Product] details of the Add/Remove Programs entry; false when one is not written.
  bool WriteProductDetails(const std::string& keyPath);
  void Complete();
  void OpenExecuteFile();
  // One of the fixed pauses, which an unattended run skips.
  void Pause();
  bool CarriedMediumWhole();
  std::string SourceOf(const std::string& destination) const;

  MainGlobals& g_;
  RunView& view_;
  InstallChoices choices_;
  RecordLists lists_;
  FailureReport failures_;
  std::int64_t totalBytes_ = 0;
  std::int64_t copiedBytes_ = 0;
  std::size_t filesToCopy_ = 0;  // numbered files and the trees' files
  std::size_t filesDone_ = 0;
  int shownPercent_ = -1;
  std::vector<FolderTree> trees_;
  std::int64_t installedBytes_ = 0;  // of the files this run wrote: the entry's EstimatedSize
  bool showProgress_ = true;
  bool restartNeeded_ = false;
  RunOutcome outcome_ = RunOutcome::NotStarted;
  std::string recordFile_;
  std::string heldFolder_;  // upper case; the folder that heldHandle_ holds
  win32::UniqueFile heldHandle_;
  // The entry of a merged record: replaced by this run's entry when that is another key.
  std::optional<RegistryView> earlierEntryView_;
  std::string earlierEntryKey_;
};

}  // namespace tol
