// What parts of setup's first window cost in memory under the platform, measured in a
// program that does only that: the peak working set after showing a window of the main
// window's size, after showing one that covers the screen as the background window does,
// and after drawing text in a second Japanese typeface beside the first, as the read-me
// does. Prints key=value lines in kilobytes:
//   window_kb      a first window of 489 x 313 with a line of text, over a program without one
//   cover_kb       a window covering the screen as well
//   second_face_kb the read-me's typeface drawn beside the window's
#include <windows.h>
#include <psapi.h>

#include <cstdio>

namespace {

unsigned long long PeakKilobytes() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return counters.PeakWorkingSetSize / 1024;
}

LRESULT CALLBACK Paint(HWND window, UINT message, WPARAM wp, LPARAM lp) {
  if (message == WM_ERASEBKGND) {
    RECT r;
    GetClientRect(window, &r);
    FillRect(reinterpret_cast<HDC>(wp), &r, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    return 1;
  }
  return DefWindowProcW(window, message, wp, lp);
}

void Pump() {
  MSG msg;
  for (int i = 0; i < 10; ++i) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    Sleep(5);
  }
}

HWND Show(const wchar_t* face, int cmd, int width, int height) {
  HWND window = CreateWindowExW(0, L"TolWindowCost", L"", WS_OVERLAPPEDWINDOW, 0, 0, width, height, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  HWND text = CreateWindowExW(0, L"STATIC", L"セットアップを行います．", WS_CHILD | WS_VISIBLE, 8, 8, 400, 24, window,
                              nullptr, GetModuleHandleW(nullptr), nullptr);
  HFONT font = CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face);
  SendMessageW(text, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  ShowWindow(window, cmd);
  UpdateWindow(window);
  Pump();
  return window;
}

}  // namespace

int main() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = Paint;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"TolWindowCost";
  RegisterClassW(&wc);
  const unsigned long long start = PeakKilobytes();
  Show(L"ＭＳ Ｐゴシック", SW_SHOWNORMAL, 489, 313);
  const unsigned long long window = PeakKilobytes();
  Show(L"ＭＳ Ｐゴシック", SW_SHOWMAXIMIZED, 489, 313);
  const unsigned long long cover = PeakKilobytes();
  Show(L"ＭＳ ゴシック", SW_SHOWNORMAL, 489, 313);
  const unsigned long long face = PeakKilobytes();
  std::printf("window_kb=%llu\ncover_kb=%llu\nsecond_face_kb=%llu\n", window - start, cover - window, face - cover);
  return 0;
}
