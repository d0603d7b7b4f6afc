// Collecting the setup script's entries into the run tables, as the install run does at
// its start, and the placement of a shortcut. The collectors read a snapshot of the
// script, parsed once, which gives what ReadProfile gives for each key.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "setup/run/tables.h"
#include "setup/script/profile.h"

namespace tol {

// Each collector may note, slot by slot, the key number (its digits) that filled the slot.
using KeyNumbers = std::vector<std::string>;

// [MakeFolder] FolderN, gaps skipped.
void CollectFolders(const ProfileSnapshot& snapshot, RunTables& tables, KeyNumbers* keys = nullptr);

// A [CopyFile] value: the destination before the first comma, and the option (that comma
// and the two characters after it, or "").
struct FileEntry {
  std::string destination;
  std::string option;
};
FileEntry SplitFileEntry(std::string_view value);

// The source of a destination: the file of its name in the setup folder.
std::string SourceOfDestination(std::string_view sourceFolder, std::string_view destination);

// What collecting learns of a source file from a directory search.
struct SourceFile {
  bool exists = false;
  bool sized = false;  // the search reported a size
  std::int64_t size = 0;
};
using SourceProbe = std::function<SourceFile(const std::string& sourcePath)>;

struct CopyTotals {
  std::int64_t totalBytes = 0;
  bool showProgress = true;  // false when some size could not be looked up
};

// Told of an entry dropped for its missing source: the destination and the source path.
using SkippedFile = std::function<void(const std::string& destination, const std::string& source)>;

// [CopyFile] FileN: an entry whose source is missing is dropped without a word to the
// user (`skipped`, when given, hears of it).
CopyTotals CollectFiles(const ProfileSnapshot& snapshot, std::string_view sourceFolder, const SourceProbe& probe,
                        RunTables& tables, KeyNumbers* keys = nullptr, const SkippedFile& skipped = {});

// The shortcut places that the user left ticked.
struct ShortcutPlaces {
  bool desktop = false;
  bool startMenu = false;
  bool startup = false;
  bool sendTo = false;
};

// The places that the script's shortcut names mention anywhere in a numbered Name entry
// of [ShortCut], every number counting: the window offers a choice for each of them.
ShortcutPlaces NamedShortcutPlaces(const ProfileSnapshot& snapshot);

// Whether a shortcut name, as written, names a place that is not ticked (a name without
// a place token, "Default" included, never is).
bool DroppedByPlaces(std::string_view name, const ShortcutPlaces& places);

// [ShortCut] MakeN with NameN (default "Default"), without the entries of unticked places.
void CollectShortcuts(const ProfileSnapshot& snapshot, const ShortcutPlaces& places, RunTables& tables,
                      KeyNumbers* keys = nullptr);

// [Registry] KeyN with NameN and ValueN; an entry without a name is dropped whole.
void CollectRegistry(const ProfileSnapshot& snapshot, RunTables& tables, KeyNumbers* keys = nullptr);

// [DeleteRegistry] KeyN, as written.
void CollectExtraDeleteKeys(const ProfileSnapshot& snapshot, RecordList& keys);

// One entry of a folder of the medium.
struct FolderEntry {
  std::string name;
  bool folder = false;
  std::int64_t size = 0;
  bool link = false;  // a link or other reparse point: never followed
};
// The entries of a folder (a path ending with "\"), without "." and ".."; false when it is
// no folder or cannot be read.
using FolderLister = std::function<bool(const std::string& folder, std::vector<FolderEntry>& entries)>;

// A [CopyFolder] entry and what its folder of the medium holds.
struct FolderTree {
  std::string destination;  // the value before its first comma: a token and a folder's path
  std::string option;       // as for a file entry; every file of the tree gets it
  std::string source;       // the medium's folder, ending with "\"; "" when the entry names none
  bool found = false;       // the source folder could be read
  // Below the tree's top, each ending with "\", every parent before its sub-folders.
  std::vector<std::string> folders;
  std::vector<std::string> unreadable;  // folders of the tree that could not be read
  // Entries that are not installed, below the tree's top, a folder's ending with "\": links
  // (never followed, so no loop can form and nothing outside the tree is reached), and
  // names that end in a dot or a blank, which Windows would open as another name.
  std::vector<std::string> links;
  std::vector<std::string> badNames;
  struct File {
    std::string path;  // below the tree's top
    std::int64_t size = 0;
  };
  std::vector<File> files;  // folder by folder, in the order of `folders` (the top's own first)
  std::int64_t bytes = 0;
};

// The medium's folder of a [CopyFolder] destination: the path after the token (its first
// five characters), below the setup folder, ending with "\"; "" when that path is empty
// or steps out with "." or ".." ("/" separating names as "\" does).
std::string TreeSourceOf(std::string_view sourceFolder, std::string_view destination);

// [CopyFolder] FolderN: each entry with its folder's listing, names in the order of their
// upper case. An entry whose folder is missing stays, with `found` false.
std::vector<FolderTree> CollectFolderTrees(const ProfileSnapshot& snapshot, std::string_view sourceFolder,
                                           const FolderLister& list, KeyNumbers* keys = nullptr);

// Where a shortcut goes: the 5-character place head ("(Dsk)", "(Sta)", "(Sup)", "(Sen)",
// or any other head, which means the Start menu) and the link's name below that place.
// "Default" stands for the target's file name; a name that does not look like it starts
// with a token gets "(Sta)" in front.
struct ShortcutPlacement {
  std::string head;
  std::string rest;
};
ShortcutPlacement PlaceShortcut(std::string_view name, std::string_view resolvedTarget);

}  // namespace tol
