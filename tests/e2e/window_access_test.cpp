// The windows for every user: the keyboard alone (Esc, access letters, Enter on the default
// button), a light-on-dark high-contrast scheme, a display of 144 DPI, and the program icon
// in every size that Windows asks for.
//
// The scheme and the DPI are set in the registry of the shared prefix for the programs that
// a test starts, and put back at its end; these tests hold the display lock, as every test
// that shows windows does.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/testfiles.h"
#include "e2e/driver.h"
#include "e2e/medium.h"
#include "e2e/scenario.h"
#include "win/wide.h"

namespace {

constexpr int kWait = 15000;
using toltest::Wide;

// ---- registry values for the programs that a test starts

// Sets one value for the life of the object; the old value (or its absence) comes back after.
class RegistryOverride {
 public:
  RegistryOverride(HKEY root, const std::string& path, const std::string& name, DWORD type,
                   std::vector<BYTE> data)
      : root_(root), path_(Wide(path)), name_(Wide(name)) {
    DWORD oldType = 0, size = 0;
    if (RegGetValueW(root_, path_.c_str(), name_.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &oldType, nullptr, &size) ==
        ERROR_SUCCESS) {
      std::vector<BYTE> old(size);
      if (RegGetValueW(root_, path_.c_str(), name_.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &oldType, old.data(),
                       &size) == ERROR_SUCCESS) {
        old.resize(size);
        old_ = std::make_pair(oldType, std::move(old));
      }
    }
    Write(type, data);
  }
  ~RegistryOverride() {
    if (old_) {
      Write(old_->first, old_->second);
    } else {
      RegDeleteKeyValueW(root_, path_.c_str(), name_.c_str());
    }
  }
  RegistryOverride(const RegistryOverride&) = delete;
  RegistryOverride& operator=(const RegistryOverride&) = delete;

  static std::vector<BYTE> Text(const std::string& text) {
    std::wstring w = Wide(text);
    const BYTE* bytes = reinterpret_cast<const BYTE*>(w.c_str());
    return std::vector<BYTE>(bytes, bytes + (w.size() + 1) * sizeof(wchar_t));
  }
  static std::vector<BYTE> Number(DWORD value) {
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&value);
    return std::vector<BYTE>(bytes, bytes + sizeof value);
  }

 private:
  void Write(DWORD type, const std::vector<BYTE>& data) {
    EXPECT_EQ(RegSetKeyValueW(root_, path_.c_str(), name_.c_str(), type, data.data(), static_cast<DWORD>(data.size())),
              ERROR_SUCCESS)
        << toltest::Narrow(path_) << "\\" << toltest::Narrow(name_);
  }

  HKEY root_;
  std::wstring path_, name_;
  std::optional<std::pair<DWORD, std::vector<BYTE>>> old_;
};

using Overrides = std::vector<std::unique_ptr<RegistryOverride>>;

// A light-on-dark high-contrast scheme, with visual styles off as Windows turns them off
// under such a scheme.
Overrides HighContrastScheme() {
  static const std::pair<const char*, const char*> kColors[] = {
      {"Window", "0 0 0"},           {"WindowText", "255 255 255"},  {"ButtonFace", "0 0 0"},
      {"ButtonText", "255 255 255"}, {"ButtonHilight", "255 255 255"}, {"ButtonLight", "192 192 192"},
      {"ButtonShadow", "128 128 128"}, {"ButtonDkShadow", "192 192 192"}, {"GrayText", "63 242 63"},
      {"Hilight", "26 235 255"},     {"HilightText", "0 0 0"},       {"ActiveTitle", "0 0 255"},
      {"TitleText", "255 255 255"},  {"InactiveTitle", "0 0 0"},     {"InactiveTitleText", "0 255 0"},
      {"Menu", "0 0 0"},             {"MenuText", "255 255 255"},    {"Scrollbar", "0 0 0"},
      {"WindowFrame", "255 255 255"}, {"ActiveBorder", "255 255 255"}, {"InactiveBorder", "255 255 255"},
  };
  Overrides set;
  for (const auto& [name, rgb] : kColors)
    set.push_back(std::make_unique<RegistryOverride>(HKEY_CURRENT_USER, "Control Panel\\Colors", name, REG_SZ,
                                                     RegistryOverride::Text(rgb)));
  set.push_back(std::make_unique<RegistryOverride>(HKEY_CURRENT_USER,
                                                   "Software\\Microsoft\\Windows\\CurrentVersion\\ThemeManager",
                                                   "ThemeActive", REG_SZ, RegistryOverride::Text("0")));
  return set;
}

Overrides Dpi(DWORD dpi) {
  Overrides set;
  set.push_back(std::make_unique<RegistryOverride>(HKEY_CURRENT_USER, "Control Panel\\Desktop", "LogPixels",
                                                   REG_DWORD, RegistryOverride::Number(dpi)));
  return set;
}

// The test reads the other programs' windows in their own pixels, whatever its own DPI.
class PixelExactThread {
 public:
  PixelExactThread() {
    using SetContext = HANDLE(WINAPI*)(HANDLE);
    set_ = reinterpret_cast<SetContext>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetThreadDpiAwarenessContext")));
    if (set_) old_ = set_(reinterpret_cast<HANDLE>(-3));  // per monitor
  }
  ~PixelExactThread() {
    if (set_ && old_) set_(old_);
  }
  PixelExactThread(const PixelExactThread&) = delete;
  PixelExactThread& operator=(const PixelExactThread&) = delete;

 private:
  HANDLE(WINAPI* set_)(HANDLE) = nullptr;
  HANDLE old_ = nullptr;
};

// ---- the setup program driven by the keyboard

// The control of the window's thread that has the keyboard focus.
HWND Focus(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
  return info.hwndFocus;
}

// A key goes where the keyboard sends it: to the control that has the focus.
bool PressKey(HWND window, UINT key) {
  HWND focus = Focus(window);
  return e2e::PressKey(focus ? focus : window, key);
}

// Alt with a letter, as the keyboard gives it: system key messages with the Alt bit.
bool PressAlt(HWND window, char letter) {
  HWND focus = Focus(window);
  HWND target = focus ? focus : window;
  UINT key = static_cast<UINT>(letter);
  LPARAM down = 1 | static_cast<LPARAM>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC)) << 16 | 1 << 29;
  LPARAM up = down | 1u << 30 | 1u << 31;
  return PostMessageW(target, WM_SYSKEYDOWN, key, down) && PostMessageW(target, WM_SYSKEYUP, key, up);
}

struct RunningSetup {
  e2e::Process process;
  HWND main = nullptr;
};

// Starts the program of the medium (or the built one without a script) and waits until its
// end button, with that caption, can be used.
RunningSetup StartSetup(const std::string& exe, const std::string& caption, const std::string& endButton) {
  RunningSetup s{e2e::Process::Start(exe, {}), nullptr};
  s.main = scenario::WaitForMainWindow(s.process.Id(), caption, kWait).value_or(nullptr);
  EXPECT_NE(s.main, nullptr);
  EXPECT_TRUE(s.main && e2e::WaitUntil(
                            [&] {
                              auto end = e2e::FindChild(s.main, "Button", endButton);
                              return end && end->enabled;
                            },
                            kWait))
      << endButton;
  return s;
}

// The button that Enter clicks, as the window tells it: the one with the default style,
// which it also names when asked as a dialog is.
std::string DefaultButton(HWND window) {
  std::string found;
  for (const e2e::Control& c : e2e::Children(window)) {
    if (_stricmp(c.className.c_str(), "Button") != 0 || (c.style & BS_TYPEMASK) != BS_DEFPUSHBUTTON) continue;
    EXPECT_TRUE(found.empty()) << "two default buttons: " << found << ", " << c.text;
    found = c.text;
    DWORD_PTR answer = 0;
    EXPECT_TRUE(SendMessageTimeoutW(window, DM_GETDEFID, 0, 0, SMTO_ABORTIFHUNG, e2e::kSendTimeoutMs, &answer));
    EXPECT_EQ(HIWORD(answer), DC_HASDEFID);
    EXPECT_EQ(LOWORD(answer), c.id) << c.text;
  }
  return found;
}

void AnswerNext(const e2e::Process& p, const std::string& caption, int answer) {
  auto box = e2e::WaitForMessageBox(p.Id(), kWait);
  ASSERT_TRUE(box.has_value()) << "waiting for " << caption;
  EXPECT_EQ(box->caption, caption);
  ASSERT_TRUE(e2e::AnswerMessageBox(*box, answer));
}

void ExpectEnds(e2e::Process& p) {
  DWORD code = 99;
  ASSERT_TRUE(p.WaitExit(kWait, &code));
  EXPECT_EQ(code, 0u);
}

struct EscCase {
  const char* state;
  const char* script;  // nullptr: none next to the program
  const char* caption;
  const char* endButton;
  const char* defaultButton;  // "" for none
};

TEST(WindowAccess, EscAsksTheCloseQuestionAndEnterHasItsButton) {
  const EscCase cases[] = {
      {"start-up error", nullptr, "Tollik", "終了(&E)", ""},
      {"read-me", "[Title]\nSetup=ミルテ\n[Readme]\nFile=README.TXT\n", "ミルテ", "セットアップ終了(&E)",
       "セットアップ続行(&C)"},
      {"ready to install", "[Title]\nSetup=ミルテ\n", "ミルテ", "セットアップ終了(&E)", "セットアップ開始(&S)"},
  };
  for (const EscCase& c : cases) {
    SCOPED_TRACE(c.state);
    scenario::Medium medium;
    if (c.script) medium.WriteScript(c.script);
    medium.WriteText("README.TXT", "ミルテについて\n");
    RunningSetup s = StartSetup(medium.SetupExe(), c.caption, c.endButton);
    ASSERT_NE(s.main, nullptr);
    EXPECT_EQ(DefaultButton(s.main), c.defaultButton);

    // No keeps the window as it was; Yes ends the program. The end button's access letter
    // asks the same question as Esc.
    ASSERT_TRUE(PressKey(s.main, VK_ESCAPE));
    AnswerNext(s.process, "終了確認", IDNO);
    EXPECT_FALSE(s.process.WaitExit(1000));
    EXPECT_TRUE(IsWindowVisible(s.main) && IsWindowEnabled(s.main));
    auto end = e2e::FindChild(s.main, "Button", c.endButton);
    EXPECT_TRUE(end && end->enabled);
    ASSERT_TRUE(PressAlt(s.main, 'E'));
    AnswerNext(s.process, "終了確認", IDYES);
    ExpectEnds(s.process);
  }
}

// The option boxes carry their captions exactly, with no access letter: Tab reaches each
// of them and Space turns it off; Tab reaches the folder box, where Enter clicks the default
// button.
TEST(WindowAccess, TabAndSpaceReachTheOptionsAndEnterInTheFolderBoxStarts) {
  scenario::Medium medium;
  medium.WriteScript("[Title]\nSetup=ミルテ\n[ShortCut]\nName1=(Dsk)(Sta)(Sup)(Sen)\\ミルテ\n");
  RunningSetup s = StartSetup(medium.SetupExe(), "ミルテ", "セットアップ終了(&E)");
  ASSERT_NE(s.main, nullptr);

  // Tab until the control has the focus, one key at a time: each Tab is waited for until the
  // focus has moved, so that no key still queued moves it on afterwards.
  auto tabTo = [&](HWND control) {
    for (int i = 0; i < 20; ++i) {
      const HWND before = Focus(s.main);
      if (before == control) return true;
      if (!PressKey(s.main, VK_TAB)) return false;
      e2e::WaitUntil([&] { return Focus(s.main) != before; }, kWait);
    }
    return Focus(s.main) == control;
  };
  for (const char* caption : {"自動的に上書きする．", "「デスクトップ」へ作成する．", "「スタートメニュー」へ作成する．",
                              "「スタートアップ」へ作成する．", "「送る」へ作成する．"}) {
    SCOPED_TRACE(caption);
    auto box = e2e::FindChild(s.main, "Button", caption);
    ASSERT_TRUE(box && box->enabled && box->checkState == BST_CHECKED);
    ASSERT_TRUE(tabTo(box->hwnd));
    ASSERT_TRUE(PressKey(s.main, VK_SPACE));
    EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::Describe(box->hwnd).checkState == BST_UNCHECKED; }, kWait));
  }

  auto folder = e2e::FindChild(s.main, "Edit", "C:\\Program Files\\");
  ASSERT_TRUE(folder.has_value());
  ASSERT_TRUE(tabTo(folder->hwnd));
  toltest::ScratchFolder target;
  SendMessageW(folder->hwnd, EM_SETSEL, 0, -1);  // the typed folder replaces the offered one
  ASSERT_TRUE(e2e::TypeText(folder->hwnd, target.File("NEW\\")));
  ASSERT_TRUE(e2e::WaitUntil([&] { return e2e::WindowText(folder->hwnd) == target.File("NEW\\"); }, kWait))
      << e2e::WindowText(folder->hwnd);
  ASSERT_TRUE(e2e::WaitUntil([&] { return Focus(s.main) == folder->hwnd; }, kWait));
  ASSERT_TRUE(e2e::PressKey(folder->hwnd, VK_RETURN));
  AnswerNext(s.process, "フォルダ作成", IDNO);
  AnswerNext(s.process, "セットアップ中止", IDOK);
  ExpectEnds(s.process);
  EXPECT_EQ(target.EntryCount(), 0u);
}

// ---- colours and DPI

// Share of the pixels in the rectangle (relative to the image) that are light.
double LightShare(const e2e::Image& image, const RECT& r) {
  int light = 0, all = 0;
  for (int y = std::max(0, static_cast<int>(r.top)); y < std::min(image.height, static_cast<int>(r.bottom)); ++y) {
    for (int x = std::max(0, static_cast<int>(r.left)); x < std::min(image.width, static_cast<int>(r.right)); ++x) {
      const std::uint8_t* p = &image.rgb[(static_cast<std::size_t>(y) * image.width + x) * 3];
      light += p[0] + p[1] + p[2] > 3 * 160;
      ++all;
    }
  }
  return all ? static_cast<double>(light) / all : 0;
}

// The control's rectangle within the window's own image.
RECT InImage(HWND window, HWND control) {
  RECT w{}, c{};
  GetWindowRect(window, &w);
  GetWindowRect(control, &c);
  OffsetRect(&c, -w.left, -w.top);
  return c;
}

HWND NoticeWindow(const e2e::Process& p) {
  return e2e::WaitForWindow(p.Id(), "TolForm", "", kWait).value_or(nullptr);
}

TEST(WindowAccess, NoticeIsReadableUnderAHighContrastScheme) {
  Overrides scheme = HighContrastScheme();
  e2e::Process p = e2e::Process::Start(scenario::PathFromEnvironment("TOL_STARTNOTE_EXE"), {});
  HWND window = NoticeWindow(p);
  ASSERT_NE(window, nullptr);
  auto label = e2e::FindChild(window, "Static", "をクリックして\u3000『 ミルテ 』 を起動させてください。");
  ASSERT_TRUE(label.has_value());
  std::optional<e2e::Image> image;
  ASSERT_TRUE(e2e::WaitUntil(
      [&] { return e2e::PixelAt(window, 2, 2) == RGB(0, 0, 0) && (image = e2e::Capture(window)).has_value(); },
      kWait))
      << "the scheme's window colour";
  scenario::SaveScreenshot(window, "startnote-high-contrast");

  // The text is light on the dark background, and only the text is: the label's own
  // background is the window's.
  RECT text = InImage(window, label->hwnd);
  EXPECT_GT(LightShare(*image, text), 0.05);
  EXPECT_LT(LightShare(*image, text), 0.6);
  EXPECT_EQ(e2e::PixelAt(window, label->clientRectInParent.right - 1, label->clientRectInParent.top), RGB(0, 0, 0));

  ASSERT_TRUE(PressKey(window, VK_RETURN));
  ExpectEnds(p);
}

// The size of a label of the notice, which sizes itself to its text; the notice is ended.
SIZE NoticeLabelSize() {
  e2e::Process p = e2e::Process::Start(scenario::PathFromEnvironment("TOL_STARTNOTE_EXE"), {});
  HWND window = NoticeWindow(p);
  auto label = window ? e2e::FindChild(window, "Static", "デスクトップ\u3000または\u3000セットアップ・ホルダーの")
                      : std::nullopt;
  SIZE size{};
  if (label) size = {label->rect.right - label->rect.left, label->rect.bottom - label->rect.top};
  if (window) {
    EXPECT_TRUE(PressKey(window, VK_RETURN));
  }
  ExpectEnds(p);
  return size;
}

TEST(WindowAccess, SetupWindowAt144DpiIsLaidOutOneAndAHalfTimes) {
  PixelExactThread exact;
  auto scaled = [](int pixels) { return MulDiv(pixels, 144, 96); };
  const SIZE at96 = NoticeLabelSize();

  Overrides dpi = Dpi(144);
  RunningSetup s = StartSetup(scenario::PathFromEnvironment("TOL_SETUP_EXE"), "Tollik", "終了(&E)");
  ASSERT_NE(s.main, nullptr);
  SIZE client = e2e::ClientSize(s.main);
  EXPECT_EQ(client.cx, scaled(489));
  EXPECT_EQ(client.cy, scaled(313));
  const struct {
    const char* className;
    const char* text;
    RECT place;  // left, top, width, height at 96 DPI
  } controls[] = {
      {"Button", "メッセージ", {8, 8, 473, 89}},
      {"Button", "セットアップフォルダ", {8, 104, 473, 49}},
      {"Edit", "C:\\Program Files\\", {8, 16, 401, 24}},
      {"Button", "参照(&R)", {416, 16, 49, 25}},
      {"Button", "「スタートメニュー」へ作成する．", {232, 16, 217, 17}},
      {"Button", "セットアップ開始(&S)", {48, 280, 185, 25}},
      {"Button", "終了(&E)", {256, 280, 185, 25}},
  };
  for (const auto& c : controls) {
    SCOPED_TRACE(c.text);
    auto found = e2e::FindChild(s.main, c.className, c.text);
    ASSERT_TRUE(found.has_value());
    const RECT& r = found->clientRectInParent;
    EXPECT_EQ(r.left, scaled(c.place.left));
    EXPECT_EQ(r.top, scaled(c.place.top));
    EXPECT_EQ(r.right - r.left, scaled(c.place.right));
    EXPECT_EQ(r.bottom - r.top, scaled(c.place.bottom));
  }
  scenario::SaveScreenshot(nullptr, "setup-144dpi");
  ASSERT_TRUE(PressKey(s.main, VK_ESCAPE));
  AnswerNext(s.process, "終了確認", IDYES);
  ExpectEnds(s.process);

  // The fonts grow as well: the notice's labels take the size of their text.
  const SIZE at144 = NoticeLabelSize();
  ASSERT_GT(at96.cx, 0);
  ASSERT_GT(at96.cy, 0);
  EXPECT_NEAR(static_cast<double>(at144.cx) / at96.cx, 1.5, 0.1);
  EXPECT_NEAR(static_cast<double>(at144.cy) / at96.cy, 1.5, 0.15);
}

// ---- the program icon

// The images of a program's icon (resource 1): their sizes, colour depth, and PNG or not.
struct IconImage {
  int size;
  int bits;
  bool png;
};

#pragma pack(push, 2)
struct GroupEntry {
  BYTE width, height, colors, reserved;
  WORD planes, bitCount;
  DWORD bytes;
  WORD id;
};
#pragma pack(pop)

std::vector<IconImage> ProgramIcon(const std::string& exe) {
  std::vector<IconImage> images;
  const win32::UniqueModule module(
      LoadLibraryExW(Wide(exe).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
  if (!module.Valid()) return images;
  auto data = [&](LPCWSTR type, WORD id, DWORD* size) -> const BYTE* {
    HRSRC found = FindResourceW(module.Get(), MAKEINTRESOURCEW(id), type);
    if (!found) return nullptr;
    *size = SizeofResource(module.Get(), found);
    return static_cast<const BYTE*>(LockResource(LoadResource(module.Get(), found)));
  };
  DWORD size = 0;
  if (const BYTE* group = data(RT_GROUP_ICON, 1, &size); group && size >= 6) {
    WORD count = 0;
    std::memcpy(&count, group + 4, sizeof count);
    for (WORD i = 0; i < count && 6 + (i + 1) * sizeof(GroupEntry) <= size; ++i) {
      GroupEntry e{};
      std::memcpy(&e, group + 6 + i * sizeof(GroupEntry), sizeof e);
      DWORD imageSize = 0;
      const BYTE* image = data(RT_ICON, e.id, &imageSize);
      bool png = image && imageSize >= 8 && std::memcmp(image, "\x89PNG\r\n\x1a\n", 8) == 0;
      images.push_back({e.width ? e.width : 256, e.bitCount, png});
    }
  }
  return images;
}

TEST(WindowAccess, ProgramsCarryTheIconInEverySize) {
  for (const char* program : {"TOL_SETUP_EXE", "TOL_STARTNOTE_EXE"}) {
    SCOPED_TRACE(program);
    std::set<int> sizes;
    for (const IconImage& image : ProgramIcon(scenario::PathFromEnvironment(program))) {
      sizes.insert(image.size);
      EXPECT_EQ(image.bits, 32) << image.size;
      EXPECT_TRUE(image.png) << image.size;
    }
    EXPECT_EQ(sizes, (std::set<int>{16, 24, 32, 48, 256}));
    // The system makes an icon of each size from its PNG image.
    const std::wstring exe = toltest::Wide(scenario::PathFromEnvironment(program));
    const win32::UniqueModule module(
        LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
    ASSERT_NE(module.Get(), nullptr);
    for (int size : sizes) {
      const win32::UniqueIcon icon(
          static_cast<HICON>(LoadImageW(module.Get(), MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, 0)));
      ICONINFO info{};
      BITMAP bitmap{};
      ASSERT_NE(icon.Get(), nullptr) << size;
      ASSERT_TRUE(GetIconInfo(icon.Get(), &info)) << size;
      const win32::UniqueGdi<HBITMAP> color(info.hbmColor), mask(info.hbmMask);
      GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
      EXPECT_EQ(bitmap.bmWidth, size);
    }
  }
}

}  // namespace
