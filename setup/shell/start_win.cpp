#include "setup/shell/start_win.h"

#include <windows.h>

#include "setup/run/record.h"
#include "setup/script/fileio.h"
#include "setup/script/pathedge.h"
#include "setup/script/profile.h"
#include "setup/script/script_keys.h"
#include "setup/shell/texts.h"
#include "setup/system/carried_medium_win.h"
#include "setup/system/files_win.h"

namespace tol {

namespace {

// A medium carried in the program's own file stands in for the program's folder: nothing
// beside the program is read then. False when the file carries one that cannot be used.
bool OpenCarriedMedium(MainGlobals& globals) {
  const CarriedMedium* medium = CarriedMedium::Get();
  globals.MediumFault = medium ? medium->Open(globals.TempFolder) : CarriedMedium::Fault();
  if (!globals.MediumFault.empty()) return false;
  if (!medium) return true;
  globals.SourceFolder = medium->Root();
  globals.ScriptFile = JoinPath(globals.SourceFolder, script::kScriptFileName);
  return true;
}

}  // namespace

bool PrepareScript(MainGlobals& globals, const std::string& argument) {
  globals.ProgramFile = tol::ProgramFile();
  globals.SourceFolder = ProgramFolder();
  globals.TempFolder = SystemTempFolder();
  if (globals.TempFolder.empty()) globals.TempFolder = globals.SourceFolder;
  globals.ScriptFile = JoinPath(globals.SourceFolder, script::kScriptFileName);
  if (FileNamePart(argument) != script::kRecordFileName) return OpenCarriedMedium(globals);
  globals.ScriptFile = JoinPath(globals.TempFolder, script::kRecordFileName);
  globals.RecordPath = argument;
  if (!ReadWholeFile(argument, globals.RecordBytes)) return false;
  // The run uses the bytes in memory; a copy that cannot be written (another program holds
  // the name in a temporary folder that others can write) does not stop it.
  globals.ScriptCopied = ReplaceFileContent(globals.ScriptFile, globals.RecordBytes);
  if (!globals.ScriptCopied)
    globals.Log.Message("the record's copy " + globals.ScriptFile + " could not be written: " +
                        SystemErrorText(GetLastError()) + "; the uninstall goes on without it");
  return true;
}

std::string ScriptValue(const MainGlobals& globals, std::string_view section, std::string_view key,
                        std::string_view defaultText) {
  if (UninstallScript(globals)) return ProfileValueFromBytes(globals.RecordBytes, section, key, defaultText);
  return ReadProfile(section, key, defaultText, globals.ScriptFile);
}

bool UninstallScript(const MainGlobals& globals) {
  return FileNamePart(globals.ScriptFile) == script::kRecordFileName;
}

bool AllUsersLinks(const Switches& switches) { return switches.allUsers || RunsAsSystemAccount(); }

std::string FindSystemFolders(MainGlobals& globals) {
  std::string errors;
  globals.WindowsFolder = SystemWindowsFolder();
  if (globals.WindowsFolder.empty()) errors += std::string(texts::kNoWindowsFolder) + '\r';
  // The view: the record's at uninstall, the script's [Product] Platform at install.
  if (UninstallScript(globals)) {
    globals.View = RecordView(globals.RecordBytes);
  } else {
    const std::string platform = ScriptValue(globals, script::kProduct, script::kPlatform, "");
    const std::optional<RegistryView> view = PlatformView(platform);
    if (!view) globals.Log.Message("[Product] Platform=" + platform + " is neither x86 nor x64: the 32-bit view is used");
    globals.View = view.value_or(RegistryView::Bits32);
  }
  globals.SystemFolder = SystemSystemFolder(globals.View);
  if (globals.SystemFolder.empty()) errors += std::string(texts::kNoSystemFolder) + '\r';
  globals.ProgramFilesFolder = ProgramFilesFrom(globals.WindowsFolder);
  return errors;
}

}  // namespace tol
