/*
 * Computes SHA-256 digests of a byte string or of a file read in 64 KB chunks. Update gathers
 * bytes into a 64-byte block and compresses each full block into the eight-word state, through the
 * processor's SHA instructions on x86-64 when CPUID reports them, else through portable rounds.
 * HexDigest feeds the padding and length through Update itself, so it finishes the object's state
 * and each object gives one digest.
 */
#include "platform/Sha256.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace {
#if defined(__x86_64__)
// Whether the processor has the SHA extensions (CPUID leaf 7, EBX) and
// SSE4.1 (leaf 1, ECX). Asked of CPUID itself: not every compiler knows
// "sha" as a feature name of __builtin_cpu_supports.
bool HasShaInstructions() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_SSE4_1))
    return false;
  return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & bit_SHA);
}
#endif

// Read one per round by the portable path and four at a time by the instruction path, whose
// aligned loads need this 16-byte alignment: each group of four starts 16 bytes after the last.
alignas(16) constexpr std::array<std::uint32_t, 64> K = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

#if defined(__x86_64__)
// The target attribute lets this one function use the SHA and SSE4.1 intrinsics in a build for the
// baseline processor; Compress calls it only once HasShaInstructions has said yes.
__attribute__((target("sha,sse4.1"))) void CompressWithShaInstructions(std::uint32_t *state,
                                                                       const unsigned char *data) {
  const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  // The round instruction takes the state as two registers, one of A, B, E, F and one of C, D, G,
  // H, so the words in FState order are regrouped here and put back before the store.
  __m128i tmp = _mm_loadu_si128(reinterpret_cast<const __m128i *>(state));
  __m128i state1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(state + 4));
  tmp = _mm_shuffle_epi32(tmp, 0xB1);               // CDAB
  state1 = _mm_shuffle_epi32(state1, 0x1B);         // EFGH
  __m128i state0 = _mm_alignr_epi8(tmp, state1, 8); // ABEF
  state1 = _mm_blend_epi16(state1, tmp, 0xF0);      // CDGH
  const __m128i abefSave = state0, cdghSave = state1;

  // A ring of four registers of four message words each: group i sits in w[i % 4], the first four
  // come from the block, and each later one is derived from the four before it and overwrites the
  // oldest.
  __m128i w[4];
  for (int i = 0; i < 16; ++i) {
    __m128i &current = w[i % 4];
    if (i < 4) {
      current = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(data + 16 * i)), byteSwap);
    } else {
      // W[i..i+3] from the four groups before it.
      const __m128i &previous = w[(i + 3) % 4];
      __m128i next = _mm_sha256msg1_epu32(current, w[(i + 1) % 4]);
      next = _mm_add_epi32(next, _mm_alignr_epi8(previous, w[(i + 2) % 4], 4));
      current = _mm_sha256msg2_epu32(next, previous);
    }
    // Each pass runs four of the 64 rounds: the first rnds2 uses the low two words of message, and
    // the shuffle moves its high two words down for the second.
    __m128i message =
        _mm_add_epi32(current, _mm_load_si128(reinterpret_cast<const __m128i *>(K.data() + 4 * i)));
    state1 = _mm_sha256rnds2_epu32(state1, state0, message);
    message = _mm_shuffle_epi32(message, 0x0E);
    state0 = _mm_sha256rnds2_epu32(state0, state1, message);
  }
  state0 = _mm_add_epi32(state0, abefSave);
  state1 = _mm_add_epi32(state1, cdghSave);

  tmp = _mm_shuffle_epi32(state0, 0x1B);       // FEBA
  state1 = _mm_shuffle_epi32(state1, 0xB1);    // DCHG
  state0 = _mm_blend_epi16(tmp, state1, 0xF0); // DCBA
  state1 = _mm_alignr_epi8(state1, tmp, 8);    // HGFE
  _mm_storeu_si128(reinterpret_cast<__m128i *>(state), state0);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(state + 4), state1);
}
#endif

inline std::uint32_t Rotr(std::uint32_t x, int n) {
  return (x >> n) | (x << (32 - n));
}

class Sha256 {
public:
  // FLength counts every byte passed in; for 100 bytes the first 64 are compressed and 36 wait in
  // FBlock with FFill at 36.
  void Update(const unsigned char *data, size_t size) {
    FLength += size;
    while (size > 0) {
      const size_t take = std::min(size, 64 - FFill);
      std::copy(data, data + take, FBlock.begin() + FFill);
      FFill += take;
      data += take;
      size -= take;
      if (FFill == 64) {
        Compress(FBlock.data());
        FFill = 0;
      }
    }
  }

  std::string HexDigest() {
    // Taken before padding, because the padding goes through Update and raises FLength too.
    const std::uint64_t bits = FLength * 8;
    const unsigned char pad = 0x80, zero = 0;
    Update(&pad, 1);
    // Pads until 8 bytes remain in the block; with 60 bytes hashed, 0x80 goes at 60, three zeros
    // fill and compress that block, and 56 zeros start the next, so the length lands in a second
    // block.
    while (FFill != 56)
      Update(&zero, 1);
    unsigned char length[8];
    for (int i = 0; i < 8; ++i)
      length[i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
    // The eight big-endian length bytes bring FFill to 64, so this Update compresses the last
    // block.
    Update(length, 8);
    std::string hex;
    char buf[9];
    for (std::uint32_t h : FState) {
      std::snprintf(buf, sizeof buf, "%08x", h);
      hex += buf;
    }
    return hex;
  }

private:
  void Compress(const unsigned char *p) {
#if defined(__x86_64__)
    // The processor's SHA instructions hash an 18 MB attachment several
    // times faster than the portable rounds below.
    static const bool hasShaInstructions = HasShaInstructions();
    if (hasShaInstructions) {
      CompressWithShaInstructions(FState.data(), p);
      return;
    }
#endif
    CompressPortable(p);
  }

  void CompressPortable(const unsigned char *p) {
    std::uint32_t w[64];
    for (int i = 0; i < 16; ++i)
      w[i] = std::uint32_t(p[4 * i]) << 24 | std::uint32_t(p[4 * i + 1]) << 16 |
             std::uint32_t(p[4 * i + 2]) << 8 | p[4 * i + 3];
    for (int i = 16; i < 64; ++i) {
      const std::uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      const std::uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    auto [a, b, c, d, e, f, g, h] = FState;
    for (int i = 0; i < 64; ++i) {
      const std::uint32_t t1 =
          h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + K[i] + w[i];
      const std::uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      h = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    const std::uint32_t add[8] = {a, b, c, d, e, f, g, h};
    for (int i = 0; i < 8; ++i)
      FState[i] += add[i];
  }

  std::array<std::uint32_t, 8> FState = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                         0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::array<unsigned char, 64> FBlock{};
  size_t FFill = 0;
  std::uint64_t FLength = 0;
};
} // namespace

namespace mv {
std::string Sha256Hex(const std::string &bytes) {
  Sha256 sha;
  sha.Update(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
  return sha.HexDigest();
}

std::string Sha256OfFile(const std::string &diskPath) {
  std::ifstream in(diskPath, std::ios::binary);
  if (!in)
    return std::string();
  Sha256 sha;
  std::vector<char> buffer(1 << 16);
  // The last read stops short at the end of the file, but gcount still holds its bytes, so they
  // are hashed before the loop ends.
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    sha.Update(reinterpret_cast<const unsigned char *>(buffer.data()), static_cast<size_t>(in.gcount()));
  }
  return sha.HexDigest();
}
} // namespace mv
