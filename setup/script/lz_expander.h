// Expanding the platform's LZ form from bytes in memory, piece by piece: for files that
// are read from inside the program's own file, which the platform's LZ functions (they read
// a whole file from its start) cannot reach.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tol {

class LzExpander {
 public:
  LzExpander();
  // Takes the next compressed bytes (those after the header) and appends what they expand
  // to. Bytes may be cut anywhere between two calls.
  void Feed(std::string_view compressed, std::string& out);

 private:
  void Put(std::uint8_t byte, std::string& out);
  std::array<std::uint8_t, 4096> window_;
  std::size_t position_;
  unsigned flags_ = 0;
  int flagBits_ = 0;
  int pairFirst_ = -1;  // the first byte of a back reference whose second has not come
};

}  // namespace tol
