#pragma once
// The little-endian sample containers the PCM driver reads and writes.
// Integers travel between them left-justified in 32 bits, so widening and
// narrowing are shifts: narrowing keeps the top bits (truncates), as FFmpeg
// does between its integer sample formats. Floats travel as doubles in
// [-1, 1).

#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/common/Endian.h"

namespace trackfuse::pcm {

inline int32_t ShiftLeft(int32_t v, unsigned nBits) {
  return static_cast<int32_t>(static_cast<uint32_t>(v) << nBits);
}

struct U8 {
  static constexpr bool kFloat = false;
  static constexpr unsigned kBytes = 1;
  static int32_t Load(const uint8_t* p) { return ShiftLeft(int32_t{p[0]} - 0x80, 24); }
  static void Store(uint8_t* p, int32_t v) { p[0] = static_cast<uint8_t>((v >> 24) + 0x80); }
};

struct S16 {
  static constexpr bool kFloat = false;
  static constexpr unsigned kBytes = 2;
  static int32_t Load(const uint8_t* p) {
    return ShiftLeft(static_cast<int16_t>(endian::GetLE16(p)), 16);
  }
  static void Store(uint8_t* p, int32_t v) { endian::PutLE16(p, static_cast<uint16_t>(v >> 16)); }
};

struct S24 {
  static constexpr bool kFloat = false;
  static constexpr unsigned kBytes = 3;
  static int32_t Load(const uint8_t* p) {
    return static_cast<int32_t>((uint32_t{p[0]} << 8) | (uint32_t{p[1]} << 16) |
                                (uint32_t{p[2]} << 24));
  }
  static void Store(uint8_t* p, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    p[0] = static_cast<uint8_t>(u >> 8);
    p[1] = static_cast<uint8_t>(u >> 16);
    p[2] = static_cast<uint8_t>(u >> 24);
  }
};

struct S32 {
  static constexpr bool kFloat = false;
  static constexpr unsigned kBytes = 4;
  static int32_t Load(const uint8_t* p) { return static_cast<int32_t>(endian::GetLE32(p)); }
  static void Store(uint8_t* p, int32_t v) { endian::PutLE32(p, static_cast<uint32_t>(v)); }
};

struct F32 {
  static constexpr bool kFloat = true;
  static constexpr unsigned kBytes = 4;
  static double Load(const uint8_t* p) {
    const uint32_t u = endian::GetLE32(p);
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
  }
};

struct F64 {
  static constexpr bool kFloat = true;
  static constexpr unsigned kBytes = 8;
  static double Load(const uint8_t* p) {
    const uint64_t u = uint64_t{endian::GetLE32(p)} | (uint64_t{endian::GetLE32(p + 4)} << 32);
    double d;
    std::memcpy(&d, &u, sizeof d);
    return d;
  }
};

// A real sample as a left-justified integer of nValidBits significant bits:
// scaled by 2^(nValidBits-1), rounded half to even, clipped. For 16 bits this
// is FFmpeg's float-to-s16 conversion.
inline int32_t QuantizeReal(double x, unsigned nValidBits) {
  const double full = std::ldexp(1.0, static_cast<int>(nValidBits) - 1);
  double scaled = x * full;
  if (!(scaled >= -full)) scaled = std::isnan(scaled) ? 0.0 : -full; // also NaN
  if (scaled > full - 1) scaled = full - 1;
  const auto q = static_cast<int64_t>(std::nearbyint(scaled));
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(q) << (32 - nValidBits)));
}

inline double IntToReal(int32_t v) { return std::ldexp(static_cast<double>(v), -31); }

} // namespace trackfuse::pcm
