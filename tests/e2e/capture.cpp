// Screenshots and screen colours.
#include "e2e/driver.h"
#include "e2e/png.h"

namespace e2e {
namespace {

// Puts an object into a device context for the lifetime of the selection.
class Selection {
 public:
  Selection(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
  Selection(const Selection&) = delete;
  Selection& operator=(const Selection&) = delete;
  ~Selection() {
    if (old_ != nullptr && old_ != HGDI_ERROR) SelectObject(dc_, old_);
  }

 private:
  HDC dc_;
  HGDIOBJ old_;
};

RECT VirtualScreen() {
  const int x = GetSystemMetrics(SM_XVIRTUALSCREEN);
  const int y = GetSystemMetrics(SM_YVIRTUALSCREEN);
  return RECT{x, y, x + GetSystemMetrics(SM_CXVIRTUALSCREEN), y + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

// Copies the pixels of the area into dc, from the screen; the parts outside the screen stay
// black. When the screen cannot be read, the window paints itself (PrintWindow; under Wine
// that works only for windows of this process).
bool Grab(HWND window, const RECT& area, HDC dc) {
  const RECT screenRect = VirtualScreen();
  RECT shown{};
  if (IntersectRect(&shown, &area, &screenRect)) {
    const win32::UniqueWindowDc screen = win32::WindowDc(nullptr);
    if (screen.Valid() &&
        BitBlt(dc, shown.left - area.left, shown.top - area.top, shown.right - shown.left, shown.bottom - shown.top,
               screen.Get().dc, shown.left, shown.top, SRCCOPY | CAPTUREBLT)) {
      return true;
    }
  }
  // PrintWindow waits for the window without a bound: only ask a window that answers now.
  DWORD_PTR answer = 0;
  return window != nullptr &&
         SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs, &answer) != 0 &&
         PrintWindow(window, dc, 0);
}

}  // namespace

std::optional<Image> Capture(HWND window) {
  RECT area = VirtualScreen();
  if (window != nullptr && !GetWindowRect(window, &area)) return std::nullopt;
  Image image{area.right - area.left, area.bottom - area.top, {}};
  if (image.width <= 0 || image.height <= 0) return std::nullopt;

  const win32::UniqueWindowDc screen = win32::WindowDc(nullptr);
  const win32::UniqueMemoryDc memory(CreateCompatibleDC(screen.Get().dc));
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = image.width;
  info.bmiHeader.biHeight = -image.height;  // rows top to bottom
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const win32::UniqueGdi<HBITMAP> bitmap(CreateDIBSection(memory.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (memory.Get() == nullptr || bitmap.Get() == nullptr) return std::nullopt;
  {
    Selection selected(memory.Get(), bitmap.Get());
    if (!Grab(window, area, memory.Get())) return std::nullopt;
    GdiFlush();
  }
  const std::size_t pixels = std::size_t(image.width) * std::size_t(image.height);
  const auto* bgrx = static_cast<const std::uint8_t*>(bits);
  image.rgb.resize(pixels * 3);
  for (std::size_t i = 0; i < pixels; ++i) {
    image.rgb[i * 3] = bgrx[i * 4 + 2];
    image.rgb[i * 3 + 1] = bgrx[i * 4 + 1];
    image.rgb[i * 3 + 2] = bgrx[i * 4];
  }
  return image;
}

bool SaveScreenshotPng(HWND window, const std::string& pngPath) {
  std::optional<Image> image = Capture(window);
  return image && WritePng(pngPath, image->width, image->height, image->rgb);
}

COLORREF PixelAt(HWND window, int clientX, int clientY) {
  POINT p{clientX, clientY};
  if (!ClientToScreen(window, &p)) return CLR_INVALID;
  const win32::UniqueWindowDc screen = win32::WindowDc(nullptr);
  return screen.Valid() ? GetPixel(screen.Get().dc, p.x, p.y) : CLR_INVALID;
}

}  // namespace e2e
