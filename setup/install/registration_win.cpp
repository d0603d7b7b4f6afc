// The install run's shortcuts, registry values and uninstall registration: the merge of
// an earlier record, the uninstaller copy, the record and the Add/Remove Programs entry.
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdint>

#include "setup/install/collect.h"
#include "setup/install/install_run_win.h"
#include "setup/install/shortcut_win.h"
#include "setup/run/record.h"
#include "setup/run/record_trust_win.h"
#include "setup/run/texts.h"
#include "setup/run/trust.h"
#include "setup/script/fileio.h"
#include "setup/script/mapstring.h"
#include "setup/script/pathedge.h"
#include "setup/script/profile.h"
#include "setup/script/registry_values.h"
#include "setup/script/script_keys.h"
#include "setup/system/carried_medium_win.h"
#include "setup/system/files_win.h"
#include "setup/system/fingerprint_win.h"
#include "setup/system/registry_win.h"

namespace tol {
namespace {

using namespace run_texts;

// The folder of a place: the user's own, or the one that every user sees.
int SpecialFolderOf(std::string_view place, bool allUsers) {
  if (place == script::kPlaceDesktop) return allUsers ? CSIDL_COMMON_DESKTOPDIRECTORY : CSIDL_DESKTOP;
  if (place == script::kPlaceStartup) return allUsers ? CSIDL_COMMON_STARTUP : CSIDL_STARTUP;
  if (place == script::kPlaceSendTo) return CSIDL_SENDTO;
  return allUsers ? CSIDL_COMMON_PROGRAMS : CSIDL_PROGRAMS;
}

// The last-write time of a file; false when there is none.
bool WriteTime(const std::string& path, ULARGE_INTEGER& time) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data)) return false;
  time.LowPart = data.ftLastWriteTime.dwLowDateTime;
  time.HighPart = data.ftLastWriteTime.dwHighDateTime;
  return true;
}

// The key above a key path; "" for a key directly below its root.
std::string ParentKey(const std::string& path) {
  const std::size_t cut = path.find_last_of('\\');
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

}  // namespace

// Only a record that this program wrote, unchanged since, is carried over: one planted in
// the folder, or changed there, would otherwise make the uninstall delete what it lists.
void InstallRun::MergeOldRecord() {
  if (!FileExists(recordFile_)) return;
  std::string bytes;
  if (!ReadWholeFile(recordFile_, bytes)) return;
  if (std::string why = RecordDistrust(bytes, recordFile_); !why.empty()) {
    g_.Log.Item("skipped", "record", recordFile_, "not merged, a new record replaces it: " + why);
    return;
  }
  MergeRecordLists(bytes, lists_);
  g_.Log.Item("merged", "record", recordFile_);
  earlierEntryView_ = RecordView(bytes);
  earlierEntryKey_ = ProfileValueFromBytes(bytes, "UnSetupRegistryKey", script::kKey, "");
}

// Whose the entry key is: nobody's yet, this install's (its InstallLocation is the target
// folder), or another product's, which is never taken over.
InstallRun::EntryOwner InstallRun::OwnerOf(RegistryView view, const std::string& keyPath) const {
  if (!RegistryKeyExists(view, RegistryRoot::LocalMachine, keyPath)) return EntryOwner::Nobody;
  const auto location = ReadRegistryString(view, RegistryRoot::LocalMachine, keyPath, "InstallLocation");
  return location && SameTextNoCase(AddEdgeSlash(*location, "B"), AddEdgeSlash(choices_.targetFolder, "B"))
             ? EntryOwner::This
             : EntryOwner::Other;
}

// The script's entry name, or, where another product's entry has it, the first free one
// of "<name> (2)", "<name> (3)", ...
std::string InstallRun::EntryKeyName() {
  const std::string name = SafeEntryKeyName(
      ReadProfile(script::kTitle, script::kUnSetupKey, g_.UnSetupTitle, g_.ScriptFile), choices_.targetFolder);
  // Each product holds one entry: a free number comes after as many as there are entries.
  for (int n = 1;; ++n) {
    const std::string candidate = n == 1 ? name : name + " (" + std::to_string(n) + ")";
    if (OwnerOf(g_.View, UninstallEntryKeyPath(candidate)) == EntryOwner::Other) continue;
    if (n > 1)
      g_.Log.Item("renamed", "entry", "(Local)" + UninstallEntryKeyPath(candidate),
                  "(Local)" + UninstallEntryKeyPath(name) + " is another product's entry, which stays");
    return candidate;
  }
}

void InstallRun::MakeShortcuts() {
  for (std::size_t k = 1; k <= g_.Tables.ShortcutCount(); ++k) {
    std::string target = ResolveEntryPath(g_, choices_.targetFolder, g_.Tables.ShortcutTable[k]);
    auto [head, rest] = PlaceShortcut(g_.Tables.ShortcutNameTable[k], target);
    const std::string name = head + rest;
    if (g_.AllUsers && head == script::kPlaceSendTo) {  // Send To is each user's own folder
      g_.Log.Item("skipped", "shortcut", name, "Send To has no all-users form");
      continue;
    }
    view_.SetStatus(std::string(kMakingShortcuts) + kShortcutTarget + target + kShortcutCreating +
                    RemoveEdgeSlash(rest, "T"));
    std::string link;
    try {
      link = CreateShortcut(target, rest, SpecialFolderOf(head, g_.AllUsers));
      if (link.empty()) {
        g_.Log.Item("skipped", "shortcut", name, "the system has no folder for this place");
      } else {
        g_.Log.Item("linked", "shortcut", link, target);
      }
    } catch (const RunError& e) {
      failures_.Fail(kTagShortCut, "shortcut", e.what(), SystemErrorText(e.Code()));
    }
    Pause();
    AddIfAbsent(lists_.DeleteShortCutList, link);
  }
}

// Each value written is recorded with its key and view, and so is each key that the write
// created: from a shared key the uninstall removes only these.
void InstallRun::WriteRegistry() {
  auto& t = g_.Tables;
  for (std::size_t k = 1; k <= t.RegistryCount(); ++k) {
    view_.SetStatus(kWritingRegistry);
    RegistryKeyEntry key = SplitRegistryKey(t.RegistryKeyTable[k]);
    RegistryData data = RegistryDataOf(t.RegistryValueTable[k]);
    const std::string& name = t.RegistryNameTable[k];
    std::vector<std::string> created;  // the key and its parents that are not there yet
    for (std::string path = key.path; !path.empty() && !RegistryKeyExists(g_.View, key.root, path);
         path = ParentKey(path))
      created.push_back(path);
    bool written = data.integer ? WriteRegistryInteger(g_.View, key.root, key.path, name, data.number)
                                : WriteRegistryString(g_.View, key.root, key.path, name, data.text);
    const std::string item = t.RegistryKeyTable[k] + " " + name;
    if (written) {
      g_.Log.Item("written", "registry", item);
      const std::string token = RootToken(key.root);
      lists_.WrittenValueList.Add({token + key.path, name, g_.View});
      for (const auto& path : created) lists_.CreatedKeyList.Add({token + path, "", g_.View});
    } else {
      failures_.Fail(kTagRegistry, "registry", t.RegistryKeyTable[k], SystemErrorText(GetLastError()), item);
    }
  }
}

// The uninstaller is this program's own file, never another file of the medium: its bytes
// come through the handle that the program holds on its own file since it started, so a
// file swapped in the medium's folder meanwhile is never installed.
void InstallRun::CopyUninstaller() {
  view_.SetStatus(kCopyingUninstaller);
  const std::string installed = JoinPath(g_.WindowsFolder, "APPUNSET.EXE");
  if (g_.ProgramFile.empty()) {  // a run driven without the program (a test) installs none
    g_.Log.Item("skipped", "uninstaller", installed, "no program file");
    return;
  }
  std::string bytes;
  unsigned long long shippedTime = 0;
  // A program that carries its medium installs itself without it, or the copy that the
  // publisher signed for this.
  if (const CarriedMedium* medium = CarriedMedium::Get()) {
    if (std::string why = medium->ProgramBytes(bytes); !why.empty() || !HeldFileTime(g_.ProgramFile, shippedTime)) {
      failures_.Fail(kTagSetupFile, "uninstaller", installed, why.empty() ? SystemErrorText(GetLastError()) : why);
      return;
    }
  } else if (!ReadHeldFile(g_.ProgramFile, bytes, shippedTime)) {
    failures_.Fail(kTagSetupFile, "uninstaller", installed, SystemErrorText(GetLastError()));
    return;
  }
  ULARGE_INTEGER installedTime{};
  if (WriteTime(installed, installedTime) && installedTime.QuadPart >= shippedTime) {
    g_.Log.Item("kept", "uninstaller", installed, "as new as the running one");
    return;
  }
  SetFileAttributesW(Wide(installed).c_str(), FILE_ATTRIBUTE_ARCHIVE);
  if (!ReplaceFileContent(installed, bytes)) {
    failures_.Fail(kTagSetupFile, "uninstaller", installed, SystemErrorText(GetLastError()));
    return;
  }
  // The running program's time, by which a later install tells which of the two is newer.
  win32::UniqueFile copy(CreateFileW(Wide(installed).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, 0, nullptr));
  FILETIME time{static_cast<DWORD>(shippedTime), static_cast<DWORD>(shippedTime >> 32)};
  if (copy.Valid()) SetFileTime(copy.Get(), nullptr, nullptr, &time);
  copy.Close();
  g_.Log.Item("copied", "uninstaller", installed);
  SetFileAttributesW(Wide(installed).c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
}

// The record is made whole in memory and then put in place in one step, so that the
// folder never holds half a record and an earlier record is never lost. The entry is
// written only after the record, with the record's fingerprint: the uninstall trusts no
// other record.
void InstallRun::WriteRecord() {
  view_.SetStatus(kWritingRecord);
  CompleteRecordLists(lists_, recordFile_, g_.View);
  const std::string keyName = EntryKeyName();
  const std::string keyPath = UninstallEntryKeyPath(keyName);
  const std::string bytes = RecordBytes(lists_, g_.UnSetupTitle, choices_.targetFolder, keyPath, g_.View);
  // Without its record the product cannot be removed: that is a failure, not a success,
  // and the entry (an earlier one stays valid with its own record) is left as it is. The
  // details say why, as the user can do something about a full disk.
  if (!ReplaceFileContent(recordFile_, bytes)) {
    const std::string reason = SystemErrorText(GetLastError());
    failures_.Fail(kTagFile, "record", recordFile_ + " (" + reason + ")", reason, recordFile_);
    g_.Log.Item("skipped", "entry", "(Local)" + keyPath, "the record could not be written");
    return;
  }
  g_.Log.Item("written", "record", recordFile_);

  const std::string fingerprint = Sha256Hex(bytes);
  const std::string uninstaller = JoinPath(g_.WindowsFolder, "APPUNSET.EXE");
  const std::string uninstallCommand = uninstaller + " \"" + recordFile_ + "\"";
  // The quiet command is read by programs that split it at blanks outside quotes.
  const std::string quietCommand = "\"" + uninstaller + "\" \"" + recordFile_ + "\" /S";
  const RegistryRoot hklm = RegistryRoot::LocalMachine;
  const RegistryView view = g_.View;
  bool registered = WriteRegistryString(view, hklm, keyPath, "DisplayName", keyName) &&
                    WriteRegistryString(view, hklm, keyPath, "UninstallString", uninstallCommand) &&
                    WriteRegistryString(view, hklm, keyPath, "QuietUninstallString", quietCommand) &&
                    WriteRegistryString(view, hklm, keyPath, "InstallLocation", choices_.targetFolder) &&
                    WriteProductDetails(keyPath) && WriteRegistryInteger(view, hklm, keyPath, "NoModify", 1) &&
                    WriteRegistryInteger(view, hklm, keyPath, "NoRepair", 1) &&
                    WriteRegistryString(view, hklm, keyPath, kRecordFingerprintValue, fingerprint);
  if (registered) {
    g_.Log.Item("written", "entry", "(Local)" + keyPath);
    // The merged record's own entry, in the other view or under another name, would stay
    // as a second entry whose record is gone.
    const bool moved = earlierEntryView_ && (*earlierEntryView_ != view || !SameTextNoCase(earlierEntryKey_, keyPath));
    if (moved && EntryKeyPath(earlierEntryKey_) && OwnerOf(*earlierEntryView_, earlierEntryKey_) == EntryOwner::This &&
        DeleteRegistryTree(*earlierEntryView_, hklm, earlierEntryKey_))
      g_.Log.Item("deleted", "entry", "(Local)" + earlierEntryKey_,
                  *earlierEntryView_ != view ? "the earlier install's, in the other registry view"
                                             : "the earlier install's, under its earlier name");
  } else {
    const std::string reason =
        fingerprint.empty() ? "the system cannot work out the record's fingerprint" : SystemErrorText(GetLastError());
    failures_.Fail(kTagRegistry, "entry", "(Local)" + keyPath + " (" + reason + ")", reason, "(Local)" + keyPath);
  }
}

// DisplayIcon is the script's icon, else the uninstaller's; a detail that the script
// leaves out is removed from the entry, where an earlier install may have written it.
bool InstallRun::WriteProductDetails(const std::string& keyPath) {
  const RegistryRoot hklm = RegistryRoot::LocalMachine;
  auto detail = [&](const char* key, const char* value) {
    const std::string text = ReadProfile(script::kProduct, key, "", g_.ScriptFile);
    return text.empty() ? DeleteRegistryValue(g_.View, hklm, keyPath, value)
                        : WriteRegistryString(g_.View, hklm, keyPath, value, text);
  };
  std::string icon = JoinPath(g_.WindowsFolder, "APPUNSET.EXE");
  const std::string iconEntry = ReadProfile(script::kProduct, script::kIcon, "", g_.ScriptFile);
  if (HasPathToken(iconEntry)) {
    icon = ResolveEntryPath(g_, choices_.targetFolder, iconEntry);
  } else if (!iconEntry.empty()) {
    g_.Log.Item("skipped", "icon", iconEntry, "no path token; the entry shows the uninstaller's icon");
  }
  const std::int64_t kilobytes = std::min<std::int64_t>((installedBytes_ + 1023) / 1024, INT32_MAX);
  return detail(script::kVersion, "DisplayVersion") && detail(script::kPublisher, "Publisher") &&
         detail(script::kUrl, "URLInfoAbout") && WriteRegistryString(g_.View, hklm, keyPath, "DisplayIcon", icon) &&
         WriteRegistryInteger(g_.View, hklm, keyPath, "EstimatedSize", static_cast<std::int32_t>(kilobytes));
}

}  // namespace tol
