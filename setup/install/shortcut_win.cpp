#include "setup/install/shortcut_win.h"

#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <utility>
#include <vector>

#include "setup/run/globals.h"
#include "setup/script/pathedge.h"
#include "setup/system/files_win.h"

namespace tol {
namespace {

// A COM reference, released once.
template <class T>
class ComRef {
 public:
  ComRef() = default;
  ~ComRef() {
    if (p_) p_->Release();
  }
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  T** Put() { return &p_; }
  T* operator->() const { return p_; }
  T* Get() const { return p_; }

 private:
  T* p_ = nullptr;
};

// An item list of the shell, freed with the shell's allocator.
class ItemList {
 public:
  explicit ItemList(IMalloc* allocator) : allocator_(allocator) {}
  ~ItemList() {
    if (list_) allocator_->Free(list_);
  }
  ItemList(const ItemList&) = delete;
  ItemList& operator=(const ItemList&) = delete;
  PIDLIST_ABSOLUTE* Put() { return &list_; }
  PIDLIST_ABSOLUTE Get() const { return list_; }

 private:
  IMalloc* allocator_;
  PIDLIST_ABSOLUTE list_ = nullptr;
};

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
  ComRef<IUnknown> object;
  HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IUnknown,
                                reinterpret_cast<void**>(object.Put()));
  if (FAILED(hr)) throw RunError(std::string(LinkName), static_cast<unsigned long>(hr));
  ComRef<IShellLinkW> link;
  ComRef<IPersistFile> file;
  if (FAILED(hr = object->QueryInterface(IID_IShellLinkW, reinterpret_cast<void**>(link.Put()))) ||
      FAILED(hr = object->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.Put()))))
    throw RunError(std::string(LinkName), static_cast<unsigned long>(hr));
  ComRef<IMalloc> allocator;
  if (FAILED(SHGetMalloc(allocator.Put()))) return {};
  ItemList folder(allocator.Get());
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
