// Loading an uninstall record's lists into the run tables.
#pragma once

#include <string>
#include <string_view>

#include "setup/run/tables.h"
#include "setup/script/registry_values.h"

namespace tol {

// What an uninstall removes, read from a record's bytes: folders from the highest key
// number down, files with their options (a library in the Windows or System folder
// without ",/F" or ",/C" is left out), shortcuts, registry keys from the highest number
// down; a value equal to one taken already (without regard to case; for files the path)
// is dropped, so the first one read wins. Values are read whole, whatever their length.
void LoadRecordTables(std::string_view recordBytes, std::string_view windowsFolder, std::string_view systemFolder,
                      RunTables& tables);

// An earlier install's record merged into the lists of this one: each of its four lists
// (folders, files with their options, shortcuts, registry keys), read whole from key
// number 1 up, joins the matching list by AddIfAbsent.
void MergeRecordLists(std::string_view recordBytes, RecordLists& lists);

// The Add/Remove Programs key of a product, below HKEY_LOCAL_MACHINE.
std::string UninstallEntryKeyPath(std::string_view keyName);

// An install's record lists made ready to be written: the record file itself joins
// DeleteFileList unless an entry named UNSETUP.INI is there already (a full list takes
// nothing), and the ExtraDeleteKeys join DeleteRegistryList.
void CompleteRecordLists(RecordLists& lists, std::string_view recordFile);

// The uninstall record of an install, whole: the warning lines, the uninstall title, the
// setup folder, the four lists (non-empty slots, numbered from 1), the Add/Remove
// Programs key path and the registry view of the install ("View=32" or "View=64").
std::string RecordBytes(const RecordLists& lists, std::string_view unSetupTitle, std::string_view setupFolder,
                        std::string_view uninstallKeyPath, RegistryView view);

// The registry view of the install that wrote the record: that of its View key; a record
// without it comes from an install that always used the 64-bit view.
RegistryView RecordView(std::string_view recordBytes);

// The file option of a record entry: the first comma and the two characters after it.
std::string FileOption(std::string_view entry);

}  // namespace tol
