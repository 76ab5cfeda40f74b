#include "core/float48.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "core/program_end.h"

namespace {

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

// --- Exact unsigned big integers for the decimal conversions: little-endian 32-bit limbs,
// no leading zero limbs (zero is the empty vector).
using Big = std::vector<uint32_t>;

void Trim(Big& a) {
  while (!a.empty() && a.back() == 0) a.pop_back();
}

void MulAddSmall(Big& a, uint32_t mul, uint32_t add) {
  uint64_t carry = add;
  for (uint32_t& limb : a) {
    const uint64_t t = uint64_t{limb} * mul + carry;
    limb = static_cast<uint32_t>(t);
    carry = t >> 32;
  }
  if (carry != 0) a.push_back(static_cast<uint32_t>(carry));
}

// a * base^count, base^chunk fitting one limb.
void MulPower(Big& a, uint32_t base, uint32_t chunkPower, int chunk, int64_t count) {
  if (a.empty()) return;
  for (; count >= chunk; count -= chunk) MulAddSmall(a, chunkPower, 0);
  uint32_t rest = 1;
  for (; count > 0; --count) rest *= base;
  if (rest != 1) MulAddSmall(a, rest, 0);
}

void MulPow10(Big& a, int64_t count) {
  MulPower(a, 10, 1000000000u, 9, count);
}
void MulPow5(Big& a, int64_t count) {
  MulPower(a, 5, 1220703125u, 13, count);
}

int64_t BitLength(const Big& a) {
  if (a.empty()) return 0;
  return static_cast<int64_t>(a.size() - 1) * 32 + (32 - std::countl_zero(a.back()));
}

Big ShiftLeft(const Big& a, int64_t bits) {
  if (a.empty()) return a;
  const auto limbs = static_cast<size_t>(bits / 32);
  const auto rem = static_cast<int>(bits % 32);
  Big out(limbs, 0);
  out.reserve(limbs + a.size() + 1);
  uint32_t carry = 0;
  for (const uint32_t limb : a) {
    out.push_back(rem == 0 ? limb : (limb << rem) | carry);
    carry = rem == 0 ? 0 : limb >> (32 - rem);
  }
  if (carry != 0) out.push_back(carry);
  return out;
}

Big ShiftRight(const Big& a, int64_t bits) {
  const auto limbs = static_cast<size_t>(bits / 32);
  if (limbs >= a.size()) return Big{};
  const auto rem = static_cast<int>(bits % 32);
  Big out(a.begin() + static_cast<std::ptrdiff_t>(limbs), a.end());
  if (rem != 0) {
    for (size_t i = 0; i < out.size(); ++i) {
      const uint32_t high = i + 1 < out.size() ? out[i + 1] << (32 - rem) : 0;
      out[i] = (out[i] >> rem) | high;
    }
  }
  Trim(out);
  return out;
}

int Compare(const Big& a, const Big& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (size_t i = a.size(); i-- > 0;) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

// a -= b, with a >= b.
void Subtract(Big& a, const Big& b) {
  int64_t borrow = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    int64_t t = int64_t{a[i]} - borrow - (i < b.size() ? int64_t{b[i]} : 0);
    borrow = t < 0 ? 1 : 0;
    if (t < 0) t += int64_t{1} << 32;
    a[i] = static_cast<uint32_t>(t);
  }
  Trim(a);
}

// floor(num / den) for a quotient known to be below 2^41.
uint64_t SmallQuotient(Big num, const Big& den) {
  uint64_t q = 0;
  for (int bit = 40; bit >= 0; --bit) {
    const Big shifted = ShiftLeft(den, bit);
    if (Compare(num, shifted) >= 0) {
      Subtract(num, shifted);
      q |= uint64_t{1} << bit;
    }
  }
  return q;
}

uint64_t Low64(const Big& a) {
  uint64_t v = 0;
  for (size_t i = std::min<size_t>(a.size(), 2); i-- > 0;) v = (v << 32) | a[i];
  return v;
}

std::string BigToDecimal(Big a) {
  std::string digits;
  while (!a.empty()) {
    uint64_t rem = 0;
    for (size_t i = a.size(); i-- > 0;) {
      const uint64_t cur = (rem << 32) | a[i];
      a[i] = static_cast<uint32_t>(cur / 1000000000u);
      rem = cur % 1000000000u;
    }
    Trim(a);
    for (int i = 0; i < 9 && (!a.empty() || rem != 0); ++i) {
      digits.push_back(static_cast<char>('0' + rem % 10));
      rem /= 10;
    }
  }
  std::reverse(digits.begin(), digits.end());
  return digits;
}

void AppendDigits(Big& a, std::string_view digits) {
  for (const char c : digits) {
    const uint32_t d = (c >= '0' && c <= '9') ? static_cast<uint32_t>(c - '0') : 0;
    MulAddSmall(a, 10, d);
  }
}

// Digits of IntDigits followed by FracDigits from the first non-zero one on.
int64_t SignificantDigits(std::string_view intDigits, std::string_view fracDigits) {
  int64_t count = 0;
  for (const std::string_view part : {intDigits, fracDigits}) {
    for (const char c : part) {
      if (count > 0 || c != '0') ++count;
    }
  }
  return count;
}

std::string U128ToDecimal(U128 v) {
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

constexpr uint64_t kPow10[20] = {1ULL,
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

}  // namespace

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

// The decimal is truncated toward zero to 40 bits, not rounded to nearest: that is what the
// format's known constants are. 1.0E-38 is stored as 02 53 ED DC C7 59, whose exact
// mantissa lies 0.78 ulp above that pattern, so only truncation gives it (nearest would end
// in ...54); 1.0E+37 (FB BB 1A C2 BD 70) and every fractional grade point (2.7 and 1.7 lie
// 0.8 and 0.6 ulp above theirs) are truncations too. Converting typed numbers the same way
// keeps them equal to numbers stored by the same rule, and matches the truncating arithmetic.
DecimalStatus DecimalToFloat48(bool Negative, std::string_view IntDigits,
                               std::string_view FracDigits, int Exponent10, Float48& Out) {
  Big n;
  AppendDigits(n, IntDigits);
  AppendDigits(n, FracDigits);
  if (n.empty()) {
    Out = Float48Zero;
    return DecimalStatus::Ok;
  }
  const int64_t exp10 = int64_t{Exponent10} - static_cast<int64_t>(FracDigits.size());
  // With this many significant digits the value lies in [10^(digits-1+exp10),
  // 10^(digits+exp10)); far outside the range there is no need to build the powers.
  const int64_t digits = SignificantDigits(IntDigits, FracDigits);
  if (digits - 1 + exp10 >= 39) return DecimalStatus::Overflow;  // >= 1E39 > 2^127
  if (digits + exp10 <= -39) {                                   // < 1E-39 < 2^-128
    Out = Float48Zero;
    return DecimalStatus::Ok;
  }

  uint64_t mantissa;
  int64_t topExp2;  // binary exponent of the mantissa's leading bit
  if (exp10 >= 0) {
    MulPow10(n, exp10);
    const int64_t bits = BitLength(n);
    mantissa = bits >= 40 ? Low64(ShiftRight(n, bits - 40)) : Low64(n) << (40 - bits);
    topExp2 = bits - 1;
  } else {
    Big den{1};
    MulPow10(den, -exp10);
    // Scale so that the floor quotient has 40 or 41 bits.
    const int64_t scale = 40 - BitLength(n) + BitLength(den);
    const Big num = scale >= 0 ? ShiftLeft(n, scale) : ShiftRight(n, -scale);
    uint64_t q = SmallQuotient(num, den);
    int64_t exp2 = -scale;
    if (q >= (uint64_t{1} << 40)) {
      q >>= 1;
      ++exp2;
    }
    mantissa = q;
    topExp2 = exp2 + 39;
  }
  const int64_t exponentByte = topExp2 + 129;
  if (exponentByte > 255) return DecimalStatus::Overflow;
  if (exponentByte < 1) {
    Out = Float48Zero;
    return DecimalStatus::Ok;
  }
  Out = Pack(Negative, static_cast<int>(exponentByte), mantissa);
  return DecimalStatus::Ok;
}

std::string Float48ToFixed(const Float48& v, int Decimals) {
  const int places = std::max(Decimals, 0);  // a negative count prints no decimals
  U128 intPart = 0;
  std::string fraction(static_cast<size_t>(places), '0');
  bool minus = false;
  if (!Float48IsZero(v)) {
    const Unpacked u = Unpack(v);
    // Every value below 2^127, so the integer part always fits 128 bits.
    const int shift = u.Exp2 < 0 ? -u.Exp2 : 0;
    intPart = u.Exp2 >= 0 ? U128{u.Mantissa} << u.Exp2
                          : (shift >= 64 ? U128{0} : U128{u.Mantissa >> shift});
    const uint64_t frac =
        shift == 0 ? 0 : (shift >= 64 ? u.Mantissa : u.Mantissa & ((uint64_t{1} << shift) - 1));
    bool carry = false;
    if (frac != 0 && places < 20) {
      // frac / 2^shift scaled by 10^places, rounded half up, in 128 bits.
      const U128 scaled = U128{frac} * kPow10[places];
      const U128 rounded = shift >= 128 ? U128{0} : (scaled + (U128{1} << (shift - 1))) >> shift;
      auto r = static_cast<uint64_t>(rounded);
      if (r == kPow10[places]) {
        carry = true;
        r = 0;
      }
      for (int i = places - 1; i >= 0; --i) {
        fraction[static_cast<size_t>(i)] = static_cast<char>('0' + r % 10);
        r /= 10;
      }
    } else if (frac != 0) {
      // Exact expansion: frac / 2^shift = frac * 5^shift / 10^shift, shift digits long.
      Big scaled{static_cast<uint32_t>(frac), static_cast<uint32_t>(frac >> 32)};
      Trim(scaled);
      MulPow5(scaled, shift);
      std::string exact = BigToDecimal(scaled);
      exact.insert(0, static_cast<size_t>(shift) - exact.size(), '0');
      const auto keep = std::min(static_cast<size_t>(places), exact.size());
      fraction.replace(0, keep, exact, 0, keep);
      if (exact.size() > keep && exact[keep] >= '5') {
        size_t i = keep;
        while (i > 0 && fraction[i - 1] == '9') fraction[--i] = '0';
        if (i == 0) {
          carry = true;
        } else {
          ++fraction[i - 1];
        }
      }
    }
    if (carry) ++intPart;
    minus = u.Negative && (intPart != 0 || fraction.find_first_not_of('0') != std::string::npos);
  }
  std::string out = minus ? "-" : "";
  out += U128ToDecimal(intPart);
  if (places > 0) {
    out.push_back('.');
    out += fraction;
  }
  return out;
}

namespace {
constexpr int MaxDecimalExponent = 63;
bool IsDecimalDigit(char c) {
  return c >= '0' && c <= '9';
}
}  // namespace

RealParse ParseReal(std::string_view Text) {
  const size_t n = Text.size();
  auto fail = [](size_t at) { return RealParse{static_cast<int>(at) + 1, Float48Zero}; };
  auto digitsFrom = [&](size_t& i) {
    size_t start = i;
    while (i < n && IsDecimalDigit(Text[i])) ++i;
    return Text.substr(start, i - start);
  };

  size_t i = 0;
  while (i < n && Text[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (Text[i] == '+' || Text[i] == '-')) negative = Text[i++] == '-';
  std::string_view intDigits = digitsFrom(i);
  if (intDigits.empty()) return fail(i);
  std::string_view fracDigits;
  if (i < n && Text[i] == '.') {
    ++i;
    fracDigits = digitsFrom(i);
    if (fracDigits.empty()) return fail(i);
  }
  int exponent = 0;
  if (i < n && (Text[i] == 'E' || Text[i] == 'e')) {
    ++i;
    bool expNegative = false;
    if (i < n && (Text[i] == '+' || Text[i] == '-')) expNegative = Text[i++] == '-';
    if (i == n || !IsDecimalDigit(Text[i])) return fail(i);
    for (; i < n && IsDecimalDigit(Text[i]); ++i) {
      exponent = exponent * 10 + (Text[i] - '0');
      if (exponent > MaxDecimalExponent) return fail(i);
    }
    if (expNegative) exponent = -exponent;
  }
  if (i < n) return fail(i);

  RealParse out{0, Float48Zero};
  if (DecimalToFloat48(negative, intDigits, fracDigits, exponent, out.Value) ==
      DecimalStatus::Overflow)
    return RealParse{1, Float48Zero};
  return out;
}
