#include "setup/install/expand_win.h"

#include <windows.h>
#include <lzexpand.h>

#include <cstring>
#include <optional>
#include <vector>

#include "setup/install/lzheader.h"
#include "setup/run/globals.h"
#include "setup/script/lz_expander.h"
#include "setup/system/carried_medium_win.h"
#include "setup/system/files_win.h"
#include "setup/system/guard_win.h"

namespace tol {
namespace {

// Eight hexadecimal digits, without the formatted-output machinery of the C library.
std::string Hex8(unsigned value) {
  std::string text(8, '0');
  for (int i = 7; i >= 0; --i, value >>= 4) text[i] = "0123456789ABCDEF"[value & 15];
  return text;
}

constexpr char kNotExpanded[] = "the compressed file could not be expanded";
constexpr char kLinkInMedium[] = "the medium's file is reached through a link: not followed";

// The LZ functions, from the system's own folder only.
struct LzLibrary {
  using GetExpandedNameFn = INT(WINAPI*)(LPWSTR, LPWSTR);
  using InitFn = INT(WINAPI*)(INT);
  using CopyFn = LONG(WINAPI*)(INT, INT);
  using CloseFn = void(WINAPI*)(INT);

  HMODULE module = nullptr;
  GetExpandedNameFn getExpandedName = nullptr;
  InitFn init = nullptr;
  CopyFn copy = nullptr;
  CloseFn close = nullptr;

  LzLibrary() {
    module = LoadLibraryExW(L"lz32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!module) return;
    getExpandedName = reinterpret_cast<GetExpandedNameFn>(reinterpret_cast<void*>(GetProcAddress(module, "GetExpandedNameW")));
    init = reinterpret_cast<InitFn>(reinterpret_cast<void*>(GetProcAddress(module, "LZInit")));
    copy = reinterpret_cast<CopyFn>(reinterpret_cast<void*>(GetProcAddress(module, "LZCopy")));
    close = reinterpret_cast<CloseFn>(reinterpret_cast<void*>(GetProcAddress(module, "LZClose")));
  }
  bool Ready() const { return getExpandedName && init && copy && close; }
};

const LzLibrary& Lz() {
  static const LzLibrary lz;
  return lz;
}

// The LZ functions take the system's file handles in their 32-bit form.
INT LzHandle(HANDLE h) { return static_cast<INT>(reinterpret_cast<INT_PTR>(h)); }

// The stored last character of a compressed file's name, from its header.
std::string NameFromHeader(std::string_view source) {
  std::string name = FileNamePart(source);
  win32::UniqueFile h(
      CreateFileW(Wide(source).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!h.Valid()) return name;
  char header[kLzHeaderSize] = {};
  DWORD read = 0;
  ReadFile(h.Get(), header, sizeof header, &read, nullptr);
  auto parsed = ParseLzHeader(std::string_view(header, read));
  return parsed ? ExpandedNameOf(name, *parsed) : name;
}

CopyResult Failure(DWORD error) {
  CopyResult r;
  r.error = error;
  return r;
}

CopyResult Failure(const char* reason) {
  CopyResult r;
  r.reason = reason;
  return r;
}

// The system's code for a name that is taken.
bool NameTaken(DWORD error) { return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS; }

// The new content under a name of its own in the destination's folder. Nothing else can
// open it while it is being written; it is removed again unless it took its place.
class NewFile {
 public:
  NewFile() = default;
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  ~NewFile() {
    if (keep_ || !file_.Valid()) return;
    const bool marked = MarkForDeletion(file_.Get());
    file_.Close();
    if (!marked) DeleteFileW(Wide(path_).c_str());
  }

  // 0 when the file was made, else the system's code.
  DWORD Create(const std::string& folder, DWORD attributes) {
    inPlace_ = false;
    static unsigned counter = 0;
    const unsigned seed = GetTickCount() ^ (GetCurrentProcessId() << 16);
    for (int attempt = 0; attempt < 100; ++attempt) {
      path_ = folder + "\\~" + Hex8(seed + counter++) + ".TMP";
      file_.Reset(CreateFileW(Wide(path_).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                              attributes, nullptr));
      if (file_.Valid()) return 0;
      if (DWORD error = GetLastError(); !NameTaken(error)) return error;
    }
    return ERROR_FILE_EXISTS;
  }

  // Made right at a destination that is not there (never over one that appears meanwhile):
  // nothing old to keep, so no name of its own and no replacement. 0 when made.
  // The name is tried at once, not looked up first: under Wine a lookup of a name that is
  // not there reads the whole folder, and a tree's files would each be looked up twice.
  // Anything that holds the name already (a folder too) counts as a taken name.
  DWORD CreateAt(const std::string& destination, DWORD attributes) {
    path_ = destination;
    const std::wstring wide = Wide(path_);
    file_.Reset(CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW, attributes,
                            nullptr));
    inPlace_ = file_.Valid();
    if (inPlace_) return 0;
    const DWORD error = GetLastError();
    return GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES ? ERROR_FILE_EXISTS : error;
  }
  HANDLE Get() const { return file_.Get(); }
  const std::string& Path() const { return path_; }

  // Takes the destination's name while still open; 0 when done, else the system's code.
  DWORD Replace(const std::string& destination) {
    if (inPlace_) {
      keep_ = true;
      return 0;
    }
    std::wstring to = Wide(destination);
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + to.size() * sizeof(wchar_t), 0);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = TRUE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(to.size() * sizeof(wchar_t));
    std::memcpy(info->FileName, to.c_str(), (to.size() + 1) * sizeof(wchar_t));
    if (SetFileInformationByHandle(file_.Get(), FileRenameInfo, info, static_cast<DWORD>(buffer.size()))) {
      keep_ = true;
      return 0;
    }
    DWORD error = GetLastError();
    // A file system that cannot rename by handle: the same move by name, just closed.
    if (error != ERROR_INVALID_PARAMETER && error != ERROR_NOT_SUPPORTED && error != ERROR_INVALID_FUNCTION)
      return error;
    file_.Close();
    if (MoveFileExW(Wide(path_).c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      keep_ = true;
      return 0;
    }
    error = GetLastError();
    DeleteFileW(Wide(path_).c_str());
    keep_ = true;  // nothing left to remove
    return error;
  }

  // Leaves the file where it is for the replacement at the next restart.
  DWORD Schedule(const std::string& destination) {
    file_.Close();
    if (MoveFileExW(Wide(path_).c_str(), Wide(destination).c_str(),
                    MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING)) {
      keep_ = true;
      return 0;
    }
    DWORD error = GetLastError();
    DeleteFileW(Wide(path_).c_str());
    return error;
  }

 private:
  win32::UniqueFile file_;
  std::string path_;
  bool keep_ = false;
  bool inPlace_ = false;
};

// Copies in chunks, for files of any size; 0 when all was written, else the system's code.
// One buffer serves every copy of the run (there is one thread), so that thousands of
// small files do not each take and clear one; 128 KiB, as a larger one adds to the
// program's memory and saves no time.
DWORD CopyBytes(HANDLE in, HANDLE out) {
  static std::vector<char> buffer(128 << 10);
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(in, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) return GetLastError();
    if (read == 0) return 0;
    DWORD written = 0;
    if (!WriteFile(out, buffer.data(), read, &written, nullptr)) return GetLastError();
    if (written != read) return ERROR_DISK_FULL;  // a short write is a full disk
    if (read < buffer.size()) return 0;  // a short read of a disk file is its end: no call to learn it
  }
}

// Expands in into out with the LZ functions.
CopyResult ExpandBytes(HANDLE in, HANDLE out) {
  char header[kLzHeaderSize] = {};
  DWORD read = 0;
  if (!ReadFile(in, header, sizeof header, &read, nullptr)) return Failure(GetLastError());
  auto parsed = ParseLzHeader(std::string_view(header, read));
  SetFilePointer(in, 0, nullptr, FILE_BEGIN);
  // LZClose closes the handle that LZInit was given: the LZ functions get a copy of ours.
  win32::UniqueHandle copy;
  if (!DuplicateHandle(GetCurrentProcess(), in, GetCurrentProcess(), copy.Put(), 0, FALSE, DUPLICATE_SAME_ACCESS))
    return Failure(GetLastError());
  INT lz = Lz().init(LzHandle(copy.Get()));
  if (lz < 0) return Failure(kNotExpanded);
  copy.Release();  // the LZ functions' own now
  SetLastError(0);
  LONG copied = Lz().copy(lz, LzHandle(out));
  DWORD error = GetLastError();
  Lz().close(lz);
  if (copied == LZERROR_WRITE) return Failure(error ? error : ERROR_DISK_FULL);  // a short write
  // Cut compressed data expands without complaint, only shorter than its header says.
  if (copied < 0 || (parsed && static_cast<std::uint32_t>(copied) != parsed->expandedSize)) return Failure(kNotExpanded);
  CopyResult r;
  r.ok = true;
  return r;
}

// Whether a failed replacement means that another process holds the destination: a file
// in use cannot be replaced, whereas a folder or a read-only file never can.
bool HeldByAnother(DWORD error, const std::string& destination) {
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_USER_MAPPED_FILE) return true;
  if (error != ERROR_ACCESS_DENIED) return false;
  DWORD attributes = GetFileAttributesW(Wide(destination).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY));
}

CopyResult PutInPlace(NewFile& file, const std::string& dest, bool readOnly, DWORD attributes, WhenInUse whenInUse);
CopyResult CopyFromCarried(const CarriedMedium& medium, std::string_view source, const std::string& dest, CopyKind kind,
                           WhenInUse whenInUse);

}  // namespace

std::string CopyResult::Why() const { return error != 0 ? SystemErrorText(error) : reason; }

// The expanded name as the platform gives it; the header's own for paths that its
// older file functions cannot take.
bool ExpandedNameOf(std::string_view source, std::string& name) {
  if (const CarriedMedium* medium = CarriedMedium::Get(); medium && medium->Covers(source)) {
    // From the header of the file in the program's own file.
    name = FileNamePart(source);
    const pack::Entry* entry = medium->Find(source);
    if (!entry || entry->folder) return false;
    std::string head;
    medium->Stream(*entry, /*check=*/false, [&head](std::string_view piece) {
      head.append(piece.substr(0, kLzHeaderSize - head.size()));
      return head.size() < kLzHeaderSize;
    });
    if (auto parsed = ParseLzHeader(head)) name = ExpandedNameOf(name, *parsed);
    return true;
  }
  if (!Lz().Ready()) return false;
  std::wstring wide = Wide(source);
  if (wide.size() < 120) {
    std::vector<wchar_t> buffer(wide.size() + 16, L'\0');  // the name never grows
    if (Lz().getExpandedName(wide.data(), buffer.data()) < 0) {
      MessageBeep(0);
      return false;
    }
    name = FileNamePart(Narrow(buffer.data()));
    return true;
  }
  name = NameFromHeader(source);
  return true;
}

CopyResult ExpandCopy(std::string_view source, std::string_view destination, CopyKind kind, WhenInUse whenInUse,
                      SourceKind sourceKind) {
  const std::string dest(destination);
  if (const CarriedMedium* medium = CarriedMedium::Get(); medium && medium->Covers(source))
    return CopyFromCarried(*medium, source, dest, kind, whenInUse);
  if (kind == CopyKind::Expand && !Lz().Ready()) return Failure(kNotExpanded);
  win32::UniqueFile in(CreateFileW(Wide(source).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!in.Valid()) return Failure(GetLastError());
  // The basic information alone: the whole information of a handle asks for the volume's
  // serial number too, which costs under Wine a hundred times as much, for every file.
  FILE_BASIC_INFO from{};
  if (!GetFileInformationByHandleEx(in.Get(), FileBasicInfo, &from, sizeof from)) return Failure(GetLastError());
  if (sourceKind == SourceKind::Tree) {
    if (PathGuard::LocationOf(in.Get()) != PathGuard::System().ExpectedLocation(std::string(source))) {
      CopyResult r = Failure(kLinkInMedium);
      r.linkInMedium = true;
      return r;
    }
  }

  // A copy keeps the source's time and attributes; an expanded file has the time of its
  // writing (LZCopy would give it the compressed file's). The new file is made with the
  // attributes, as a plain copy makes it, but for read-only, which comes once the file has
  // its place: a read-only file could not be removed again.
  FILE_BASIC_INFO time{};
  DWORD attributes = FILE_ATTRIBUTE_NORMAL;
  FILETIME written{static_cast<DWORD>(from.LastWriteTime.QuadPart),
                   static_cast<DWORD>(static_cast<unsigned long long>(from.LastWriteTime.QuadPart) >> 32)};
  if (kind == CopyKind::Plain) {
    const DWORD copied = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                         FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    if (from.FileAttributes & copied) attributes = from.FileAttributes & copied;
  }
  const bool readOnly = kind == CopyKind::Plain && (from.FileAttributes & FILE_ATTRIBUTE_READONLY) &&
                        sourceKind == SourceKind::Listed;

  // A destination that is not there yet is written in place: there is no old file to keep,
  // and thousands of files of a tree are spared a name of their own and a rename each. The
  // bytes come through the handle that the link check opened: the file is opened once.
  NewFile file;
  DWORD error = file.CreateAt(dest, attributes);
  if (NameTaken(error)) error = file.Create(FolderPart(dest), attributes);
  if (error) return Failure(error);
  if (kind == CopyKind::Expand) {
    CopyResult expanded = ExpandBytes(in.Get(), file.Get());
    if (!expanded.ok) return expanded;
    GetSystemTimeAsFileTime(&written);
  } else if (DWORD copyError = CopyBytes(in.Get(), file.Get())) {
    return Failure(copyError);
  }
  in.Close();
  time.LastWriteTime.LowPart = written.dwLowDateTime;
  time.LastWriteTime.HighPart = static_cast<LONG>(written.dwHighDateTime);
  SetFileInformationByHandle(file.Get(), FileBasicInfo, &time, sizeof time);

  return PutInPlace(file, dest, readOnly, attributes, whenInUse);
}

namespace {

CopyResult PutInPlace(NewFile& file, const std::string& dest, bool readOnly, DWORD attributes, WhenInUse whenInUse) {
  // Read-only through the handle while it is open.
  auto mark = [&](const std::string& at) {
    if (!readOnly) return;
    const DWORD marked = (attributes & ~FILE_ATTRIBUTE_NORMAL) | FILE_ATTRIBUTE_READONLY;
    FILE_BASIC_INFO marks{};
    marks.FileAttributes = marked;
    if (!SetFileInformationByHandle(file.Get(), FileBasicInfo, &marks, sizeof marks))
      SetFileAttributesW(Wide(at).c_str(), marked);
  };
  CopyResult r;
  r.error = file.Replace(dest);
  if (r.error == 0) {
    mark(dest);
    r.ok = true;
    return r;
  }
  r.inUse = HeldByAnother(r.error, dest);
  if (r.inUse && whenInUse == WhenInUse::Schedule) {
    if (DWORD error = file.Schedule(dest)) {
      r.error = error;
    } else {
      mark(file.Path());
      r.scheduled = true;
      r.waiting = file.Path();
      r.error = 0;
    }
  }
  return r;
}


// A file of the medium in the program's own file: its bytes are read through the program's
// handle and expanded by the program itself where they are compressed.
CopyResult CopyFromCarried(const CarriedMedium& medium, std::string_view source, const std::string& dest, CopyKind kind,
                           WhenInUse whenInUse) {
  const pack::Entry* entry = medium.Find(source);
  if (!entry || entry->folder) return Failure(ERROR_FILE_NOT_FOUND);
  NewFile file;
  DWORD error = file.CreateAt(dest, FILE_ATTRIBUTE_NORMAL);
  if (NameTaken(error)) error = file.Create(FolderPart(dest), FILE_ATTRIBUTE_NORMAL);
  if (error) return Failure(error);

  std::string head;  // the LZ header, while it is incomplete
  std::optional<LzExpander> expander;
  bool plain = kind == CopyKind::Plain;
  std::uint64_t expanded = 0;
  std::string out;
  DWORD writeError = 0;
  auto write = [&](std::string_view bytes) {
    DWORD written = 0;
    if (bytes.empty()) return true;
    if (!WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
      writeError = GetLastError();
      return false;
    }
    if (written != bytes.size()) writeError = ERROR_DISK_FULL;  // a short write is a full disk
    expanded += written;
    return writeError == 0;
  };
  // Checked whole before the run, and held against writing since the program started.
  const std::string why = medium.Stream(*entry, /*check=*/false, [&](std::string_view piece) {
    if (plain) return write(piece);
    if (!expander) {
      const std::size_t take = std::min(piece.size(), kLzHeaderSize - head.size());
      head.append(piece.substr(0, take));
      piece.remove_prefix(take);
      if (head.size() < kLzHeaderSize) return true;
      expander.emplace();
      if (!ParseLzHeader(head)) {  // not compressed: it comes out as it is
        plain = true;
        return write(head) && write(piece);
      }
    }
    out.clear();
    expander->Feed(piece, out);
    return write(out);
  });
  if (writeError) return Failure(writeError);
  if (!why.empty()) {
    CopyResult r;
    r.reason = why;
    return r;
  }
  if (!expander && !plain) {
    if (!write(head)) return Failure(writeError);  // shorter than a header: as it is
  } else if (expander && !plain) {
    // Cut compressed data is a failure, as its header tells the size it expands to.
    if (auto parsed = ParseLzHeader(head); !parsed || parsed->expandedSize != expanded) return Failure(kNotExpanded);
  }
  // A copy has the time that the medium kept; an expanded file the time of its writing.
  FILE_BASIC_INFO time{};
  if (kind == CopyKind::Plain || plain) {
    time.LastWriteTime.QuadPart = static_cast<LONGLONG>(entry->writeTime);
  } else {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    time.LastWriteTime.LowPart = now.dwLowDateTime;
    time.LastWriteTime.HighPart = static_cast<LONG>(now.dwHighDateTime);
  }
  SetFileInformationByHandle(file.Get(), FileBasicInfo, &time, sizeof time);
  return PutInPlace(file, dest, false, FILE_ATTRIBUTE_NORMAL, whenInUse);
}

}  // namespace

}  // namespace tol
