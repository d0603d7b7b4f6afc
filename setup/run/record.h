// Loading an uninstall record's lists into the run tables.
#pragma once

#include <string>
#include <string_view>

#include "setup/run/tables.h"
#include "setup/script/profile.h"
#include "setup/script/registry_values.h"

namespace tol {

// What an uninstall removes, read from a record's bytes: folders from the highest key
// number down, files with their options (a library in the Windows or System folder
// without ",/F" or ",/C" is left out), shortcuts, registry keys from the highest number
// down, each in its registry view (RegistryViewTable), and the registry values that the
// installs wrote and the keys that they created (for the shared keys, where only these
// go); a value equal to one taken already (without regard to case; for files the path;
// for registry items the view too) is dropped, so the first one read wins. Values are
// read whole, whatever their length. A record without views (written before the
// record kept them) gives every key and value the view of the whole record.
void LoadRecordTables(std::string_view recordBytes, std::string_view windowsFolder, std::string_view systemFolder,
                      RunTables& tables);
// The same from the record read once, whole (ProfileCut::None).
void LoadRecordTables(const ProfileSnapshot& record, std::string_view windowsFolder, std::string_view systemFolder,
                      RunTables& tables);

// An earlier install's record merged into the lists of this one: each of its lists
// (folders, files with their options, shortcuts, registry keys to delete, values written,
// keys created), read whole from key number 1 up, joins the matching list, where an
// entry that is there already is not added again. Registry items keep their own view.
void MergeRecordLists(std::string_view recordBytes, RecordLists& lists);

// The Add/Remove Programs key of a product, below HKEY_LOCAL_MACHINE.
std::string UninstallEntryKeyPath(std::string_view keyName);

// An install's record lists made ready to be written: the record file itself joins
// DeleteFileList unless an entry named UNSETUP.INI is there already (a full list takes
// nothing), and the ExtraDeleteKeys join DeleteRegistryList in the install's view.
void CompleteRecordLists(RecordLists& lists, std::string_view recordFile, RegistryView view);

// The uninstall record of an install, whole: the warning lines, the uninstall title, the
// setup folder, the lists (non-empty slots, numbered from 1): [DeleteFolder],
// [DeleteFile], [DeleteShortCut], [DeleteRegistry] (KeyN and its ViewN), [RegistryValue]
// (KeyN, NameN, ViewN of each value written) and [CreatedRegistryKey] (KeyN, ViewN of
// each key that an install created), then the Add/Remove Programs key path and the
// registry view of the install ("View=32" or "View=64").
std::string RecordBytes(const RecordLists& lists, std::string_view unSetupTitle, std::string_view setupFolder,
                        std::string_view uninstallKeyPath, RegistryView view);

// The registry view of the install that wrote the record: that of its View key; a record
// without it comes from an install that always used the 64-bit view.
RegistryView RecordView(std::string_view recordBytes);

// The file option of a record entry: the first comma and the two characters after it.
std::string FileOption(std::string_view entry);

}  // namespace tol
