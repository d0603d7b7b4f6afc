// Owners of GDI objects: move-only, each deletes its object once.
#pragma once

#include <windows.h>

#include <string>
#include <utility>

namespace forms {

template <class H>
class GdiObject {
 public:
  GdiObject() = default;
  explicit GdiObject(H h) : h_(h) {}
  ~GdiObject() { Reset(); }
  GdiObject(GdiObject&& other) noexcept : h_(std::exchange(other.h_, nullptr)) {}
  GdiObject& operator=(GdiObject&& other) noexcept {
    if (this != &other) {
      Reset();
      h_ = std::exchange(other.h_, nullptr);
    }
    return *this;
  }
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;

  H Get() const { return h_; }
  void Reset(H h = nullptr) {
    if (h_) DeleteObject(h_);
    h_ = h;
  }

 private:
  H h_ = nullptr;
};

using Font = GdiObject<HFONT>;
using Brush = GdiObject<HBRUSH>;

// A font as the layouts describe it: face, character height in pixels at 96 DPI.
struct FontSpec {
  std::string face = "ＭＳ Ｐゴシック";
  int pixelHeight = 12;
  bool italic = false;
  BYTE charset = SHIFTJIS_CHARSET;
};

}  // namespace forms
