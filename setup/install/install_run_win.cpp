#include "setup/install/install_run_win.h"

#include <windows.h>
#include <shellapi.h>

#include "setup/install/collect.h"
#include "setup/install/expand_win.h"
#include "setup/run/texts.h"
#include "setup/script/fileio.h"
#include "setup/script/mapstring.h"
#include "setup/script/pathedge.h"
#include "setup/script/profile.h"
#include "setup/script/script_keys.h"
#include "setup/system/carried_medium_win.h"
#include "setup/system/files_win.h"
#include "setup/system/guard_win.h"
#include "setup/system/startup_win.h"
#include "setup/system/rights_win.h"
#include "win32/edge.h"
#include "win32/late_bound.h"

namespace tol {
namespace {

using namespace run_texts;

// The size of a file as a directory search reports it (a file of a medium carried in the
// program's file, as its index tells it); false when it is not found.
bool FileSize(const std::string& path, std::int64_t& size) {
  if (const CarriedMedium* medium = CarriedMedium::Get(); medium && medium->Covers(path)) {
    const pack::Entry* entry = medium->Find(path);
    if (!entry || entry->folder) return false;
    size = static_cast<std::int64_t>(entry->size);
    return true;
  }
  WIN32_FIND_DATAW data;
  if (!win32::UniqueFind(FindFirstFileW(Wide(path).c_str(), &data)).Valid()) return false;
  size = (static_cast<std::int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return true;
}

// Why a folder is not reached directly: the guard's own words, else the system's text.
std::string Unreached(Reach reach, unsigned long error) {
  const char* text = ReachText(reach);
  return *text ? std::string(text) : SystemErrorText(error);
}

bool DirectoryExists(const std::string& path) {
  DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Why the target folder was not made: the folder above it is missing (the target folder is
// made one level deep), or what the system says.
std::string TargetNotMade(const std::string& folder, unsigned long error) {
  const std::string parent = FolderPart(RemoveEdgeSlash(folder, "B"));
  if (!parent.empty() && !DirectoryExists(parent))
    return "the folder above it, " + AddEdgeSlash(parent, "B") +
           ", does not exist: setup makes the target folder one level deep only";
  return SystemErrorText(error);
}

}  // namespace

InstallRun::InstallRun(MainGlobals& globals, RunView& view, InstallChoices choices)
    : g_(globals), view_(view), choices_(std::move(choices)), failures_(globals.Log) {}

void InstallRun::Run() {
  if (!CarriedMediumWhole()) {
    view_.FinishAndClose();
    return;
  }
  view_.SetStatus(kCollecting);
  g_.Log.Step("collect");
  Collect();
  view_.SetStatus(kCheckingFolder);
  failures_.Clear();
  g_.Log.Step("target folder " + choices_.targetFolder);
  if (!CheckTargetFolder() || !TargetReachedDirectly()) {
    view_.FinishAndClose();
    return;
  }
  recordFile_ = RemoveEdgeSlash(choices_.targetFolder, "B") + "\\" + script::kRecordFileName;
  MergeOldRecord();
  g_.Log.Step("folders");
  MakeFolders();
  view_.ShowProgressFrame(showProgress_);
  // The trees first, so that numbered files may go into their folders.
  g_.Log.Step("folder trees");
  CopyFolderTrees();
  g_.Log.Step("files");
  CopyFiles();
  view_.ShowProgressFrame(false);
  heldHandle_.Close();
  heldFolder_.clear();
  g_.Log.Step(g_.AllUsers ? "shortcuts, for all users" : "shortcuts");
  MakeShortcuts();
  g_.Log.Step("registry");
  WriteRegistry();
  g_.Log.Step("uninstaller");
  CopyUninstaller();
  // The record and the entry come before the report, so that their failures are in it.
  g_.Log.Step("record");
  WriteRecord();
  failures_.Offer(view_, g_.Unattended, kReportQuestion, kReportCaption);
  Complete();
  OpenExecuteFile();
  outcome_ = RunOutcome::Finished;
  view_.FinishAndClose();
}

// A medium carried in the program's file is read whole and checked against its digests
// before anything is installed. The program holds its file against writing from its start,
// so the bytes checked are the bytes installed.
bool InstallRun::CarriedMediumWhole() {
  const CarriedMedium* medium = CarriedMedium::Get();
  if (!medium) return true;
  view_.SetStatus(kCheckingMedium);
  g_.Log.Step("check the medium");
  const std::string why = medium->CheckAll();
  if (why.empty()) return true;
  g_.MediumFault = why;
  g_.Log.Failed("medium", g_.ProgramFile, why);
  if (!g_.Unattended) view_.Ask(kMediumDamaged, kFatalCaption, MB_OK | MB_ICONSTOP);
  return false;
}

void InstallRun::Pause() {
  if (!g_.Unattended) view_.Pause(kPauseMs);
}

// The collection reads every key of the lists at one moment: the script is read and
// parsed once for all of them, by the same rules as each single read.
void InstallRun::Collect() {
  std::string bytes;
  ReadWholeFile(g_.ScriptFile, bytes);  // an unreadable script gives every key its default
  const ProfileSnapshot script(bytes);
  CollectFolders(script, g_.Tables);
  CollectFiles(script);
  CollectFolderTrees(script);
  CollectShortcuts(script, {choices_.desktop, choices_.startMenu, choices_.startup, choices_.sendTo}, g_.Tables);
  CollectRegistry(script, g_.Tables);
  CollectExtraDeleteKeys(script, lists_.ExtraDeleteKeys);
}

std::string InstallRun::SourceOf(const std::string& destination) const {
  return SourceOfDestination(g_.SourceFolder, destination);
}

void InstallRun::CollectFiles(const ProfileSnapshot& script) {
  auto probe = [](const std::string& source) {
    SourceFile file;
    file.sized = FileSize(source, file.size);
    file.exists = file.sized || FileExists(source);
    return file;
  };
  auto skipped = [this](const std::string& destination, const std::string& source) {  // the log tells
    g_.Log.Item("skipped", "file", destination, "no source file " + source);
  };
  CopyTotals totals = tol::CollectFiles(script, g_.SourceFolder, probe, g_.Tables, nullptr, skipped);
  totalBytes_ = totals.totalBytes;
  showProgress_ = totals.showProgress;
  filesToCopy_ = g_.Tables.FileCount();
}

void InstallRun::CollectFolderTrees(const ProfileSnapshot& script) {
  auto list = [](const std::string& folderPath, std::vector<FolderEntry>& entries) {
    if (const CarriedMedium* medium = CarriedMedium::Get(); medium && medium->Covers(folderPath)) {
      const pack::Entry* folder = medium->Find(folderPath);
      if (!folder || !folder->folder) return false;
      for (const pack::Entry* e : medium->Children(folderPath))
        entries.push_back({FileNamePart(e->path), e->folder, static_cast<std::int64_t>(e->size), false});
      return true;
    }
    WIN32_FIND_DATAW data;
    const win32::UniqueFind find(FindFirstFileExW(Wide(folderPath + "*").c_str(), FindExInfoBasic, &data,
                                                  FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (!find.Valid()) return false;
    do {
      std::string name = Narrow(data.cFileName);
      if (name == "." || name == "..") continue;
      const bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      // A folder is checked where it really lies too, as Wine reports no reparse points
      // (a name that ends in a dot or a blank is refused as it is).
      const bool odd = name.back() == '.' || name.back() == ' ';
      const bool link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
                        (folder && !odd && PathGuard::System().CheckFolder(folderPath + name) != Reach::Direct);
      entries.push_back({std::move(name), folder,
                         folder ? 0 : (static_cast<std::int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow, link});
    } while (FindNextFileW(find.Get(), &data));
    return true;
  };
  trees_ = tol::CollectFolderTrees(script, g_.SourceFolder, list);
  for (const auto& tree : trees_) {
    totalBytes_ += tree.bytes;
    filesToCopy_ += tree.files.size();
  }
}

bool InstallRun::CheckTargetFolder() {
  const std::string& folder = choices_.targetFolder;
  if (DirectoryExists(folder)) {
    if (ChangeableByOthers(folder, ChangeScope::Contents))
      g_.Log.Message("users other than administrators can change the target folder " + folder);
    return true;
  }
  // Unattended, a missing folder is made without asking.
  if (!g_.Unattended && view_.Ask(folder + kFolderMissing, kFolderCaption, MB_YESNO | MB_ICONQUESTION) != IDYES) {
    g_.Log.Message("the user declined to make the target folder");
    view_.Ask(kCannotGoOn, kStoppedCaption, MB_OK | MB_ICONSTOP);
    outcome_ = RunOutcome::Stopped;
    return false;
  }
  if (!CreateDirectoryW(Wide(folder).c_str(), nullptr)) {
    g_.Log.Failed("folder", folder, TargetNotMade(folder, GetLastError()));
    if (!g_.Unattended) view_.Ask(folder + kFolderNotMade, kFatalCaption, MB_OK | MB_ICONSTOP);
    outcome_ = RunOutcome::FolderNotMade;
    return false;
  }
  g_.Log.Item("created", "folder", folder);
  // The folder belongs to administrators, as Program Files does, whatever lies above it.
  if (const unsigned long error = ApplyProductFolderSecurity(folder))
    g_.Log.Failed("rights", folder, SystemErrorText(error));
  return true;
}

void InstallRun::MakeFolders() {
  for (std::size_t k = 1; k <= g_.Tables.FolderCount(); ++k) {
    MakeFolder(AddEdgeSlash(ResolveEntryPath(g_, choices_.targetFolder, g_.Tables.FolderTable[k]), "B"));
    Pause();
  }
}

void InstallRun::CopyFiles() {
  for (std::size_t k = 1; k <= g_.Tables.FileCount(); ++k) {
    const std::string dest = ResolveEntryPath(g_, choices_.targetFolder, g_.Tables.FileTable[k]);
    PutFile(SourceOf(dest), dest, g_.Tables.FileOptionTable[k], std::nullopt);
  }
}

void InstallRun::CopyFolderTrees() {
  std::size_t files = 0;
  for (const auto& tree : trees_) files += tree.files.size();
  ReserveFiles(lists_.DeleteFileList, files);
  for (const auto& tree : trees_) CopyFolderTree(tree);
  // The listing of thousands of files is not needed past the copy: it is let go before
  // the record is made.
  std::vector<FolderTree>().swap(trees_);
}

// A tree's folders are made and recorded parent first, so that the uninstall, which
// removes them from the last listed, takes the deepest first.
void InstallRun::CopyFolderTree(const FolderTree& tree) {
  const std::string top = AddEdgeSlash(ResolveEntryPath(g_, choices_.targetFolder, tree.destination), "B");
  if (!tree.found) {
    failures_.Fail(kTagFolder, "folder", top, "no source folder " + (tree.source.empty() ? tree.destination : tree.source));
    return;
  }
  // The levels above the top that are missing, highest first.
  std::vector<std::string> missing;
  for (std::string up = FolderPart(RemoveEdgeSlash(top, "B")); !up.empty() && up.back() != ':' && !DirectoryExists(up);
       up = FolderPart(up))
    missing.push_back(AddEdgeSlash(up, "B"));
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) MakeFolder(*it);
  MakeFolder(top);
  for (const auto& folder : tree.folders) MakeFolder(top + folder);
  for (const auto& folder : tree.unreadable)
    failures_.Fail(kTagFolder, "folder", top + folder, "the medium's folder cannot be read: " + tree.source + folder);
  // Links of the medium are never followed, and a name that ends in a dot or a blank
  // would be written under another name.
  auto isFolder = [](const std::string& path) { return !path.empty() && path.back() == '\\'; };
  for (const auto& link : tree.links)
    g_.Log.Item("skipped", isFolder(link) ? "folder" : "file", top + link, "a link in the medium is not followed");
  for (const auto& name : tree.badNames)
    failures_.Fail(isFolder(name) ? kTagFolder : kTagFile, isFolder(name) ? "folder" : "file", top + name,
                   "a name that ends in a dot or a blank");
  for (const auto& file : tree.files) {
    const std::string dest = top + file.path;
    // The record's entries end their path at the first comma.
    if (file.path.find(',') != std::string::npos) {
      failures_.Fail(kTagFile, "file", dest, "a name with a comma cannot be listed in the uninstall record");
      Advance(file.size, false);
      continue;
    }
    PutFile(tree.source + file.path, dest, tree.option, file.size);
  }
}

// A target folder that passes a link, or is one, is not installed into: the product's
// files would land elsewhere, and a later uninstall would delete there.
bool InstallRun::TargetReachedDirectly() {
  unsigned long error = 0;
  const Reach reach = PathGuard::System().CheckFolder(choices_.targetFolder, &error);
  if (reach == Reach::Direct) return true;
  g_.Log.Failed("folder", choices_.targetFolder, Unreached(reach, error));
  if (!g_.Unattended) view_.Ask(choices_.targetFolder + kFolderNotMade, kFatalCaption, MB_OK | MB_ICONSTOP);
  outcome_ = RunOutcome::FolderNotMade;
  return false;
}

// Makes and records one folder (one that is there already is recorded as well). A link in
// its place, or on the way to it, is never followed, and the folder is not recorded.
void InstallRun::MakeFolder(const std::string& path) {
  view_.SetStatus(kMakingFolder + path);
  const bool made = CreateDirectoryW(Wide(path).c_str(), nullptr);
  const DWORD error = made ? 0 : GetLastError();
  if (!made && error != ERROR_ALREADY_EXISTS) {
    AddIfAbsent(lists_.DeleteFolderList, path);  // made later, perhaps, as another's parent
    failures_.Fail(kTagFolder, "folder", path, SystemErrorText(error));
    return;
  }
  unsigned long checkError = 0;
  const Reach reach = PathGuard::System().CheckFolder(path, &checkError);
  if (reach != Reach::Direct) {
    failures_.Fail(kTagFolder, "folder", path, Unreached(reach, checkError));
    return;
  }
  AddIfAbsent(lists_.DeleteFolderList, path);
  if (made) {
    g_.Log.Item("created", "folder", path);
  } else {
    g_.Log.Item("kept", "folder", path, "already there");
  }
}

bool InstallRun::HoldFolder(const std::string& folder, std::string& why) {
  const std::string upper = MapString(folder, kMapUpperCase);
  if (heldHandle_.Valid() && upper == heldFolder_) return true;
  heldHandle_.Close();
  heldFolder_.clear();
  // Listing access without sharing deletion: nobody can rename or delete the folder itself
  // while it is held.
  GuardedItem item = PathGuard::System().Open(folder, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE);
  if (item.reach == Reach::Direct && item.Folder()) {
    heldHandle_ = std::move(item.handle);
    heldFolder_ = upper;
    return true;
  }
  if (item.reach == Reach::Direct) {
    why = SystemErrorText(ERROR_DIRECTORY);
  } else if (item.reach == Reach::Refused || item.reach == Reach::Missing) {
    why = SystemErrorText(item.error);
  } else {
    why = std::string("the folder: ") + ReachText(item.reach);
  }
  return false;
}

void InstallRun::Advance(std::int64_t bytes, bool paced) {
  ++filesDone_;
  if (!showProgress_) return;
  copiedBytes_ += bytes;
  int percent = totalBytes_ > 0 ? static_cast<int>(copiedBytes_ * 100 / totalBytes_)
                                : (filesDone_ == filesToCopy_ ? 100 : 0);
  // A tree's files move the bar only when it moves, and never pause.
  if (paced || percent != shownPercent_) view_.SetProgress(percent);
  shownPercent_ = percent;
  if (paced) Pause();
}

void InstallRun::PutFile(const std::string& source, std::string dest, const std::string& option,
                         std::optional<std::int64_t> treeSize) {
  bool compressed = !dest.empty() && dest.back() == '_';
  bool named = true;
  if (compressed) {
    std::string name;
    named = ExpandedNameOf(source, name);
    dest = FolderPart(dest) + "\\" + MapString(named ? name : FileNamePart(source), kMapUpperCase);
  }
  view_.SetStatus(kCopying + dest);
  std::string unreachable;
  if (!HoldFolder(FolderPart(dest), unreachable)) {
    Advance(treeSize.value_or(0), !treeSize);
    failures_.Fail(kTagFile, "file", dest, unreachable);
    return;
  }
  const DWORD attributes = GetFileAttributesW(Wide(dest).c_str());
  const bool there = attributes != INVALID_FILE_ATTRIBUTES;
  bool refuse = false;
  if (!choices_.overwriteAll && named && there && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    refuse = view_.Ask(dest + kFileExists, kOverwriteCaption, MB_YESNO | MB_ICONQUESTION) == IDNO;
  // A read-only file is not written over, also where the file system would let it through.
  const bool readOnly = there && (attributes & FILE_ATTRIBUTE_READONLY);
  CopyResult r;
  if (!named) {
    r.reason = "the compressed file could not be expanded";
  } else if (refuse) {
    r.error = ERROR_FILE_EXISTS;
  } else if (readOnly) {
    r.error = ERROR_ACCESS_DENIED;
  } else {
    // Unattended, a file in use is replaced at the next restart; with the window the user
    // may close the program that holds it and try again.
    const CopyKind kind = compressed ? CopyKind::Expand : CopyKind::Plain;
    const WhenInUse whenInUse = g_.Unattended ? WhenInUse::Schedule : WhenInUse::Report;
    do {
      r = ExpandCopy(source, dest, kind, whenInUse, treeSize ? SourceKind::Tree : SourceKind::Listed);
    } while (r.inUse && !r.scheduled && !g_.Unattended &&
             view_.Ask(dest + kFileInUse, kInUseCaption, MB_RETRYCANCEL | MB_ICONEXCLAMATION) == IDRETRY);
  }
  // Only what this run wrote is recorded, so that the uninstall never deletes a file that
  // was kept.
  if (r.ok || r.scheduled) {
    AddFileIfAbsent(lists_.DeleteFileList, dest, option);
    // The new content that waits beside it for the restart goes with an uninstall before.
    if (r.scheduled && !r.waiting.empty()) AddFileIfAbsent(lists_.DeleteFileList, r.waiting, "");
    std::int64_t n = 0;
    if (treeSize && r.ok && !compressed) {
      installedBytes_ += *treeSize;  // a plain copy has its source's size
    } else if (FileSize(r.ok ? dest : source, n)) {
      installedBytes_ += n;
    }
  }
  std::int64_t size = treeSize.value_or(0);
  if (showProgress_ && !treeSize) FileSize(source, size);
  Advance(size, !treeSize);
  if (r.linkInMedium) {
    g_.Log.Item("skipped", "file", dest, "a link in the medium is not followed");
  } else if (r.scheduled) {
    g_.Log.Item("scheduled", "file", dest, "replaced at the next restart");
    restartNeeded_ = true;
  } else if (r.ok) {
    g_.Log.Item(compressed ? "expanded" : "copied", "file", dest);
  } else {
    failures_.Fail(kTagFile, "file", dest, r.Why());
  }
}

void InstallRun::Complete() {
  view_.SetStatus(kCompleted);
  if (!g_.Unattended) view_.Ask(kCompletion, kCompletionCaption, MB_OK | MB_ICONINFORMATION);
}

void InstallRun::OpenExecuteFile() {
  std::string entry = ReadProfile(script::kExecuteFile, script::kFile, "", g_.ScriptFile);
  if (entry.empty()) return;
  std::string path = ResolveEntryPath(g_, choices_.targetFolder, entry);
  if (!FileExists(path)) return;
  if (g_.Unattended) {
    g_.Log.Item("skipped", "open", path, "not opened in an unattended run");
    return;
  }
  // Elevated, the file is started as the signed-in user where the desktop's shell can do it.
  EnsureComApartment();  // the shell's objects and its opening of files need it
  const DesktopOpen desktop = RunsElevated() ? OpenAsDesktopUser(path) : DesktopOpen::Unavailable;
  if (desktop == DesktopOpen::Opened) {
    g_.Log.Item("opened", "open", path);
    return;
  }
  INT_PTR result = SE_ERR_NOASSOC;  // what the desktop's shell reported
  if (desktop == DesktopOpen::Unavailable) {
    // Otherwise only a file that nobody else could have put there, held while it starts.
    const HeldProgram held = HoldProgramForStart(path);
    if (held.check != StartCheck::Start) {
      g_.Log.Item("skipped", "open", path, StartCheckText(held.check));
      return;
    }
    result = reinterpret_cast<INT_PTR>(win32::late::ShellExecuteW(static_cast<HWND>(view_.OwnerWindow()), L"open",
                                                     Wide(path).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  }
  if (result <= 32) {
    unsigned long code = result == SE_ERR_NOASSOC ? ERROR_NO_ASSOCIATION : static_cast<unsigned long>(result);
    g_.Log.Failed("open", path, SystemErrorText(code));
    view_.Ask(kOpenFailed, kWarningCaption, MB_OK | MB_ICONEXCLAMATION);
  } else {
    g_.Log.Item("opened", "open", path);
  }
}

}  // namespace tol
