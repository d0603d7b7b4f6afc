#include "setup/system/startup_win.h"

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

std::optional<win32::UniqueHandle> ClaimSingleInstance(const wchar_t* name) {
  if (win32::UniqueHandle(OpenMutexW(MUTEX_ALL_ACCESS, FALSE, name)).Valid()) return std::nullopt;
  return win32::UniqueHandle(CreateMutexW(nullptr, FALSE, name));
}

win32::UniqueComInit EnterComApartment() {
  return win32::InitializeCom(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
}

}  // namespace tol
