/*
 * Forwards common controls calls through function pointers that are looked up by name once, on the
 * first call to any function here. A missing library or export leaves the pointer null, and the
 * wrappers test for that on every call: Initialize does nothing, the two subclass functions report
 * FALSE, and DefSubclassProc hands the message to DefWindowProcW.
 */
#include "forms/comctl.h"

namespace forms::comctl {
namespace {

struct Library {
  decltype(&::InitCommonControlsEx) init = nullptr;
  decltype(&::SetWindowSubclass) setSubclass = nullptr;
  decltype(&::RemoveWindowSubclass) removeSubclass = nullptr;
  decltype(&::DefSubclassProc) defSubclass = nullptr;

  Library() {
    // The search is the system folder's alone (set at the program's start); the manifest's
    // version of the library is the one loaded.
    HMODULE module = LoadLibraryExW(L"comctl32.dll", nullptr, 0);
    if (!module) return;
    auto get = [module](const char* name) { return reinterpret_cast<void*>(GetProcAddress(module, name)); };
    init = reinterpret_cast<decltype(init)>(get("InitCommonControlsEx"));
    setSubclass = reinterpret_cast<decltype(setSubclass)>(get("SetWindowSubclass"));
    removeSubclass = reinterpret_cast<decltype(removeSubclass)>(get("RemoveWindowSubclass"));
    defSubclass = reinterpret_cast<decltype(defSubclass)>(get("DefSubclassProc"));
  }
};

// The static is built on the first call, once even if several threads arrive together, and the
// module is not freed here, so the pointers stay usable.
const Library& Lib() {
  static const Library library;
  return library;
}

}  // namespace

void Initialize(DWORD classes) {
  INITCOMMONCONTROLSEX icc{sizeof icc, classes};
  if (Lib().init) Lib().init(&icc);
}

BOOL SetWindowSubclass(HWND window, SUBCLASSPROC proc, UINT_PTR id, DWORD_PTR data) {
  return Lib().setSubclass ? Lib().setSubclass(window, proc, id, data) : FALSE;
}

BOOL RemoveWindowSubclass(HWND window, SUBCLASSPROC proc, UINT_PTR id) {
  return Lib().removeSubclass ? Lib().removeSubclass(window, proc, id) : FALSE;
}

LRESULT DefSubclassProc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
  return Lib().defSubclass ? Lib().defSubclass(window, message, wp, lp) : DefWindowProcW(window, message, wp, lp);
}

}  // namespace forms::comctl
