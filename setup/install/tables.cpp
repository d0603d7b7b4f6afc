/*
 * Text comparison, entry cutting and table clearing that the runs and their record lists share.
 */
#include "setup/install/tables.h"

#include "setup/script/mapstring.h"

namespace tol {

bool SameTextNoCase(std::string_view a, std::string_view b) {
  return MapString(a, kMapUpperCase) == MapString(b, kMapUpperCase);
}

// Without a comma, find gives npos and substr keeps the whole entry.
std::string_view EntryPath(std::string_view entry) { return entry.substr(0, entry.find(',')); }

void RunTables::Clear() {
  FolderTable.Clear();
  FileTable.Clear();
  FileOptionTable.Clear();
  ShortcutTable.Clear();
  ShortcutNameTable.Clear();
  RegistryKeyTable.Clear();
  RegistryNameTable.Clear();
  RegistryValueTable.Clear();
}

}  // namespace tol
