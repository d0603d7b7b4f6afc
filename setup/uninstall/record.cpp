/*
 * Writes the uninstall record, a profile text with numbered entries per section, and reads it
 * back. CompleteRecordLists adds the record file itself and the extra registry keys to the lists,
 * so it has to run before RecordBytes turns them into text. LoadRecordTables prepares the removal:
 * it splits options from paths, drops duplicates and leaves out system libraries. MergeRecordLists
 * instead takes an earlier record's entries whole into the lists. Section and key names must agree
 * between the writer and both readers.
 */
#include "setup/uninstall/record.h"

#include "setup/install/globals.h"
#include "setup/script/mapstring.h"
#include "setup/script/pathedge.h"
#include "setup/script/profile.h"
#include "setup/script/script_keys.h"

namespace tol {
namespace {

// Stores text in the first empty slot unless a slot holds it already; the table's
// count follows the slots in use.
template <std::size_t N>
bool AddToTable(TextTable<N>& table, std::string_view text) {
  for (std::size_t slot = 1; slot <= table.Count(); ++slot)
    if (SameTextNoCase(table[slot], text)) return false;
  // Empty text is refused here, so callers may pass the value of a missing key straight in.
  return !text.empty() && table.Append(std::string(text));
}

// Paths are compared in their canonical form, so that "..", doubled backslashes or
// trailing dots cannot hide a library of the system folder.
bool IsProtectedLibrary(std::string_view path, std::string_view windowsFolder, std::string_view systemFolder) {
  std::string upper = MapString(CanonicalPath(path), kMapUpperCase);
  // The extension is looked for anywhere in the path, so A.DLL.BAK counts as a library too; this
  // errs towards keeping a file.
  bool library = upper.find(".DLL") != std::string::npos || upper.find(".OCX") != std::string::npos;
  // An empty folder must be ruled out first: an empty text is found in every path, and each
  // library would then count as protected.
  auto contains = [&](std::string_view folder) {
    return !folder.empty() && upper.find(MapString(CanonicalPath(folder), kMapUpperCase)) != std::string::npos;
  };
  return library && (contains(windowsFolder) || contains(systemFolder));
}

}  // namespace

std::string UninstallEntryKeyPath(std::string_view keyName) {
  return "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + std::string(keyName);
}

void CompleteRecordLists(RecordLists& lists, std::string_view recordFile) {
  // The record takes the first empty slot. The walk ends early if an entry before that already
  // names it, judged by file name alone, without folder, option or case.
  for (std::size_t n = 1; n <= kFileSlots; ++n) {
    std::string& slot = lists.DeleteFileList[n];
    if (slot.empty()) {
      slot = std::string(recordFile);
      break;
    }
    if (MapString(FileNamePart(EntryPath(slot)), kMapUpperCase) == script::kRecordFileName) break;
  }
  for (std::size_t n = 1; n <= kRegistrySlots; ++n)
    if (!lists.ExtraDeleteKeys[n].empty()) AddIfAbsent(lists.DeleteRegistryList, lists.ExtraDeleteKeys[n]);
}

std::string RecordBytes(const RecordLists& lists, std::string_view unSetupTitle, std::string_view setupFolder,
                        std::string_view uninstallKeyPath) {
  std::string bytes;
  auto put = [&](std::string_view section, const std::string& key, std::string_view value) {
    // The result is a whole new text; when there is none, the text so far stays and the entry is
    // left out.
    if (auto next = ProfileBytesWithEntry(bytes, section, key, value)) bytes = std::move(*next);
  };
  auto putList = [&](const char* section, const char* key, const auto& list) {
    // The slot number becomes the key number, so gaps survive: with slots 1 and 3 filled, keys 1
    // and 3 are written. The readers therefore try every number and do not stop at the first
    // missing one.
    for (std::size_t n = 1; n <= list.kSlots; ++n)
      if (!list[n].empty()) put(section, script::NumberedKey(key, static_cast<int>(n)), list[n]);
  };
  // The three messages warn whoever opens the record not to edit or delete it, as uninstalling is
  // not guaranteed after a change.
  put("Information", "Message1", "！！！\u3000警告\u3000！！！");
  put("Information", "Message2", "このファイルをエディタなどで書き換えたり，削除しないでください．");
  put("Information", "Message3", "書き換えた場合，アンセットアップ動作の保証はできません．");
  put(script::kTitle, script::kUnSetup, unSetupTitle);
  put("SetupFolder", script::kFolder, setupFolder);
  putList("DeleteFolder", "Folder", lists.DeleteFolderList);
  putList("DeleteFile", "File", lists.DeleteFileList);
  putList("DeleteShortCut", "File", lists.DeleteShortCutList);
  putList("DeleteRegistry", "Key", lists.DeleteRegistryList);
  put("UnSetupRegistryKey", script::kKey, uninstallKeyPath);
  return bytes;
}

std::string FileOption(std::string_view entry) {
  std::size_t comma = entry.find(',');
  // "C:\a.dll,/F" gives ",/F"; an entry that ends sooner gives what is left after the comma,
  // without failing.
  return comma == std::string_view::npos ? std::string() : std::string(entry.substr(comma, 3));
}

void LoadRecordTables(std::string_view recordBytes, std::string_view windowsFolder, std::string_view systemFolder,
                      RunTables& tables) {
  // The record is ours and is written whole: a cut would strip a long path of its option.
  const ProfileSnapshot record(recordBytes, ProfileCut::None);
  auto read = [&](const char* section, const char* key, std::size_t n) {
    return record.Value(section, script::NumberedKey(key, static_cast<int>(n)), "");
  };
  // Folders are removed in table order and only when empty, so one recorded after its parent must
  // come first: with C:\App as 1 and C:\App\Data as 2, Data goes before App. The unsigned counter
  // stops at 0 and does not wrap.
  for (std::size_t n = kFolderSlots; n >= 1; --n) AddToTable(tables.FolderTable, read("DeleteFolder", "Folder", n));
  for (std::size_t n = 1; n <= kFileSlots; ++n) {
    std::string value = read("DeleteFile", "File", n);
    if (value.empty()) continue;
    std::string option = FileOption(value);
    std::string path(EntryPath(value));
    // The options are compared with case, so ",/f" does not lift the protection.
    if (option != ",/F" && option != ",/C" && IsProtectedLibrary(path, windowsFolder, systemFolder)) continue;
    // The option is added only when the path was, which keeps both tables in step: slot k of each
    // belongs to the same file. A dropped duplicate loses its option too.
    if (AddToTable(tables.FileTable, path)) tables.FileOptionTable.Append(option);
  }
  for (std::size_t n = 1; n <= kShortcutSlots; ++n) AddToTable(tables.ShortcutTable, read("DeleteShortCut", "File", n));
  for (std::size_t n = kRegistrySlots; n >= 1; --n) AddToTable(tables.RegistryKeyTable, read("DeleteRegistry", "Key", n));
}

void MergeRecordLists(std::string_view recordBytes, RecordLists& lists) {
  const ProfileSnapshot record(recordBytes, ProfileCut::None);
  // Values go in with their options and without the library check, which applies only when a
  // record is read for removal.
  auto merge = [&](const char* section, const char* key, auto& list) {
    for (std::size_t n = 1; n <= list.kSlots; ++n)
      AddIfAbsent(list, record.Value(section, script::NumberedKey(key, static_cast<int>(n)), ""));
  };
  merge("DeleteFolder", "Folder", lists.DeleteFolderList);
  merge("DeleteFile", "File", lists.DeleteFileList);
  merge("DeleteShortCut", "File", lists.DeleteShortCutList);
  merge("DeleteRegistry", "Key", lists.DeleteRegistryList);
}

}  // namespace tol
