// Writing the checker's UTF-8 text to standard output and standard error: on a Windows
// console as wide characters, everywhere else as UTF-8 bytes.
#pragma once

#include <string_view>

namespace check {

void WriteOut(std::string_view utf8);
void WriteErr(std::string_view utf8);

}  // namespace check
