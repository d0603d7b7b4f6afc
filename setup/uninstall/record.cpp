#include "setup/uninstall/record.h"

#include "setup/script/mapstring.h"
#include "setup/script/profile.h"
#include "setup/script/script_keys.h"

namespace tol {
namespace {

// Stores text in the first empty slot unless a slot holds it already; the table's
// count follows the slots in use.
template <std::size_t N>
bool AddToTable(TextTable<N>& table, std::string_view text) {
  for (std::size_t slot = 1; slot <= table.Count(); ++slot)
    if (SameTextNoCase(table[slot], text)) return false;
  return !text.empty() && table.Append(std::string(text));
}

bool IsProtectedLibrary(std::string_view path, std::string_view windowsFolder, std::string_view systemFolder) {
  std::string upper = MapString(path, kMapUpperCase);
  bool library = upper.find(".DLL") != std::string::npos || upper.find(".OCX") != std::string::npos;
  auto contains = [&](std::string_view folder) {
    return upper.find(MapString(folder, kMapUpperCase)) != std::string::npos;
  };
  return library && (contains(windowsFolder) || contains(systemFolder));
}

}  // namespace

std::string FileOption(std::string_view entry) {
  std::size_t comma = entry.find(',');
  return comma == std::string_view::npos ? std::string() : std::string(entry.substr(comma, 3));
}

void LoadRecordTables(std::string_view recordBytes, std::string_view windowsFolder, std::string_view systemFolder,
                      RunTables& tables) {
  const ProfileSnapshot record(recordBytes);
  auto read = [&](const char* section, const char* key, std::size_t n) {
    return record.Value(section, script::NumberedKey(key, static_cast<int>(n)), "");
  };
  for (std::size_t n = kFolderSlots; n >= 1; --n) AddToTable(tables.FolderTable, read("DeleteFolder", "Folder", n));
  for (std::size_t n = 1; n <= kFileSlots; ++n) {
    std::string value = read("DeleteFile", "File", n);
    if (value.empty()) continue;
    std::string option = FileOption(value);
    std::string path(EntryPath(value));
    if (option != ",/F" && option != ",/C" && IsProtectedLibrary(path, windowsFolder, systemFolder)) continue;
    if (AddToTable(tables.FileTable, path)) tables.FileOptionTable.Append(option);
  }
  for (std::size_t n = 1; n <= kShortcutSlots; ++n) AddToTable(tables.ShortcutTable, read("DeleteShortCut", "File", n));
  for (std::size_t n = kRegistrySlots; n >= 1; --n) AddToTable(tables.RegistryKeyTable, read("DeleteRegistry", "Key", n));
}

}  // namespace tol
