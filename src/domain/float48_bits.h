#pragma once
// The bit packing of Float48, shared by its arithmetic and its text forms and by no one
// else: the six bytes as one number, unpacking into sign, binary exponent and 40-bit
// mantissa, packing back, truncation to 40 bits, and 128-bit decimal printing.
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/program_end.h"
#include "domain/float48.h"

namespace float48_bits {

__extension__ typedef unsigned __int128 U128;

constexpr uint64_t kHiddenBit = uint64_t{1} << 39;
constexpr uint64_t kFractionMask = kHiddenBit - 1;
// Value = Mantissa * 2^Exp2 with the mantissa in [2^39, 2^40): Exp2 = byte 0 - 129 - 39.
constexpr int kExpOffset = 168;

struct Unpacked {
  bool Negative;
  int Exp2;
  uint64_t Mantissa;
};

// The six bytes as one little-endian number, byte 0 lowest. On a little-endian host the
// bytes move as a 4- and a 2-byte access, the same split in which a Float48 is copied, so
// a value just stored is read back without a store-forwarding stall.
[[gnu::always_inline]] inline uint64_t LoadBytes(const Float48& v) {
  if constexpr (std::endian::native == std::endian::little) {
    uint32_t low;
    uint16_t high;
    std::memcpy(&low, v.Bytes, 4);
    std::memcpy(&high, v.Bytes + 4, 2);
    return low | uint64_t{high} << 32;
  } else {
    uint64_t all = 0;
    for (int i = 5; i >= 0; --i) all = (all << 8) | v.Bytes[i];
    return all;
  }
}

[[gnu::always_inline]] inline Float48 StoreBytes(uint64_t all) {
  Float48 out;
  if constexpr (std::endian::native == std::endian::little) {
    const auto low = static_cast<uint32_t>(all);
    const auto high = static_cast<uint16_t>(all >> 32);
    std::memcpy(out.Bytes, &low, 4);
    std::memcpy(out.Bytes + 4, &high, 2);
  } else {
    for (uint8_t& b : out.Bytes) {
      b = static_cast<uint8_t>(all);
      all >>= 8;
    }
  }
  return out;
}

[[gnu::always_inline]] inline Unpacked Unpack(const Float48& v) {
  const uint64_t all = LoadBytes(v);
  const uint64_t word = all >> 8;
  return Unpacked{(word >> 39) != 0, static_cast<int>(all & 0xFF) - kExpOffset,
                  (word & kFractionMask) | kHiddenBit};
}

[[gnu::always_inline]] inline Float48 Pack(bool negative, int exponentByte, uint64_t mantissa) {
  const uint64_t word = (mantissa & kFractionMask) | (negative ? kHiddenBit : 0);
  return StoreBytes(static_cast<uint64_t>(exponentByte) | word << 8);
}

[[gnu::always_inline]] inline int TopBit(U128 x) {
  const auto hi = static_cast<uint64_t>(x >> 64);
  if (hi != 0) return 127 - std::countl_zero(hi);
  return 63 - std::countl_zero(static_cast<uint64_t>(x));
}

// Truncates the exact value R * 2^exp2 (R > 0) toward zero to 40 significant bits.
[[gnu::always_inline]] inline Float48 NormalizeTruncate(bool negative, U128 r, int exp2) {
  const int top = TopBit(r);
  uint64_t mantissa;
  if (top >= 39) {
    mantissa = static_cast<uint64_t>(r >> (top - 39));
  } else {
    mantissa = static_cast<uint64_t>(r) << (39 - top);
  }
  const int exponentByte = exp2 + (top - 39) + kExpOffset;
  if (exponentByte > 255) EndProgram(CodeFloatOverflow);
  if (exponentByte < 1) return Float48Zero;
  return Pack(negative, exponentByte, mantissa);
}

// The decimal digits of v (at least one).
inline std::string U128ToDecimal(U128 v) {
  if (v == 0) return "0";
  char buf[40];
  int n = 0;
  while (v != 0) {
    buf[n++] = static_cast<char>('0' + static_cast<int>(v % 10));
    v /= 10;
  }
  std::string out;
  out.reserve(static_cast<size_t>(n) + 24);
  while (n > 0) out.push_back(buf[--n]);
  return out;
}

inline constexpr uint64_t kPow10[20] = {1ULL,
                                        10ULL,
                                        100ULL,
                                        1000ULL,
                                        10000ULL,
                                        100000ULL,
                                        1000000ULL,
                                        10000000ULL,
                                        100000000ULL,
                                        1000000000ULL,
                                        10000000000ULL,
                                        100000000000ULL,
                                        1000000000000ULL,
                                        10000000000000ULL,
                                        100000000000000ULL,
                                        1000000000000000ULL,
                                        10000000000000000ULL,
                                        100000000000000000ULL,
                                        1000000000000000000ULL,
                                        10000000000000000000ULL};

}  // namespace float48_bits
