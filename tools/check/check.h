// The script checker: reads a medium's SETUP.INI and the files next to it as setup reads
// them, and tells what is wrong (with the script's line numbers) and what an install and
// a later uninstall would do.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "setup/script/profile.h"

namespace check {

enum class Severity { Error, Warning };

// One finding. `code` is a short stable name (see docs/setupcheck.md); `args` are the
// pieces that its message names, in the order the messages take them. Line 0 stands for
// the medium as a whole.
struct Finding {
  Severity severity = Severity::Warning;
  int line = 0;
  std::string code;
  std::vector<std::string> args;
};

// Why a medium could not be checked at all.
enum class Fatal { None, FolderMissing, ScriptMissing, ScriptUnreadable, ScriptEmpty, ScriptBinary };

// Where a shortcut goes.
enum class Place { Desktop, StartMenu, Startup, SendTo };

// What the uninstall does with an installed file.
enum class FileFate { Delete, Ask, Keep, KeepLibrary };

struct Summary {
  // The folders that the paths below assume.
  std::string windowsFolder, systemFolder, programFilesFolder;
  std::string targetFolder;  // the default target folder, as first offered

  std::string setupTitle, unSetupTitle, uninstallKeyName;
  std::string readmeFile, readmeTitle;  // readmeFile "" when there is none
  std::vector<std::string> welcome;     // the five lines of the welcome text

  struct Folder {
    int line = 0;
    std::string path;
  };
  struct File {
    int line = 0;
    std::string source;       // the file's name on the medium
    bool compressed = false;
    std::string destination;  // the installed file
    std::string option;       // ",/F", ",/C", ",/L", other text or ""
    FileFate fate = FileFate::Delete;
  };
  struct Shortcut {
    int line = 0;
    Place place = Place::StartMenu;
    std::string name;    // the link's name below its place, without ".lnk"
    std::string target;
  };
  struct RegistryValue {
    int line = 0;
    std::string key;     // root and path as it lies, "HKEY_CURRENT_USER\SOFTWARE\X"
    std::string name;
    bool integer = false;
    std::string data;    // the string, or the number in decimal
    bool removed = false;  // below a key that the uninstall deletes, or a shared one it lists
  };
  // A [CopyFolder] entry: a folder of the medium installed with its sub-folders.
  struct Tree {
    int line = 0;
    std::string source;                // the medium's folder, "plugins\"
    std::string destination;           // the installed folder, ending with "\"
    std::string option;                // every file's option
    std::vector<std::string> folders;  // made below it, parent first
    struct File {
      std::string source;       // below the medium folder
      bool compressed = false;
      std::string destination;  // the installed file
      FileFate fate = FileFate::Delete;
    };
    std::vector<File> files;
    std::int64_t bytes = 0;  // on the medium
  };
  std::vector<Folder> folders;
  std::vector<File> files;
  std::vector<Tree> trees;
  std::vector<Shortcut> shortcuts;
  std::vector<RegistryValue> registry;
  std::string executeFile;  // opened at the end, "" for none

  // Registry keys are named as they lie on 64-bit Windows, in the view of the install
  // (HKEY_LOCAL_MACHINE\SOFTWARE\WOW6432Node\... for an x86 product).
  struct Uninstall {
    std::vector<std::string> folders;        // in the order of removal, each only when empty
    std::vector<std::string> registryKeys;   // deleted with everything below them
    std::string entryKey;                    // the Add/Remove Programs entry
    std::string recordFile;
    std::string uninstaller;                 // stays: shared by every product
    // A folder of the record that stays because files that stay (,/L, or libraries of the
    // Windows or system folder) lie in it or below; never among `folders`.
    struct KeptFolder {
      std::string path;
      std::vector<std::string> files;  // the files that stay in it or below
      bool target = false;             // the target folder
    };
    std::vector<KeptFolder> keptFolders;
  } uninstall;
};

struct CheckResult {
  Fatal fatal = Fatal::None;
  std::string folder;      // the medium folder (UTF-8)
  std::string scriptPath;  // its SETUP.INI, when found
  tol::ProfileEncoding encoding = tol::ProfileEncoding::ShiftJis;
  std::vector<Finding> findings;  // by line
  Summary summary;

  int Count(Severity severity) const;
};

// "Shift-JIS", "UTF-8" or "UTF-16".
const char* EncodingName(tol::ProfileEncoding encoding);

// Checks the medium in `path`: a folder, or the SETUP.INI in one.
CheckResult CheckMedium(std::string_view path);

// Checks `scriptBytes` as the SETUP.INI of the medium folder `folder`.
CheckResult CheckScript(std::string_view scriptBytes, std::string_view folder);

}  // namespace check
