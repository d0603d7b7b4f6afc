// Fixed-size text tables of the runs, with slots numbered from 1, and the record lists
// of an install run.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace tol {

// Slots 1..N; the slots in use are the first ones. A full table takes nothing more.
template <std::size_t N>
class TextTable {
 public:
  static constexpr std::size_t kSlots = N;

  const std::string& operator[](std::size_t slot) const { return slots_.at(slot - 1); }
  std::string& operator[](std::size_t slot) { return slots_.at(slot - 1); }
  std::size_t Count() const { return count_; }
  bool Full() const { return count_ == N; }

  // Puts the text into the next slot; false (and nothing stored) when the table is full.
  bool Append(std::string text) {
    if (Full()) return false;
    slots_[count_++] = std::move(text);
    return true;
  }
  void Clear() {
    slots_.fill({});
    count_ = 0;
  }

 private:
  std::array<std::string, N> slots_{};
  std::size_t count_ = 0;
};

// A record list: a slot is empty or holds one text; texts are stored from the first slot
// and never removed. Comparisons are made after upper-case mapping.
template <std::size_t N>
class RecordList {
 public:
  static constexpr std::size_t kSlots = N;
  const std::string& operator[](std::size_t slot) const { return slots_.at(slot - 1); }
  std::string& operator[](std::size_t slot) { return slots_.at(slot - 1); }

 private:
  std::array<std::string, N> slots_{};
};

bool SameTextNoCase(std::string_view a, std::string_view b);

// Stores the text in the first empty slot unless a slot holds it already (compared
// without regard to case; an empty text therefore is never stored). A full list drops it.
template <std::size_t N>
void AddIfAbsent(RecordList<N>& list, std::string_view text) {
  for (std::size_t slot = 1; slot <= N; ++slot) {
    if (SameTextNoCase(list[slot], text)) return;
    if (list[slot].empty()) {
      list[slot] = std::string(text);
      return;
    }
  }
}

// The path of a file entry: the text before its first comma.
std::string_view EntryPath(std::string_view entry);

// For file lists whose slots hold a path and optionally its 3-character option: a slot
// with the same path (compared without case) takes the new path and option; else the
// first empty slot does. A full list drops it.
template <std::size_t N>
void AddFileIfAbsent(RecordList<N>& list, std::string_view path, std::string_view option) {
  for (std::size_t slot = 1; slot <= N; ++slot) {
    if (SameTextNoCase(EntryPath(list[slot]), path) || list[slot].empty()) {
      list[slot] = std::string(path) + std::string(option);
      return;
    }
  }
}

inline constexpr std::size_t kFolderSlots = 20;
inline constexpr std::size_t kFileSlots = 101;
inline constexpr std::size_t kShortcutSlots = 20;
inline constexpr std::size_t kRegistrySlots = 20;

// The tables that both runs fill: the install run from the script, the uninstall run
// from the record.
struct RunTables {
  TextTable<kFolderSlots> FolderTable;
  TextTable<kFileSlots> FileTable;
  TextTable<kFileSlots> FileOptionTable;
  TextTable<kShortcutSlots> ShortcutTable;
  TextTable<kShortcutSlots> ShortcutNameTable;
  TextTable<kRegistrySlots> RegistryKeyTable;
  TextTable<kRegistrySlots> RegistryNameTable;
  TextTable<kRegistrySlots> RegistryValueTable;

  std::size_t FolderCount() const { return FolderTable.Count(); }
  std::size_t FileCount() const { return FileTable.Count(); }
  std::size_t ShortcutCount() const { return ShortcutTable.Count(); }
  std::size_t RegistryCount() const { return RegistryKeyTable.Count(); }
  void Clear();
};

// What an install run collects for the uninstall record.
struct RecordLists {
  RecordList<kFolderSlots> DeleteFolderList;
  RecordList<kFileSlots> DeleteFileList;
  RecordList<kShortcutSlots> DeleteShortCutList;
  RecordList<kRegistrySlots> DeleteRegistryList;
  RecordList<kRegistrySlots> ExtraDeleteKeys;
};

}  // namespace tol
