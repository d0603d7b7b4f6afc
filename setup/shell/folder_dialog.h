// The folder browse component: the shell's folder browser, modal to its owner form.
#pragma once

#include <windows.h>
#include <shlobj.h>

#include <cstdint>
#include <string>

// Browse options; member n is bit n of the option byte.
enum TFolderDlgOption : std::uint8_t {
  bifBrowseForComputer = 0,
  bifBrowseForPrinter = 1,
  bifDontGoBelowDomain = 2,
  bifReturnFSAncestors = 3,
  bifReturnOnlyFSDirs = 4,
  bifStatusText = 5,
};

class TFolderDlgOptions {
 public:
  TFolderDlgOptions() = default;
  TFolderDlgOptions(std::initializer_list<TFolderDlgOption> members) {
    for (auto m : members) bits_ |= static_cast<std::uint8_t>(1u << m);
  }
  bool Has(TFolderDlgOption m) const { return (bits_ >> m) & 1u; }
  bool operator==(const TFolderDlgOptions&) const = default;

 private:
  std::uint8_t bits_ = 0;
};

// The browser's flags for a set of options.
UINT FolderDialogFlags(const TFolderDlgOptions& options);

class TFolderDialog {
 public:
  explicit TFolderDialog(HWND owner, std::string title = {});

  PCIDLIST_ABSOLUTE Root = nullptr;  // none: the desktop
  std::string Title;
  TFolderDlgOptions Option{bifReturnOnlyFSDirs};
  BFFCALLBACK Callback = nullptr;
  LPARAM CallbackParam = 0;
  int ImageIndex = 0;
  std::string FolderPath;

  // Shows the browser; true when the user confirmed a folder (then FolderPath holds its
  // path), false when cancelled, with FolderPath as it was.
  bool Execute();

 private:
  HWND owner_;
};
