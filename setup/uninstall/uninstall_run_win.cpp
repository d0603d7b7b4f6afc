#include "setup/uninstall/uninstall_run_win.h"

#include <windows.h>
#include <shlobj.h>

#include "setup/install/install_texts.h"
#include "setup/install/registry_values.h"
#include "setup/script/fileio.h"
#include "setup/script/mapstring.h"
#include "setup/script/pathedge.h"
#include "setup/script/profile.h"
#include "setup/script/script_keys.h"
#include "setup/system/files_win.h"
#include "setup/system/registry_win.h"
#include "setup/uninstall/record.h"

namespace tol {
namespace {

constexpr const char* kUninstalling = "アンセットアップ（アンインストール）を行っています．．．";
constexpr const char* kConfirmDelete =
    "\r\rこのファイルを削除してもよろしいですか？\r\r<<\u3000注意\u3000>>\r"
    "DLL・OCXなどは他のプログラムでも使用される可能性があります．\r"
    "確実に使用されないことがわかっている場合のみ削除してください．";
constexpr const char* kConfirmCaption = "ファイル削除の確認";
constexpr const char* kReportQuestion =
    "アンセットアップ（アンインストール）の過程で，一部の処理が失敗しました．\r詳細を表示しますか？";
constexpr const char* kReportCaption = "削除処理失敗\u3000詳細表示";
constexpr const char* kCompleted = "アンセットアップを完了しました．";
constexpr const char* kNoWorkingFolder =
    "作業フォルダを設定できませんでした．\rアンセットアップを中止します．";
constexpr const char* kTagSetupFolder = "<SetupFolder> ";

std::string Upper(std::string_view s) { return MapString(s, kMapUpperCase); }

// A file is not deleted when it is read-only, also where the file system would allow it.
bool DeleteFileRespectingReadOnly(const std::string& path) {
  DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) return false;
  return DeleteFileW(Wide(path).c_str()) != FALSE;
}

std::string SpecialFolder(int csidl) {
  wchar_t path[MAX_PATH + 1] = {};
  if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) return {};
  return Upper(AddEdgeSlash(Narrow(path), "B"));
}

}  // namespace

bool RemovableLinkFolder(const std::string& folder) {
  const std::string f = Upper(AddEdgeSlash(folder, "B"));
  for (int csidl : {CSIDL_DESKTOPDIRECTORY, CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_STARTMENU, CSIDL_COMMON_STARTMENU,
                    CSIDL_PROGRAMS, CSIDL_COMMON_PROGRAMS, CSIDL_STARTUP, CSIDL_COMMON_STARTUP, CSIDL_SENDTO})
    if (f == SpecialFolder(csidl)) return false;
  for (int csidl : {CSIDL_STARTMENU, CSIDL_COMMON_STARTMENU}) {
    std::string menu = SpecialFolder(csidl);
    if (!menu.empty() && f.size() > menu.size() && f.compare(0, menu.size(), menu) == 0) return true;
  }
  return false;
}

UninstallRun::UninstallRun(MainGlobals& globals, RunView& view) : g_(globals), view_(view) {}

void UninstallRun::Fail(const char* tag, const char* kind, const std::string& path, const std::string& reason) {
  failureLog_ += std::string(tag) + path + "\r\n";
  ++failureCount_;
  g_.Log.Failed(kind, path, reason);
}

void UninstallRun::Run() {
  view_.SetStatus(kUninstalling);
  std::string record;
  ReadWholeFile(g_.ScriptFile, record);
  g_.Tables.Clear();
  LoadRecordTables(record, g_.WindowsFolder, g_.SystemFolder, g_.Tables);

  // No folder that is to be removed may be the current one. Without it nothing is deleted.
  if (!SetCurrentDirectoryW(Wide(g_.TempFolder).c_str())) {
    g_.Log.Failed("folder", g_.TempFolder, "no working folder: " + SystemErrorText(GetLastError()));
    if (!g_.Unattended) view_.Ask(kNoWorkingFolder, install_texts::kWarningCaption, MB_OK | MB_ICONSTOP);
    view_.FinishAndClose();
    return;
  }
  const ProfileSnapshot snapshot(record);
  const std::string setupFolder = snapshot.Value("SetupFolder", script::kFolder, "");
  failureLog_.clear();
  failureCount_ = 0;

  g_.Log.Step("files");
  DeleteFiles();
  g_.Log.Step("shortcuts");
  DeleteShortcuts();
  g_.Log.Step("folders");
  RemoveFolders();
  g_.Log.Step("registry");
  DeleteRegistryKeys();
  std::string uninstallKey = snapshot.Value("UnSetupRegistryKey", script::kKey, "");
  if (!RemoveEdgeSlash(uninstallKey, "T").empty()) {
    if (DeleteRegistryTree(RegistryRoot::LocalMachine, uninstallKey)) {
      g_.Log.Item("deleted", "entry", "(Local)" + uninstallKey);
    } else {
      g_.Log.Item("skipped", "entry", "(Local)" + uninstallKey, SystemErrorText(GetLastError()));
    }
  }
  g_.Log.Step("setup folder");
  RemoveFolder(kTagSetupFolder, setupFolder);
  if (DeleteFileW(Wide(g_.ScriptFile).c_str())) {
    g_.Log.Item("deleted", "record", g_.ScriptFile);
  } else {
    Fail(install_texts::kTagFile, "record", g_.ScriptFile, SystemErrorText(GetLastError()));
  }
  Report();
  view_.SetStatus(kCompleted);
  if (!g_.Unattended) view_.Ask(kCompleted, install_texts::kCompletionCaption, MB_OK | MB_ICONINFORMATION);
  outcome_ = RunOutcome::Finished;
  view_.FinishAndClose();
}

void UninstallRun::DeleteFiles() {
  const auto& t = g_.Tables;
  for (std::size_t k = 1; k <= t.FileCount(); ++k) {
    const std::string& path = t.FileTable[k];
    const std::string& option = t.FileOptionTable[k];
    if (option == ",/L") {
      g_.Log.Item("kept", "file", path, "marked to stay");
      continue;
    }
    if (option == ",/C" && g_.Unattended) {  // nobody to ask: the shared file stays
      g_.Log.Item("kept", "file", path, "marked to be confirmed; nobody was asked");
      continue;
    }
    if (option == ",/C" &&
        view_.Ask(path + kConfirmDelete, kConfirmCaption, MB_YESNO | MB_ICONQUESTION) != IDYES) {
      Fail(install_texts::kTagFile, "file", path, "the user chose to keep it");
      continue;
    }
    if (DeleteFileRespectingReadOnly(path)) {
      g_.Log.Item("deleted", "file", path);
    } else {
      Fail(install_texts::kTagFile, "file", path, SystemErrorText(GetLastError()));
    }
  }
}

void UninstallRun::DeleteShortcuts() {
  const auto& t = g_.Tables;
  for (std::size_t k = 1; k <= t.ShortcutCount(); ++k) {
    const std::string& link = t.ShortcutTable[k];
    if (DeleteFileW(Wide(link).c_str())) {
      g_.Log.Item("deleted", "shortcut", link);
    } else {
      Fail(install_texts::kTagShortCut, "shortcut", link, SystemErrorText(GetLastError()));
    }
    std::size_t cut = link.find_last_of('\\');
    std::string folder = cut == std::string::npos ? std::string() : link.substr(0, cut + 1);
    bool startupOrSendTo = link.find("\\ｽﾀｰﾄｱｯﾌﾟ\\") != std::string::npos ||
                           Upper(link).find("\\SENDTO\\") != std::string::npos;
    // Only an emptied program group goes; never a special folder itself.
    if (!startupOrSendTo && RemovableLinkFolder(folder) && RemoveDirectoryW(Wide(folder).c_str()))
      g_.Log.Item("deleted", "folder", folder);
  }
}

void UninstallRun::RemoveFolders() {
  const auto& t = g_.Tables;
  for (std::size_t k = 1; k <= t.FolderCount(); ++k) RemoveFolder(install_texts::kTagFolder, t.FolderTable[k]);
}

// A folder goes only when it is empty. Unattended, a folder that still holds files (kept
// ones, or the user's own) is kept, not a failure: nobody could have done otherwise.
void UninstallRun::RemoveFolder(const char* tag, const std::string& folder) {
  if (RemoveDirectoryW(Wide(folder).c_str())) {
    g_.Log.Item("deleted", "folder", folder);
    return;
  }
  DWORD error = GetLastError();
  if (g_.Unattended && error == ERROR_DIR_NOT_EMPTY) {
    g_.Log.Item("kept", "folder", folder, "it still holds files");
    return;
  }
  Fail(tag, "folder", folder, SystemErrorText(error));
}

void UninstallRun::DeleteRegistryKeys() {
  const auto& t = g_.Tables;
  for (std::size_t k = 1; k <= t.RegistryCount(); ++k) {
    // A root token alone names the root itself: never deleted.
    RegistryKeyEntry key = SplitDeleteRegistryKey(t.RegistryKeyTable[k]);
    if (key.path.empty()) {
      g_.Log.Item("kept", "registry", t.RegistryKeyTable[k], "a root key is never deleted");
    } else if (DeleteRegistryTree(key.root, key.path)) {
      g_.Log.Item("deleted", "registry", t.RegistryKeyTable[k]);
    } else {
      g_.Log.Item("skipped", "registry", t.RegistryKeyTable[k], SystemErrorText(GetLastError()));
    }
  }
}

void UninstallRun::Report() {
  if (failureCount_ == 0) return;
  view_.SetStatus(install_texts::kSomeFailed);
  if (g_.Unattended) return;  // the log holds the details
  if (view_.Ask(kReportQuestion, install_texts::kWarningCaption, MB_YESNO | MB_ICONEXCLAMATION) == IDYES)
    view_.ShowErrorLog(kReportCaption, failureLog_);
}

}  // namespace tol
