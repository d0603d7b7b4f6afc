// The Win32 edge: its text conversion against the program's own codec and the system's
// converter, and its owners against what the system says of the handles they hold.
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>

#include "common/testfiles.h"
#include "setup/script/textcodec.h"
#include "win32/edge.h"

namespace {

using toltest::ScratchFolder;

// A wchar_t is one UTF-16 unit on Windows, so the units are copied one to one, unpaired surrogates
// included.
std::u16string Units(std::wstring_view wide) { return std::u16string(wide.begin(), wide.end()); }

// The system's converter as the form library called it before the edge had one.
std::wstring SystemWide(std::string_view utf8) {
  // MultiByteToWideChar treats a length of 0 as an error, so empty text is answered before the
  // call.
  if (utf8.empty()) return {};
  // With no output buffer the call returns the number of units needed. The length is given, so a
  // NUL inside the text is converted like any other character and no terminator is counted.
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

TEST(Edge, TextsConvertAsTheProgramsCodecDoes) {
  struct Case {
    const char* what;
    std::string utf8;
    bool wellFormed;
  };
  // Adjacent literals such as "A\x80" "B" are split because a hex escape takes in all hex digits
  // that follow; unsplit, the B would belong to the escape. F4 8F BF BF is U+10FFFF, and F4 90 80
  // 80 is the first form past it.
  const Case cases[] = {
      {"empty", "", true},
      {"a path", "C:\\Program Files\\A.TXT", true},
      {"Japanese", "\xE3\x82\xBB\xE3\x83\x83\xE3\x83\x88 \xE3\x83\x9F\xE3\x83\xAB\xE3\x83\x86.ini", true},
      {"outside the basic plane", "\xF0\x9F\x98\x80 \xF0\x90\x80\x80", true},
      {"the last code point", "\xF4\x8F\xBF\xBF", true},
      {"a noncharacter", "\xEF\xBF\xBF", true},
      {"a NUL inside", std::string("a\0b", 3), true},
      {"a lone continuation byte", "A\x80" "B", false},
      {"a cut sequence", "\xE3\x81" "A", false},
      {"cut at the end", "A\xF0\x9F\x98", false},
      {"overlong forms", "\xC0\xAF\xE0\x80\xAF", false},
      {"an encoded surrogate", "\xED\xA0\x80", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false},
      {"a five-byte form", "\xF8\x88\x80\x80\x80", false},
      {"bytes that start nothing", "\xFE\xFF\xC1", false},
      {"well-formed after ill-formed", "\x80\xE3\x81\x82", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::wstring wide = win32::Wide(c.utf8);
    EXPECT_EQ(Units(wide), tol::Utf8ToUtf16(c.utf8));
    // The system replaces a whole broken sequence at once: only well-formed text agrees.
    if (c.wellFormed) {
      EXPECT_EQ(wide, SystemWide(c.utf8));
    }
    // Going there and back equals sanitizing: well-formed text returns unchanged, and broken bytes
    // come back as the replacements that Wide put in.
    EXPECT_EQ(win32::Narrow(wide), tol::SanitizeUtf8(c.utf8));
  }
}

TEST(Edge, UnpairedSurrogatesNarrowAsTheProgramsCodecDoes) {
  // D83D DE00 is a proper pair; DE00 D83D holds the same units in the wrong order, so neither half
  // pairs. In D800 D800 DC00 the first unit stands alone and the other two pair.
  const std::wstring cases[] = {
      L"\xD83D\xDE00",       L"\xD800",           L"a\xDC00" L"b", L"\xD800\xD800\xDC00",
      L"\xDBFF",             L"\xDE00\xD83D",     std::wstring(L"a\0b", 3),
  };
  for (const std::wstring& wide : cases) EXPECT_EQ(win32::Narrow(wide), tol::Utf16ToUtf8(Units(wide)));
}

// Two owners of one handle would close it twice, so copying must not compile.
static_assert(!std::is_copy_constructible_v<win32::UniqueFile> && !std::is_copy_assignable_v<win32::UniqueFile>);

// Opening the file without sharing fails while a handle of ours still holds it.
bool Held(const std::wstring& path) {
  // The probe asks for the file with share mode 0, which the system refuses while another handle
  // is open for reading. GetLastError is read before the probe's destructor can change it, and an
  // error other than a sharing violation counts as not held.
  const win32::UniqueFile probe(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  return !probe.Valid() && GetLastError() == ERROR_SHARING_VIOLATION;
}

win32::UniqueFile Hold(const std::wstring& path) {
  return win32::UniqueFile(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
}

TEST(Edge, AFileIsClosedByItsLastOwnerOnly) {
  // Declared first and so destroyed last, after the owners of the handles on its files.
  ScratchFolder dir;
  const std::wstring a = win32::Wide(dir.Write("a.txt", "a")), b = win32::Wide(dir.Write("b.txt", "b"));
  win32::UniqueFile first = Hold(a);
  ASSERT_TRUE(first.Valid());

  win32::UniqueFile second = std::move(first);
  EXPECT_FALSE(first.Valid());
  EXPECT_TRUE(Held(a)) << "a move hands the handle over open";

  second = Hold(b);
  EXPECT_FALSE(Held(a)) << "taking another handle closes the one held";
  EXPECT_TRUE(Held(b));

  win32::UniqueHandle copy;
  // Both handles now refer to one open file, which stays open until the second of them is closed.
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), second.Get(), GetCurrentProcess(), copy.Put(), 0, FALSE,
                              DUPLICATE_SAME_ACCESS));
  EXPECT_TRUE(second.Close());
  EXPECT_FALSE(second.Valid());
  EXPECT_TRUE(Held(b)) << "the copy still holds it";
  // Put hands out the address for a new handle, so it must first close the old one, or that handle
  // would be lost.
  copy.Put();
  EXPECT_FALSE(Held(b)) << "filling the owner in again closes what it held";

  win32::UniqueFile kept = Hold(a);
  HANDLE raw = kept.Release();
  EXPECT_FALSE(kept.Valid());
  // After Release the owner holds nothing, so this Reset must not touch the raw handle.
  kept.Reset();
  EXPECT_TRUE(Held(a)) << "a released handle is the caller's";
  // Taken back into the owner, so that the handle is closed at the end of the test.
  kept.Reset(raw);
}

TEST(Edge, GdiObjectsAndComReferencesAreGivenBackOnce) {
  win32::UniqueGdi<HBRUSH> brush(CreateSolidBrush(RGB(1, 2, 3)));
  const HBRUSH raw = brush.Get();
  ASSERT_EQ(GetObjectType(raw), static_cast<DWORD>(OBJ_BRUSH));
  brush.Reset();
  // GetObjectType returns 0 for a handle that is no longer a GDI object.
  EXPECT_EQ(GetObjectType(raw), 0u);

  // Declared before the stream, so the stream is released before COM is closed down.
  const win32::UniqueComInit com = win32::InitializeCom(COINIT_APARTMENTTHREADED);
  win32::ComPtr<IStream> stream;
  ASSERT_HRESULT_SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()));
  stream->AddRef();
  { const win32::ComPtr<IStream> other(stream.Get()); }
  // The count is 1 after creation and 2 after AddRef. The inner owner adopts that second reference
  // and releases it, back to 1, so this AddRef returns 2. A second release would have freed the
  // stream.
  EXPECT_EQ(stream->AddRef(), 2u) << "the other owner gave its reference back, once";
  stream->Release();
}

TEST(Edge, AWindowDcGetsItsOldFontBack) {
  WNDCLASSW wc{};
  wc.style = CS_OWNDC;  // one context for the window's life: what is selected stays
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"TolEdgeOwnDc";
  RegisterClassW(&wc);
  HWND window =
      CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 40, 20, nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  // Lives outside the inner block, so the font is deleted after the context has let go of it.
  const win32::UniqueGdi<HFONT> font(CreateFontW(-20, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0,
                                                 0, L"Arial"));
  HGDIOBJ before = GetCurrentObject(GetDC(window), OBJ_FONT);
  {
    const win32::UniqueWindowDc dc = win32::WindowDc(window, font.Get());
    ASSERT_TRUE(dc.Valid());
    EXPECT_EQ(GetCurrentObject(dc.Get().dc, OBJ_FONT), font.Get());
  }
  // With CS_OWNDC, GetDC returns the same context each time, so a font left selected by the owner
  // would still show here.
  EXPECT_EQ(GetCurrentObject(GetDC(window), OBJ_FONT), before);
  DestroyWindow(window);
}

}  // namespace
