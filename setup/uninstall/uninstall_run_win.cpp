#include "setup/uninstall/uninstall_run_win.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>

#include "setup/run/record.h"
#include "setup/run/texts.h"
#include "setup/run/trust.h"
#include "setup/script/fileio.h"
#include "setup/script/mapstring.h"
#include "setup/script/pathedge.h"
#include "setup/script/profile.h"
#include "setup/script/registry_values.h"
#include "setup/script/script_keys.h"
#include "setup/system/files_win.h"
#include "setup/system/guard_win.h"
#include "setup/system/registry_win.h"
#include "win32/late_bound.h"

namespace tol {
namespace {

using namespace run_texts;

constexpr const char* kSharedKey =
    "a key shared with the system and other products is never deleted whole; only this product's values in it went";
constexpr const char* kNotOwn = "a key shared with the system and other products is never deleted";
constexpr const char* kAlreadyGone = "already gone";

std::string Upper(std::string_view s) { return MapString(s, kMapUpperCase); }

// The number of backslashes in a key path: keys deeper down have more.
std::size_t KeyDepth(const std::string& path) { return static_cast<std::size_t>(std::count(path.begin(), path.end(), '\\')); }

bool Gone(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// Why a removal did not succeed: the guard's own words, else the system's text for its code.
std::string Why(Removal removal, unsigned long error) {
  const char* text = RemovalText(removal);
  return *text ? std::string(text) : SystemErrorText(error);
}

// The record itself is deleted after everything that it lists.
bool RecordEntry(std::string_view path) { return Upper(FileNamePart(path)) == script::kRecordFileName; }

std::string SpecialFolder(int csidl) {
  wchar_t path[MAX_PATH + 1] = {};
  if (FAILED(win32::late::SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) return {};
  return Upper(AddEdgeSlash(CanonicalPath(Narrow(path)), "B"));
}

}  // namespace

bool RemovableLinkFolder(const std::string& folder) {
  const std::string f = Upper(AddEdgeSlash(CanonicalPath(folder), "B"));
  bool below = false;
  for (int csidl : {CSIDL_DESKTOPDIRECTORY, CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_STARTMENU, CSIDL_COMMON_STARTMENU,
                    CSIDL_PROGRAMS, CSIDL_COMMON_PROGRAMS, CSIDL_STARTUP, CSIDL_COMMON_STARTUP, CSIDL_SENDTO}) {
    const std::string place = SpecialFolder(csidl);
    if (place.empty()) continue;
    if (f == place) return false;  // a place itself is never removed
    if (f.size() > place.size() && f.compare(0, place.size(), place) == 0) below = true;
  }
  return below;
}

void DropRecordCopy(MainGlobals& globals) {
  if (globals.ScriptCopied && PathGuard::System().Remove(globals.ScriptFile, false) == Removal::Deleted)
    globals.Log.Item("deleted", "record", globals.ScriptFile);
  globals.ScriptCopied = false;
}

UninstallRun::UninstallRun(MainGlobals& globals, RunView& view)
    : g_(globals), view_(view), failures_(globals.Log) {}

// Order: everything the record lists, then the record, then the setup folder, and the
// Add/Remove Programs entry last, so that an uninstall broken off anywhere can be run
// again from the entry and finishes the job.
void UninstallRun::Run() {
  view_.SetStatus(kUninstalling);
  registryView_ = RecordView(g_.RecordBytes);  // the keys and the entry are where the install put them
  // The record's bytes go to its reading, which keeps them: a record of thousands of files
  // is not held twice. The run reads the record from here on.
  const ProfileSnapshot record = ProfileSnapshot::Taking(std::move(g_.RecordBytes), ProfileCut::None);
  g_.RecordBytes.clear();
  g_.Tables.Clear();
  LoadRecordTables(record, g_.WindowsFolder, g_.SystemFolder, g_.Tables);

  // No folder that is to be removed may be the current one. Without it nothing is deleted.
  if (!SetCurrentDirectoryW(Wide(g_.TempFolder).c_str())) {
    g_.Log.Failed("folder", g_.TempFolder, "no working folder: " + SystemErrorText(GetLastError()));
    if (!g_.Unattended) view_.Ask(kNoWorkingFolder, kWarningCaption, MB_OK | MB_ICONSTOP);
    view_.FinishAndClose();
    return;
  }
  const std::string setupFolder = record.Value("SetupFolder", script::kFolder, "");
  const std::string entryKey = record.Value("UnSetupRegistryKey", script::kKey, "");
  failures_.Clear();

  g_.Log.Step("files");
  DeleteFiles(false);
  g_.Log.Step("shortcuts");
  DeleteShortcuts();
  g_.Log.Step("folders");
  RemoveFolders();
  g_.Log.Step("registry");
  DeleteRegistryKeys();
  g_.Log.Step("record");
  DeleteFiles(true);
  g_.Log.Step("setup folder");
  if (!setupFolder.empty()) RemoveFolder(kTagSetupFolder, CanonicalPath(setupFolder));
  g_.Log.Step("entry");
  DeleteEntry(entryKey);
  DropRecordCopy(g_);
  failures_.Offer(view_, g_.Unattended, kUninstallReportQuestion, kUninstallReportCaption);
  view_.SetStatus(kUninstallCompleted);
  PathGuard::System().SchedulePendingFolders();
  const bool restart = restart_;
  if (!g_.Unattended)
    view_.Ask(restart ? std::string(kUninstallCompleted) + kRestartFinishes : std::string(kUninstallCompleted),
              kCompletionCaption, MB_OK | MB_ICONINFORMATION);
  outcome_ = RunOutcome::Finished;
  view_.FinishAndClose();
}

void UninstallRun::DeleteFiles(bool records) {
  const auto& t = g_.Tables;
  for (std::size_t k = 1; k <= t.FileCount(); ++k) {
    const std::string path = CanonicalPath(t.FileTable[k]);
    if (RecordEntry(path) != records) continue;
    const std::string& option = t.FileOptionTable[k];
    if (option == ",/L") {
      g_.Log.Item("kept", "file", path, "marked to stay");
      continue;
    }
    if (option == ",/C" && g_.Unattended) {  // nobody to ask: the shared file stays
      g_.Log.Item("kept", "file", path, "marked to be confirmed; nobody was asked");
      continue;
    }
    if (option == ",/C" && PathExists(path) &&
        view_.Ask(path + kConfirmDelete, kConfirmCaption, MB_YESNO | MB_ICONQUESTION) != IDYES) {
      failures_.Fail(kTagFile, "file", path, "the user chose to keep it");
      continue;
    }
    DeleteOneFile(path);
  }
}

// A file is not deleted when it is read-only, also where the file system would allow it.
// One that is gone already counts as removed; a running program goes at the next restart.
// Nothing is deleted through a link: the file is opened and checked where it really lies.
void UninstallRun::DeleteOneFile(const std::string& path) {
  unsigned long error = 0;
  const Removal removal = PathGuard::System().Remove(path, false, &error);
  switch (removal) {
    case Removal::Deleted:
      g_.Log.Item("deleted", "file", path);
      return;
    case Removal::Gone:
      g_.Log.Item("deleted", "file", path, kAlreadyGone);
      return;
    case Removal::Scheduled:
      restart_ = true;
      g_.Log.Item("scheduled", "file", path, "in use; removed at the next restart");
      return;
    default:
      failures_.Fail(kTagFile, "file", path, Why(removal, error));
      return;
  }
}

void UninstallRun::DeleteShortcuts() {
  const auto& t = g_.Tables;
  for (std::size_t k = 1; k <= t.ShortcutCount(); ++k) {
    const std::string link = CanonicalPath(t.ShortcutTable[k]);
    unsigned long error = 0;
    const Removal removal = PathGuard::System().Remove(link, false, &error);
    if (removal == Removal::Deleted) {
      g_.Log.Item("deleted", "shortcut", link);
    } else if (removal == Removal::Gone) {
      g_.Log.Item("deleted", "shortcut", link, kAlreadyGone);
    } else {
      failures_.Fail(kTagShortCut, "shortcut", link, Why(removal, error));
    }
    // The folders that held the link go once empty, up to the place itself, which stays.
    for (std::string folder = FolderPart(link); RemovableLinkFolder(folder); folder = FolderPart(folder)) {
      if (PathGuard::System().Remove(folder, true) != Removal::Deleted) break;
      g_.Log.Item("deleted", "folder", AddEdgeSlash(folder, "B"));
    }
  }
}

void UninstallRun::RemoveFolders() {
  const auto& t = g_.Tables;
  for (std::size_t k = 1; k <= t.FolderCount(); ++k)
    RemoveFolder(kTagFolder, CanonicalPath(t.FolderTable[k]));
}

// A folder goes only when it is empty. Unattended, a folder that still holds files (kept
// ones, or the user's own) is kept, not a failure: nobody could have done otherwise.
void UninstallRun::RemoveFolder(const char* tag, const std::string& folder) {
  unsigned long error = 0;
  const Removal removal = PathGuard::System().Remove(folder, true, &error);
  switch (removal) {
    case Removal::Deleted:
      g_.Log.Item("deleted", "folder", folder);
      return;
    case Removal::Gone:
      g_.Log.Item("deleted", "folder", folder, kAlreadyGone);
      return;
    case Removal::NotEmpty:
      if (g_.Unattended) {
        g_.Log.Item("kept", "folder", folder, "it still holds files");
        return;
      }
      [[fallthrough]];
    default:
      failures_.Fail(tag, "folder", folder, Why(removal, error));
      return;
  }
}

// Each key in its own view: the product's own goes whole, a shared one only in part.
void UninstallRun::DeleteRegistryKeys() {
  const auto& t = g_.Tables;
  for (std::size_t k = 1; k <= t.RegistryCount(); ++k) {
    const std::string& entry = t.RegistryKeyTable[k];
    const RegistryView view = k <= t.RegistryViewTable.size() ? t.RegistryViewTable[k - 1] : registryView_;
    RegistryKeyEntry key = SplitDeleteRegistryKey(entry);
    if (key.path.empty()) {
      failures_.Fail(kTagRegistry, "registry", entry, kNotOwn);
    } else if (SharedRegistryKey(key.root, key.path)) {
      DeleteSharedKeyPart(entry, key, view);
    } else if (DeleteRegistryTree(view, key.root, key.path)) {
      g_.Log.Item("deleted", "registry", entry);
    } else if (DWORD error = GetLastError(); Gone(error)) {
      g_.Log.Item("deleted", "registry", entry, kAlreadyGone);
    } else {
      g_.Log.Item("skipped", "registry", entry, SystemErrorText(error));
    }
  }
}

void UninstallRun::DeleteSharedKeyPart(const std::string& entry, const RegistryKeyEntry& key, RegistryView view) {
  const auto& t = g_.Tables;
  auto within = [&](const RegistryItem& item, RegistryKeyEntry& at) {
    at = SplitDeleteRegistryKey(item.key);
    return item.view == view && !at.path.empty() && RegistryKeyWithin(at.root, at.path, key.root, key.path);
  };
  RegistryKeyEntry at;
  for (std::size_t n = 1; n <= t.WrittenValueTable.Count(); ++n) {
    const RegistryItem& value = t.WrittenValueTable[n];
    if (!within(value, at)) continue;
    const std::string item = value.key + " " + value.name;
    if (DeleteRegistryValue(view, at.root, at.path, value.name)) {
      g_.Log.Item("deleted", "registry value", item);
    } else {
      g_.Log.Item("skipped", "registry value", item, SystemErrorText(GetLastError()));
    }
  }
  // The keys that the installs created, the deepest first: each goes once it is empty.
  std::size_t deepest = 0;
  for (std::size_t n = 1; n <= t.CreatedKeyTable.Count(); ++n)
    if (within(t.CreatedKeyTable[n], at)) deepest = std::max(deepest, KeyDepth(at.path));
  for (std::size_t depth = deepest + 1; depth-- > 0;) {
    for (std::size_t n = 1; n <= t.CreatedKeyTable.Count(); ++n) {
      if (!within(t.CreatedKeyTable[n], at) || KeyDepth(at.path) != depth) continue;
      const std::string item = std::string(RootToken(at.root)) + at.path;
      if (DeleteEmptyRegistryKey(view, at.root, at.path)) {
        g_.Log.Item("deleted", "registry", item, "created by the install, now empty");
      } else if (DWORD error = GetLastError(); !Gone(error)) {
        g_.Log.Item("kept", "registry", item, "created by the install, but it holds more: " + SystemErrorText(error));
      }
    }
  }
  if (RegistryKeyExists(view, key.root, key.path)) {
    failures_.Fail(kTagRegistry, "registry", entry, kSharedKey);
  } else {
    g_.Log.Item("deleted", "registry", entry, "a shared key, but none is left: only the install had made it");
  }
}

// Only a key directly below the Uninstall key is the product's entry.
void UninstallRun::DeleteEntry(const std::string& keyPath) {
  if (RemoveEdgeSlash(keyPath, "T").empty()) return;
  const std::string item = "(Local)" + keyPath;
  if (!EntryKeyPath(keyPath)) {
    failures_.Fail(kTagRegistry, "entry", item, kNotOwn);
  } else if (DeleteRegistryTree(registryView_, RegistryRoot::LocalMachine, keyPath)) {
    g_.Log.Item("deleted", "entry", item);
  } else if (DWORD error = GetLastError(); Gone(error)) {
    g_.Log.Item("deleted", "entry", item, kAlreadyGone);
  } else {
    g_.Log.Item("skipped", "entry", item, SystemErrorText(error));
  }
}

}  // namespace tol
