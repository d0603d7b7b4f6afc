// Loading an uninstall record's lists into the run tables.
#pragma once

#include <string>
#include <string_view>

#include "setup/install/tables.h"

namespace tol {

// What an uninstall removes, read from a record's bytes: folders from the highest key
// number down, files with their options (a library in the Windows or System folder
// without ",/F" or ",/C" is left out), shortcuts, registry keys from the highest number
// down; a value equal to one taken already (without regard to case; for files the path)
// is dropped, so the first one read wins.
void LoadRecordTables(std::string_view recordBytes, std::string_view windowsFolder, std::string_view systemFolder,
                      RunTables& tables);

// The file option of a record entry: the first comma and the two characters after it.
std::string FileOption(std::string_view entry);

}  // namespace tol
