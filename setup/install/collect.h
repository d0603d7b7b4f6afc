// Collecting the setup script's entries into the run tables, as the install run does at
// its start, and the placement of a shortcut. The script is read through a reader that
// gives what ReadProfile gives, so that a caller may parse the file once.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "setup/install/tables.h"

namespace tol {

// (section, key, default) → the value, as ReadProfile reads it from the script.
using ScriptReader = std::function<std::string(std::string_view, std::string_view, std::string_view)>;

// Each collector may note, slot by slot, the key number that filled the slot.
using KeyNumbers = std::vector<int>;

// [MakeFolder] Folder1..Folder20, gaps skipped.
void CollectFolders(const ScriptReader& read, RunTables& tables, KeyNumbers* keys = nullptr);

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

// [CopyFile] File1..File99: an entry whose source is missing is dropped without a word
// to the user (`skipped`, when given, hears of it).
CopyTotals CollectFiles(const ScriptReader& read, std::string_view sourceFolder, const SourceProbe& probe,
                        RunTables& tables, KeyNumbers* keys = nullptr, const SkippedFile& skipped = {});

// The shortcut places that the user left ticked.
struct ShortcutPlaces {
  bool desktop = false;
  bool startMenu = false;
  bool startup = false;
  bool sendTo = false;
};

// Whether a shortcut name, as written, names a place that is not ticked (a name without
// a place token, "Default" included, never is).
bool DroppedByPlaces(std::string_view name, const ShortcutPlaces& places);

// [ShortCut] Make1..Make20 with Name1..Name20 (default "Default"), without the entries
// of unticked places.
void CollectShortcuts(const ScriptReader& read, const ShortcutPlaces& places, RunTables& tables,
                      KeyNumbers* keys = nullptr);

// [Registry] Key1..Key20 with Name and Value; an entry without a name is dropped whole.
void CollectRegistry(const ScriptReader& read, RunTables& tables, KeyNumbers* keys = nullptr);

// [DeleteRegistry] Key1..Key20, as written.
void CollectExtraDeleteKeys(const ScriptReader& read, RecordList<kRegistrySlots>& keys);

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
