#include "setup/install/shortcut_win.h"

#include <windows.h>
#include <shlobj.h>

#include <vector>

#include "setup/run/globals.h"
#include "setup/script/pathedge.h"
#include "setup/system/files_win.h"
#include "setup/system/guard_win.h"
#include "win32/late_bound.h"

namespace tol {
namespace {

std::string FolderPath(PCIDLIST_ABSOLUTE list) {
  for (DWORD size = MAX_PATH + 1; size <= 32768; size *= 4) {
    std::vector<wchar_t> buffer(size);
    if (win32::late::SHGetPathFromIDListEx(list, buffer.data(), size, GPFIDL_DEFAULT)) return Narrow(buffer.data());
  }
  return {};
}

std::string FolderPartWithSlash(std::string_view path) {
  std::size_t cut = path.find_last_of("\\:");
  return cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut + 1));
}

void Put16(std::string& out, unsigned value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}
void Put32(std::string& out, unsigned long value) {
  Put16(out, static_cast<unsigned>(value & 0xFFFF));
  Put16(out, static_cast<unsigned>((value >> 16) & 0xFFFF));
}
void PutTime(std::string& out, const FILETIME& time) {
  Put32(out, time.dwLowDateTime);
  Put32(out, time.dwHighDateTime);
}

// The flags of a link file that this program writes: it names its target by the shell's
// item list and, on a drive, by its volume and path too; it has a working folder, and its
// texts are UTF-16.
constexpr unsigned long kHasTargetItems = 0x1, kHasLinkInfo = 0x2, kHasWorkingFolder = 0x10, kUnicodeTexts = 0x80;

// The target's volume and path, as the platform's link object writes them and as readers
// that do not read item lists take the target from: the path in the system's code page
// and in UTF-16. Empty for a target that is not on a drive.
std::string LinkInfoOf(const std::wstring& target) {
  if (target.size() < 3 || target[1] != L':' || target[2] != L'\\') return {};
  const std::wstring root = target.substr(0, 3);
  DWORD serial = 0;
  GetVolumeInformationW(root.c_str(), nullptr, 0, &serial, nullptr, nullptr, nullptr, 0);
  std::string volume;
  Put32(volume, 0x11);  // its size: four fields and an empty label
  Put32(volume, GetDriveTypeW(root.c_str()));
  Put32(volume, serial);
  Put32(volume, 0x10);  // the label's place
  volume += '\0';
  const int ansiBytes = WideCharToMultiByte(CP_ACP, 0, target.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string ansi(ansiBytes > 0 ? ansiBytes : 1, '\0');  // with its closing zero
  if (ansiBytes > 0) WideCharToMultiByte(CP_ACP, 0, target.c_str(), -1, ansi.data(), ansiBytes, nullptr, nullptr);
  std::string unicode;
  for (wchar_t c : target) Put16(unicode, static_cast<unsigned>(c));
  Put16(unicode, 0);
  constexpr unsigned long kHeader = 0x24;
  const unsigned long volumeAt = kHeader, pathAt = volumeAt + volume.size(), suffixAt = pathAt + ansi.size(),
                      unicodePathAt = suffixAt + 1, unicodeSuffixAt = unicodePathAt + unicode.size(),
                      total = unicodeSuffixAt + 2;
  std::string info;
  Put32(info, total);
  Put32(info, kHeader);
  Put32(info, 1);  // a volume and a local path
  Put32(info, volumeAt);
  Put32(info, pathAt);
  Put32(info, 0);  // no network share
  Put32(info, suffixAt);
  Put32(info, unicodePathAt);
  Put32(info, unicodeSuffixAt);
  info += volume + ansi + '\0' + unicode;
  Put16(info, 0);
  return info;
}

// The bytes of a shell link file (the platform's documented binary form) that opens the
// target named by the shell's item list `targetItems` (`itemBytes` with its closing zero)
// in `workingFolder`, with the target's attributes, times and size where it is there;
// "" when the list or the folder is too long for the form. `linkInfo`: LinkInfoOf.
std::string ShellLinkBytes(const void* targetItems, std::size_t itemBytes, const std::string& linkInfo,
                           const std::wstring& workingFolder, const WIN32_FILE_ATTRIBUTE_DATA* target) {
  if (itemBytes > 0xFFFF || workingFolder.size() > 0xFFFF) return {};
  std::string out;
  Put32(out, 0x4C);  // the header's size
  // The class of shell links, 00021401-0000-0000-C000-000000000046, as stored.
  static const unsigned char kLinkClass[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
  out.append(reinterpret_cast<const char*>(kLinkClass), sizeof kLinkClass);
  Put32(out, kHasTargetItems | (linkInfo.empty() ? 0 : kHasLinkInfo) | kHasWorkingFolder | kUnicodeTexts);
  const FILETIME none{};
  Put32(out, target ? target->dwFileAttributes : 0);
  PutTime(out, target ? target->ftCreationTime : none);
  PutTime(out, target ? target->ftLastAccessTime : none);
  PutTime(out, target ? target->ftLastWriteTime : none);
  Put32(out, target ? target->nFileSizeLow : 0);
  Put32(out, 0);              // icon index
  Put32(out, SW_SHOWNORMAL);  // how the target's window is shown
  Put16(out, 0);              // no hot key
  Put16(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  Put16(out, static_cast<unsigned>(itemBytes));  // the item list, with its closing zero
  out.append(static_cast<const char*>(targetItems), itemBytes);
  out += linkInfo;
  Put16(out, static_cast<unsigned>(workingFolder.size()));
  for (wchar_t c : workingFolder) Put16(out, static_cast<unsigned>(c));
  Put32(out, 0);  // no further blocks
  return out;
}

}  // namespace

// The link file is written by the program itself: the shell's link object would need COM,
// whose start costs an unattended run more than all its links.
std::string CreateShortcut(std::string_view Target, std::string_view LinkName, int FolderId) {
  PIDLIST_ABSOLUTE folder = nullptr;
  if (FAILED(win32::late::SHGetSpecialFolderLocation(nullptr, FolderId, &folder))) return {};
  std::string folderPath = FolderPath(folder);
  win32::late::ILFree(folder);
  if (folderPath.empty()) return {};
  std::string linkPath = JoinPath(folderPath, LinkName) + ".lnk";

  // The target as the shell names it; one that is not there (yet) by its path alone.
  const std::wstring target = Wide(Target);
  PIDLIST_ABSOLUTE items = nullptr;
  if (FAILED(win32::late::SHParseDisplayName(target.c_str(), nullptr, &items, 0, nullptr)) || !items)
    items = win32::late::SHSimpleIDListFromPath(target.c_str());
  if (!items) throw RunError(linkPath, ERROR_BAD_PATHNAME);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  const bool there = GetFileAttributesExW(target.c_str(), GetFileExInfoStandard, &data);
  const std::string bytes =
      ShellLinkBytes(items, win32::late::ILGetSize(items), LinkInfoOf(target), Wide(FolderPartWithSlash(Target)), there ? &data : nullptr);
  win32::late::ILFree(items);
  if (bytes.empty()) throw RunError(linkPath, ERROR_FILENAME_EXCED_RANGE);

  std::string linkFolder = FolderPartWithSlash(linkPath);
  DWORD attributes = GetFileAttributesW(Wide(linkFolder).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    if (!CreateDirectoryW(Wide(linkFolder).c_str(), nullptr)) throw RunError(linkPath, GetLastError());
  }
  // The program runs elevated, and whoever can write the link's folder could have put a
  // link there: the folder is held while the link is written and is not written into when
  // the way to it passes a link. What holds the link's name goes first, as the uninstall
  // removes: an earlier link, or a link itself and never what it points to; a name that
  // leads elsewhere is left alone and the link is a failure. The file is then made anew
  // (never opened through anything). A link that could not be written whole is a
  // failure, not a link made, and is not left.
  const GuardedItem held = PathGuard::System().Open(linkFolder, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                                    FILE_SHARE_READ | FILE_SHARE_WRITE);
  if (held.reach != Reach::Direct || !held.Folder())
    throw RunError(linkPath, held.error ? held.error : ERROR_CANT_RESOLVE_FILENAME);
  unsigned long removeError = 0;
  const Removal removal = PathGuard::System().Remove(linkPath, false, &removeError);
  if (removal != Removal::Deleted && removal != Removal::Gone && removal != Removal::LinkRemoved)
    throw RunError(linkPath, removeError ? removeError : ERROR_CANT_RESOLVE_FILENAME);
  const std::wstring wideLink = Wide(linkPath);
  win32::UniqueFile file(CreateFileW(wideLink.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) throw RunError(linkPath, GetLastError());
  DWORD written = 0;
  if (!WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
      written != bytes.size()) {
    const DWORD error = GetLastError() ? GetLastError() : ERROR_DISK_FULL;
    MarkForDeletion(file.Get());  // by its handle: the name may be somebody else's once closed
    throw RunError(linkPath, error);
  }
  return linkPath;
}

}  // namespace tol
