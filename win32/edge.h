// The Win32 edge shared by the programs, the form library and the tests: UTF-8 texts
// turned into the platform's UTF-16 and back, and one move-only owner for each kind of
// handle, which closes its handle once, on every path out.
#pragma once

#include "win32/late_bound.h"
#include <windows.h>
#include <objbase.h>

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace win32 {

// UTF-8 to UTF-16 and back, whatever the system's code page. Each byte that starts no
// well-formed UTF-8 character becomes one U+FFFD, as the program's own decoder reads it;
// an unpaired surrogate becomes U+FFFD.
std::wstring Wide(std::string_view utf8);
std::string Narrow(std::wstring_view wide);

// Owns one handle of the kind that Traits describe:
//   using Handle = ...;                  the handle's type
//   static Handle Invalid();             the value that owns nothing
//   static bool Close(Handle);           frees it; true when the system agreed
template <class Traits>
class Unique {
 public:
  using Handle = typename Traits::Handle;

  Unique() = default;
  explicit Unique(Handle h) : h_(h) {}
  Unique(Unique&& other) noexcept : h_(other.Release()) {}
  Unique& operator=(Unique&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  Unique(const Unique&) = delete;
  Unique& operator=(const Unique&) = delete;
  ~Unique() { Reset(); }

  Handle Get() const { return h_; }
  bool Valid() const { return h_ != Traits::Invalid(); }
  // Closes the handle now; false when the system reports that the close failed (a file
  // whose last writes could not be stored, say).
  bool Close() {
    const bool closed = !Valid() || Traits::Close(h_);
    h_ = Traits::Invalid();
    return closed;
  }
  void Reset(Handle h = Traits::Invalid()) {
    Close();
    h_ = h;
  }
  // Gives the handle up without closing it.
  Handle Release() { return std::exchange(h_, Traits::Invalid()); }
  // For a function that fills a handle in: what was owned is closed first.
  Handle* Put() {
    Close();
    return &h_;
  }
  Handle operator->() const
    requires std::is_pointer_v<Handle>
  {
    return h_;
  }

 private:
  Handle h_ = Traits::Invalid();
};

struct FileTraits {
  using Handle = HANDLE;
  static Handle Invalid() { return INVALID_HANDLE_VALUE; }
  static bool Close(Handle h) { return CloseHandle(h) != FALSE; }
};
// Files (CreateFileW) and the other handles that are INVALID_HANDLE_VALUE when there is none.
using UniqueFile = Unique<FileTraits>;

struct HandleTraits {
  using Handle = HANDLE;
  static Handle Invalid() { return nullptr; }
  static bool Close(Handle h) { return CloseHandle(h) != FALSE; }
};
// Processes, threads, mutexes, tokens, jobs: the handles that are null when there is none.
using UniqueHandle = Unique<HandleTraits>;

struct KeyTraits {
  using Handle = HKEY;
  static Handle Invalid() { return nullptr; }
  static bool Close(Handle h) { return RegCloseKey(h) == ERROR_SUCCESS; }
};
using UniqueKey = Unique<KeyTraits>;

struct FindTraits {
  using Handle = HANDLE;
  static Handle Invalid() { return INVALID_HANDLE_VALUE; }
  static bool Close(Handle h) { return FindClose(h) != FALSE; }
};
using UniqueFind = Unique<FindTraits>;

struct ModuleTraits {
  using Handle = HMODULE;
  static Handle Invalid() { return nullptr; }
  static bool Close(Handle h) { return FreeLibrary(h) != FALSE; }
};
using UniqueModule = Unique<ModuleTraits>;

template <class H>
struct GdiTraits {
  using Handle = H;
  static Handle Invalid() { return nullptr; }
  static bool Close(Handle h) { return DeleteObject(h) != FALSE; }
};
// Fonts, brushes, bitmaps.
template <class H>
using UniqueGdi = Unique<GdiTraits<H>>;

struct IconTraits {
  using Handle = HICON;
  static Handle Invalid() { return nullptr; }
  static bool Close(Handle h) { return DestroyIcon(h) != FALSE; }
};
using UniqueIcon = Unique<IconTraits>;

template <class T>
struct ComTraits {
  using Handle = T*;
  static Handle Invalid() { return nullptr; }
  static bool Close(Handle p) {
    p->Release();
    return true;
  }
};
// One reference to a COM object.
template <class T>
using ComPtr = Unique<ComTraits<T>>;

template <class T>
struct CoMemoryTraits {
  using Handle = T;
  static Handle Invalid() { return nullptr; }
  static bool Close(Handle p) {
    late::CoTaskMemFree(const_cast<void*>(static_cast<const void*>(p)));
    return true;
  }
};
// Memory that the shell or COM hands out (item lists, say), freed with CoTaskMemFree.
template <class T>
using CoMemory = Unique<CoMemoryTraits<T>>;

template <class T>
struct LocalMemoryTraits {
  using Handle = T;
  static Handle Invalid() { return nullptr; }
  static bool Close(Handle p) { return LocalFree(reinterpret_cast<HLOCAL>(p)) == nullptr; }
};
// Memory that the system allocates for the caller (FormatMessageW, CommandLineToArgvW).
template <class T>
using LocalMemory = Unique<LocalMemoryTraits<T>>;

// A device context of a window (of the screen for a null window) with a font selected
// into it: closing selects the old font again and releases the context.
struct WindowDcState {
  HWND window = nullptr;
  HDC dc = nullptr;
  HGDIOBJ oldFont = nullptr;
  bool operator==(const WindowDcState&) const = default;
};
struct WindowDcTraits {
  using Handle = WindowDcState;
  static Handle Invalid() { return {}; }
  static bool Close(Handle h) {
    if (h.oldFont) SelectObject(h.dc, h.oldFont);
    return ReleaseDC(h.window, h.dc) != 0;
  }
};
using UniqueWindowDc = Unique<WindowDcTraits>;

// The window's device context with the font selected (none for a null font); empty when
// the system gives no context.
inline UniqueWindowDc WindowDc(HWND window, HFONT font = nullptr) {
  HDC dc = GetDC(window);
  if (!dc) return {};
  return UniqueWindowDc(WindowDcState{window, dc, font ? SelectObject(dc, font) : nullptr});
}

struct MemoryDcTraits {
  using Handle = HDC;
  static Handle Invalid() { return nullptr; }
  static bool Close(Handle h) { return DeleteDC(h) != FALSE; }
};
// What CreateCompatibleDC makes.
using UniqueMemoryDc = Unique<MemoryDcTraits>;

struct ComInitTraits {
  using Handle = bool;
  static Handle Invalid() { return false; }
  static bool Close(Handle) {
    late::CoUninitialize();
    return true;
  }
};
// COM on this thread, from a successful initialisation until the owner ends.
using UniqueComInit = Unique<ComInitTraits>;

inline UniqueComInit InitializeCom(DWORD mode) { return UniqueComInit(SUCCEEDED(late::CoInitializeEx(nullptr, mode))); }

}  // namespace win32
