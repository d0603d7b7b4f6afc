// Who may change the product's files. The program runs elevated: a folder it makes gets
// the rights of Program Files, and a file or folder that users other than administrators
// could change is never trusted with an elevated start.
#pragma once

#include <windows.h>

#include <string>

#include "win32/edge.h"

namespace tol {

// A security descriptor that the system allocated for the caller.
using UniqueSecurity = win32::LocalMemory<PSECURITY_DESCRIPTOR>;

// The rights of Program Files: SYSTEM and Administrators in full control, Users and ALL
// APPLICATION PACKAGES read and execute, all inherited by sub-folders and files, and
// nothing inherited from the folder above. Empty only when the system cannot build it.
UniqueSecurity ProductFolderSecurity();

// Gives a folder those rights; the system's error code, 0 when done.
unsigned long ApplyProductFolderSecurity(const std::string& folder);

// Which changes count.
enum class ChangeScope {
  // Any change of the object: its data, its entries, its rights, its owner, deleting it.
  Contents,
  // Only what lets someone swap an entry below it for another: deleting or renaming the
  // object or its entries, its rights, its owner. For a folder above the one a program
  // lies in, where adding a new entry (as Users may at a drive's root) changes nothing
  // that is there.
  Path,
};

// True when the owner is not SYSTEM, Administrators or TrustedInstaller, when the
// descriptor has no list of rights (everyone may do everything), or when a right that
// the scope counts is given to anyone else. Rights that only pass on to new entries do not
// count for the object itself.
bool ChangeableByOthers(PSECURITY_DESCRIPTOR security, ChangeScope reach);
// The same for a file or folder by its path; true when its rights cannot be read.
bool ChangeableByOthers(const std::string& path, ChangeScope reach);

// True when the process runs with the full rights of an administrator.
bool RunsElevated();

// Whether a program may be started by an elevated run.
enum class StartCheck {
  Start,       // held open, reached without a link, and only administrators can change it
  NotOpened,   // the file cannot be opened
  Link,        // its final path is another than its own: a link lies on the way
  Changeable,  // others could change the file, its folder, or swap a folder above it
};
// The reason for the log.
const char* StartCheckText(StartCheck check);

// A program file opened for reading and sharing reading only, so that nobody replaces,
// renames or writes it while it is held, with the verdict on starting it.
struct HeldProgram {
  StartCheck check = StartCheck::NotOpened;
  win32::UniqueFile file;
};
using ChangeTest = bool (*)(const std::string& path, ChangeScope reach);
// Holds the file and checks its final path, then the file and its folder (ChangeScope::Contents)
// and every folder above it to the root (ChangeScope::Path) by `changeable`.
HeldProgram HoldProgramForStart(const std::string& path, ChangeTest changeable = ChangeableByOthers);

// Opening a file as the signed-in user, through the desktop's shell, which runs with that
// user's rights and not the elevated ones.
enum class DesktopOpen {
  Unavailable,  // no desktop shell to ask
  Opened,
  Failed,       // the shell reported that it could not open the file
};
DesktopOpen OpenAsDesktopUser(const std::string& path);

}  // namespace tol
