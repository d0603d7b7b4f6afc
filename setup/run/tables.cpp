/*
 * Holds the lists that a run fills, and keeps file paths and registry items free of duplicates
 * that differ only in case. Record lists find earlier entries through a hash index that leads to
 * slots, and the texts in those slots are then compared. Inside, slots count from 0, while the
 * public operators count from 1.
 */
#include "setup/run/tables.h"

#include <functional>

#include "setup/script/mapstring.h"

namespace tol {
namespace {

std::string Upper(std::string_view text) { return MapString(text, kMapUpperCase); }

std::size_t HashOf(const std::string& upper) { return std::hash<std::string>{}(upper); }

// Erases the pair of this one slot, as other slots may share the hash. It returns at once because
// the erased iterator can't be advanced.
void Forget(std::unordered_multimap<std::size_t, std::size_t>& index, std::size_t hash, std::size_t slot) {
  auto [begin, end] = index.equal_range(hash);
  for (auto it = begin; it != end; ++it) {
    if (it->second == slot) {
      index.erase(it);
      return;
    }
  }
}

}  // namespace

bool SameTextNoCase(std::string_view a, std::string_view b) { return Upper(a) == Upper(b); }

std::string_view EntryPath(std::string_view entry) { return entry.substr(0, entry.find(',')); }

// Slot 0 and slots past the end yield a reference to a static empty string, which stays valid for
// the caller.
const std::string& RecordList::operator[](std::size_t slot) const {
  static const std::string kEmpty;
  return slot >= 1 && slot <= slots_.size() ? slots_[slot - 1] : kEmpty;
}

// The hash must be taken before the text is moved into its slot.
void RecordList::Append(std::string text) {
  const std::size_t slot = slots_.size();
  if (pathsIndexed_) {
    paths_.emplace(HashOf(Upper(EntryPath(text))), slot);
  } else {
    texts_.emplace(HashOf(Upper(text)), slot);
  }
  slots_.push_back(std::move(text));
}

// The switch is one-way: from here on Append feeds paths_ only, and the swap releases the memory
// of texts_.
void RecordList::IndexPaths() {
  if (pathsIndexed_) return;
  for (std::size_t slot = 0; slot < slots_.size(); ++slot) paths_.emplace(HashOf(Upper(EntryPath(slots_[slot]))), slot);
  pathsIndexed_ = true;
  Index().swap(texts_);
}

void AddIfAbsent(RecordList& list, std::string_view text) {
  if (text.empty()) return;
  const std::string upper = Upper(text);
  const auto& index = list.pathsIndexed_ ? list.paths_ : list.texts_;
  auto [begin, end] = index.equal_range(HashOf(list.pathsIndexed_ ? Upper(EntryPath(text)) : upper));
  // An equal hash only makes a candidate. With paths indexed, "a.dll" and "a.dll,/F" share a hash,
  // yet they differ as whole texts and both are kept.
  for (auto it = begin; it != end; ++it)
    if (Upper(list.slots_[it->second]) == upper) return;
  list.Append(std::string(text));
}

void AddFileIfAbsent(RecordList& list, std::string_view path, std::string_view option) {
  std::string entry = std::string(path) + std::string(option);
  list.IndexPaths();
  const std::string upper = Upper(path);
  const std::size_t hash = HashOf(upper);
  // The list's size stands for "not found". The lowest matching slot is sought because the index
  // promises no slot order.
  std::size_t first = list.slots_.size();
  auto [begin, end] = list.paths_.equal_range(hash);
  for (auto it = begin; it != end; ++it)
    if (it->second < first && Upper(EntryPath(list.slots_[it->second])) == upper) first = it->second;
  if (first == list.slots_.size()) {
    if (!entry.empty()) list.Append(std::move(entry));
    return;
  }
  std::string& slot = list.slots_[first];
  const std::size_t newPath = HashOf(Upper(EntryPath(entry)));
  // For example, "a.dll" with the option "/F" gives the path "a.dll/F", so the slot must move to
  // the new hash or later lookups would miss it.
  if (newPath != hash) {  // an option without its comma lengthens the entry's path
    Forget(list.paths_, hash, first);
    list.paths_.emplace(newPath, first);
  }
  slot = std::move(entry);
}

void ReserveFiles(RecordList& list, std::size_t more) {
  list.IndexPaths();
  list.slots_.reserve(list.slots_.size() + more);
  list.paths_.reserve(list.slots_.size() + more);
}

bool RegistryItemList::Add(RegistryItem item) {
  if (item.key.empty()) return false;
  // A key has an empty name, so it never equals an item for a named value below the same key.
  for (const RegistryItem& held : items_)
    if (held.view == item.view && SameTextNoCase(held.key, item.key) && SameTextNoCase(held.name, item.name))
      return false;
  items_.push_back(std::move(item));
  return true;
}

void RegistryItemList::Clear() { items_.clear(); }

// RegistryViewTable runs parallel to RegistryKeyTable, so both must be emptied together or views
// would be matched to the wrong keys.
void RunTables::Clear() {
  FolderTable.Clear();
  FileTable.Clear();
  FileOptionTable.Clear();
  ShortcutTable.Clear();
  ShortcutNameTable.Clear();
  RegistryKeyTable.Clear();
  RegistryNameTable.Clear();
  RegistryValueTable.Clear();
  RegistryViewTable.clear();
  WrittenValueTable.Clear();
  CreatedKeyTable.Clear();
}

}  // namespace tol
