// The install run's shortcuts, registry values and uninstall registration: the merge of
// an earlier record, the uninstaller copy, the record and the Add/Remove Programs entry.
#include <windows.h>
#include <shlobj.h>

#include "setup/install/install_run_win.h"
#include "setup/install/install_texts.h"
#include "setup/install/registry_values.h"
#include "setup/install/shortcut_win.h"
#include "setup/script/fileio.h"
#include "setup/script/mapstring.h"
#include "setup/script/pathedge.h"
#include "setup/script/profile.h"
#include "setup/script/script_keys.h"
#include "setup/system/files_win.h"
#include "setup/system/registry_win.h"

namespace tol {
namespace {

using namespace install_texts;

bool Contains(const std::string& text, const char* token) { return text.find(token) != std::string::npos; }

int SpecialFolderOf(std::string_view place) {
  if (place == script::kPlaceDesktop) return CSIDL_DESKTOP;
  if (place == script::kPlaceStartup) return CSIDL_STARTUP;
  if (place == script::kPlaceSendTo) return CSIDL_SENDTO;
  return CSIDL_PROGRAMS;
}

// The last-write time of a file; false when there is none.
bool WriteTime(const std::string& path, ULARGE_INTEGER& time) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data)) return false;
  time.LowPart = data.ftLastWriteTime.dwLowDateTime;
  time.HighPart = data.ftLastWriteTime.dwHighDateTime;
  return true;
}

constexpr const char* kUninstallRoot = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

}  // namespace

std::string UninstallKeyPath(std::string_view keyName) { return kUninstallRoot + std::string(keyName); }

void InstallRun::CollectShortcuts() {
  auto& t = g_.Tables;
  for (int n = 1; n <= script::kShortCutKeys; ++n) {
    std::string make = ReadProfile(script::kShortCut, script::NumberedKey(script::kMake, n), "", g_.ScriptFile);
    if (make.empty()) continue;
    std::string name = ReadProfile(script::kShortCut, script::NumberedKey(script::kName, n),
                                   script::kDefaultShortcutName, g_.ScriptFile);
    // A place the user did not tick drops the entry; a name without a token never.
    bool dropped = (Contains(name, script::kPlaceDesktop) && !choices_.desktop) ||
                   (Contains(name, script::kPlaceStartMenu) && !choices_.startMenu) ||
                   (Contains(name, script::kPlaceStartup) && !choices_.startup) ||
                   (Contains(name, script::kPlaceSendTo) && !choices_.sendTo);
    if (dropped) continue;
    t.ShortcutTable.Append(make);
    t.ShortcutNameTable.Append(name);
  }
}

void InstallRun::CollectRegistry() {
  auto& t = g_.Tables;
  for (int n = 1; n <= script::kRegistryKeys; ++n) {
    std::string key = ReadProfile(script::kRegistry, script::NumberedKey(script::kKey, n), "", g_.ScriptFile);
    if (key.empty()) continue;
    std::string name = ReadProfile(script::kRegistry, script::NumberedKey(script::kName, n), "", g_.ScriptFile);
    if (name.empty()) continue;  // the unnamed value is never written
    t.RegistryKeyTable.Append(key);
    t.RegistryNameTable.Append(name);
    t.RegistryValueTable.Append(
        ReadProfile(script::kRegistry, script::NumberedKey(script::kValue, n), "", g_.ScriptFile));
  }
}

void InstallRun::CollectExtraDeleteKeys() {
  for (int n = 1; n <= script::kDeleteRegistryKeys; ++n) {
    std::string key = ReadProfile(script::kDeleteRegistry, script::NumberedKey(script::kKey, n), "", g_.ScriptFile);
    if (!key.empty()) AddIfAbsent(extraDeleteKeys_, key);
  }
}

void InstallRun::MergeOldRecord() {
  if (!FileExists(recordFile_)) return;
  std::string bytes;
  if (!ReadWholeFile(recordFile_, bytes)) return;
  auto read = [&](const char* section, const char* key, int n) {
    return ProfileValueFromBytes(bytes, section, script::NumberedKey(key, n), "");
  };
  for (int n = 1; n <= static_cast<int>(kFolderSlots); ++n) AddIfAbsent(lists_.DeleteFolderList, read("DeleteFolder", "Folder", n));
  for (int n = 1; n <= static_cast<int>(kFileSlots); ++n) AddIfAbsent(lists_.DeleteFileList, read("DeleteFile", "File", n));
  for (int n = 1; n <= static_cast<int>(kShortcutSlots); ++n)
    AddIfAbsent(lists_.DeleteShortCutList, read("DeleteShortCut", "File", n));
  for (int n = 1; n <= static_cast<int>(kRegistrySlots); ++n)
    AddIfAbsent(lists_.DeleteRegistryList, read("DeleteRegistry", "Key", n));
}

void InstallRun::MakeShortcuts() {
  for (std::size_t k = 1; k <= g_.Tables.ShortcutCount(); ++k) {
    std::string target = ResolveEntryPath(g_, choices_.targetFolder, g_.Tables.ShortcutTable[k]);
    std::string name = g_.Tables.ShortcutNameTable[k];
    if (name == script::kDefaultShortcutName) name = FileNamePart(target);
    auto [head, rest] = SplitHead(name, script::kPlaceTokenLength);
    if (!(!head.empty() && head.front() == '(') && !(head.size() >= 5 && head[4] == ')')) {
      name = std::string(script::kPlaceStartMenu) + name;
      std::tie(head, rest) = SplitHead(name, script::kPlaceTokenLength);
    }
    view_.SetStatus(std::string("ショートカットを作成しています．．．\rCreateTarget -> ") + target + "\rCreating -> " +
                    RemoveEdgeSlash(rest, "T"));
    std::string link;
    try {
      link = CreateShortcut(target, rest, SpecialFolderOf(head));
      if (link.empty()) {
        g_.Log.Item("skipped", "shortcut", name, "the system has no folder for this place");
      } else {
        g_.Log.Item("linked", "shortcut", link, target);
      }
    } catch (const RunError& e) {
      Fail(kTagShortCut, "shortcut", e.what(), SystemErrorText(e.Code()));
    }
    Pause();
    AddIfAbsent(lists_.DeleteShortCutList, link);
  }
}

void InstallRun::WriteRegistry() {
  auto& t = g_.Tables;
  for (std::size_t k = 1; k <= t.RegistryCount(); ++k) {
    view_.SetStatus(kWritingRegistry);
    RegistryKeyEntry key = SplitRegistryKey(t.RegistryKeyTable[k]);
    auto [type, data] = SplitHead(t.RegistryValueTable[k], script::kTypeTokenLength);
    bool written;
    if (type == script::kTypeString) {
      written = WriteRegistryString(key.root, key.path, t.RegistryNameTable[k], data);
    } else if (type == script::kTypeInteger) {
      written = WriteRegistryInteger(key.root, key.path, t.RegistryNameTable[k], ParseRegistryInteger(data));
    } else {
      written = WriteRegistryString(key.root, key.path, t.RegistryNameTable[k], t.RegistryValueTable[k]);
    }
    const std::string item = t.RegistryKeyTable[k] + " " + t.RegistryNameTable[k];
    if (written) {
      g_.Log.Item("written", "registry", item);
    } else {
      Fail(kTagRegistry, "registry", t.RegistryKeyTable[k], SystemErrorText(GetLastError()), item);
    }
  }
}

void InstallRun::CopyUninstaller() {
  view_.SetStatus(kCopyingUninstaller);
  const std::string shipped = JoinPath(g_.SourceFolder, "SETUP.EXE");
  const std::string installed = JoinPath(g_.WindowsFolder, "APPUNSET.EXE");
  ULARGE_INTEGER shippedTime{}, installedTime{};
  if (!WriteTime(shipped, shippedTime)) {  // nothing shipped: nothing to do
    g_.Log.Item("skipped", "uninstaller", installed, "no " + shipped);
    return;
  }
  if (WriteTime(installed, installedTime) && installedTime.QuadPart >= shippedTime.QuadPart) {
    g_.Log.Item("kept", "uninstaller", installed, "as new as the shipped one");
    return;
  }
  SetFileAttributesW(Wide(installed).c_str(), FILE_ATTRIBUTE_ARCHIVE);
  if (!CopyFileW(Wide(shipped).c_str(), Wide(installed).c_str(), FALSE)) {
    Fail(kTagSetupFile, "uninstaller", installed, SystemErrorText(GetLastError()));
    return;
  }
  g_.Log.Item("copied", "uninstaller", installed);
  SetFileAttributesW(Wide(installed).c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
}

// The record is made whole in memory and then put in place in one step, so that the
// folder never holds half a record and an earlier record is never lost.
void InstallRun::WriteRecord() {
  view_.SetStatus(kWritingRecord);
  std::string bytes;
  auto put = [&](const std::string& section, const std::string& key, const std::string& value) {
    if (auto next = ProfileBytesWithEntry(bytes, section, key, value)) bytes = std::move(*next);
  };
  put("Information", "Message1", "！！！\u3000警告\u3000！！！");
  put("Information", "Message2", "このファイルをエディタなどで書き換えたり，削除しないでください．");
  put("Information", "Message3", "書き換えた場合，アンセットアップ動作の保証はできません．");
  put(script::kTitle, script::kUnSetup, g_.UnSetupTitle);
  put("SetupFolder", script::kFolder, choices_.targetFolder);
  for (std::size_t n = 1; n <= kFolderSlots; ++n)
    if (!lists_.DeleteFolderList[n].empty()) put("DeleteFolder", script::NumberedKey("Folder", static_cast<int>(n)), lists_.DeleteFolderList[n]);

  bool recordListed = false;
  for (std::size_t n = 1; n <= kFileSlots && !recordListed; ++n) {
    std::string& slot = lists_.DeleteFileList[n];
    if (slot.empty()) {
      slot = recordFile_;
      recordListed = true;
    } else if (MapString(FileNamePart(EntryPath(slot)), kMapUpperCase) == script::kRecordFileName) {
      recordListed = true;
    }
  }
  for (std::size_t n = 1; n <= kFileSlots; ++n)
    if (!lists_.DeleteFileList[n].empty()) put("DeleteFile", script::NumberedKey("File", static_cast<int>(n)), lists_.DeleteFileList[n]);
  for (std::size_t n = 1; n <= kShortcutSlots; ++n)
    if (!lists_.DeleteShortCutList[n].empty())
      put("DeleteShortCut", script::NumberedKey("File", static_cast<int>(n)), lists_.DeleteShortCutList[n]);
  for (std::size_t n = 1; n <= kRegistrySlots; ++n)
    if (!extraDeleteKeys_[n].empty()) AddIfAbsent(lists_.DeleteRegistryList, extraDeleteKeys_[n]);
  for (std::size_t n = 1; n <= kRegistrySlots; ++n)
    if (!lists_.DeleteRegistryList[n].empty())
      put("DeleteRegistry", script::NumberedKey("Key", static_cast<int>(n)), lists_.DeleteRegistryList[n]);
  const std::string keyName = ReadProfile(script::kTitle, script::kUnSetupKey, g_.UnSetupTitle, g_.ScriptFile);
  put("UnSetupRegistryKey", script::kKey, UninstallKeyPath(keyName));
  // Without its record the product cannot be removed: that is a failure, not a success.
  if (ReplaceFileContent(recordFile_, bytes)) {
    g_.Log.Item("written", "record", recordFile_);
  } else {
    Fail(kTagFile, "record", recordFile_, SystemErrorText(GetLastError()));
  }

  const std::string uninstaller = JoinPath(g_.WindowsFolder, "APPUNSET.EXE");
  const std::string keyPath = UninstallKeyPath(keyName);
  const std::string uninstallCommand = uninstaller + " \"" + recordFile_ + "\"";
  const RegistryRoot hklm = RegistryRoot::LocalMachine;
  bool registered = WriteRegistryString(hklm, keyPath, "DisplayName", keyName) &&
                    WriteRegistryString(hklm, keyPath, "UninstallString", uninstallCommand) &&
                    WriteRegistryString(hklm, keyPath, "QuietUninstallString", uninstallCommand + " /S") &&
                    WriteRegistryString(hklm, keyPath, "InstallLocation", choices_.targetFolder) &&
                    WriteRegistryString(hklm, keyPath, "DisplayIcon", uninstaller) &&
                    WriteRegistryInteger(hklm, keyPath, "NoModify", 1) && WriteRegistryInteger(hklm, keyPath, "NoRepair", 1);
  if (registered) {
    g_.Log.Item("written", "entry", "(Local)" + keyPath);
  } else {
    Fail(kTagRegistry, "entry", "(Local)" + keyPath, SystemErrorText(GetLastError()));
  }
}

}  // namespace tol
