// The names of the setup script's sections and keys, its numbered lists and its
// tokens: the one place where the runs and the windows take them from.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace script {

// Sections and keys.
inline constexpr const char* kTitle = "Title";
inline constexpr const char* kSetup = "Setup";
inline constexpr const char* kUnSetup = "UnSetup";
inline constexpr const char* kUnSetupKey = "UnSetupKey";
inline constexpr const char* kReadme = "Readme";
inline constexpr const char* kFile = "File";
inline constexpr const char* kReadmeTitle = "Title";
inline constexpr const char* kDefaultFolder = "DefaultFolder";
inline constexpr const char* kFolder = "Folder";
inline constexpr const char* kTopMessage = "TopMessage";
inline constexpr const char* kMessage = "Message";
inline constexpr const char* kMakeFolder = "MakeFolder";
inline constexpr const char* kCopyFile = "CopyFile";
inline constexpr const char* kCopyFolder = "CopyFolder";
inline constexpr const char* kShortCut = "ShortCut";
inline constexpr const char* kMake = "Make";
inline constexpr const char* kName = "Name";
inline constexpr const char* kRegistry = "Registry";
inline constexpr const char* kKey = "Key";
inline constexpr const char* kValue = "Value";
inline constexpr const char* kDeleteRegistry = "DeleteRegistry";
inline constexpr const char* kExecuteFile = "ExecuteFile";
// [Product]: the registry view and system folder of the install, and the details of its
// Add/Remove Programs entry.
inline constexpr const char* kProduct = "Product";
inline constexpr const char* kPlatform = "Platform";
inline constexpr const char* kVersion = "Version";
inline constexpr const char* kPublisher = "Publisher";
inline constexpr const char* kUrl = "URL";
inline constexpr const char* kIcon = "Icon";

// Defaults.
inline constexpr const char* kDefaultTitle = "Tollik";
inline constexpr const char* kDefaultTargetFolder = "(Prg)\\";
inline constexpr const char* kDefaultShortcutName = "Default";

// The welcome text: Message1 to Message5. The lists of entries ([MakeFolder], [CopyFile],
// [CopyFolder], [ShortCut], [Registry], [DeleteRegistry]) have no last number: every key
// of the name and a decimal number without leading zeros is read, in numeric order.
inline constexpr int kTopMessageLines = 5;

// A numbered key: the name followed by the number in decimal ("Folder" 3 → "Folder3").
inline std::string NumberedKey(std::string_view name, int number) {
  return std::string(name) + std::to_string(number);
}
// The same with the number's digits as written ("File" "120" → "File120").
inline std::string NumberedKey(std::string_view name, std::string_view digits) {
  return std::string(name) + std::string(digits);
}

// The numbers (their digits) of the keys among `keys` named `name` and a decimal number
// without leading zeros, the name compared without regard to case: in numeric order, each
// once, however large.
std::vector<std::string> KeyNumbersOf(const std::vector<std::string>& keys, std::string_view name);

// File names that decide the mode, compared exactly.
inline constexpr const char* kScriptFileName = "SETUP.INI";
inline constexpr const char* kRecordFileName = "UNSETUP.INI";

// Tokens: recognised only at the very start of a value, exactly as written here.
inline constexpr std::size_t kPathTokenLength = 5;
inline constexpr const char* kTokenApp = "(App)";
inline constexpr const char* kTokenPrg = "(Prg)";
inline constexpr const char* kTokenWin = "(Win)";
inline constexpr const char* kTokenSys = "(Sys)";
inline constexpr const char* kTokenBoo = "(Boo)";

inline constexpr std::size_t kPlaceTokenLength = 5;
inline constexpr const char* kPlaceDesktop = "(Dsk)";
inline constexpr const char* kPlaceStartMenu = "(Sta)";
inline constexpr const char* kPlaceStartup = "(Sup)";
inline constexpr const char* kPlaceSendTo = "(Sen)";

inline constexpr std::size_t kRootTokenLength = 7;
inline constexpr const char* kRootCurrentUser = "(Cuser)";
inline constexpr const char* kRootClasses = "(Class)";
inline constexpr const char* kRootLocalMachine = "(Local)";
inline constexpr const char* kRootUsers = "(Users)";

inline constexpr std::size_t kTypeTokenLength = 5;
inline constexpr const char* kTypeString = "(Str)";
inline constexpr const char* kTypeInteger = "(Int)";

}  // namespace script
