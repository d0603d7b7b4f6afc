// UTF-8 to the platform's wide strings, for the tests.
#pragma once

#include <string>
#include <string_view>

#include "setup/script/textcodec.h"

namespace toltest {

inline std::wstring Wide(std::string_view utf8) {
  std::u16string u = tol::Utf8ToUtf16(utf8);
  return std::wstring(u.begin(), u.end());
}

inline std::string Narrow(std::wstring_view wide) {
  return tol::Utf16ToUtf8(std::u16string(wide.begin(), wide.end()));
}

}  // namespace toltest
