// Prints every BMP character that the platform's LCMapStringW upper-cases to another
// character, as "lower upper" in hexadecimal. Input of tools/make_upper_table.py.
#include <windows.h>
#include <cstdio>

int main() {
  for (unsigned u = 1; u < 0x10000; ++u) {
    if (u >= 0xD800 && u < 0xE000) continue;
    wchar_t in = static_cast<wchar_t>(u);
    wchar_t out[4] = {0, 0, 0, 0};
    int n = LCMapStringW(LOCALE_SYSTEM_DEFAULT, LCMAP_UPPERCASE, &in, 1, out, 4);
    if (n == 1 && out[0] != in) std::printf("%04X %04X\n", u, static_cast<unsigned>(out[0]));
  }
  return 0;
}
