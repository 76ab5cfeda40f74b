#include "domain/float48.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "base/program_end.h"
#include "domain/float48_bits.h"

using namespace float48_bits;

bool Float48IsZero(const Float48& v) {
  return v.Bytes[0] == 0;
}

bool Float48IsNegative(const Float48& v) {
  return !Float48IsZero(v) && (v.Bytes[5] & 0x80) != 0;
}

bool Float48Equal(const Float48& a, const Float48& b) {
  return Float48Compare(a, b) == 0;
}

int Float48Compare(const Float48& a, const Float48& b) {
  const int signA = Float48IsZero(a) ? 0 : (Float48IsNegative(a) ? -1 : 1);
  const int signB = Float48IsZero(b) ? 0 : (Float48IsNegative(b) ? -1 : 1);
  if (signA != signB) return signA < signB ? -1 : 1;
  if (signA == 0) return 0;
  const Unpacked ua = Unpack(a);
  const Unpacked ub = Unpack(b);
  int magnitude = 0;
  if (ua.Exp2 != ub.Exp2) {
    magnitude = ua.Exp2 < ub.Exp2 ? -1 : 1;
  } else if (ua.Mantissa != ub.Mantissa) {
    magnitude = ua.Mantissa < ub.Mantissa ? -1 : 1;
  }
  return signA * magnitude;
}

double Float48ToDouble(const Float48& v) {
  if (Float48IsZero(v)) return 0.0;
  const Unpacked u = Unpack(v);
  const double magnitude = std::ldexp(static_cast<double>(u.Mantissa), u.Exp2);
  return u.Negative ? -magnitude : magnitude;
}

Float48 Float48FromInt(int64_t v) {
  if (v == 0) return Float48Zero;
  const uint64_t magnitude =
      v < 0 ? uint64_t{0} - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  return NormalizeTruncate(v < 0, magnitude, 0);
}

Float48 Float48Add(const Float48& a, const Float48& b) {
  if (Float48IsZero(a)) return Float48IsZero(b) ? Float48Zero : b;
  if (Float48IsZero(b)) return a;
  Unpacked big = Unpack(a);
  Unpacked small = Unpack(b);
  if (small.Exp2 > big.Exp2 || (small.Exp2 == big.Exp2 && small.Mantissa > big.Mantissa)) {
    std::swap(big, small);
  }
  const bool subtract = big.Negative != small.Negative;
  const int shift = big.Exp2 - small.Exp2;
  // The larger operand sits 64 bits up, so a gap of up to 64 bits is summed exactly. With a
  // wider gap the smaller operand stays below the at least 63 bits that truncation drops:
  // a sum keeps the larger operand, a difference loses one unit of the last kept bit, and a
  // stand-in of 1 gives exactly that.
  const U128 high = U128{big.Mantissa} << 64;
  const U128 low = shift <= 64 ? U128{small.Mantissa} << (64 - shift) : U128{1};
  const U128 sum = subtract ? high - low : high + low;
  if (sum == 0) return Float48Zero;
  return NormalizeTruncate(big.Negative, sum, big.Exp2 - 64);
}

Float48 Float48Sub(const Float48& a, const Float48& b) {
  if (Float48IsZero(b)) return Float48IsZero(a) ? Float48Zero : a;
  Float48 negated = b;
  negated.Bytes[5] = static_cast<uint8_t>(negated.Bytes[5] ^ 0x80);
  return Float48Add(a, negated);
}

Float48 Float48Mul(const Float48& a, const Float48& b) {
  if (Float48IsZero(a) || Float48IsZero(b)) return Float48Zero;
  const Unpacked ua = Unpack(a);
  const Unpacked ub = Unpack(b);
  return NormalizeTruncate(ua.Negative != ub.Negative, U128{ua.Mantissa} * ub.Mantissa,
                           ua.Exp2 + ub.Exp2);
}

Float48 Float48Div(const Float48& a, const Float48& b) {
  if (Float48IsZero(b)) EndProgram(CodeFloatOverflow);
  if (Float48IsZero(a)) return Float48Zero;
  const Unpacked ua = Unpack(a);
  const Unpacked ub = Unpack(b);
  // A 41- or 40-bit floor quotient; truncating it further stays the floor of the exact one.
  const U128 quotient = (U128{ua.Mantissa} << 40) / ub.Mantissa;
  return NormalizeTruncate(ua.Negative != ub.Negative, quotient, ua.Exp2 - ub.Exp2 - 40);
}
