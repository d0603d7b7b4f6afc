#include "setup/install/expand_win.h"

#include <windows.h>
#include <lzexpand.h>

#include <vector>

#include "setup/install/globals.h"
#include "setup/install/lzheader.h"
#include "setup/script/pathedge.h"
#include "setup/system/files_win.h"

namespace tol {
namespace {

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

// The stored last character of a compressed file's name, from its header.
std::string NameFromHeader(std::string_view source) {
  std::string name = FileNamePart(source);
  HANDLE h = CreateFileW(Wide(source).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return name;
  char header[kLzHeaderSize] = {};
  DWORD read = 0;
  ReadFile(h, header, sizeof header, &read, nullptr);
  CloseHandle(h);
  auto parsed = ParseLzHeader(std::string_view(header, read));
  return parsed ? ExpandedNameOf(name, *parsed) : name;
}

// The expanded name as the platform gives it; the header's own for paths that its
// older file functions cannot take.
bool ExpandedName(std::string_view source, std::string& name) {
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

bool Move(const std::string& from, const std::string& to) {
  return MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), 0) != FALSE;
}

// Expands (or copies) source into target with the LZ functions; true when all was written.
bool Expand(const std::string& source, const std::string& target) {
  HANDLE in = CreateFileW(Wide(source).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE) return false;
  HANDLE out = CreateFileW(Wide(target).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    CloseHandle(in);
    return false;
  }
  // The LZ functions take the system's file handles in their 32-bit form.
  INT lzIn = Lz().init(static_cast<INT>(reinterpret_cast<INT_PTR>(in)));
  if (lzIn < 0) {
    CloseHandle(in);
    CloseHandle(out);
    return false;
  }
  LONG copied = Lz().copy(lzIn, static_cast<INT>(reinterpret_cast<INT_PTR>(out)));
  Lz().close(lzIn);
  Lz().close(static_cast<INT>(reinterpret_cast<INT_PTR>(out)));
  return copied >= 0;
}

}  // namespace

ExpandResult ExpandCopy(std::string_view Source, std::string_view TempFolder) {
  ExpandResult result;
  const std::string base = RemoveEdgeSlash(TempFolder, "B");
  const std::string park = base + "\\ZZZZZZZZ.ZZZ";
  result.file = base + "\\EXPAND.BST";
  if (!Lz().Ready()) return result;

  std::string name;
  bool named = ExpandedName(Source, name);
  if (!named) name = FileNamePart(Source);
  result.expandedName = name;
  const std::string work = base + "\\" + name;

  bool parked = false;
  if (FileExists(work)) {
    DeleteFileAt(park);
    parked = Move(work, park);
    if (!parked) return result;  // never write over a file that could not be parked
  }
  bool expanded = named && Expand(std::string(Source), work);
  DeleteFileAt(result.file);
  bool moved = Move(work, result.file);
  if (!moved) DeleteFileAt(work);  // a partial work file is no one's
  bool restored = true;
  if (parked || FileExists(park)) restored = Move(park, work);
  result.ok = expanded && moved && (restored || !parked);
  return result;
}

}  // namespace tol
