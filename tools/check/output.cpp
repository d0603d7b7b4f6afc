/*
 * Writes UTF-8 bytes unchanged to the standard streams, flushing after each call so that output
 * appears at once.
 */
#include "tools/check/output.h"

#include <cstdio>

namespace check {

void WriteOut(std::string_view utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  std::fflush(stdout);
}

void WriteErr(std::string_view utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), stderr);
  std::fflush(stderr);
}

}  // namespace check
