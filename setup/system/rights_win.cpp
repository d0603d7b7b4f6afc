/*
 * Sets the access rights of product folders, judges from owner and access list who could change a
 * path, and opens files with the desktop user's rights. Trusted and Counted are the two halves of
 * that judgement: which accounts may hold a right, and which rights matter in the given scope.
 * HoldProgramForStart opens the file first and then puts the question for it and each folder up to
 * the root, so the verdict concerns the very file that stays open. Rights that cannot be read
 * count as changeable. OpenAsDesktopUser stands apart: it drives the shell through COM, which must
 * already run on the calling thread.
 */
#include "setup/system/rights_win.h"

#include <aclapi.h>
#include <exdisp.h>
#include <sddl.h>
#include <servprov.h>
#include <shldisp.h>
#include <shlobj.h>

#include "setup/script/mapstring.h"
#include "setup/system/files_win.h"
#include "setup/system/guard_win.h"
#include "win32/late_bound.h"

namespace tol {
namespace {

// Full control for SYSTEM and Administrators; FILE_GENERIC_READ | FILE_GENERIC_EXECUTE for
// Users and ALL APPLICATION PACKAGES; each inherited by folders and files (OICI); the list
// protected from what the folder above would pass on (P).
constexpr wchar_t kProductFolderRights[] =
    L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)(A;OICI;0x1200a9;;;AC)";

// The service account that owns the system's own files.
constexpr wchar_t kTrustedInstaller[] = L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

bool Trusted(PSID sid) {
  if (IsWellKnownSid(sid, WinLocalSystemSid) || IsWellKnownSid(sid, WinBuiltinAdministratorsSid)) return true;
  // If the conversion fails, the account counts as not trusted, which errs towards refusing a
  // start.
  win32::LocalMemory<PSID> installer;
  return ConvertStringSidToSidW(kTrustedInstaller, installer.Put()) && EqualSid(sid, installer.Get());
}

// The generic bits stand beside the specific ones because an entry may hold them unmapped. The
// mask that Users get on a product folder, 0x1200a9, shares no bit with either result, so that
// entry counts in neither scope.
ACCESS_MASK Counted(ChangeScope reach) {
  constexpr ACCESS_MASK path = DELETE | FILE_DELETE_CHILD | WRITE_DAC | WRITE_OWNER | GENERIC_ALL;
  if (reach == ChangeScope::Path) return path;
  // FILE_WRITE_DATA and FILE_APPEND_DATA are adding files and folders to a folder.
  return path | FILE_WRITE_DATA | FILE_APPEND_DATA | GENERIC_WRITE;
}

// "C:", "C:\" or "\\server\share": nothing lies above it.
bool IsRoot(const std::string& folder) {
  if (folder.size() <= 3 && folder.size() >= 2 && folder[1] == ':') return true;
  if (!folder.starts_with("\\\\")) return false;
  // The search skips the leading pair. In \\server\share the backslash found is at index 8 and
  // none follows, so it is a root; \\server\share\apps has another at 14 and is not.
  const std::size_t server = folder.find('\\', 2);
  return server == std::string::npos || folder.find('\\', server + 1) == std::string::npos;
}

// A text for the shell's dispatch interface, freed with it.
struct BstrTraits {
  using Handle = BSTR;
  static Handle Invalid() { return nullptr; }
  static bool Close(Handle b) {
    // SysFreeString returns nothing, so there is no failure to pass on.
    win32::late::SysFreeString(b);
    return true;
  }
};
using UniqueBstr = win32::Unique<BstrTraits>;

template <class T>
void** Out(win32::ComPtr<T>& p) {
  return reinterpret_cast<void**>(p.Put());
}

}  // namespace

UniqueSecurity ProductFolderSecurity() {
  UniqueSecurity security;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kProductFolderRights, SDDL_REVISION_1, security.Put(),
                                                            nullptr))
    return {};
  return security;
}

unsigned long ApplyProductFolderSecurity(const std::string& folder) {
  const UniqueSecurity security = ProductFolderSecurity();
  BOOL present = FALSE, defaulted = FALSE;
  // Will point into the descriptor, not to a copy, so `security` has to live until the rights are
  // set.
  PACL dacl = nullptr;
  if (!security.Valid() || !GetSecurityDescriptorDacl(security.Get(), &present, &dacl, &defaulted)) {
    const DWORD error = GetLastError();
    // 0 would tell the caller that the rights are set, so a failure without an error code gets one
    // here.
    return error ? error : ERROR_INVALID_SECURITY_DESCR;
  }
  std::wstring path = Wide(folder);
  // Only the list is handed over, not the descriptor's control flags, so the protection written as
  // P in the text must be asked for again by flag. Without it the folder would also take on its
  // parent's inheritable entries.
  return SetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT,
                               DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                               dacl, nullptr);
}

bool ChangeableByOthers(PSECURITY_DESCRIPTOR security, ChangeScope reach) {
  PSID owner = nullptr;
  BOOL defaulted = FALSE, present = FALSE;
  // An owner can rewrite the access list whatever the list says, so a foreign owner settles the
  // answer before any entry is read.
  if (!GetSecurityDescriptorOwner(security, &owner, &defaulted) || !owner || !Trusted(owner)) return true;
  PACL dacl = nullptr;
  // A missing list differs from an empty one: with no entries the loop below finds nothing and the
  // answer is false, since nobody is granted access.
  if (!GetSecurityDescriptorDacl(security, &present, &dacl, &defaulted) || !present || !dacl) return true;
  for (DWORD k = 0; k < dacl->AceCount; ++k) {
    ACE_HEADER* header = nullptr;
    if (!GetAce(dacl, k, reinterpret_cast<void**>(&header))) return true;
    // Such an entry, like the usual one for CREATOR OWNER, grants nothing on this object; it takes
    // effect on the children that inherit it.
    if (header->AceFlags & INHERIT_ONLY_ACE) continue;
    // Denials are left aside: without them the answer can only be stricter.
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE && header->AceType != ACCESS_ALLOWED_CALLBACK_ACE_TYPE) continue;
    // Both kinds start with the mask and the SID.
    const auto* ace = reinterpret_cast<const ACCESS_ALLOWED_ACE*>(header);
    // One counted bit is enough. SidStart is the first part of the SID stored inside the entry, so
    // its address serves as the SID.
    if ((ace->Mask & Counted(reach)) && !Trusted(const_cast<DWORD*>(&ace->SidStart))) return true;
  }
  return false;
}

bool ChangeableByOthers(const std::string& path, ChangeScope reach) {
  UniqueSecurity security;
  PSID owner = nullptr;
  PACL dacl = nullptr;
  if (GetNamedSecurityInfoW(Wide(path).c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                            &owner, nullptr, &dacl, nullptr, security.Put()) != ERROR_SUCCESS)
    return true;
  return ChangeableByOthers(security.Get(), reach);
}

const char* StartCheckText(StartCheck check) {
  switch (check) {
    case StartCheck::Start: return "only administrators can change it";
    case StartCheck::NotOpened: return "the file cannot be opened and held";
    case StartCheck::Link: return "the path passes a link";
    case StartCheck::Changeable: return "users other than administrators could change the file or a folder above it";
  }
  // Reached only by a value outside the enumeration.
  return "";
}

HeldProgram HoldProgramForStart(const std::string& path, ChangeTest changeable) {
  HeldProgram held;
  // The open fails if someone already has the file open for writing, so a program still being
  // written ends as NotOpened, the initial verdict.
  held.file.Reset(CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!held.file.Valid()) return held;
  const std::string final = PathGuard::FinalPathOf(held.file.Get());
  // The walk below starts from the final path, so an empty one is refused too. The file stays open
  // in the result with the verdicts Link and Changeable as well: callers must go by `check`, not
  // by whether `file` is valid.
  if (final.empty() || PathGuard::LocationOf(held.file.Get()) != PathGuard::System().ExpectedLocation(path)) {
    held.check = StartCheck::Link;
    return held;
  }
  // The file and its own folder whole; above, only what could swap a folder on the way.
  ChangeScope reach = ChangeScope::Contents;
  std::string at = final;
  for (;;) {
    if (changeable(at, reach)) {
      held.check = StartCheck::Changeable;
      return held;
    }
    if (IsRoot(at)) break;
    const std::size_t cut = at.find_last_of('\\');
    if (cut == std::string::npos) break;
    // `at` is still the child here; only the step up from the file itself keeps Contents, for the
    // folder that holds it.
    reach = at == final ? ChangeScope::Contents : ChangeScope::Path;
    at = at.substr(0, cut);
    // "C:" alone would mean the current folder of that drive, not its root.
    if (at.size() == 2 && at[1] == ':') at += '\\';
  }
  held.check = StartCheck::Start;
  return held;
}

// The desktop's shell view, its background object, the shell's application object and
// its ShellExecute, which starts the file in the shell's process.
DesktopOpen OpenAsDesktopUser(const std::string& path) {
  win32::ComPtr<IShellWindows> windows;
  if (FAILED(win32::late::CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, __uuidof(IShellWindows), Out(windows))))
    return DesktopOpen::Unavailable;
  // An empty variant, used for both search arguments of FindWindowSW and later as the missing
  // arguments of the started file.
  VARIANT none;
  win32::late::VariantInit(&none);
  long window = 0;
  win32::ComPtr<IDispatch> desktop;
  win32::ComPtr<IServiceProvider> services;
  win32::ComPtr<IShellBrowser> browser;
  win32::ComPtr<IShellView> view;
  win32::ComPtr<IDispatch> background;
  win32::ComPtr<IShellFolderViewDual> folderView;
  win32::ComPtr<IDispatch> application;
  win32::ComPtr<IShellDispatch2> shell;
  // Each call needs the pointer that the one before it filled, so the order is fixed and the first
  // failure ends the chain. FindWindowSW is compared with S_OK because FAILED would let S_FALSE
  // pass. Up to here nothing has been started, hence Unavailable and not Failed.
  if (windows->FindWindowSW(&none, &none, SWC_DESKTOP, &window, SWFO_NEEDDISPATCH,
                            reinterpret_cast<IDispatch**>(desktop.Put())) != S_OK ||
      !desktop.Valid() || FAILED(desktop->QueryInterface(__uuidof(IServiceProvider), Out(services))) ||
      FAILED(services->QueryService(SID_STopLevelBrowser, __uuidof(IShellBrowser), Out(browser))) ||
      FAILED(browser->QueryActiveShellView(view.Put())) ||
      FAILED(view->GetItemObject(SVGIO_BACKGROUND, __uuidof(IDispatch), Out(background))) ||
      FAILED(background->QueryInterface(__uuidof(IShellFolderViewDual), Out(folderView))) ||
      FAILED(folderView->get_Application(application.Put())) ||
      FAILED(application->QueryInterface(__uuidof(IShellDispatch2), Out(shell))))
    return DesktopOpen::Unavailable;
  const UniqueBstr file(win32::late::SysAllocString(Wide(path).c_str()));
  const UniqueBstr verb(win32::late::SysAllocString(L"open"));
  const std::size_t cut = path.find_last_of('\\');
  // The working folder keeps its backslash: C:\Docs\a.txt gives C:\Docs\. A bare file name gives
  // an empty text.
  const UniqueBstr folder(win32::late::SysAllocString(Wide(cut == std::string::npos ? "" : path.substr(0, cut + 1)).c_str()));
  VARIANT directory, operation, show;
  win32::late::VariantInit(&directory);
  win32::late::VariantInit(&operation);
  win32::late::VariantInit(&show);
  // The variants only borrow the strings, which the UniqueBstr objects free. Calling VariantClear
  // on them would free the strings twice.
  directory.vt = VT_BSTR;
  directory.bstrVal = folder.Get();
  operation.vt = VT_BSTR;
  operation.bstrVal = verb.Get();
  show.vt = VT_I4;
  show.lVal = SW_SHOWNORMAL;
  // S_FALSE is the shell's own word that nothing opened the file.
  return shell->ShellExecute(file.Get(), none, directory, operation, show) == S_OK ? DesktopOpen::Opened
                                                                                   : DesktopOpen::Failed;
}

bool RunsElevated() {
  win32::UniqueHandle token;
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  // A failed query gives false, the same answer as a process that is not elevated.
  return OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Put()) &&
         GetTokenInformation(token.Get(), TokenElevation, &elevation, sizeof elevation, &size) &&
         elevation.TokenIsElevated != 0;
}

}  // namespace tol
