#include "setup/run/record.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "setup/run/globals.h"
#include "setup/script/mapstring.h"
#include "setup/script/pathedge.h"
#include "setup/script/profile.h"
#include "setup/script/script_keys.h"
#include "setup/script/textcodec.h"

namespace tol {
namespace {

// A table filled with texts that differ without regard to case: the first one read wins.
// The texts seen are found by the hash of their upper case in an open table of 8 bytes an
// entry, so that a record of thousands of files is not held a second time.
class UniqueTable {
 public:
  explicit UniqueTable(TextTable& table) : table_(table) {}
  bool Add(std::string_view text) {
    if (text.empty()) return false;
    const std::string upper = MapString(text, kMapUpperCase);
    const auto hash = static_cast<std::uint32_t>(std::hash<std::string>{}(upper));
    if ((count_ + 1) * 2 > seen_.size()) Grow();
    const std::size_t mask = seen_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const Seen& at = seen_[i];
      if (at.slot == 0) break;
      if (at.hash == hash && MapString(table_[at.slot], kMapUpperCase) == upper) return false;
    }
    table_.Append(std::string(text));
    Place({hash, static_cast<std::uint32_t>(table_.Count())});
    ++count_;
    return true;
  }

 private:
  struct Seen {
    std::uint32_t hash = 0, slot = 0;  // slot 0: free
  };
  void Place(Seen entry) {
    const std::size_t mask = seen_.size() - 1;
    std::size_t i = entry.hash & mask;
    while (seen_[i].slot != 0) i = (i + 1) & mask;
    seen_[i] = entry;
  }
  void Grow() {
    std::vector<Seen> old(seen_.empty() ? 64 : seen_.size() * 2);
    old.swap(seen_);
    for (const Seen& entry : old)
      if (entry.slot != 0) Place(entry);
  }

  TextTable& table_;
  std::vector<Seen> seen_;
  std::size_t count_ = 0;
};

// Paths are compared in their canonical form, so that "..", doubled backslashes or
// trailing dots cannot hide a library of the system folder.
bool IsProtectedLibrary(std::string_view path, std::string_view windowsFolder, std::string_view systemFolder) {
  std::string upper = MapString(CanonicalPath(path), kMapUpperCase);
  bool library = upper.find(".DLL") != std::string::npos || upper.find(".OCX") != std::string::npos;
  auto contains = [&](std::string_view folder) {
    return !folder.empty() && upper.find(MapString(CanonicalPath(folder), kMapUpperCase)) != std::string::npos;
  };
  return library && (contains(windowsFolder) || contains(systemFolder));
}

// Each value of a record list's keys, in the order of their numbers (or from the highest
// down), given to `take` one at a time.
template <class Take>
void ForEachListValue(const ProfileSnapshot& record, const char* section, const char* key, Take take,
                      bool highestFirst = false) {
  auto numbers = script::KeyNumbersOf(record.Keys(section), key);
  if (highestFirst) std::reverse(numbers.begin(), numbers.end());
  // Held as integers where they fit, as thousands of them in text would add to the peak.
  if (std::all_of(numbers.begin(), numbers.end(), [](const std::string& n) { return n.size() <= 9; })) {
    std::vector<int> small;
    small.reserve(numbers.size());
    for (const auto& n : numbers) {
      int number = 0;
      for (char digit : n) number = number * 10 + (digit - '0');
      small.push_back(number);
    }
    std::vector<std::string>().swap(numbers);
    for (int n : small) take(record.Value(section, script::NumberedKey(key, n), ""));
    return;
  }
  for (const auto& n : numbers) take(record.Value(section, script::NumberedKey(key, n), ""));
}

bool Refused(std::string_view text, bool isKey) {
  for (char c : text)
    if (c == '\r' || c == '\n' || c == '\0' || (isKey && c == '=')) return true;
  return SanitizeUtf8(text) != text;
}

// A profile file written in one pass, with the bytes that writing its entries one by one
// into an empty file would give: sections in the order first written, CR LF, Shift-JIS
// while every text has a form there; from the first entry that has none on, the whole
// file in UTF-8 with a byte-order mark. An entry that a profile write refuses is left out.
// Each section's entries are put one after the other, each key once.
class ProfileWriter {
 public:
  void Put(std::string_view section, std::string_view key, std::string_view value) {
    if (Refused(section, false) || Refused(key, true) || Refused(value, false)) return;
    if (section != section_) {
      section_ = std::string(section);
      text_ += "[" + section_ + "]\r\n";
    }
    if (fits_ && !(Utf8ToShiftJis(section) && Utf8ToShiftJis(key) && Utf8ToShiftJis(value))) {
      fits_ = false;
      fitting_ = lineStart_;
    }
    text_.append(key).append("=").append(value).append("\r\n");
    lineStart_ = text_.size();
  }
  void Reserve(std::size_t bytes) { text_.reserve(bytes); }
  // The file's bytes; the writer is empty afterwards. Text that is ASCII alone is its own
  // Shift-JIS form and is handed over as it is, not held twice.
  std::string Take() {
    if (fits_ && std::all_of(text_.begin(), text_.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
      return std::move(text_);
    if (fits_) return *Utf8ToShiftJis(text_);
    // The part written while the file was Shift-JIS comes back from there.
    const std::string head = text_.substr(0, fitting_);
    return "\xEF\xBB\xBF" + ShiftJisToUtf8(Utf8ToShiftJis(head).value_or(head)) + text_.substr(fitting_);
  }

 private:
  std::string text_;  // UTF-8
  std::string section_;
  std::size_t lineStart_ = 0;  // where the next entry (with its section's header) begins
  bool fits_ = true;
  std::size_t fitting_ = 0;
};

const char* ViewText(RegistryView view) { return view == RegistryView::Bits32 ? "32" : "64"; }

constexpr const char* kItemFields[] = {"Key", "View", "Name"};

// The registry items of a record section, in the order of their numbers (or from the
// highest down), added to `into`: KeyN, NameN (values only) and ViewN, whose absence
// means the view of the whole record.
void ListItems(const ProfileSnapshot& record, const char* section, bool named, RegistryView recordView,
               RegistryItemList& into, bool highestFirst = false) {
  auto numbers = script::KeyNumbersOf(record.Keys(section), "Key");
  if (highestFirst) std::reverse(numbers.begin(), numbers.end());
  for (const auto& n : numbers) {
    std::string text[3];  // key, view, name
    for (int field = 0; field < (named ? 3 : 2); ++field)
      text[field] = record.Value(section, script::NumberedKey(kItemFields[field], n), "");
    const RegistryView view = text[1] == "32" ? RegistryView::Bits32 : text[1] == "64" ? RegistryView::Bits64 : recordView;
    into.Add({std::move(text[0]), std::move(text[2]), view});
  }
}

RegistryView ViewOf(const ProfileSnapshot& record) {
  return record.Value("UnSetupRegistryKey", "View", "") == "32" ? RegistryView::Bits32 : RegistryView::Bits64;
}

// A record's lists of registry keys to delete, values written and keys created.
constexpr const char* kDeleteRegistry = "DeleteRegistry";
constexpr const char* kWrittenValues = "RegistryValue";
constexpr const char* kCreatedKeys = "CreatedRegistryKey";

}  // namespace

std::string UninstallEntryKeyPath(std::string_view keyName) {
  return "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + std::string(keyName);
}

void CompleteRecordLists(RecordLists& lists, std::string_view recordFile, RegistryView view) {
  bool listed = false;
  for (std::size_t n = 1; n <= lists.DeleteFileList.Count() && !listed; ++n)
    listed = MapString(FileNamePart(EntryPath(lists.DeleteFileList[n])), kMapUpperCase) == script::kRecordFileName;
  if (!listed) AddIfAbsent(lists.DeleteFileList, recordFile);
  for (std::size_t n = 1; n <= lists.ExtraDeleteKeys.Count(); ++n)
    lists.DeleteRegistryList.Add({lists.ExtraDeleteKeys[n], "", view});
}

std::string RecordBytes(const RecordLists& lists, std::string_view unSetupTitle, std::string_view setupFolder,
                        std::string_view uninstallKeyPath, RegistryView view) {
  ProfileWriter w;
  // Room for the whole file at once: a record of thousands of files is not copied as it grows.
  std::size_t room = 1024;
  for (const RecordList* list : {&lists.DeleteFolderList, &lists.DeleteFileList, &lists.DeleteShortCutList})
    for (std::size_t n = 1; n <= list->Count(); ++n) room += (*list)[n].size() + 16;
  w.Reserve(room);
  auto putList = [&](const char* section, const char* key, const RecordList& list) {
    for (std::size_t n = 1; n <= list.Count(); ++n) w.Put(section, script::NumberedKey(key, static_cast<int>(n)), list[n]);
  };
  w.Put("Information", "Message1", "！！！\u3000警告\u3000！！！");
  w.Put("Information", "Message2", "このファイルをエディタなどで書き換えたり，削除しないでください．");
  w.Put("Information", "Message3", "書き換えた場合，アンセットアップ動作の保証はできません．");
  w.Put(script::kTitle, script::kUnSetup, unSetupTitle);
  w.Put("SetupFolder", script::kFolder, setupFolder);
  putList("DeleteFolder", "Folder", lists.DeleteFolderList);
  putList("DeleteFile", "File", lists.DeleteFileList);
  putList("DeleteShortCut", "File", lists.DeleteShortCutList);
  auto putItems = [&](const char* section, const RegistryItemList& list, bool named) {
    for (std::size_t n = 1; n <= list.Count(); ++n) {
      const int number = static_cast<int>(n);
      w.Put(section, script::NumberedKey("Key", number), list[n].key);
      if (named) w.Put(section, script::NumberedKey("Name", number), list[n].name);
      w.Put(section, script::NumberedKey("View", number), ViewText(list[n].view));
    }
  };
  putItems(kDeleteRegistry, lists.DeleteRegistryList, false);
  putItems(kWrittenValues, lists.WrittenValueList, true);
  putItems(kCreatedKeys, lists.CreatedKeyList, false);
  w.Put("UnSetupRegistryKey", script::kKey, uninstallKeyPath);
  w.Put("UnSetupRegistryKey", "View", ViewText(view));
  return w.Take();
}

RegistryView RecordView(std::string_view recordBytes) {
  return ProfileValueFromBytes(recordBytes, "UnSetupRegistryKey", "View", "") == "32" ? RegistryView::Bits32
                                                                                      : RegistryView::Bits64;
}

std::string FileOption(std::string_view entry) {
  std::size_t comma = entry.find(',');
  return comma == std::string_view::npos ? std::string() : std::string(entry.substr(comma, 3));
}

void LoadRecordTables(std::string_view recordBytes, std::string_view windowsFolder, std::string_view systemFolder,
                      RunTables& tables) {
  // The record is ours and is written whole: a cut would strip a long path of its option.
  LoadRecordTables(ProfileSnapshot(recordBytes, ProfileCut::None), windowsFolder, systemFolder, tables);
}

void LoadRecordTables(const ProfileSnapshot& record, std::string_view windowsFolder, std::string_view systemFolder,
                      RunTables& tables) {
  UniqueTable folders(tables.FolderTable), files(tables.FileTable), links(tables.ShortcutTable);
  ForEachListValue(record, "DeleteFolder", "Folder", [&](const std::string& value) { folders.Add(value); }, true);
  // The file tables take their size once: thousands of files, not a copy at each doubling.
  const std::size_t fileCount = script::KeyNumbersOf(record.Keys("DeleteFile"), "File").size();
  tables.FileTable.Reserve(fileCount);
  tables.FileOptionTable.Reserve(fileCount);
  ForEachListValue(record, "DeleteFile", "File", [&](const std::string& value) {
    if (value.empty()) return;
    std::string option = FileOption(value);
    std::string_view path = EntryPath(value);
    if (option != ",/F" && option != ",/C" && IsProtectedLibrary(path, windowsFolder, systemFolder)) return;
    if (files.Add(path)) tables.FileOptionTable.Append(option);
  });
  ForEachListValue(record, "DeleteShortCut", "File", [&](const std::string& value) { links.Add(value); });
  const RegistryView view = ViewOf(record);
  RegistryItemList keys;
  ListItems(record, kDeleteRegistry, false, view, keys, true);
  for (std::size_t n = 1; n <= keys.Count(); ++n) {
    tables.RegistryKeyTable.Append(keys[n].key);
    tables.RegistryViewTable.push_back(keys[n].view);
  }
  ListItems(record, kWrittenValues, true, view, tables.WrittenValueTable);
  ListItems(record, kCreatedKeys, false, view, tables.CreatedKeyTable);
}

void MergeRecordLists(std::string_view recordBytes, RecordLists& lists) {
  const ProfileSnapshot record(recordBytes, ProfileCut::None);
  auto merge = [&](const char* section, const char* key, RecordList& list) {
    ForEachListValue(record, section, key, [&](const std::string& value) { AddIfAbsent(list, value); });
  };
  merge("DeleteFolder", "Folder", lists.DeleteFolderList);
  merge("DeleteFile", "File", lists.DeleteFileList);
  merge("DeleteShortCut", "File", lists.DeleteShortCutList);
  const RegistryView view = ViewOf(record);
  ListItems(record, kDeleteRegistry, false, view, lists.DeleteRegistryList);
  ListItems(record, kWrittenValues, true, view, lists.WrittenValueList);
  ListItems(record, kCreatedKeys, false, view, lists.CreatedKeyList);
}

}  // namespace tol
