// SHA-256 as the standard (FIPS 180-4) defines it: 64-byte blocks, eight
// 32-bit words of state, the length in bits at the end of the padding. On a
// processor with the SHA instructions (x86-64 since about 2017) the blocks
// go through them, about ten times as fast: a month's state file of tens of
// megabytes takes a few hundredths of a second instead of a few tenths.
#include "file/sha256.h"

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

#include <algorithm>
#include <cstring>

#include "file/blocks.h"

namespace rt {
namespace {

// Turns a stream of bytes into a SHA-256 digest in hex. update() hands whole 64-byte blocks to
// blocks() and keeps the remainder in pending_ for the next call; blocks() sends them through
// blocks_with_sha() or block(), which advance the same h_ and read the same round constants, so
// the two can be mixed with no change in the digest. hex() pads through update(), reads h_ out and
// resets, so one object can hash several messages in turn. sha256_of_file() drives this with a
// file's contents.
constexpr std::uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// n must lie between 1 and 31: with 0 the left shift would be by 32, which is undefined for a
// 32-bit word.
constexpr std::uint32_t rotr(std::uint32_t x, int n) {
  return (x >> n) | (x << (32 - n));
}

#if defined(__x86_64__)

bool cpu_has_sha() {
  unsigned a, b, c, d;
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d) || !(b & (1u << 29))) return false;
  // The byte shuffles and the blend need SSSE3 and SSE4.1.
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  return (c & bit_SSSE3) && (c & bit_SSE4_1);
}

// `count` blocks through the SHA instructions: the state as two lanes of
// four words (ABEF and CDGH), four rounds a step, the message schedule of
// the step made from the four before it.
__attribute__((target("sha,sse4.1,ssse3"))) void blocks_with_sha(std::uint32_t* h,
                                                                 const unsigned char* p,
                                                                 size_t count) {
  // Reverses the bytes within each 32-bit word, as the message is big-endian and the lanes are
  // little-endian: bytes 61 62 63 80 become the word 0x61626380.
  const __m128i kSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  __m128i tmp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h));
  __m128i state1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + 4));
  tmp = _mm_shuffle_epi32(tmp, 0xB1);                // CDAB
  state1 = _mm_shuffle_epi32(state1, 0x1B);          // EFGH
  __m128i state0 = _mm_alignr_epi8(tmp, state1, 8);  // ABEF
  state1 = _mm_blend_epi16(state1, tmp, 0xF0);       // CDGH
  for (; count > 0; --count, p += 64) {
    // The rounds overwrite both lanes, and the state from before the block must be added back
    // after them.
    const __m128i abef = state0, cdgh = state1;
    __m128i w[4];
#pragma GCC unroll 16
    // Sixteen steps of four rounds make the 64. w is a ring of the last sixteen schedule words: at
    // i = 4, w[0] holds words 0 to 3 and is overwritten with words 16 to 19.
    for (int i = 0; i < 16; ++i) {
      if (i < 4) {
        w[i] =
            _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i)), kSwap);
      } else {
        __m128i next = _mm_sha256msg1_epu32(w[i % 4], w[(i + 1) % 4]);
        // Adds the words seven places back, which straddle two vectors: for words 16 to 19 these
        // are 9 to 12, taken from w[2] and w[3].
        next = _mm_add_epi32(next, _mm_alignr_epi8(w[(i + 3) % 4], w[(i + 2) % 4], 4));
        w[i % 4] = _mm_sha256msg2_epu32(next, w[(i + 3) % 4]);
      }
      __m128i msg = _mm_add_epi32(
          w[i % 4], _mm_loadu_si128(reinterpret_cast<const __m128i*>(kRound + 4 * i)));
      // Each instruction does two rounds with the low two words of msg and returns the new ABEF;
      // the old ABEF then serves as CDGH. So the lanes swap roles here and swap back on the next
      // line, where the shuffle brings the upper two words down.
      state1 = _mm_sha256rnds2_epu32(state1, state0, msg);
      state0 = _mm_sha256rnds2_epu32(state0, state1, _mm_shuffle_epi32(msg, 0x0E));
    }
    state0 = _mm_add_epi32(state0, abef);
    state1 = _mm_add_epi32(state1, cdgh);
  }
  // Back to the word order of h_, so that block() and hex() can read the state.
  tmp = _mm_shuffle_epi32(state0, 0x1B);        // FEBA
  state1 = _mm_shuffle_epi32(state1, 0xB1);     // DCHG
  state0 = _mm_blend_epi16(tmp, state1, 0xF0);  // DCBA
  state1 = _mm_alignr_epi8(state1, tmp, 8);     // HGFE
  _mm_storeu_si128(reinterpret_cast<__m128i*>(h), state0);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(h + 4), state1);
}

#endif

}  // namespace

Sha256::Sha256(bool processor_instructions) {
#if defined(__x86_64__)
  // Static, so the processor is asked once, by the first object made.
  static const bool has_sha = cpu_has_sha();
  with_sha_ = processor_instructions && has_sha;
#else
  (void)processor_instructions;
#endif
  reset();
}

bool Sha256::uses_processor_instructions() const {
  return with_sha_;
}

void Sha256::blocks(const unsigned char* p, size_t count) {
#if defined(__x86_64__)
  if (with_sha_) {
    blocks_with_sha(h_.data(), p, count);
    return;
  }
#endif
  for (; count > 0; --count, p += 64) block(p);
}

void Sha256::reset() {
  h_ = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
        0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  pending_size_ = 0;
  length_ = 0;
}

void Sha256::block(const unsigned char* p) {
  std::uint32_t w[64];
  // Built byte by byte, so p needs no alignment; the casts keep a byte of 0x80 or more from
  // overflowing int when shifted by 24.
  for (int i = 0; i < 16; ++i)
    w[i] = std::uint32_t(p[4 * i]) << 24 | std::uint32_t(p[4 * i + 1]) << 16 |
           std::uint32_t(p[4 * i + 2]) << 8 | std::uint32_t(p[4 * i + 3]);
  for (int i = 16; i < 64; ++i) {
    std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
    std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  std::uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3], e = h_[4], f = h_[5], g = h_[6],
                h = h_[7];
  for (int i = 0; i < 64; ++i) {
    std::uint32_t t1 =
        h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
    std::uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  h_[0] += a;
  h_[1] += b;
  h_[2] += c;
  h_[3] += d;
  h_[4] += e;
  h_[5] += f;
  h_[6] += g;
  h_[7] += h;
}

void Sha256::update(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t n = bytes.size();
  length_ += n;
  if (pending_size_ > 0) {
    size_t take = std::min(n, pending_.size() - pending_size_);
    std::memcpy(pending_.data() + pending_size_, p, take);
    pending_size_ += take;
    p += take;
    n -= take;
    // Without this return the code below would set pending_size_ to 0 and lose the bytes collected
    // so far.
    if (pending_size_ < pending_.size()) return;
    blocks(pending_.data(), 1);
    pending_size_ = 0;
  }
  blocks(p, n / 64);
  p += n / 64 * 64;
  n %= 64;
  std::memcpy(pending_.data(), p, n);
  pending_size_ = n;
}

std::string Sha256::hex() {
  // Taken before the padding goes through update(), which adds to length_ as well.
  const std::uint64_t bits = length_ * 8;
  // 72 bytes is the longest tail: with 56 bytes pending the length no longer fits in this block,
  // so pad is 120 - 56 = 64, plus 8. With 55 pending, pad is 1, just the 0x80.
  unsigned char tail[72] = {0x80};
  // Padding to 56 bytes past a block's start, then the length in bits.
  size_t pad = (pending_size_ < 56 ? 56 : 120) - pending_size_;
  for (int i = 0; i < 8; ++i)
    tail[pad + size_t(i)] = static_cast<unsigned char>(bits >> (56 - 8 * i));
  update(std::string_view(reinterpret_cast<const char*>(tail), pad + 8));
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(64);
  for (std::uint32_t word : h_)
    for (int shift = 28; shift >= 0; shift -= 4) out += kDigits[(word >> shift) & 0xf];
  reset();
  return out;
}

// On failure hex is left untouched, while size holds the bytes hashed up to then.
bool sha256_of_file(const std::string& path, std::string& hex, long long& size, std::string& why) {
  Sha256 h;
  size = 0;
  if (!read_blocks(
          path,
          [&](std::string_view b) {
            h.update(b);
            size += static_cast<long long>(b.size());
          },
          why))
    return false;
  hex = h.hex();
  return true;
}

}  // namespace rt
