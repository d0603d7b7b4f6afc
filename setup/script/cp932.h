// The Shift-JIS (code page 932) mapping to UTF-16, as the platform maps it: the lead
// bytes of two-byte characters, the single bytes 0x80-0xFF, and the two-byte table. 0 marks
// a byte or byte pair that is not a character. The Windows build asks the system's own
// code page 932 for it (explicitly, whatever the system's code page is), which keeps the
// program small; other builds carry the same mapping as a generated table.
#pragma once

#include <cstddef>

namespace tol {

struct Cp932Mapping {
  static constexpr std::size_t kMaxLeads = 60;
  unsigned char leads[kMaxLeads];
  std::size_t leadCount;
  char16_t single[128];              // bytes 0x80-0xFF
  char16_t pairs[kMaxLeads][188];    // rows in the order of leads; trail bytes 0x40-0x7E, 0x80-0xFC
};

const Cp932Mapping& Cp932();

// The generated table (cp932_table.inc) that builds other than Windows use, for tests that
// hold it against the platform.
const Cp932Mapping& GeneratedCp932();

}  // namespace tol
