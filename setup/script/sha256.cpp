/*
 * Computes SHA-256 over input that may arrive in pieces of any size. Update gathers bytes into
 * 64-byte blocks and passes them to Blocks, which picks the processor's instructions or the
 * portable Block; Final adds the padding and writes out the state. Both ways keep the eight state
 * words in the same layout between calls, so either can continue what the other began. Between
 * calls buffered_ stays below 64.
 */
#include "setup/script/sha256.h"

#include <algorithm>
#include <cstring>

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#include <cpuid.h>
#include <immintrin.h>
// Other processors and compilers build only the portable Block.
#define TOL_SHA_INSTRUCTIONS 1
#endif

namespace tol {
namespace {

constexpr std::uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr std::array<std::uint32_t, 8> kStart = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// n must be 1 to 31: a shift by 32 bits, as n = 0 would cause, is undefined.
constexpr std::uint32_t Rotate(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

void Block(std::array<std::uint32_t, 8>& state_, const std::uint8_t* p) {
  std::uint32_t w[64];
  // The bytes are joined by shifts, most significant first, so the result doesn't depend on the
  // machine's byte order or on the alignment of p.
  for (int i = 0; i < 16; ++i)
    w[i] = (std::uint32_t(p[4 * i]) << 24) | (std::uint32_t(p[4 * i + 1]) << 16) | (std::uint32_t(p[4 * i + 2]) << 8) |
           std::uint32_t(p[4 * i + 3]);
  for (int i = 16; i < 64; ++i) {
    const std::uint32_t s0 = Rotate(w[i - 15], 7) ^ Rotate(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const std::uint32_t s1 = Rotate(w[i - 2], 17) ^ Rotate(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  std::uint32_t e = state_[4], f = state_[5], g = state_[6], h = state_[7];
  for (int i = 0; i < 64; ++i) {
    const std::uint32_t t1 = h + (Rotate(e, 6) ^ Rotate(e, 11) ^ Rotate(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
    const std::uint32_t t2 = (Rotate(a, 2) ^ Rotate(a, 13) ^ Rotate(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  // The working variables are added to the old state, not stored over it; this chains each block
  // to the ones before.
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
  state_[4] += e;
  state_[5] += f;
  state_[6] += g;
  state_[7] += h;
}

#ifdef TOL_SHA_INSTRUCTIONS
// Whether the processor has the SHA extensions (and the SSE levels that go with them).
bool HasShaInstructions() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  const bool sse = (c & (1u << 9)) && (c & (1u << 19));  // SSSE3, SSE4.1
  // The leaf 7 query fails on processors without that leaf, which then count as having no SHA
  // instructions.
  if (!sse || !__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
  return (b & (1u << 29)) != 0;
}

// The same compression by the processor's SHA instructions, several times as fast. The
// state is held as two registers: A, B, E, F and C, D, G, H (highest lane first).
__attribute__((target("sha,sse4.1,ssse3"))) void BlocksByInstructions(std::array<std::uint32_t, 8>& state,
                                                                       const std::uint8_t* p, std::size_t count) {
  // Reverses the bytes within each 32-bit word, as the message is big-endian and x86 loads are
  // little-endian.
  const __m128i swap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);  // big-endian words
  __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0]));
  __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4]));
  dcba = _mm_shuffle_epi32(dcba, 0xB1);                // C D A B
  hgfe = _mm_shuffle_epi32(hgfe, 0x1B);                // E F G H
  __m128i abef = _mm_alignr_epi8(dcba, hgfe, 8);       // A B E F
  __m128i cdgh = _mm_blend_epi16(hgfe, dcba, 0xF0);    // C D G H
  for (; count > 0; --count, p += 64) {
    // Kept for the addition after the 64 rounds.
    const __m128i savedAbef = abef, savedCdgh = cdgh;
    __m128i w[4];
    for (int i = 0; i < 4; ++i)
      w[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i)), swap);
#pragma GCC unroll 16
    for (int group = 0; group < 16; ++group) {
      // w is a ring of the last four groups. From group 4 on, words still holds the group four
      // back, which is replaced by the new one.
      __m128i& words = w[group & 3];
      if (group >= 4) {
        // Words 4g..4g+3 of the schedule from the four groups before.
        const __m128i& back1 = w[(group - 1) & 3];
        const __m128i& back2 = w[(group - 2) & 3];
        const __m128i& back3 = w[(group - 3) & 3];
        __m128i next = _mm_sha256msg1_epu32(words, back3);
        // Adds the words seven places back: for group 4, words 9 to 12, taken from across back2 (8
        // to 11) and back1 (12 to 15).
        next = _mm_add_epi32(next, _mm_alignr_epi8(back1, back2, 4));
        words = _mm_sha256msg2_epu32(next, back1);
      }
      __m128i wk = _mm_add_epi32(words, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&kRound[4 * group])));
      // Each instruction does two rounds and returns the new A, B, E, F, while the old A, B, E, F
      // serve as the new C, D, G, H. The two variables therefore swap roles here, and the second
      // call swaps them back.
      cdgh = _mm_sha256rnds2_epu32(cdgh, abef, wk);
      // The round instruction reads only the two low words of wk, so the two high ones are moved
      // down for the next two rounds.
      wk = _mm_shuffle_epi32(wk, 0x0E);
      abef = _mm_sha256rnds2_epu32(abef, cdgh, wk);
    }
    abef = _mm_add_epi32(abef, savedAbef);
    cdgh = _mm_add_epi32(cdgh, savedCdgh);
  }
  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);  // A B E F reversed
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  // Undoes the lane order of the load, so that state[0] to state[7] are A to H again.
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), _mm_blend_epi16(feba, dchg, 0xF0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), _mm_alignr_epi8(dchg, feba, 8));
}
#endif

}  // namespace

namespace {
// One setting for all Sha256 objects. It is a plain bool, so change it only while no other thread
// is hashing.
bool processorInstructions = true;
}  // namespace

bool Sha256::UseProcessorInstructions(bool use) {
  const bool before = processorInstructions;
  processorInstructions = use;
  return before;
}

Sha256::Sha256() : state_(kStart) {}

void Sha256::Blocks(const std::uint8_t* blocks, std::size_t count) {
#ifdef TOL_SHA_INSTRUCTIONS
  // The processor is asked once, at the first call; the switch is read on every call, so a change
  // takes effect at the next one.
  static const bool instructions = HasShaInstructions();
  if (instructions && processorInstructions) {
    BlocksByInstructions(state_, blocks, count);
    return;
  }
#endif
  for (; count > 0; --count, blocks += 64) Block(state_, blocks);
}

void Sha256::Update(const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  length_ += size;
  // Tops up a partly filled block first. With 60 bytes waiting and 10 new ones, 4 complete the
  // block and the other 6 are stored below.
  if (buffered_ > 0) {
    const std::size_t take = std::min(size, buffer_.size() - buffered_);
    std::memcpy(buffer_.data() + buffered_, p, take);
    buffered_ += take;
    p += take;
    size -= take;
    // The return is needed while the block isn't full: going on would set buffered_ to 0 and lose
    // the waiting bytes.
    if (buffered_ < buffer_.size()) return;
    Blocks(buffer_.data(), 1);
    buffered_ = 0;
  }
  // Whole blocks are compressed straight from the caller's memory, without a copy; only the rest
  // is buffered.
  Blocks(p, size / 64);
  p += size / 64 * 64;
  size %= 64;
  std::memcpy(buffer_.data(), p, size);
  buffered_ = size;
}

Digest Sha256::Final() {
  // Taken before the padding, because Update adds the padding bytes to length_ as well.
  const std::uint64_t bits = length_ * 8;
  const std::uint8_t one = 0x80, zero = 0;
  // After the 0x80 byte, zeros run up to position 56, so the 8 length bytes end the block exactly.
  // "abc" gets 52 zeros and a length of 24 bits. With 60 bytes waiting, the zeros fill that block
  // and continue into a second.
  Update(&one, 1);
  while (buffered_ != 56) Update(&zero, 1);
  std::uint8_t tail[8];
  for (int i = 0; i < 8; ++i) tail[i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
  // Completes the last block, which makes Update compress it; only then is state_ the result.
  Update(tail, 8);
  Digest digest;
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<std::uint8_t>(state_[i] >> (24 - 8 * j));
  *this = Sha256();
  return digest;
}

Digest Sha256Of(std::string_view bytes) {
  Sha256 sha;
  sha.Update(bytes);
  return sha.Final();
}

// Writes two digits for each byte, leading zero included, so the text has 64 characters.
std::string DigestHex(const Digest& digest) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::uint8_t b : digest) {
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

}  // namespace tol
