/*
 * Checks which flag bits FolderDialogFlags gives for sets of options, from the empty set to all
 * six, and which options and path a new dialog starts with.
 */
#include <gtest/gtest.h>

#include "setup/shell/folder_dialog.h"

namespace {

TEST(FolderDialog, OptionsGiveTheBrowserFlags) {
  struct Case {
    TFolderDlgOptions options;
    UINT flags;
  };
  // The bits add up: 0x2000, 0x0002 and 0x0008 give 0x200A, and with 0x1000, 0x0001 and 0x0004
  // they give 0x300F.
  const Case cases[] = {
      {{}, 0},
      {{bifReturnOnlyFSDirs}, 0x0001},
      {{bifReturnOnlyFSDirs, bifStatusText}, 0x0005},
      {{bifBrowseForComputer}, 0x1000},
      {{bifBrowseForPrinter, bifDontGoBelowDomain, bifReturnFSAncestors}, 0x200A},
      {{bifBrowseForComputer, bifBrowseForPrinter, bifDontGoBelowDomain, bifReturnFSAncestors, bifReturnOnlyFSDirs,
        bifStatusText},
       0x300F},
  };
  for (const auto& c : cases) EXPECT_EQ(FolderDialogFlags(c.options), c.flags);
  // The default of a new component: file-system folders only.
  TFolderDialog dialog(nullptr);
  EXPECT_EQ(dialog.Option, TFolderDlgOptions{bifReturnOnlyFSDirs});
  EXPECT_EQ(dialog.FolderPath, "");
}

}  // namespace
