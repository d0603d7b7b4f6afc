#include "setup/system/startup_win.h"

#include <objbase.h>

namespace tol {

void RestrictLibrarySearch() {
  // Present on every supported Windows; looked up so that the program still starts on a
  // system without it and then at least takes the current folder out of the search.
  using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  auto setDefault = reinterpret_cast<SetDefaultDllDirectoriesFn>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
  if (setDefault) setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32);
  SetDllDirectoryW(L"");
}

SingleInstanceGuard::SingleInstanceGuard(const wchar_t* name) {
  HANDLE existing = OpenMutexW(MUTEX_ALL_ACCESS, FALSE, name);
  if (existing) {
    CloseHandle(existing);
    first_ = false;
    return;
  }
  // A failure to create the mutex goes unreported: the program runs without the guard.
  mutex_ = CreateMutexW(nullptr, FALSE, name);
}

SingleInstanceGuard::~SingleInstanceGuard() {
  if (mutex_) {
    ReleaseMutex(mutex_);
    CloseHandle(mutex_);
  }
}

ComApartment::ComApartment() {
  initialized_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
}

ComApartment::~ComApartment() {
  if (initialized_) CoUninitialize();
}

}  // namespace tol
