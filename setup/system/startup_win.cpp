#include "setup/system/startup_win.h"

#include <string>
#include <utility>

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

std::optional<InstanceGuard> ClaimSingleInstance(const wchar_t* name) {
  InstanceGuard guard;
  const std::wstring global = std::wstring(L"Global\\") + name;
  for (auto [mutexName, held] : {std::pair{name, &guard.session}, std::pair{global.c_str(), &guard.global}}) {
    SetLastError(ERROR_SUCCESS);
    *held = win32::UniqueHandle(CreateMutexW(nullptr, FALSE, mutexName));
    const DWORD error = GetLastError();
    // Made by another copy: open, or, made under another account, closed to this one.
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED) return std::nullopt;
  }
  return guard;
}

void EnsureComApartment() {
  static const win32::UniqueComInit com = win32::InitializeCom(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
}

}  // namespace tol
