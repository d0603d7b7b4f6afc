/*
 * Prints how Windows maps code page 932 to UTF-16: one SB line for the single bytes from 0x80,
 * then one L line per lead byte. 0000 stands where no single UTF-16 unit comes back.
 */
#include <windows.h>
#include <cstdio>
int main() {
  // single bytes 0x80..0xFF
  printf("SB");
  for (int b = 0x80; b <= 0xFF; ++b) {
    char c = (char)b; wchar_t w[4] = {0};
    int n = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, &c, 1, w, 4);
    printf(" %04X", n == 1 ? w[0] : 0);
  }
  printf("\n");
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!IsDBCSLeadByteEx(932, lead)) continue;
    printf("L%02X", lead);
    for (int t = 0x40; t <= 0xFC; ++t) {
      // Trail 0x7F gets no column, which leaves 188 values on each L line.
      if (t == 0x7F) continue;
      char c[2] = {(char)lead, (char)t}; wchar_t w[4] = {0};
      int n = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, c, 2, w, 4);
      printf(" %04X", n == 1 ? w[0] : 0);
    }
    printf("\n");
  }
  return 0;
}
