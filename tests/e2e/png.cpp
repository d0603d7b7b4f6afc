/*
 * Builds a complete PNG in memory and writes it to disk in one go. WritePng checks the sizes, puts
 * a filter byte before each row and hands the rows to StoredZlib, which frames them as a zlib
 * stream. PutChunk then wraps header, image data and end marker with length and checksum, in that
 * order, after the eight signature bytes. The helpers append to a growing byte vector, and the one
 * lasting state is the CRC table, built on the first call.
 */
#include "e2e/png.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <string_view>

#include "common/testfiles.h"

namespace e2e {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Inverting on entry and on exit lets a result be passed back in as crc: the CRC of A, given as
// crc for B, yields the CRC of A followed by B.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void PutBig32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void PutChunk(Bytes& out, std::string_view type, const Bytes& data) {
  // The length counts the data alone, not the type or the CRC, so IEND writes 0 here.
  PutBig32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t typeAt = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  PutBig32(out, Crc32(out.data() + typeAt, out.size() - typeAt));  // over type and data
}

// The rows with their filter byte (0: none), as a zlib stream of stored deflate blocks.
Bytes StoredZlib(const Bytes& raw) {
  Bytes z = {0x78, 0x01};  // deflate, 32 KiB window; (0x78 * 256 + 0x01) % 31 == 0
  std::size_t at = 0;
  do {
    // A stored block holds at most 65535 bytes: 70000 bytes become one block of 65535 with flag 0
    // and one of 4465 with flag 1. Empty input still gets one final block of length 0, because the
    // loop tests at its end.
    const std::size_t n = std::min<std::size_t>(raw.size() - at, 0xFFFF);
    const bool last = at + n == raw.size();
    z.push_back(last ? 1 : 0);  // BFINAL, BTYPE 00 (stored)
    const std::uint16_t len = static_cast<std::uint16_t>(n);
    // The complement is computed as int, so the cast cuts it back to 16 bits: 0x1171 gives 0xEE8E.
    const std::uint16_t nlen = static_cast<std::uint16_t>(~len);
    for (std::uint16_t v : {len, nlen}) {  // little-endian
      z.push_back(static_cast<std::uint8_t>(v));
      z.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at), raw.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  } while (at < raw.size());
  std::uint32_t a = 1, b = 0;  // Adler-32 of the uncompressed data
  for (std::uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  PutBig32(z, b << 16 | a);
  return z;
}

}  // namespace

bool WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb) {
  // The factors are widened before multiplying, so the product is not formed in int. A 2 x 2
  // picture needs exactly 12 bytes.
  if (width <= 0 || height <= 0 || rgb.size() != std::size_t(width) * std::size_t(height) * 3) return false;
  const std::size_t stride = std::size_t(width) * 3;
  Bytes raw;
  raw.reserve((stride + 1) * std::size_t(height));
  for (std::size_t row = 0; row < std::size_t(height); ++row) {
    raw.push_back(0);
    const auto from = rgb.begin() + static_cast<std::ptrdiff_t>(row * stride);
    raw.insert(raw.end(), from, from + static_cast<std::ptrdiff_t>(stride));
  }
  Bytes header;
  PutBig32(header, static_cast<std::uint32_t>(width));
  PutBig32(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter choice, no interlace
  Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PutChunk(file, "IHDR", header);
  PutChunk(file, "IDAT", StoredZlib(raw));
  PutChunk(file, "IEND", {});
  std::ofstream out(toltest::PathFromUtf8(path), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  // Flushing first brings late write errors into the stream state; a failed open also ends here as
  // false.
  return static_cast<bool>(out.flush());
}

}  // namespace e2e
