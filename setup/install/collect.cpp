/*
 * Turns the numbered entries of the script's sections into the lists that the install run works
 * through. A collector goes through the numbers found for one key name, reads the values that
 * belong to each number, and skips an unusable entry before it appends anything. Tables filled
 * together therefore stay in step: one index means one entry in all of them. Folder trees are
 * returned as structures of their own, filled by a recursive walk through the caller's lister.
 * Files and folders are looked up only through the callbacks passed in.
 */
#include "setup/install/collect.h"

#include <algorithm>

#include "setup/run/globals.h"
#include "setup/script/mapstring.h"
#include "setup/script/pathedge.h"
#include "setup/script/script_keys.h"
#include "setup/script/textcodec.h"

namespace tol {
namespace {

std::string Read(const ProfileSnapshot& snapshot, const char* section, const char* key, const std::string& n,
                 std::string_view def = "") {
  return snapshot.Value(section, script::NumberedKey(key, n), def);
}

// The numbers of a section's keys of one name.
std::vector<std::string> Numbers(const ProfileSnapshot& snapshot, const char* section, const char* key) {
  return script::KeyNumbersOf(snapshot.Keys(section), key);
}

// A caller that wants no key numbers passes null. Where numbers are wanted, the call belongs right
// beside the append, or the slots no longer match.
void Note(KeyNumbers* keys, const std::string& n) {
  if (keys) keys->push_back(n);
}

bool Contains(std::string_view text, const char* token) { return text.find(token) != std::string_view::npos; }


}  // namespace

void CollectFolders(const ProfileSnapshot& snapshot, RunTables& tables, KeyNumbers* keys) {
  for (const auto& n : Numbers(snapshot, script::kMakeFolder, script::kFolder)) {
    std::string entry = Read(snapshot, script::kMakeFolder, script::kFolder, n);
    if (entry.empty()) continue;
    tables.FolderTable.Append(entry);
    Note(keys, n);
  }
}

// Without a comma the option is empty. "a.dll,12,x" gives "a.dll" and ",12"; a value that ends
// sooner, such as "a.dll,1", gives the shorter option ",1".
FileEntry SplitFileEntry(std::string_view value) {
  std::size_t comma = value.find(',');
  if (comma == std::string_view::npos) return {std::string(value), ""};
  return {std::string(value.substr(0, comma)), std::string(value.substr(comma, 3))};
}

std::string SourceOfDestination(std::string_view sourceFolder, std::string_view destination) {
  return JoinPath(sourceFolder, FileNamePart(destination));
}

// An entry whose size is unknown is still collected; it adds nothing to the total and turns
// showProgress off for the whole run, as the total is then too small to measure progress against.
CopyTotals CollectFiles(const ProfileSnapshot& snapshot, std::string_view sourceFolder, const SourceProbe& probe,
                        RunTables& tables, KeyNumbers* keys, const SkippedFile& skipped) {
  CopyTotals totals;
  for (const auto& n : Numbers(snapshot, script::kCopyFile, script::kFile)) {
    std::string value = Read(snapshot, script::kCopyFile, script::kFile, n);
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

// A token counts wherever it stands in the name, and one unticked place is enough: a name that
// mentions both the desktop and the Start menu is dropped when either is unticked.
bool DroppedByPlaces(std::string_view name, const ShortcutPlaces& places) {
  return (Contains(name, script::kPlaceDesktop) && !places.desktop) ||
         (Contains(name, script::kPlaceStartMenu) && !places.startMenu) ||
         (Contains(name, script::kPlaceStartup) && !places.startup) ||
         (Contains(name, script::kPlaceSendTo) && !places.sendTo);
}

// The numbers come from the Make keys, so a NameN without its MakeN yields no shortcut, while a
// MakeN without a NameN goes on under the default name.
void CollectShortcuts(const ProfileSnapshot& snapshot, const ShortcutPlaces& places, RunTables& tables, KeyNumbers* keys) {
  for (const auto& n : Numbers(snapshot, script::kShortCut, script::kMake)) {
    std::string make = Read(snapshot, script::kShortCut, script::kMake, n);
    if (make.empty()) continue;
    std::string name = Read(snapshot, script::kShortCut, script::kName, n, script::kDefaultShortcutName);
    if (DroppedByPlaces(name, places)) continue;
    tables.ShortcutTable.Append(make);
    tables.ShortcutNameTable.Append(name);
    Note(keys, n);
  }
}

// Goes by the Name keys alone, whether or not a MakeN exists. The flags only ever turn on, so a
// later name cannot take back a place that an earlier one mentioned.
ShortcutPlaces NamedShortcutPlaces(const ProfileSnapshot& snapshot) {
  ShortcutPlaces places;
  for (const auto& n : Numbers(snapshot, script::kShortCut, script::kName)) {
    const std::string name = Read(snapshot, script::kShortCut, script::kName, n);
    places.desktop |= name.find(script::kPlaceDesktop) != std::string::npos;
    places.startMenu |= name.find(script::kPlaceStartMenu) != std::string::npos;
    places.startup |= name.find(script::kPlaceStartup) != std::string::npos;
    places.sendTo |= name.find(script::kPlaceSendTo) != std::string::npos;
  }
  return places;
}

void CollectRegistry(const ProfileSnapshot& snapshot, RunTables& tables, KeyNumbers* keys) {
  for (const auto& n : Numbers(snapshot, script::kRegistry, script::kKey)) {
    std::string key = Read(snapshot, script::kRegistry, script::kKey, n);
    if (key.empty()) continue;
    std::string name = Read(snapshot, script::kRegistry, script::kName, n);
    if (name.empty()) continue;  // the unnamed value is never written
    tables.RegistryKeyTable.Append(key);
    tables.RegistryNameTable.Append(name);
    // An empty value is appended like any other; leaving it out would shift the later values
    // against their keys and names.
    tables.RegistryValueTable.Append(Read(snapshot, script::kRegistry, script::kValue, n));
    Note(keys, n);
  }
}

// Adds to whatever the list already holds; it is not cleared first.
void CollectExtraDeleteKeys(const ProfileSnapshot& snapshot, RecordList& keys) {
  for (const auto& n : Numbers(snapshot, script::kDeleteRegistry, script::kKey)) {
    std::string key = Read(snapshot, script::kDeleteRegistry, script::kKey, n);
    if (!key.empty()) AddIfAbsent(keys, key);
  }
}

std::string TreeSourceOf(std::string_view sourceFolder, std::string_view destination) {
  std::string rest = RemoveEdgeSlash(RemoveEdgeSlash(SplitHead(destination, script::kPathTokenLength).second, "T"), "B");
  if (rest.empty()) return {};
  // The bound includes rest.size() so that a separator left at the end yields an empty last part
  // and is refused, as a doubled one is. For "a\b" the parts are "a" and "b"; pos then becomes 4,
  // past the size of 3, and the loop ends.
  for (std::size_t pos = 0; pos <= rest.size();) {
    std::size_t cut = std::min(rest.find_first_of("\\/", pos), rest.size());
    std::string_view part = std::string_view(rest).substr(pos, cut - pos);
    // Only whole parts are compared, so a name like "a..b" passes, while a ".." part would climb
    // out of the setup folder.
    if (part.empty() || part == "." || part == "..") return {};
    pos = cut + 1;
  }
  return AddEdgeSlash(JoinPath(sourceFolder, rest), "B");
}

namespace {

bool EndsInDotOrBlank(std::string_view name) { return !name.empty() && (name.back() == '.' || name.back() == ' '); }

// Lists one folder of a tree: its files join the tree, its sub-folders are walked in turn;
// links and names that end in a dot or a blank are set aside, whatever they hold.
void Walk(const FolderLister& list, FolderTree& tree, const std::string& below) {
  std::vector<FolderEntry> entries;
  // A top folder that cannot be listed leaves `found` false and is not put among the unreadable
  // ones. A sub-folder that fails is already in `folders` and is added to `unreadable` as well.
  if (!list(tree.source + below, entries)) {
    if (below.empty()) return;
    tree.unreadable.push_back(below);
    return;
  }
  if (below.empty()) tree.found = true;
  // The upper-case key is made once per entry, not at each comparison. The pointers refer into
  // `entries`, which must not change while `sorted` is in use.
  std::vector<std::pair<std::string, const FolderEntry*>> sorted;
  sorted.reserve(entries.size());
  for (const auto& e : entries) sorted.emplace_back(MapString(e.name, kMapUpperCase), &e);
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
    // Names that differ only in case fall back to their exact spelling, so the result does not
    // depend on the lister's order.
    return a.first != b.first ? a.first < b.first : a.second->name < b.second->name;
  });
  // This folder's files are all recorded before any sub-folder is entered. With "b.txt" and a
  // folder "a" holding "c.txt", the files come out as "b.txt", then "a\c.txt". A link is tested
  // for first, so one with a bad name is listed only as a link.
  for (const auto& [upper, e] : sorted) {
    const std::string path = below + e->name + (e->folder ? "\\" : "");
    if (e->link) {
      tree.links.push_back(path);
    } else if (EndsInDotOrBlank(e->name)) {
      tree.badNames.push_back(path);
    } else if (!e->folder) {
      tree.files.push_back({path, e->size});
      tree.bytes += e->size;
    }
  }
  for (const auto& [upper, e] : sorted) {
    if (!e->folder || e->link || EndsInDotOrBlank(e->name)) continue;
    const std::string sub = below + e->name + "\\";
    // Recorded before the descent, which puts every parent ahead of its sub-folders.
    tree.folders.push_back(sub);
    Walk(list, tree, sub);
  }
}

}  // namespace

std::vector<FolderTree> CollectFolderTrees(const ProfileSnapshot& snapshot, std::string_view sourceFolder,
                                           const FolderLister& list, KeyNumbers* keys) {
  std::vector<FolderTree> trees;
  for (const auto& n : Numbers(snapshot, script::kCopyFolder, script::kFolder)) {
    std::string value = Read(snapshot, script::kCopyFolder, script::kFolder, n);
    if (value.empty()) continue;
    FileEntry entry = SplitFileEntry(value);
    FolderTree tree;
    tree.destination = std::move(entry.destination);
    tree.option = std::move(entry.option);
    tree.source = TreeSourceOf(sourceFolder, tree.destination);
    // A refused path is not walked, and the entry stays in the result with an empty source and
    // `found` false, so the trees and the noted numbers still correspond.
    if (!tree.source.empty()) Walk(list, tree, "");
    trees.push_back(std::move(tree));
    Note(keys, n);
  }
  return trees;
}

// Only a name that is exactly the default word is replaced by the target's file name. An opening
// bracket in front or a closing one as fifth character is enough for a head to be kept. "Default"
// with a target "App.exe" becomes "App.exe", whose head "App.e" has neither, so the Start menu
// token goes in front and the split is repeated: "(Sta)" and "App.exe".
ShortcutPlacement PlaceShortcut(std::string_view name, std::string_view resolvedTarget) {
  std::string full = name == script::kDefaultShortcutName ? FileNamePart(resolvedTarget) : std::string(name);
  auto [head, rest] = SplitHead(full, script::kPlaceTokenLength);
  if (!(!head.empty() && head.front() == '(') && !(head.size() >= 5 && head[4] == ')')) {
    std::tie(head, rest) = SplitHead(script::kPlaceStartMenu + full, script::kPlaceTokenLength);
  }
  return {head, rest};
}

}  // namespace tol
