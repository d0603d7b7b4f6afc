/*
 * Writes the header, then packs the data greedily: at each position it takes the longest earlier
 * match that the hash chains offer, or else one literal byte. A flag byte leads each group of up
 * to eight items, a set bit marking a literal and a clear one a match. AAAAA gives, after the
 * header, the bytes 01 41 F0 F1: a literal A, then four bytes copied from position 0.
 */
#include "tools/compress/lzcompress.h"

#include <cstdint>
#include <vector>

#include "setup/install/lzheader.h"

namespace lzc {
namespace {

constexpr std::size_t kWindow = 4096;
constexpr std::size_t kStart = kWindow - 16;  // where the expander writes its first byte
constexpr std::size_t kMinMatch = 3;
constexpr std::size_t kMaxMatch = 18;
// A source 4078 back lies 18 slots ahead in the ring, so even the longest copy ends before it
// could overwrite its own source.
constexpr std::size_t kMaxDistance = kWindow - kMaxMatch;
constexpr int kMaxChain = 48;

std::uint32_t Hash(const unsigned char* p) { return ((p[0] << 10) ^ (p[1] << 5) ^ p[2]) & 0x7FFF; }

}  // namespace

std::string Compress(std::string_view data, char lastChar) {
  std::string out;
  out.reserve(data.size() + data.size() / 8 + 16);
  out = tol::kLzMagic;
  out += 'A';
  out += lastChar;
  auto size = static_cast<std::uint32_t>(data.size());
  for (int i = 0; i < 4; ++i) out += static_cast<char>((size >> (8 * i)) & 0xFF);

  const auto* in = reinterpret_cast<const unsigned char*>(data.data());
  const std::size_t n = data.size();
  // Chains of earlier positions with the same hash; only the last window's positions can
  // be matched, so the links live in a ring of the window's size.
  std::vector<std::int64_t> head(0x8000, -1);
  std::vector<std::int64_t> prev(kWindow, -1);

  std::size_t flagAt = 0;
  // A full count makes the first round open a flag byte; empty data never gets there and yields
  // the header alone.
  int items = 8;
  std::size_t pos = 0;
  auto insert = [&](std::size_t at) {
    if (at + kMinMatch > n) return;
    std::uint32_t h = Hash(in + at);
    prev[at % kWindow] = head[h];
    head[h] = static_cast<std::int64_t>(at);
  };
  while (pos < n) {
    if (items == 8) {
      flagAt = out.size();
      out += '\0';
      items = 0;
    }
    std::size_t bestLen = 0, bestFrom = 0;
    if (pos + kMinMatch <= n) {
      std::size_t limit = std::min(kMaxMatch, n - pos);
      std::int64_t candidate = head[Hash(in + pos)];
      for (int chain = 0; candidate >= 0 && chain < kMaxChain; ++chain) {
        std::size_t from = static_cast<std::size_t>(candidate);
        if (pos - from > kMaxDistance) break;
        // The source may run on into the bytes being matched, which lets one byte repeat into a
        // run.
        std::size_t len = 0;
        while (len < limit && in[from + len] == in[pos + len]) ++len;
        if (len > bestLen) {
          bestLen = len;
          bestFrom = from;
          if (len == limit) break;
        }
        std::int64_t next = prev[from % kWindow];
        if (next >= candidate) break;  // the ring slot was taken by a later position
        candidate = next;
      }
    }
    if (bestLen >= kMinMatch) {
      // A match is stored as a ring slot, not as a distance: position 20 is slot 4100 % 4096 = 4.
      // The slot takes 12 bits and the length less 3 the other four.
      std::size_t ring = (kStart + bestFrom) % kWindow;
      out += static_cast<char>(ring & 0xFF);
      out += static_cast<char>(((ring >> 4) & 0xF0) | (bestLen - kMinMatch));
      // Positions inside the match are entered too, so that later matches can start there.
      for (std::size_t i = 0; i < bestLen; ++i) insert(pos + i);
      pos += bestLen;
    } else {
      out[flagAt] = static_cast<char>(static_cast<unsigned char>(out[flagAt]) | (1u << items));
      out += static_cast<char>(in[pos]);
      insert(pos);
      ++pos;
    }
    ++items;
  }
  return out;
}

std::string CompressedName(std::string_view name) {
  std::string result(name);
  if (result.empty()) return "_";
  result.back() = '_';
  return result;
}

}  // namespace lzc
