/*
 * Opens, creates and deletes files only after comparing where a handle really leads with where its
 * path should lead. PathGuard::Open does the comparison and gives a Reach; CheckFolder, Remove and
 * CreateGuardedFile decide by it and act through the same handle. The guard remembers the location
 * of each place it resolved and, for each volume, the folder that takes files still in use.
 * SchedulePendingFolders belongs after the last Remove, because those folders can go at the
 * restart only once their files are gone.
 */
#include "setup/system/guard_win.h"

#include <windows.h>
#include <sddl.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>

#include "setup/script/mapstring.h"
#include "setup/script/pathedge.h"
#include "setup/system/files_win.h"
#include "win32/late_bound.h"

namespace tol {
namespace {

std::string Upper(std::string_view s) { return MapString(s, kMapUpperCase); }

// Locations are compared as plain text, so both sides lose the final "\": "C:\" becomes "C:".
std::string WithoutFinalSlash(std::string path) {
  while (!path.empty() && path.back() == '\\') path.pop_back();
  return path;
}

// The drive or share that a full path starts with ("C:", "\\SERVER\SHARE"); "" for a
// path that has neither.
std::string RootOf(const std::string& path) {
  // "C:\App\x" gives "C:" and "\\SRV\DATA\x" gives "\\SRV\DATA"; "\\SRV" alone names no share and
  // gives "".
  if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2);
  if (path.starts_with("\\\\")) {
    std::size_t server = path.find('\\', 2);
    if (server == std::string::npos) return {};
    std::size_t share = path.find('\\', server + 1);
    return path.substr(0, share);
  }
  return {};
}

bool Gone(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// Renames an open file to a full path; 0 when done, else the system's code.
DWORD RenameByHandle(HANDLE handle, const std::string& to) {
  const std::wstring name = Wide(to);
  // The structure already has room for one character of the name, which leaves space for the
  // terminating zero copied below. FileNameLength counts bytes without that zero.
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t), 0);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  // A name that is already taken makes the rename fail instead of replacing what is there.
  info->ReplaceIfExists = FALSE;
  info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
  return SetFileInformationByHandle(handle, FileRenameInfo, info, static_cast<DWORD>(buffer.size())) ? 0
                                                                                                     : GetLastError();
}

std::vector<std::string> SystemPlaces() {
  std::vector<std::string> places;
  places.push_back(SystemWindowsFolder());
  places.push_back(SystemSystemFolder(RegistryView::Bits32));
  places.push_back(SystemSystemFolder(RegistryView::Bits64));
  places.push_back(SystemTempFolder());
  for (int csidl : {CSIDL_DESKTOPDIRECTORY, CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_STARTMENU, CSIDL_COMMON_STARTMENU,
                    CSIDL_PROGRAMS, CSIDL_COMMON_PROGRAMS, CSIDL_STARTUP, CSIDL_COMMON_STARTUP, CSIDL_SENDTO,
                    CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILESX86, CSIDL_COMMON_APPDATA, CSIDL_APPDATA,
                    CSIDL_LOCAL_APPDATA, CSIDL_PROFILE, CSIDL_PERSONAL, CSIDL_COMMON_DOCUMENTS}) {
    wchar_t path[MAX_PATH + 1] = {};
    // A shell folder that the system does not give is left out. The order of the list does not
    // matter, since ExpectedLocation takes the longest match.
    if (SUCCEEDED(win32::late::SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) places.push_back(Narrow(path));
  }
  return places;
}

}  // namespace

bool MarkForDeletion(void* handle) {
  FILE_DISPOSITION_INFO remove{TRUE};
  return SetFileInformationByHandle(handle, FileDispositionInfo, &remove, sizeof remove) != FALSE;
}

bool GuardedItem::Folder() const { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

PathGuard& PathGuard::System() {
  static PathGuard guard(SystemPlaces());
  return guard;
}

PathGuard::PathGuard(std::vector<std::string> places) : places_(std::move(places)) {
  for (const auto& place : places_) {
    // An unusable place becomes "" instead of being dropped, because ExpectedLocation uses one
    // index for both lists.
    std::string upper = WithoutFinalSlash(Upper(CanonicalPath(place)));
    upperPlaces_.push_back(upper.size() >= 2 && !RootOf(upper).empty() ? upper : std::string());
  }
}

std::string PathGuard::FinalPathOf(void* handle) {
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  DWORD n = 0;
  for (int attempt = 0; attempt < 4; ++attempt) {
    n = GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return {};
    // When the buffer is too small, n is the size needed with the terminating zero; on success it
    // is the length without it. Only n below the size therefore means a whole path.
    if (n < buffer.size()) break;
    buffer.resize(n + 1);
  }
  if (n >= buffer.size()) return {};
  std::string path = Narrow(std::wstring_view(buffer.data(), n));
  // "\\?\UNC\SRV\DATA\X" becomes "\\SRV\DATA\X", and "\\?\C:\A" becomes "C:\A", the forms that
  // RootOf understands.
  if (path.starts_with("\\\\?\\UNC\\")) {
    path = "\\\\" + path.substr(8);
  } else if (path.starts_with("\\\\?\\")) {
    path = path.substr(4);
  }
  return WithoutFinalSlash(Upper(path));
}

// The attributes come from the basic information: the whole information of a handle asks
// for the volume's serial number, which costs under Wine a hundred times as much.
std::string PathGuard::LocationOf(void* handle, unsigned long* attributes) {
  if (attributes) {
    FILE_BASIC_INFO basic{};
    if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) return {};
    *attributes = basic.FileAttributes;
  }
  return FinalPathOf(handle);
}

std::string PathGuard::PlaceFinal(const std::string& upperPlace, const std::string& place) {
  // Each place is resolved once for the life of the guard. A failure is kept as "" too, so a place
  // that cannot be opened is not tried at every call.
  for (const auto& [place, final] : finalOfPlace_)
    if (place == upperPlace) return final;
  std::string final;
  // Links are followed here on purpose: a trusted place may itself be redirected, and its real
  // location is the base for everything below it. Backup semantics are what lets CreateFileW open
  // a folder.
  win32::UniqueFile h(CreateFileW(Wide(AddEdgeSlash(place, "B")).c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (h.Valid()) final = LocationOf(h.Get());
  finalOfPlace_.emplace_back(upperPlace, final);
  return final;
}

std::string PathGuard::ExpectedLocation(const std::string& path) {
  const std::string canonical = WithoutFinalSlash(CanonicalPath(path));
  const std::string upper = Upper(canonical);
  const std::string root = RootOf(upper);
  if (root.empty()) return {};
  // The nearest place above (or at) the path whose own final path is known.
  std::size_t best = std::string::npos;
  for (std::size_t i = 0; i < upperPlaces_.size(); ++i) {
    const std::string& place = upperPlaces_[i];
    if (place.empty() || place.size() > upper.size()) continue;
    if (upper.compare(0, place.size(), place) != 0) continue;
    // The match must end at a whole name: "C:\WINDOWS" is not above "C:\WINDOWSOLD\X".
    if (upper.size() > place.size() && upper[place.size()] != '\\') continue;
    // The longest place wins, since a deeper place may be redirected apart from those above it.
    if (best != std::string::npos && upperPlaces_[best].size() >= place.size()) continue;
    // A place whose location is unknown is passed over, which leaves a shorter one or the drive to
    // serve as the base.
    if (PlaceFinal(place, places_[i]).empty()) continue;
    best = i;
  }
  if (best != std::string::npos) {
    const std::string& place = upperPlaces_[best];
    // When "C:\USERS\U1" really lies at "D:\PROFILES\U1", the path "C:\Users\U1\App\a.txt" is
    // expected at "D:\PROFILES\U1\APP\A.TXT".
    return PlaceFinal(place, places_[best]) + upper.substr(place.size());
  }
  const std::string base = PlaceFinal(root, canonical.substr(0, root.size()));
  return base.empty() ? std::string() : base + upper.substr(root.size());
}

GuardedItem PathGuard::Open(const std::string& path, unsigned long access, unsigned long share,
                            unsigned long disposition, unsigned long flags) {
  GuardedItem item;
  // OPEN_REPARSE_POINT stops the system from following a link only at the last name of the path.
  // Links in the folders before it are still followed, and the comparison of locations below finds
  // those.
  item.handle.Reset(CreateFileW(Wide(path).c_str(), access, share, nullptr, disposition,
                                flags | FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!item.handle.Valid()) {
    item.error = GetLastError();
    item.reach = Gone(item.error) ? Reach::Missing : Reach::Refused;
    return item;
  }
  const std::string expected = ExpectedLocation(path);
  const std::string final = LocationOf(item.handle.Get(), &item.attributes);
  // A location that cannot be worked out counts as refused, never as direct. The fallback code
  // keeps the error from being 0.
  if (expected.empty() || final.empty()) {
    item.error = GetLastError() ? GetLastError() : ERROR_CANT_RESOLVE_FILENAME;
    item.reach = Reach::Refused;
    item.handle.Close();
    return item;
  }
  // With a junction from "C:\APP\DATA" to "C:\WINDOWS", opening "C:\App\Data\x.dll" ends at
  // "C:\WINDOWS\X.DLL" and not at the expected "C:\APP\DATA\X.DLL". The handle is closed so that
  // no caller can act on the wrong file.
  if (final != expected) {
    item.reach = Reach::Passes;
    item.error = ERROR_CANT_RESOLVE_FILENAME;
    item.handle.Close();
    return item;
  }
  // Reparse points of every kind count as links here, whatever their tag.
  item.reach = (item.attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? Reach::Link : Reach::Direct;
  return item;
}

Reach PathGuard::CheckFolder(const std::string& folder, unsigned long* error) {
  GuardedItem item = Open(folder, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  if (error) *error = item.error;
  // A plain file that bears the folder's name was reached directly, but it is reported as refused
  // with ERROR_DIRECTORY.
  if (item.reach == Reach::Direct && !item.Folder()) {
    if (error) *error = ERROR_DIRECTORY;
    return Reach::Refused;
  }
  return item.reach;
}

Removal PathGuard::Remove(const std::string& path, bool folder, unsigned long* error) {
  unsigned long ignored = 0;
  // Lets the code below store the error without asking each time whether the caller wants it.
  unsigned long& code = error ? *error : ignored;
  GuardedItem item = Open(path, DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  code = item.error;
  switch (item.reach) {
    case Reach::Missing:
      return Removal::Gone;
    case Reach::Passes:
      return Removal::Passes;
    case Reach::Refused:
      // A sharing violation means that another program opened the file without allowing deletion.
      // Without a handle it cannot be moved aside either.
      return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION ? Removal::InUse : Removal::Failed;
    case Reach::Link:
      // Decided before the check of the kind, so a link goes whether a file or a folder was asked
      // for.
      if (MarkForDeletion(item.handle.Get())) return Removal::LinkRemoved;
      code = GetLastError();
      return Removal::Failed;
    case Reach::Direct:
      break;
  }
  if (item.Folder() != folder) return Removal::WrongKind;
  // Windows answers the deletion of a read-only file with ERROR_ACCESS_DENIED, the same code as
  // for a running program. Without this check the file would be set aside and deleted at the
  // restart.
  if (!folder && (item.attributes & FILE_ATTRIBUTE_READONLY)) {
    code = ERROR_ACCESS_DENIED;
    return Removal::ReadOnly;
  }
  if (MarkForDeletion(item.handle.Get())) return Removal::Deleted;
  code = GetLastError();
  // The system itself refuses to mark a folder that holds something, so there is no separate look
  // inside that could be out of date by the time of the deletion.
  if (code == ERROR_DIR_NOT_EMPTY) return Removal::NotEmpty;
  if (!folder && code == ERROR_ACCESS_DENIED) {
    code = SetAside(item.handle.Get());
    if (code == 0) return Removal::Scheduled;
  }
  return Removal::Failed;
}

// The folder is made with rights for the system and administrators alone, so that nobody
// else can put a link in it or swap it before the restart.
unsigned long PathGuard::SetAside(void* handle) {
  // The volume comes from the handle's real location and not from the path as written, because a
  // rename by handle cannot move a file to another volume.
  const std::string volume = RootOf(FinalPathOf(handle));
  if (volume.empty()) return ERROR_CANT_RESOLVE_FILENAME;
  static unsigned counter = 0;
  const unsigned seed = GetTickCount() ^ (GetCurrentProcessId() << 12);
  auto name = [&](const char* stem, const char* ending) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text = stem;
    // Eight hexadecimal digits, the lowest first: 0x1A gives "A1000000". The counter goes up with
    // each name, so two names made in a row differ.
    for (unsigned value = seed + counter++, i = 0; i < 8; ++i, value >>= 4) text += digits[value & 15];
    return text + ending;
  };
  auto known = std::find_if(pending_.begin(), pending_.end(), [&](const auto& p) { return p.first == volume; });
  if (known == pending_.end()) known = pending_.insert(pending_.end(), {volume, std::string()});
  std::string& folder = known->second;
  if (folder.empty()) {
    win32::LocalMemory<PSECURITY_DESCRIPTOR> descriptor;
    // The P keeps out rights inherited from the volume's root; SY is the system and BA the
    // administrators, each with full access.
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", SDDL_REVISION_1,
                                                              descriptor.Put(), nullptr))
      return GetLastError();
    SECURITY_ATTRIBUTES security{sizeof security, descriptor.Get(), FALSE};
    // Only a folder made by this very call is used. One that already exists may have other rights,
    // so another name is tried, up to 16 times.
    for (int attempt = 0; attempt < 16 && folder.empty(); ++attempt) {
      const std::string candidate = volume + "\\" + name("~SETUP.", ".PND");
      if (CreateDirectoryW(Wide(candidate).c_str(), &security)) {
        SetFileAttributesW(Wide(candidate).c_str(), FILE_ATTRIBUTE_HIDDEN);
        folder = candidate;
      } else if (DWORD error = GetLastError(); error != ERROR_ALREADY_EXISTS) {
        return error;
      }
    }
    if (folder.empty()) return ERROR_ALREADY_EXISTS;
  }
  const std::string aside = folder + "\\" + name("", ".DEL");
  // Renamed through the handle that was checked, so the file moved is the one that Remove opened,
  // whatever now stands at its old path.
  if (DWORD error = RenameByHandle(handle, aside)) return error;
  if (!MoveFileExW(Wide(aside).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) return GetLastError();
  return 0;
}

void PathGuard::SchedulePendingFolders() {
  // The system works through its list in the order of entry and removes a folder only when it is
  // empty, so these entries must come after those that SetAside made for the files.
  for (const auto& [volume, folder] : pending_) MoveFileExW(Wide(folder).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  pending_.clear();
}

const char* RemovalText(Removal removal) {
  switch (removal) {
    case Removal::LinkRemoved:
      return "a link stood in its place: the link was removed, what it points to was not followed";
    case Removal::Passes:
      return "the way to it passes a link: not followed, nothing deleted";
    case Removal::WrongKind:
      return "something else stands in its place: left as it is";
    case Removal::InUse:
      return "another program holds it: it cannot be set aside for the restart";
    case Removal::Scheduled:
      return "in use: set aside and removed at the next restart";
    // The other outcomes have no text of their own; for ReadOnly, NotEmpty and Failed, Remove
    // leaves the system's code in its error.
    default:
      return "";
  }
}

const char* ReachText(Reach reach) {
  switch (reach) {
    case Reach::Link:
      return "a link stands in its place: not followed";
    case Reach::Passes:
      return "the way to it passes a link: not followed";
    default:
      return "";
  }
}

unsigned long CreateGuardedFile(const std::string& path, win32::UniqueFile& file) {
  PathGuard& guard = PathGuard::System();
  // DELETE is asked for so that a file made at the wrong place can be removed again through its
  // own handle.
  const DWORD access = GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES;
  // The second round serves a file that was there at the creation and gone at the open after it.
  // If the same happens again, the result is ERROR_FILE_EXISTS.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // A new file: the system cannot make one over an existing name, link or not.
    win32::UniqueFile made(CreateFileW(Wide(path).c_str(), access, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (made.Valid()) {
      if (PathGuard::LocationOf(made.Get()) == guard.ExpectedLocation(path)) {
        file = std::move(made);
        return 0;
      }
      MarkForDeletion(made.Get());  // made elsewhere, through a link: taken back
      return ERROR_CANT_RESOLVE_FILENAME;
    }
    DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return error;
    // One that is there is emptied, when it is reached directly and is a plain file.
    GuardedItem item = guard.Open(path, access, FILE_SHARE_READ);
    if (item.reach == Reach::Missing) continue;  // gone meanwhile: make it anew
    if (item.reach == Reach::Refused) return item.error;
    if (item.reach != Reach::Direct) return ERROR_CANT_RESOLVE_FILENAME;
    if (item.Folder()) return ERROR_DIRECTORY;
    if (item.attributes & FILE_ATTRIBUTE_READONLY) return ERROR_ACCESS_DENIED;
    // A fresh handle stands at position 0, so this cuts the file to nothing. It comes after all
    // the checks; opening with CREATE_ALWAYS would have emptied a file reached through a link
    // before its location was known.
    if (!SetEndOfFile(item.handle.Get())) return GetLastError();
    file = std::move(item.handle);
    return 0;
  }
  return ERROR_FILE_EXISTS;
}

}  // namespace tol
