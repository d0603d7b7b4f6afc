// Functions of the shell and of COM, bound at their first call: their libraries (which
// bring several more with them and cost a program's start under Wine tens of milliseconds
// and megabytes) are loaded only once a run needs them, and only from the system's folder.
// Each gives the failure of its kind when the function cannot be found.
#pragma once

#include <windows.h>
#include <oleauto.h>
#include <shellapi.h>
#include <shlobj.h>

namespace win32::late {

// Prefers a module already in the process and loads the library only when there is none. Nothing
// here frees the module again, because each wrapper keeps the returned pointer in a static for the
// rest of the run. The cast is unchecked: Fn must match the export's real parameters and calling
// convention, or the call corrupts the stack or its arguments.
template <class Fn>
Fn Bind(const wchar_t* library, const char* name) {
  HMODULE module = GetModuleHandleW(library);
  if (!module) module = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  // A missing library and a missing export both end as null, so the wrappers need only one test.
  return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

// COM
inline HRESULT CoInitializeEx(void* reserved, DWORD mode) {
  // The static is set once, even when several threads arrive together. A null result is kept too,
  // so a failed lookup is not tried again.
  static const auto fn = Bind<HRESULT(WINAPI*)(void*, DWORD)>(L"ole32.dll", "CoInitializeEx");
  // E_FAIL fails SUCCEEDED, so InitializeCom then returns an empty owner and CoUninitialize is not
  // called for it.
  return fn ? fn(reserved, mode) : E_FAIL;
}
inline void CoUninitialize() {
  static const auto fn = Bind<void(WINAPI*)()>(L"ole32.dll", "CoUninitialize");
  if (fn) fn();
}
inline void CoTaskMemFree(void* memory) {
  // Returning before the static means that freeing nothing does not load ole32.dll.
  if (!memory) return;
  static const auto fn = Bind<void(WINAPI*)(void*)>(L"ole32.dll", "CoTaskMemFree");
  if (fn) fn(memory);
}
inline HRESULT CoCreateInstance(REFCLSID cls, IUnknown* outer, DWORD context, REFIID iid, void** object) {
  static const auto fn = Bind<HRESULT(WINAPI*)(REFCLSID, IUnknown*, DWORD, REFIID, void**)>(L"ole32.dll",
                                                                                        "CoCreateInstance");
  // The out pointer is cleared as well, so an owner filled through Put() stays empty and releases
  // nothing.
  if (!fn) {
    *object = nullptr;
    return E_FAIL;
  }
  return fn(cls, outer, context, iid, object);
}
inline BSTR SysAllocString(const OLECHAR* text) {
  static const auto fn = Bind<BSTR(WINAPI*)(const OLECHAR*)>(L"oleaut32.dll", "SysAllocString");
  return fn ? fn(text) : nullptr;
}
inline void SysFreeString(BSTR text) {
  if (!text) return;
  static const auto fn = Bind<void(WINAPI*)(BSTR)>(L"oleaut32.dll", "SysFreeString");
  if (fn) fn(text);
}
inline void VariantInit(VARIANT* value) {
  static const auto fn = Bind<void(WINAPI*)(VARIANT*)>(L"oleaut32.dll", "VariantInit");
  if (fn) fn(value);
}

// The shell
inline HRESULT SHGetFolderPathW(HWND owner, int folder, HANDLE token, DWORD flags, LPWSTR path) {
  static const auto fn = Bind<HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR)>(L"shell32.dll", "SHGetFolderPathW");
  return fn ? fn(owner, folder, token, flags, path) : E_FAIL;
}
inline HRESULT SHGetSpecialFolderLocation(HWND owner, int folder, PIDLIST_ABSOLUTE* list) {
  static const auto fn = Bind<HRESULT(WINAPI*)(HWND, int, PIDLIST_ABSOLUTE*)>(L"shell32.dll", "SHGetSpecialFolderLocation");
  // Without the function nobody else would write the list, so it is cleared here for callers that
  // look at it after a failure.
  if (!fn) {
    *list = nullptr;
    return E_FAIL;
  }
  return fn(owner, folder, list);
}
inline BOOL SHGetPathFromIDListEx(PCIDLIST_ABSOLUTE list, PWSTR path, DWORD size, GPFIDL_FLAGS flags) {
  static const auto fn =
      Bind<BOOL(WINAPI*)(PCIDLIST_ABSOLUTE, PWSTR, DWORD, GPFIDL_FLAGS)>(L"shell32.dll", "SHGetPathFromIDListEx");
  return fn ? fn(list, path, size, flags) : FALSE;
}
inline HRESULT SHParseDisplayName(PCWSTR name, IBindCtx* context, PIDLIST_ABSOLUTE* list, SFGAOF in, SFGAOF* out) {
  static const auto fn = Bind<HRESULT(WINAPI*)(PCWSTR, IBindCtx*, PIDLIST_ABSOLUTE*, SFGAOF, SFGAOF*)>(
      L"shell32.dll", "SHParseDisplayName");
  // Only the list is cleared on this path; the attributes in out are left unwritten and mean
  // nothing after a failure.
  if (!fn) {
    *list = nullptr;
    return E_FAIL;
  }
  return fn(name, context, list, in, out);
}
inline PIDLIST_ABSOLUTE SHSimpleIDListFromPath(PCWSTR path) {
  static const auto fn = Bind<PIDLIST_ABSOLUTE(WINAPI*)(PCWSTR)>(L"shell32.dll", "SHSimpleIDListFromPath");
  return fn ? fn(path) : nullptr;
}
inline UINT ILGetSize(PCUIDLIST_RELATIVE list) {
  static const auto fn = Bind<UINT(WINAPI*)(PCUIDLIST_RELATIVE)>(L"shell32.dll", "ILGetSize");
  // Even an empty item list has a two-byte terminator, so 0 cannot be mistaken for the size of a
  // real one.
  return fn ? fn(list) : 0;
}
inline void ILFree(PIDLIST_RELATIVE list) {
  if (!list) return;
  static const auto fn = Bind<void(WINAPI*)(PIDLIST_RELATIVE)>(L"shell32.dll", "ILFree");
  if (fn) fn(list);
}
inline PIDLIST_ABSOLUTE SHBrowseForFolderW(BROWSEINFOW* info) {
  static const auto fn = Bind<PIDLIST_ABSOLUTE(WINAPI*)(BROWSEINFOW*)>(L"shell32.dll", "SHBrowseForFolderW");
  // Null is also what the dialog gives when the user cancels, so callers cannot tell the two
  // apart.
  return fn ? fn(info) : nullptr;
}
inline HINSTANCE ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR folder, INT show) {
  static const auto fn =
      Bind<HINSTANCE(WINAPI*)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT)>(L"shell32.dll", "ShellExecuteW");
  // ShellExecuteW reports success as a value above 32. SE_ERR_NOASSOC is 31, so the usual
  // comparison sees a failure.
  return fn ? fn(owner, verb, file, parameters, folder, show) : reinterpret_cast<HINSTANCE>(SE_ERR_NOASSOC);
}

}  // namespace win32::late
