// Fuzzes the loading of an uninstall record: whatever the bytes, the tables hold no empty
// and no doubled entry, never more than their slots, and options of at most 3 characters.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "setup/script/mapstring.h"
#include "setup/script/profile.h"
#include "setup/uninstall/record.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

template <std::size_t N>
void CheckTable(const tol::TextTable<N>& table) {
  Check(table.Count() <= N);
  for (std::size_t i = 1; i <= table.Count(); ++i) {
    Check(!table[i].empty());
    for (std::size_t j = 1; j < i; ++j)
      Check(tol::MapString(table[i], tol::kMapUpperCase) != tol::MapString(table[j], tol::kMapUpperCase));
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
  // A snapshot reads like a single read.
  tol::ProfileSnapshot snapshot(bytes);
  Check(snapshot.Value("DeleteFile", "File1", "?") == tol::ProfileValueFromBytes(bytes, "DeleteFile", "File1", "?"));
  return 0;
}
