#include <windows.h>

#include "cp932.h"

namespace tol {
namespace {

// One character of code page 932 as the system maps it; 0 when the bytes are none.
char16_t Decode(const char* bytes, int length) {
  wchar_t w[4] = {};
  int n = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes, length, w, 4);
  return n == 1 ? static_cast<char16_t>(w[0]) : 0;
}

}  // namespace

// Built on the heap at first use: as a static object it would take its size in the file.
const Cp932Mapping& Cp932() {
  static const Cp932Mapping& mapping = *[] {
    auto* built = new Cp932Mapping{};
    Cp932Mapping& m = *built;
    for (int b = 0x80; b <= 0xFF; ++b) {
      const char c = static_cast<char>(b);
      m.single[b - 0x80] = Decode(&c, 1);
    }
    // Single bytes that a strict decoder refuses but the code page maps to private use
    // characters, as Windows does when not asked to refuse them.
    m.single[0xA0 - 0x80] = 0xF8F0;
    m.single[0xFD - 0x80] = 0xF8F1;
    m.single[0xFE - 0x80] = 0xF8F2;
    m.single[0xFF - 0x80] = 0xF8F3;
    for (int lead = 0x81; lead <= 0xFC && m.leadCount < Cp932Mapping::kMaxLeads; ++lead) {
      if (!IsDBCSLeadByteEx(932, static_cast<BYTE>(lead))) continue;
      char16_t* row = m.pairs[m.leadCount];
      m.leads[m.leadCount++] = static_cast<unsigned char>(lead);
      for (int trail = 0x40, col = 0; trail <= 0xFC; ++trail) {
        if (trail == 0x7F) continue;
        const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        row[col++] = Decode(pair, 2);
      }
    }
    return built;
  }();
  return mapping;
}

}  // namespace tol
