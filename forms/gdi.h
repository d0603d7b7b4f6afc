// The fonts and brushes of the forms, and how a layout names a font.
#pragma once

#include <windows.h>

#include <string>

#include "win32/edge.h"

namespace forms {

using Font = win32::UniqueGdi<HFONT>;
using Brush = win32::UniqueGdi<HBRUSH>;

// A font as the layouts describe it: face, character height in pixels at 96 DPI.
struct FontSpec {
  std::string face = "ＭＳ Ｐゴシック";
  int pixelHeight = 12;
  bool italic = false;
  BYTE charset = SHIFTJIS_CHARSET;
};

}  // namespace forms
