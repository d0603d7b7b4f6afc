// The driver against a real GUI program (fixture_app.exe, next to this test) under Wine,
// and the PNG writer against the system's own PNG decoder (Windows Imaging Component).
#include <windows.h>
// The decoder is reached through COM alone, so that the test imports no DLL beyond the usual ones.
#include <initguid.h>
#include <wincodec.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "common/testfiles.h"
#include "e2e/driver.h"
#include "e2e/png.h"
#include "win/wide.h"

namespace {

using e2e::Process;
using toltest::Narrow;
using toltest::Wide;

// The first group of tests writes images with e2e::WritePng, walks the file's chunks with a CRC
// computed here and lets the system decode the pixels, so the writer is not judged by its own
// code. The second group starts the fixture through DriverTest::Open, which keeps the process in
// app_ and its window in window_, then acts through the driver and checks the window's state or
// the exit code. Clicks and keys are only posted, so their effects are polled for with WaitUntil
// or WaitExit instead of being read at once.
constexpr int kWaitMs = 15000;
constexpr COLORREF kNavy = RGB(0, 0, 128);  // the fixture's background
const std::string kAsk = "\xE8\xB3\xAA\xE5\x95\x8F(&A)";                  // 質問(&A)
const std::string kAgree = "\xE5\x90\x8C\xE6\x84\x8F\xE3\x81\x99\xE3\x82\x8B";  // 同意する

// Cuts this executable's own path after its last separator. With no separator find_last_of gives
// npos, npos + 1 wraps to 0, and the bare file name is left.
std::string FixturePath() {
  wchar_t self[MAX_PATH] = {};
  DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path(self, n);
  return Narrow(path.substr(0, path.find_last_of(L"\\/") + 1) + L"fixture_app.exe");
}

// ---- the system's PNG decoder

// The image as Windows reads the file, or nullopt when it refuses the file.
std::optional<e2e::Image> DecodePng(const std::string& path) {
  // COM must be initialized on this thread first: by com_ in WritePngTest, by a local in
  // ScreenshotsShowTheWindow. These pointers are locals, so they are released before that COM
  // scope ends.
  win32::ComPtr<IWICImagingFactory> factory;
  win32::ComPtr<IWICBitmapDecoder> decoder;
  win32::ComPtr<IWICBitmapFrameDecode> frame;
  win32::ComPtr<IWICFormatConverter> converted;
  e2e::Image image;
  UINT width = 0, height = 0;
  // The || chain stops at the first failure, so each step uses only pointers that the steps before
  // it have filled. The converter turns whatever the file holds into 24-bit BGR, which fixes the
  // size of a pixel at 3 bytes.
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(factory.Put()))) ||
      FAILED(factory->CreateDecoderFromFilename(Wide(path).c_str(), nullptr, GENERIC_READ,
                                                WICDecodeMetadataCacheOnDemand, decoder.Put())) ||
      FAILED(decoder->GetFrame(0, frame.Put())) ||
      FAILED(factory->CreateFormatConverter(converted.Put())) ||
      FAILED(converted->Initialize(frame.Get(), GUID_WICPixelFormat24bppBGR, WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom)) ||
      FAILED(converted->GetSize(&width, &height))) {
    return std::nullopt;
  }
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  // Rows are packed without padding, to match Image: 85 x 256 gives rows of 255 bytes and 65280
  // bytes in all.
  image.rgb.resize(std::size_t(width) * height * 3);
  // Damaged pixel data may come to light only when the pixels are pulled through the converter, so
  // a failure here also counts as a refused file.
  if (FAILED(converted->CopyPixels(nullptr, width * 3, static_cast<UINT>(image.rgb.size()), image.rgb.data()))) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < image.rgb.size(); i += 3) std::swap(image.rgb[i], image.rgb[i + 2]);  // BGR to RGB
  return image;
}

class WritePngTest : public ::testing::Test {
 protected:

  // Pseudo-random pixels from a fixed start value: the same image on every run, yet one in which
  // swapped channels or shifted rows would show.
  static e2e::Image Noise(int width, int height) {
    e2e::Image image{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 3)};
    std::uint32_t x = 12345;
    // The unsigned product wraps modulo 2^32. The byte comes from bits 16 to 23, because the
    // lowest bits of such a generator repeat after a few steps.
    for (auto& byte : image.rgb) byte = static_cast<std::uint8_t>((x = x * 1103515245 + 12345) >> 16);
    return image;
  }

  // COM for the decoder, on this thread.
  win32::UniqueComInit com_ = win32::InitializeCom(COINIT_APARTMENTTHREADED);
  toltest::ScratchFolder dir_;
};

// Bit by bit, apart from the writer's table.
std::uint32_t Crc32(std::string_view bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    // 0u - (crc & 1) is all ones when the low bit is set and 0 otherwise, so the constant is mixed
    // in only for a 1 bit, without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

// Reads four bytes, highest first: 00 00 00 0D gives 13. The caller must make sure that at + 4
// lies within bytes. Without the cast a signed char of 0x80 or more would fill the upper bits with
// ones.
std::uint32_t Big32(std::string_view bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = at; i < at + 4; ++i) v = v << 8 | std::uint8_t(bytes[i]);
  return v;
}

// The chunk types in file order, each marked "!" when its CRC is wrong. The system decoder
// under Wine does not look at the CRCs, so the tests check them here.
std::string Chunks(std::string_view png) {
  if (png.substr(0, 8) != std::string_view("\x89PNG\r\n\x1A\n", 8)) return "no signature";
  std::string list;
  std::size_t at = 8;
  // 12 is the size of a chunk without data: length, type and CRC of 4 bytes each. The first test
  // must come first, as it makes sure that Big32 has its four bytes to read.
  while (at + 12 <= png.size() && at + 12 + Big32(png, at) <= png.size()) {
    const std::uint32_t length = Big32(png, at);
    // The CRC covers the type and the data but not the length field, hence 4 + length bytes from
    // at + 4.
    const bool good = Crc32(png.substr(at + 4, 4 + length)) == Big32(png, at + 8 + length);
    list += std::string(png.substr(at + 4, 4)) + (good ? " " : "! ");
    // An IHDR with its 13 data bytes moves at from 8 to 33.
    at += 12 + length;
  }
  return at == png.size() ? list : list + "cut";
}

TEST_F(WritePngTest, SystemDecoderReadsBackEveryPixel) {
  // Sizes around the 65535-byte limit of a stored block: each row is 3 * width + 1 bytes.
  const std::pair<int, int> sizes[] = {{1, 1}, {3, 2}, {28, 771} /* 65535 */, {85, 256} /* 65536 */, {300, 200}};
  // The last size has 200 rows of 901 bytes, 180200 in all, which is more than two full stored
  // blocks can hold.
  for (auto [width, height] : sizes) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    const e2e::Image image = Noise(width, height);
    const std::string path = dir_.File("n.png");
    ASSERT_TRUE(e2e::WritePng(path, width, height, image.rgb));
    EXPECT_EQ(Chunks(toltest::ReadBytes(path)), "IHDR IDAT IEND ");
    std::optional<e2e::Image> back = DecodePng(path);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->width, width);
    EXPECT_EQ(back->height, height);
    EXPECT_TRUE(back->rgb == image.rgb);
  }
}

TEST_F(WritePngTest, DamagedChecksumsAreSeenAndBadSizesRefused) {
  // The round trip above proves the checksums only if these checks see damage.
  const e2e::Image image = Noise(4, 3);
  const std::string good = dir_.File("good.png");
  ASSERT_TRUE(e2e::WritePng(good, 4, 3, image.rgb));
  const std::string bytes = toltest::ReadBytes(good);
  // find stops at the type, and the length field lies 4 bytes before it. The CRC follows the 8
  // bytes of length and type and then the data.
  const std::size_t idat = bytes.find("IDAT") - 4;
  const std::size_t crcAt = idat + 8 + Big32(bytes, idat);

  std::string badCrc = bytes;
  badCrc[crcAt] ^= 0x01;
  EXPECT_EQ(Chunks(badCrc), "IHDR IDAT! IEND ");
  std::string badAdler = bytes;  // the last byte of the zlib stream, with the chunk's CRC made right again
  badAdler[crcAt - 1] ^= 0x01;
  // The same range as in Chunks: crcAt - idat - 4 is the type's 4 bytes plus the data.
  const std::uint32_t crc = Crc32(std::string_view(badAdler).substr(idat + 4, crcAt - idat - 4));
  for (int i = 0; i < 4; ++i) badAdler[crcAt + i] = static_cast<char>(crc >> (24 - 8 * i));
  EXPECT_EQ(Chunks(badAdler), "IHDR IDAT IEND ");
  // All CRCs are right here, so only a decoder that checks the zlib stream's own checksum can
  // refuse the file.
  EXPECT_FALSE(DecodePng(dir_.Write("adler.png", badAdler)).has_value());
  // IEND has 11 of its 12 bytes left, so the loop stops before it and the remainder is reported as
  // "cut".
  EXPECT_EQ(Chunks(bytes.substr(0, bytes.size() - 1)), "IHDR IDAT cut");

  EXPECT_FALSE(e2e::WritePng(dir_.File("z.png"), 0, 3, {}));
  // 4 x 3 pixels need 36 bytes; 35 is one too few.
  EXPECT_FALSE(e2e::WritePng(dir_.File("s.png"), 4, 3, std::vector<std::uint8_t>(35)));
}

// ---- the driver against fixture_app.exe

class DriverTest : public ::testing::Test {
 protected:
  // Starts the fixture and waits for its window.
  void Open(const std::vector<std::string>& args = {"fixture"}) {
    app_ = Process::Start(FixturePath(), args);
    // Found by its class, because the title changes with the arguments.
    std::optional<HWND> found = e2e::WaitForWindow(app_.Id(), "TolFixture", "", kWaitMs);
    ASSERT_TRUE(found.has_value()) << "no fixture window";
    window_ = *found;
  }

  HWND Child(int id) {
    std::optional<e2e::Control> c = e2e::FindChildById(window_, id);
    return c ? c->hwnd : nullptr;
  }

  // A fixture closed through WM_CLOSE ends with 0, which differs from the 7 and the 107 that the
  // tests expect.
  DWORD ExitCode() {
    DWORD code = 0;
    EXPECT_TRUE(app_.WaitExit(kWaitMs, &code)) << "the fixture did not end";
    return code;
  }

  // Each test gets a new DriverTest object, so a fixture still running is ended with its own test,
  // also after a failure.
  Process app_;
  HWND window_ = nullptr;
};

TEST_F(DriverTest, ArgumentsArriveAsGivenAndTheWindowIsFound) {
  // Each entry strains the quoting differently. The blank in the path forces quotes, for example,
  // and its last backslash must then be doubled, or it would escape the closing quote. No entry
  // holds "|", so the joined caption stays unambiguous.
  const std::vector<std::string> args = {
      "plain", "two words", "say \"hi\"", "C:\\dir with blank\\", "a\\\\b", "tail\\\"", "mid\\\"dle", "", "\t",
      "\xE6\x97\xA5\xE6\x9C\xAC \xE8\xAA\x9E"};  // 日本 語
  Open(args);
  std::string joined;
  for (std::size_t i = 0; i < args.size(); ++i) joined += (i ? "|" : "") + args[i];
  EXPECT_EQ(e2e::WindowText(window_), joined);
  const std::vector<HWND> tops = e2e::TopWindows(app_.Id());
  EXPECT_NE(std::find(tops.begin(), tops.end(), window_), tops.end());
  // This test program shows no window, so a hit here would mean that windows of other processes
  // slip in.
  EXPECT_TRUE(e2e::TopWindows(GetCurrentProcessId()).empty());

  const SIZE client = e2e::ClientSize(window_);
  EXPECT_EQ(client.cx, 400);
  EXPECT_EQ(client.cy, 300);
  EXPECT_FALSE(e2e::IsMaximized(window_));
  // The request goes to the fixture's thread, which handles it in its own time, hence the polling.
  ShowWindowAsync(window_, SW_MAXIMIZE);
  EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::IsMaximized(window_); }, kWaitMs));
  EXPECT_GT(e2e::ClientSize(window_).cx, 400);
}

TEST_F(DriverTest, ProcessesEndWhenKilledOrForgotten) {
  Open();
  app_.Kill();
  DWORD code = 0;
  EXPECT_FALSE(app_.Running());
  ASSERT_TRUE(app_.WaitExit(0, &code));
  EXPECT_EQ(code, Process::kKilledExitCode);

  DWORD pid = 0;
  {
    Process first = Process::Start(FixturePath(), {"x"});
    Process second = std::move(first);
    pid = second.Id();
    // The moved-from object must give up its id and handles, or two destructors would answer for
    // one process.
    EXPECT_EQ(first.Id(), 0u);
    EXPECT_FALSE(first.Running());
    EXPECT_TRUE(second.Running());
  }
  // A process object outlives its process while a handle to it is open. So both a failed open and
  // a signalled object mean that the program has ended.
  const win32::UniqueHandle left(OpenProcess(SYNCHRONIZE, FALSE, pid));
  EXPECT_TRUE(left.Get() == nullptr || WaitForSingleObject(left.Get(), 0) == WAIT_OBJECT_0);
}

TEST_F(DriverTest, ControlsReadAsTheUserSeesThem) {
  Open();
  using Row = std::tuple<std::string, std::string, bool, int, int>;  // class, text, enabled, check, id
  std::vector<Row> rows;
  for (const e2e::Control& c : e2e::Children(window_)) {
    EXPECT_TRUE(c.visible) << c.text;
    rows.emplace_back(c.className, c.text, c.enabled, c.checkState, c.id);
  }
  // In the order in which AddControls creates them. Check state -1 keeps plain buttons apart from
  // an unchecked box, whose state is BST_UNCHECKED.
  const std::vector<Row> expected = {
      {"Button", "OK", true, -1, IDOK},          {"Button", kAsk, true, -1, 10},
      {"Button", kAgree, true, BST_UNCHECKED, 11}, {"Edit", "\xE5\x88\x9D\xE6\x9C\x9F\xE5\x80\xA4", true, -1, 12},
      {"Button", "Never", false, -1, 13}};
  EXPECT_EQ(rows, expected);

  std::optional<e2e::Control> ok = e2e::FindChild(window_, "BUTTON", "OK");
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(ok->clientRectInParent.left, 10);
  EXPECT_EQ(ok->clientRectInParent.top, 10);
  EXPECT_EQ(ok->rect.right - ok->rect.left, 100);
  EXPECT_EQ(ok->style & BS_TYPEMASK, BS_DEFPUSHBUTTON);
  POINT origin{0, 0};
  ClientToScreen(window_, &origin);
  EXPECT_EQ(ok->rect.left, origin.x + 10);
  EXPECT_TRUE(e2e::FindChild(window_, "", kAsk).has_value());
  EXPECT_FALSE(e2e::FindChild(window_, "Button", "\xE8\xB3\xAA\xE5\x95\x8F(A)").has_value());  // markers count
  EXPECT_FALSE(e2e::FindChild(window_, "Static", "OK").has_value());
}

TEST_F(DriverTest, TypesClicksAndPressesKeys) {
  Open();
  HWND edit = Child(12);
  ASSERT_TRUE(e2e::TypeText(edit, "abc"));
  EXPECT_EQ(e2e::WindowText(edit), "abc");
  // Home and Delete take the "a" away and leave the caret in front of "bc", where the typed
  // characters then go.
  ASSERT_TRUE(e2e::PressKey(edit, VK_HOME));
  ASSERT_TRUE(e2e::PressKey(edit, VK_DELETE));
  ASSERT_TRUE(e2e::TypeChars(edit, "\xE6\x97\xA5\xF0\x9F\x98\x80"));  // 日 and a character beyond 16 bits
  // The literal is split because b and c are hex digits and would otherwise be read as part of the
  // \x80 escape.
  const std::string typed = "\xE6\x97\xA5\xF0\x9F\x98\x80" "bc";
  EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::WindowText(edit) == typed; }, kWaitMs)) << e2e::WindowText(edit);

  ASSERT_TRUE(e2e::Click(Child(11)));
  EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::Describe(Child(11)).checkState == BST_CHECKED; }, kWaitMs));
  EXPECT_FALSE(e2e::Click(Child(13)));  // disabled: it would end the fixture with 13
  EXPECT_FALSE(e2e::TypeText(Child(13), "x"));
  ASSERT_TRUE(e2e::Click(Child(IDOK)));
  EXPECT_EQ(ExitCode(), 7u);
}

TEST_F(DriverTest, AnswersTheQuestionBox) {
  Open();
  ASSERT_TRUE(e2e::Click(Child(10)));
  std::optional<e2e::MessageBoxInfo> box = e2e::WaitForMessageBox(app_.Id(), kWaitMs);
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->caption, "\xE7\xA2\xBA\xE8\xAA\x8D");                    // 確認
  EXPECT_EQ(box->text, "\xE8\xB3\xAA\xE5\x95\x8F\xE3\x81\xA7\xE3\x81\x99");  // 質問です
  EXPECT_EQ(box->buttonIds, (std::vector<int>{IDYES, IDNO}));
  ASSERT_EQ(box->buttons.size(), 2u);
  // The captions depend on the system's language, so they are only required to differ.
  EXPECT_NE(box->buttons[0], box->buttons[1]);
  EXPECT_FALSE(e2e::ReadMessageBox(window_).has_value());  // the main window is no message box

  EXPECT_FALSE(e2e::Click(Child(IDOK)));  // the box keeps the window disabled
  // A Yes/No box has no OK button, so the answer must fail and leave the box open for the real one
  // below.
  EXPECT_FALSE(e2e::AnswerMessageBox(*box, IDOK, 500));
  EXPECT_TRUE(IsWindowVisible(box->hwnd));
  ASSERT_TRUE(e2e::AnswerMessageBox(*box, IDNO));
  EXPECT_EQ(ExitCode(), 100u + IDNO);
}

TEST_F(DriverTest, ScreenshotsShowTheWindow) {
  Open();
  // An empty spot of the client area, and the same spot in window and screen pixels.
  const POINT spot{350, 250};
  POINT onScreen = spot;
  ClientToScreen(window_, &onScreen);
  RECT frame{};
  GetWindowRect(window_, &frame);
  // Waits until the fixture has painted its background, since the captures below read the same
  // screen.
  EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::PixelAt(window_, spot.x, spot.y) == kNavy; }, kWaitMs));

  // Rows are packed, 3 bytes a pixel: in an image 4 wide, point (1, 2) starts at byte (2 * 4 + 1)
  // * 3 = 27. The point must lie inside the image.
  auto colourAt = [](const e2e::Image& image, LONG x, LONG y) {
    const std::size_t at = (std::size_t(y) * image.width + x) * 3;
    return RGB(image.rgb[at], image.rgb[at + 1], image.rgb[at + 2]);
  };
  // DriverTest holds no COM of its own, and DecodePng needs it.
  const win32::UniqueComInit com = win32::InitializeCom(COINIT_APARTMENTTHREADED);
  toltest::ScratchFolder dir;
  const std::string windowPng = dir.File("\xE7\x94\xBB\xE9\x9D\xA2 window.png");  // 画面 window.png
  ASSERT_TRUE(e2e::SaveScreenshotPng(window_, windowPng));
  std::optional<e2e::Image> shot = DecodePng(windowPng);
  ASSERT_TRUE(shot.has_value());
  EXPECT_EQ(shot->width, frame.right - frame.left);
  EXPECT_EQ(shot->height, frame.bottom - frame.top);
  // The image includes caption and borders, so its origin is the frame's corner and not the client
  // area's.
  EXPECT_EQ(colourAt(*shot, onScreen.x - frame.left, onScreen.y - frame.top), kNavy);
  // 350 - 300 and 250 - 225 give client point (50, 25), inside the OK button's 10..110 by 10..38.
  EXPECT_NE(colourAt(*shot, onScreen.x - frame.left - 300, onScreen.y - frame.top - 225), kNavy);  // on OK

  const std::string screenPng = dir.File("screen.png");
  ASSERT_TRUE(e2e::SaveScreenshotPng(nullptr, screenPng));
  std::optional<e2e::Image> screen = DecodePng(screenPng);
  ASSERT_TRUE(screen.has_value());
  EXPECT_EQ(screen->width, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(screen->height, GetSystemMetrics(SM_CYSCREEN));
  EXPECT_EQ(colourAt(*screen, onScreen.x, onScreen.y), kNavy);

  // Partly off the screen: the part on the screen is taken, the rest is black.
  SetWindowPos(window_, nullptr, -200, frame.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_TRUE(e2e::WaitUntil(
      [&] {
        RECT r{};
        return GetWindowRect(window_, &r) && r.left == -200;
      },
      kWaitMs));
  std::optional<e2e::Image> clipped = e2e::Capture(window_);
  ASSERT_TRUE(clipped.has_value());
  EXPECT_EQ(clipped->width, frame.right - frame.left);
  EXPECT_EQ(clipped->height, frame.bottom - frame.top);
  EXPECT_EQ(colourAt(*clipped, onScreen.x - frame.left, onScreen.y - frame.top), kNavy);
  // Column 100 of the window lies at screen x = -200 + 100 = -100, off the screen. The spot
  // checked before it is more than 350 columns in and so still on the screen.
  EXPECT_EQ(colourAt(*clipped, 100, onScreen.y - frame.top), RGB(0, 0, 0));
}

}  // namespace
