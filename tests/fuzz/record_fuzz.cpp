// Fuzzes the loading of an uninstall record: whatever the bytes, the tables hold no empty
// and no doubled entry, and options of at most 3 characters; the lists an install merges
// it into hold no empty and no doubled entry either.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "setup/run/record.h"
#include "setup/script/mapstring.h"
#include "setup/script/profile.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckTable(const tol::TextTable& table) {
  for (std::size_t i = 1; i <= table.Count(); ++i) {
    Check(!table[i].empty());
    for (std::size_t j = 1; j < i; ++j)
      Check(tol::MapString(table[i], tol::kMapUpperCase) != tol::MapString(table[j], tol::kMapUpperCase));
  }
}

void CheckItems(const tol::RegistryItemList& list) {
  for (std::size_t i = 1; i <= list.Count(); ++i) {
    Check(!list[i].key.empty());
    for (std::size_t j = 1; j < i; ++j)
      Check(!(tol::SameTextNoCase(list[i].key, list[j].key) && tol::SameTextNoCase(list[i].name, list[j].name) &&
              list[i].view == list[j].view));
  }
}

void CheckList(const tol::RecordList& list) {
  for (std::size_t i = 1; i <= list.Count(); ++i) {
    Check(!list[i].empty());
    for (std::size_t j = 1; j < i; ++j) Check(!tol::SameTextNoCase(list[i], list[j]));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  tol::RunTables t;
  tol::LoadRecordTables(bytes, "C:\\WINDOWS", "C:\\WINDOWS\\SYSTEM32", t);
  CheckTable(t.FolderTable);
  CheckTable(t.FileTable);
  CheckTable(t.ShortcutTable);
  CheckTable(t.RegistryKeyTable);
  Check(t.FileOptionTable.Count() == t.FileCount());
  for (std::size_t i = 1; i <= t.FileCount(); ++i) Check(t.FileOptionTable[i].size() <= 3);
  tol::RecordLists lists;
  tol::MergeRecordLists(bytes, lists);
  CheckList(lists.DeleteFolderList);
  CheckList(lists.DeleteFileList);
  CheckList(lists.DeleteShortCutList);
  CheckItems(lists.DeleteRegistryList);
  CheckItems(lists.WrittenValueList);
  CheckItems(lists.CreatedKeyList);
  Check(t.RegistryViewTable.size() == t.RegistryCount());
  // A snapshot reads like a single read.
  tol::ProfileSnapshot snapshot(bytes);
  Check(snapshot.Value("DeleteFile", "File1", "?") == tol::ProfileValueFromBytes(bytes, "DeleteFile", "File1", "?"));
  // Every key listed reads as a single read of it does.
  for (const auto& key : snapshot.Keys("DeleteFile"))
    Check(snapshot.Value("DeleteFile", key, "?") == tol::ProfileValueFromBytes(bytes, "DeleteFile", key, "?"));
  return 0;
}
