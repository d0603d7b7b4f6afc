// The program's own code page 932 and upper-case tables against the platform's
// conversions, for every character they cover.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "setup/script/cp932.h"
#include "setup/script/mapstring.h"
#include "setup/script/textcodec.h"
#include "wide.h"

namespace {

// The platform's decoding of bytes, or "" when it refuses them.
std::string PlatformDecode(const std::string& bytes) {
  // Four units leave room for bytes that decode to more than one character. Such a result fails
  // the n == 1 test and comes back as "", just like a refusal.
  wchar_t out[4] = {};
  // MB_ERR_INVALID_CHARS makes the call return 0 for bytes outside the code page; without it they
  // would be replaced and look decoded.
  int n = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), out, 4);
  return n == 1 ? toltest::Narrow(std::wstring_view(out, 1)) : std::string();
}

TEST(PlatformTables, ShiftJisDecodingMatchesThePlatform) {
  int compared = 0;
  for (int b = 0x80; b <= 0xFF; ++b) {
    std::string bytes(1, static_cast<char>(b));
    // A lead byte alone is half a character, so it waits for the pairs of the second loop.
    if (tol::IsShiftJisLeadByte(static_cast<unsigned char>(b))) continue;
    std::string platform = PlatformDecode(bytes);
    if (platform.empty()) continue;  // 0xA0, 0xFD-0xFF: refused by the decoder, see the table
    EXPECT_EQ(tol::ShiftJisToUtf8(bytes), platform) << "byte " << b;
    ++compared;
  }
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    EXPECT_EQ(tol::IsShiftJisLeadByte(static_cast<unsigned char>(lead)), IsDBCSLeadByteEx(932, static_cast<BYTE>(lead)) != 0)
        << "lead " << lead;
    if (!tol::IsShiftJisLeadByte(static_cast<unsigned char>(lead))) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      // 0x7F is no trail byte in Shift-JIS. Without it 0x40 to 0xFC gives 188 trails, the column
      // count of the pairs table below.
      if (trail == 0x7F) continue;
      std::string bytes{static_cast<char>(lead), static_cast<char>(trail)};
      std::string platform = PlatformDecode(bytes);
      bool clean = true;
      std::string ours = tol::ShiftJisToUtf8(bytes, &clean);
      if (platform.empty()) {
        // For a refused pair only the flag is compared, since the platform gives no text to hold
        // ours against.
        EXPECT_FALSE(clean) << lead << "," << trail;
      } else {
        EXPECT_EQ(ours, platform) << lead << "," << trail;
        ++compared;
      }
    }
  }
  // A floor on the pairs really compared: were the platform to refuse everything, the loops would
  // skip their way to a pass.
  EXPECT_GT(compared, 7000);
}

// The generated table that the other builds carry is the platform's, entry for entry.
TEST(PlatformTables, GeneratedShiftJisTableIsThePlatforms) {
  const tol::Cp932Mapping& generated = tol::GeneratedCp932();
  const tol::Cp932Mapping& platform = tol::Cp932();
  // Fatal, because the loops below index both tables up to this one count.
  ASSERT_EQ(generated.leadCount, platform.leadCount);
  EXPECT_EQ(generated.leadCount, 60u);
  for (std::size_t i = 0; i < generated.leadCount; ++i) EXPECT_EQ(generated.leads[i], platform.leads[i]) << i;
  for (int b = 0; b < 128; ++b) EXPECT_EQ(generated.single[b], platform.single[b]) << "byte " << 0x80 + b;
  // The 60 * 188 = 11280 cells are summed into one number, so a shifted table gives one failure
  // instead of thousands.
  int differing = 0;
  for (std::size_t row = 0; row < generated.leadCount; ++row)
    for (int col = 0; col < 188; ++col) differing += generated.pairs[row][col] != platform.pairs[row][col];
  EXPECT_EQ(differing, 0);
}

TEST(PlatformTables, ShiftJisEncodingMatchesThePlatform) {
  int encodable = 0;
  for (unsigned u = 1; u < 0x10000; ++u) {
    // Half of a surrogate pair is no character and has no UTF-8 form, so it can't be handed to our
    // side.
    if (u >= 0xD800 && u < 0xE000) continue;
    wchar_t w = static_cast<wchar_t>(u);
    char bytes[4] = {};
    BOOL usedDefault = FALSE;
    // Without WC_NO_BEST_FIT_CHARS the platform would swap in similar characters and call them
    // encodable. What it still can't encode shows in usedDefault.
    int n = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, &w, 1, bytes, 4, nullptr, &usedDefault);
    auto ours = tol::Utf8ToShiftJis(toltest::Narrow(std::wstring_view(&w, 1)));
    if (n <= 0 || usedDefault) {
      EXPECT_FALSE(ours.has_value()) << "U+" << std::hex << u;
    } else {
      // Fatal, because the next line reads the optional's value.
      ASSERT_TRUE(ours.has_value()) << "U+" << std::hex << u;
      EXPECT_EQ(*ours, std::string(bytes, n)) << "U+" << std::hex << u;
      ++encodable;
    }
  }
  EXPECT_GT(encodable, 7000);
}

TEST(PlatformTables, UpperCaseMatchesThePlatform) {
  int mapped = 0;
  for (unsigned u = 1; u < 0x10000; ++u) {
    if (u >= 0xD800 && u < 0xE000) continue;
    wchar_t in = static_cast<wchar_t>(u);
    wchar_t out[4] = {};
    int n = LCMapStringW(LOCALE_SYSTEM_DEFAULT, LCMAP_UPPERCASE, &in, 1, out, 4);
    // One unit in must give one unit out; the comparisons below look at out[0] alone.
    ASSERT_EQ(n, 1);
    std::string text = toltest::Narrow(std::wstring_view(&in, 1));
    EXPECT_EQ(tol::MapString(text, tol::kMapUpperCase), toltest::Narrow(std::wstring_view(out, 1)))
        << "U+" << std::hex << u;
    if (out[0] != in) ++mapped;
  }
  EXPECT_GT(mapped, 1000);
  // A whole mixed text, as the install and uninstall runs compare paths.
  const std::wstring path = L"c:\\program files\\\xFF54\x03B1\x0436\\readme.txt";
  wchar_t upper[64] = {};
  // With an explicit length the output gets no terminating null, so n is what bounds the text in
  // the next line.
  int n = LCMapStringW(LOCALE_SYSTEM_DEFAULT, LCMAP_UPPERCASE, path.c_str(), static_cast<int>(path.size()), upper, 64);
  EXPECT_EQ(tol::MapString(toltest::Narrow(path), tol::kMapUpperCase), toltest::Narrow(std::wstring_view(upper, n)));
}

}  // namespace
