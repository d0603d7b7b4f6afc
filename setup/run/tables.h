// The text tables of the runs, with slots numbered from 1, and the record lists of an
// install run. Both grow as far as a script or a record needs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "setup/script/registry_values.h"

namespace tol {

// Slots 1..Count(), filled from the first.
class TextTable {
 public:
  const std::string& operator[](std::size_t slot) const { return slots_.at(slot - 1); }
  std::string& operator[](std::size_t slot) { return slots_.at(slot - 1); }
  std::size_t Count() const { return slots_.size(); }
  void Append(std::string text) { slots_.push_back(std::move(text)); }
  void Reserve(std::size_t slots) { slots_.reserve(slots); }
  void Clear() { slots_.clear(); }

 private:
  std::vector<std::string> slots_;
};

// A record list: texts stored from the first slot and never removed; a slot past the
// last one in use reads as empty. Comparisons are made after upper-case mapping; an index
// of the mapped texts finds an earlier slot at once, however long the list.
class RecordList {
 public:
  const std::string& operator[](std::size_t slot) const;
  std::size_t Count() const { return slots_.size(); }

 private:
  friend void AddIfAbsent(RecordList& list, std::string_view text);
  friend void AddFileIfAbsent(RecordList& list, std::string_view path, std::string_view option);

// Makes room in a file list for `more` entries at once (thousands of files of a tree), so
// that the list is not copied at each doubling.
void ReserveFiles(RecordList& list, std::size_t more);
  friend void ReserveFiles(RecordList& list, std::size_t more);
  using Index = std::unordered_multimap<std::size_t, std::size_t>;  // hash of the mapped text → slot from 0

  void Append(std::string text);
  void IndexPaths();

  std::vector<std::string> slots_;
  // Whole texts, until the paths are indexed: a file list is then looked up by its paths
  // alone (equal texts have equal paths), so that thousands of files are indexed once.
  Index texts_;
  Index paths_;          // the path of each entry (EntryPath), made when first needed
  bool pathsIndexed_ = false;
};

bool SameTextNoCase(std::string_view a, std::string_view b);

// Stores the text in a new slot unless a slot holds it already (compared without regard
// to case); an empty text is never stored.
void AddIfAbsent(RecordList& list, std::string_view text);

// The path of a file entry: the text before its first comma.
std::string_view EntryPath(std::string_view entry);

// For file lists whose slots hold a path and optionally its 3-character option: the first
// slot with the same path (compared without case) takes the new path and option; else a
// new slot does.
void AddFileIfAbsent(RecordList& list, std::string_view path, std::string_view option);

// Makes room in a file list for `more` entries at once (thousands of files of a tree), so
// that the list is not copied at each doubling.
void ReserveFiles(RecordList& list, std::size_t more);

// A registry key or value that a record lists, with the registry view it lies in.
struct RegistryItem {
  std::string key;   // an entry: a root token and the key path, or a path below HKEY_CURRENT_USER
  std::string name;  // a value's name; empty for a key
  RegistryView view = RegistryView::Bits64;
};

// Items in slots from 1; an item that equals one there already (key and name without
// regard to case, the same view) is not stored again. The lists are short: a product's
// registry entries.
class RegistryItemList {
 public:
  // False when the item was there already.
  bool Add(RegistryItem item);
  const RegistryItem& operator[](std::size_t slot) const { return items_.at(slot - 1); }
  std::size_t Count() const { return items_.size(); }
  void Clear();

 private:
  std::vector<RegistryItem> items_;
};

// The tables that both runs fill: the install run from the script, the uninstall run
// from the record.
struct RunTables {
  TextTable FolderTable;
  TextTable FileTable;
  TextTable FileOptionTable;
  TextTable ShortcutTable;
  TextTable ShortcutNameTable;
  TextTable RegistryKeyTable;
  TextTable RegistryNameTable;
  TextTable RegistryValueTable;
  // The uninstall's: the view of each RegistryKeyTable slot, the values that the installs
  // wrote and the keys that they created.
  std::vector<RegistryView> RegistryViewTable;
  RegistryItemList WrittenValueTable;
  RegistryItemList CreatedKeyTable;

  std::size_t FolderCount() const { return FolderTable.Count(); }
  std::size_t FileCount() const { return FileTable.Count(); }
  std::size_t ShortcutCount() const { return ShortcutTable.Count(); }
  std::size_t RegistryCount() const { return RegistryKeyTable.Count(); }
  void Clear();
};

// What an install run collects for the uninstall record.
struct RecordLists {
  RecordList DeleteFolderList;
  RecordList DeleteFileList;
  RecordList DeleteShortCutList;
  RegistryItemList DeleteRegistryList;  // keys, each in its view
  RecordList ExtraDeleteKeys;           // the script's [DeleteRegistry] keys
  RegistryItemList WrittenValueList;    // [Registry] values written, key as root token and path
  RegistryItemList CreatedKeyList;      // keys that did not exist before a value went in
};

}  // namespace tol
