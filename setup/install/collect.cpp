#include "setup/install/collect.h"

#include "setup/install/globals.h"
#include "setup/script/pathedge.h"
#include "setup/script/script_keys.h"

namespace tol {
namespace {

std::string Read(const ScriptReader& read, const char* section, const char* key, int n, std::string_view def = "") {
  return read(section, script::NumberedKey(key, n), def);
}

void Note(KeyNumbers* keys, int n) {
  if (keys) keys->push_back(n);
}

bool Contains(std::string_view text, const char* token) { return text.find(token) != std::string_view::npos; }

}  // namespace

void CollectFolders(const ScriptReader& read, RunTables& tables, KeyNumbers* keys) {
  for (int n = 1; n <= script::kMakeFolderKeys; ++n) {
    std::string entry = Read(read, script::kMakeFolder, script::kFolder, n);
    if (entry.empty()) continue;
    tables.FolderTable.Append(entry);
    Note(keys, n);
  }
}

FileEntry SplitFileEntry(std::string_view value) {
  std::size_t comma = value.find(',');
  if (comma == std::string_view::npos) return {std::string(value), ""};
  return {std::string(value.substr(0, comma)), std::string(value.substr(comma, 3))};
}

std::string SourceOfDestination(std::string_view sourceFolder, std::string_view destination) {
  return JoinPath(sourceFolder, FileNamePart(destination));
}

CopyTotals CollectFiles(const ScriptReader& read, std::string_view sourceFolder, const SourceProbe& probe,
                        RunTables& tables, KeyNumbers* keys, const SkippedFile& skipped) {
  CopyTotals totals;
  for (int n = 1; n <= script::kCopyFileKeys; ++n) {
    std::string value = Read(read, script::kCopyFile, script::kFile, n);
    if (value.empty()) continue;
    FileEntry entry = SplitFileEntry(value);
    const std::string sourcePath = SourceOfDestination(sourceFolder, entry.destination);
    SourceFile source = probe(sourcePath);
    if (!source.exists) {  // dropped without a word
      if (skipped) skipped(entry.destination, sourcePath);
      continue;
    }
    tables.FileTable.Append(entry.destination);
    tables.FileOptionTable.Append(entry.option);
    Note(keys, n);
    if (source.sized) {
      totals.totalBytes += source.size;
    } else {
      totals.showProgress = false;
    }
  }
  return totals;
}

bool DroppedByPlaces(std::string_view name, const ShortcutPlaces& places) {
  return (Contains(name, script::kPlaceDesktop) && !places.desktop) ||
         (Contains(name, script::kPlaceStartMenu) && !places.startMenu) ||
         (Contains(name, script::kPlaceStartup) && !places.startup) ||
         (Contains(name, script::kPlaceSendTo) && !places.sendTo);
}

void CollectShortcuts(const ScriptReader& read, const ShortcutPlaces& places, RunTables& tables, KeyNumbers* keys) {
  for (int n = 1; n <= script::kShortCutKeys; ++n) {
    std::string make = Read(read, script::kShortCut, script::kMake, n);
    if (make.empty()) continue;
    std::string name = Read(read, script::kShortCut, script::kName, n, script::kDefaultShortcutName);
    if (DroppedByPlaces(name, places)) continue;
    tables.ShortcutTable.Append(make);
    tables.ShortcutNameTable.Append(name);
    Note(keys, n);
  }
}

void CollectRegistry(const ScriptReader& read, RunTables& tables, KeyNumbers* keys) {
  for (int n = 1; n <= script::kRegistryKeys; ++n) {
    std::string key = Read(read, script::kRegistry, script::kKey, n);
    if (key.empty()) continue;
    std::string name = Read(read, script::kRegistry, script::kName, n);
    if (name.empty()) continue;  // the unnamed value is never written
    tables.RegistryKeyTable.Append(key);
    tables.RegistryNameTable.Append(name);
    tables.RegistryValueTable.Append(Read(read, script::kRegistry, script::kValue, n));
    Note(keys, n);
  }
}

void CollectExtraDeleteKeys(const ScriptReader& read, RecordList<kRegistrySlots>& keys) {
  for (int n = 1; n <= script::kDeleteRegistryKeys; ++n) {
    std::string key = Read(read, script::kDeleteRegistry, script::kKey, n);
    if (!key.empty()) AddIfAbsent(keys, key);
  }
}

ShortcutPlacement PlaceShortcut(std::string_view name, std::string_view resolvedTarget) {
  std::string full = name == script::kDefaultShortcutName ? FileNamePart(resolvedTarget) : std::string(name);
  auto [head, rest] = SplitHead(full, script::kPlaceTokenLength);
  if (!(!head.empty() && head.front() == '(') && !(head.size() >= 5 && head[4] == ')')) {
    std::tie(head, rest) = SplitHead(script::kPlaceStartMenu + full, script::kPlaceTokenLength);
  }
  return {head, rest};
}

}  // namespace tol
