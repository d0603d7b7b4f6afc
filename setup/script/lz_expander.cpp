#include "setup/script/lz_expander.h"

namespace tol {
namespace {

constexpr std::size_t kWindowMask = 4095;

}  // namespace

// The window starts filled with blanks, and the first byte goes 16 places before its end.
LzExpander::LzExpander() : position_(4096 - 16) { window_.fill(' '); }

void LzExpander::Put(std::uint8_t byte, std::string& out) {
  out += static_cast<char>(byte);
  window_[position_] = byte;
  position_ = (position_ + 1) & kWindowMask;
}

void LzExpander::Feed(std::string_view compressed, std::string& out) {
  for (unsigned char c : compressed) {
    if (flagBits_ == 0) {  // a flag byte: one bit for each of the next eight items, lowest first
      flags_ = c;
      flagBits_ = 8;
      continue;
    }
    if (flags_ & 1) {  // a byte as it is
      Put(c, out);
    } else if (pairFirst_ < 0) {
      pairFirst_ = c;
      continue;  // the item is complete with its second byte
    } else {  // a back reference: 12 bits of place, 4 bits of length less three
      std::size_t from = static_cast<std::size_t>(pairFirst_) | (static_cast<std::size_t>(c & 0xF0) << 4);
      const int length = (c & 0x0F) + 3;
      for (int i = 0; i < length; ++i) Put(window_[(from + i) & kWindowMask], out);
      pairFirst_ = -1;
    }
    flags_ >>= 1;
    --flagBits_;
  }
}

}  // namespace tol
