// A small GUI program for the driver's own tests. Its caption is its arguments joined with
// "|". Its exit code tells which control ended it: OK gives 7, the disabled button 13, the
// question box 100 + the answer (IDYES 6, IDNO 7).
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "win32/edge.h"

namespace {

// Shows one window with five controls and ends with a code that tells the cause. A button press
// reaches WindowProc as WM_COMMAND, PostQuitMessage stores the code, and WinMain's loop ends and
// returns it. The driver's tests repeat the ids, texts, positions, class name and colour as
// literals, so a change here needs the same change there.
constexpr int kOk = IDOK;
constexpr int kAsk = 10;
constexpr int kAgree = 11;
constexpr int kName = 12;
constexpr int kNever = 13;
constexpr COLORREF kBackground = RGB(0, 0, 128);

std::wstring Caption() {
  int count = 0;
  const win32::LocalMemory<LPWSTR*> args(CommandLineToArgvW(GetCommandLineW(), &count));
  std::wstring caption;
  // Starts at 1 because entry 0 is the program itself. Without arguments, or when the split fails,
  // the caption is empty.
  for (int i = 1; args.Valid() && i < count; ++i) {
    if (i > 1) caption += L'|';
    caption += args.Get()[i];
  }
  return caption;
}

// r.right and r.bottom hold the width and height, not edges: {120, 10, 100, 28} reaches from x =
// 120 to 220. For a child window the menu parameter carries the id.
void AddControl(HWND parent, const wchar_t* cls, const wchar_t* text, DWORD style, int id, RECT r, DWORD exStyle = 0) {
  CreateWindowExW(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right, r.bottom, parent,
                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
}

void AddControls(HWND w) {
  AddControl(w, L"BUTTON", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, kOk, {10, 10, 100, 28});
  AddControl(w, L"BUTTON", L"\x8CEA\x554F(&A)", BS_PUSHBUTTON | WS_TABSTOP, kAsk, {120, 10, 100, 28});  // 質問(&A)
  AddControl(w, L"BUTTON", L"\x540C\x610F\x3059\x308B", BS_AUTOCHECKBOX | WS_TABSTOP, kAgree,
             {10, 50, 200, 24});  // 同意する
  AddControl(w, L"EDIT", L"\x521D\x671F\x5024", ES_AUTOHSCROLL | WS_TABSTOP, kName, {10, 84, 300, 24},
             WS_EX_CLIENTEDGE);  // 初期値
  AddControl(w, L"BUTTON", L"Never", BS_PUSHBUTTON | WS_DISABLED, kNever, {10, 120, 100, 28});
}

LRESULT CALLBACK WindowProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Runs inside CreateWindowW, before ShowWindow, so whoever finds the window visible finds its
    // controls too.
    case WM_CREATE:
      AddControls(w);
      return 0;
    case WM_COMMAND:
      // The edit box reports its changes through WM_COMMAND as well; the high word tells them from
      // clicks.
      if (HIWORD(wParam) != BN_CLICKED) break;
      switch (LOWORD(wParam)) {
        case kOk:
          PostQuitMessage(7);
          return 0;
        case kNever:
          PostQuitMessage(13);
          return 0;
        case kAsk: {
          // Returns only after the answer. Until then the box runs its own message loop and keeps
          // w disabled.
          int answer = MessageBoxW(w, L"\x8CEA\x554F\x3067\x3059", L"\x78BA\x8A8D",
                                   MB_YESNO | MB_ICONQUESTION);  // 質問です, 確認
          PostQuitMessage(100 + answer);
          return 0;
        }
      }
      break;
    case WM_CLOSE:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(w, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = CreateSolidBrush(kBackground);
  wc.lpszClassName = L"TolFixture";
  if (!RegisterClassW(&wc)) return 1;
  RECT r{0, 0, 400, 300};  // the client area
  const DWORD style = WS_OVERLAPPEDWINDOW;
  // Grows r by caption and borders, so its left and top turn negative and the differences below
  // give the outer size.
  AdjustWindowRect(&r, style, FALSE);
  HWND w = CreateWindowW(L"TolFixture", Caption().c_str(), style, 40, 40, r.right - r.left, r.bottom - r.top,
                         nullptr, nullptr, instance, nullptr);
  if (w == nullptr) return 2;
  ShowWindow(w, show);
  UpdateWindow(w);
  MSG msg;
  // GetMessageW gives 0 for WM_QUIT and -1 on an error; both end the loop.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}
