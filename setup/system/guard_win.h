// Acting on files and folders without passing a link. The program runs elevated; folders
// below a product's folder, or the product's folder itself, may be changeable by users who
// could put a link (a junction, a symbolic link) in place of a folder or a file, so that a
// deletion or a write meant for the product reaches a file of the system instead.
//
// Every item is opened by handle without following a link at its own place, and where it
// really lies (its volume and its path there, links resolved) is compared with where it
// must lie: the location of the nearest trusted place above it (a system folder, a user's shell folder,
// or else the drive) with the rest of the path as written. Only then does the program act,
// through that same handle. An item that is itself a link (Windows reports it as a reparse
// point) is removed as a link, never followed; one reached through a link is left alone.
#pragma once

#include <string>
#include <vector>

#include "win32/edge.h"

namespace tol {

// How a path was found to lead.
enum class Reach {
  Direct,     // straight to the item, which is there
  Missing,    // nothing is there (or a folder on the way is missing)
  Link,       // the item itself is a link; the handle holds the link, not what it points to
  Passes,     // the way passes a link: the system opened something elsewhere
  Refused,    // the system refused the open (the error says why)
};

struct GuardedItem {
  win32::UniqueFile handle;  // valid for Direct and Link
  Reach reach = Reach::Refused;
  unsigned long error = 0;       // the system's code for Refused
  unsigned long attributes = 0;  // of the opened item
  bool Folder() const;
};

// What a removal came to.
enum class Removal {
  Deleted,      // the item is gone
  Gone,         // it was not there
  LinkRemoved,  // a link stood at its place; the link went, what it points to stayed
  Passes,       // the way passes a link; nothing was deleted
  WrongKind,    // a folder where a file was expected, or the other way round
  ReadOnly,     // a read-only file is not deleted
  NotEmpty,     // a folder that still holds something
  InUse,        // another program holds it so that it cannot be opened
  Scheduled,    // a program runs from it: set aside where only administrators can write,
                // and deleted there at the next restart
  Failed,       // the system refused (the error says why)
};

class PathGuard {
 public:
  // The trusted places: the Windows and system folders, the temporary folder, Program Files
  // and the shell folders of the user and of all users. Worked out once, at first use.
  static PathGuard& System();

  // A guard with the given places only (the drive is always one).
  explicit PathGuard(std::vector<std::string> places);

  // Where the item must lie when nothing on the way is a link, in the form of LocationOf:
  // the location of the nearest place above it followed by the rest of the path. "" when
  // even the drive cannot be opened.
  std::string ExpectedLocation(const std::string& path);

  // Opens the item with the access and share given, never following a link at its own
  // place, and checks where it leads.
  GuardedItem Open(const std::string& path, unsigned long access, unsigned long share,
                   unsigned long disposition = 3 /* OPEN_EXISTING */, unsigned long flags = 0);

  // Whether a folder is reached directly (Direct), is missing, or passes or is a link.
  Reach CheckFolder(const std::string& folder, unsigned long* error = nullptr);

  // Deletes a file (folder false) or an empty folder (folder true) through its handle.
  // A file that can be opened but not deleted (a running program) is moved, through the
  // same handle, into a folder of the volume that only administrators can change, and
  // deleted from there at the next restart; nothing is scheduled at a place that a user
  // could swap for a link before the restart.
  Removal Remove(const std::string& path, bool folder, unsigned long* error = nullptr);

  // Schedules the folders that hold files set aside, after those files.
  void SchedulePendingFolders();

  // Where an open item really lies, links resolved: its final path with its drive, in upper
  // case, without "\\?\" and a final "\"; with its attributes when asked.
  static std::string LocationOf(void* handle, unsigned long* attributes = nullptr);
  static std::string FinalPathOf(void* handle);

 private:
  std::string PlaceFinal(const std::string& upperPlace, const std::string& place);
  unsigned long SetAside(void* handle);

  std::vector<std::string> places_;                 // as given
  std::vector<std::string> upperPlaces_;            // canonical, upper case, no final "\"
  // Upper place → its location ("" if none); volume → its folder of files set aside.
  std::vector<std::pair<std::string, std::string>> finalOfPlace_;
  std::vector<std::pair<std::string, std::string>> pending_;
};

// The text of a removal or a reach for the log and the failure details.
const char* RemovalText(Removal removal);
const char* ReachText(Reach reach);

// Opens a new file for writing at path, never an existing link: a file that is there is
// emptied through a handle that reached it directly; a new one that the system put
// somewhere else (through a link on the way) is deleted again. The system's code when it
// cannot (ERROR_CANT_RESOLVE_FILENAME for a link).
unsigned long CreateGuardedFile(const std::string& path, win32::UniqueFile& file);

// Marks what an open handle (with delete access) holds to go when it is closed: by the
// handle, so that no other item that takes its name meanwhile is reached. False when not.
bool MarkForDeletion(void* handle);

}  // namespace tol
