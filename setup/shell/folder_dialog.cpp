/*
 * Shows the shell's folder browser from the caller's public fields and, once a folder is
 * confirmed, writes its path and image index back into them.
 */
#include "setup/shell/folder_dialog.h"

#include <vector>

#include "setup/system/files_win.h"
#include "setup/system/startup_win.h"
#include "win32/late_bound.h"

UINT FolderDialogFlags(const TFolderDlgOptions& options) {
  struct Flag {
    TFolderDlgOption member;
    UINT flag;
  };
  // The option bits differ from the shell's own values, so a table maps them: bifReturnOnlyFSDirs
  // is bit 4 (16), while BIF_RETURNONLYFSDIRS is 1.
  static const Flag kFlags[] = {
      {bifBrowseForComputer, BIF_BROWSEFORCOMPUTER}, {bifBrowseForPrinter, BIF_BROWSEFORPRINTER},
      {bifDontGoBelowDomain, BIF_DONTGOBELOWDOMAIN}, {bifReturnFSAncestors, BIF_RETURNFSANCESTORS},
      {bifReturnOnlyFSDirs, BIF_RETURNONLYFSDIRS},   {bifStatusText, BIF_STATUSTEXT},
  };
  UINT flags = 0;
  for (const Flag& f : kFlags)
    if (options.Has(f.member)) flags |= f.flag;
  return flags;
}

TFolderDialog::TFolderDialog(HWND owner, std::string title) : Title(std::move(title)), owner_(owner) {}

bool TFolderDialog::Execute() {
  tol::EnsureComApartment();  // the shell's dialog needs it
  wchar_t displayName[MAX_PATH + 1] = {};
  std::wstring title = tol::Wide(Title);
  BROWSEINFOW info{};
  info.hwndOwner = owner_;
  info.pidlRoot = Root;
  info.pszDisplayName = displayName;
  info.lpszTitle = title.c_str();
  info.ulFlags = FolderDialogFlags(Option);
  info.lpfn = Callback;
  info.lParam = CallbackParam;
  const win32::CoMemory<PIDLIST_ABSOLUTE> chosen(win32::late::SHBrowseForFolderW(&info));
  // Cancelling leaves here before any field is written, which keeps the earlier FolderPath.
  if (!chosen.Valid()) return false;

  // A path of any length: the long form of the lookup, with a growing buffer.
  std::wstring path;
  // Tries 261, 1044, 4176 and 16704 characters, stopping at the first non-empty path; the next
  // size, 66816, is past the limit.
  for (DWORD size = MAX_PATH + 1; size <= 32768 && path.empty(); size *= 4) {
    std::vector<wchar_t> buffer(size);
    if (win32::late::SHGetPathFromIDListEx(chosen.Get(), buffer.data(), size, GPFIDL_DEFAULT)) path = buffer.data();
  }
  FolderPath = tol::Narrow(path.empty() ? std::wstring(displayName) : path);
  CallbackParam = info.lParam;
  ImageIndex = info.iImage;
  return true;
}
