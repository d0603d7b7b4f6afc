#include "setup/install/shortcut_win.h"

#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <vector>

#include "setup/run/globals.h"
#include "setup/script/pathedge.h"
#include "setup/system/files_win.h"

namespace tol {
namespace {

std::string FolderPath(PIDLIST_ABSOLUTE list) {
  for (DWORD size = MAX_PATH + 1; size <= 32768; size *= 4) {
    std::vector<wchar_t> buffer(size);
    if (SHGetPathFromIDListEx(list, buffer.data(), size, GPFIDL_DEFAULT)) return Narrow(buffer.data());
  }
  return {};
}

std::string FolderPartWithSlash(std::string_view path) {
  std::size_t cut = path.find_last_of("\\:");
  return cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut + 1));
}

}  // namespace

std::string CreateShortcut(std::string_view Target, std::string_view LinkName, int FolderId) {
  win32::ComPtr<IUnknown> object;
  HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IUnknown,
                                reinterpret_cast<void**>(object.Put()));
  if (FAILED(hr)) throw RunError(std::string(LinkName), static_cast<unsigned long>(hr));
  win32::ComPtr<IShellLinkW> link;
  win32::ComPtr<IPersistFile> file;
  if (FAILED(hr = object->QueryInterface(IID_IShellLinkW, reinterpret_cast<void**>(link.Put()))) ||
      FAILED(hr = object->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.Put()))))
    throw RunError(std::string(LinkName), static_cast<unsigned long>(hr));
  // The shell's allocator is COM's task allocator.
  win32::CoMemory<PIDLIST_ABSOLUTE> folder;
  if (FAILED(SHGetSpecialFolderLocation(nullptr, FolderId, folder.Put()))) return {};
  std::string folderPath = FolderPath(folder.Get());
  if (folderPath.empty()) return {};

  link->SetPath(Wide(Target).c_str());
  link->SetWorkingDirectory(Wide(FolderPartWithSlash(Target)).c_str());
  std::string linkPath = JoinPath(folderPath, LinkName) + ".lnk";
  std::string linkFolder = FolderPartWithSlash(linkPath);
  DWORD attributes = GetFileAttributesW(Wide(linkFolder).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    if (!CreateDirectoryW(Wide(linkFolder).c_str(), nullptr)) throw RunError(linkPath, GetLastError());
  }
  // A link that could not be saved is a failure, not a link made.
  hr = file->Save(Wide(linkPath).c_str(), FALSE);
  if (FAILED(hr)) throw RunError(linkPath, static_cast<unsigned long>(hr));
  return linkPath;
}

}  // namespace tol
