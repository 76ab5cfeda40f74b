#include "domain/float48_text.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "domain/float48_bits.h"

using namespace float48_bits;

namespace {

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

}  // namespace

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

// --- The shortest decimal that reads back to the same six bytes.

namespace {

// The stored value is truncated from any decimal in [m, m + 1) * 2^exp2, so the text is the
// shortest decimal in that interval. Digits receives its significant digits, and the
// result is the power of ten of the last one.

// Values with a binary point inside 128 bits: c = ceil(m * 10^k / 2^s) for the smallest k
// with c * 2^s < (m + 1) * 10^k. False when the products would not fit.
bool ShortestFast(uint64_t m, int s, uint64_t& Digits, int& Exponent10) {
  if (s <= 0 || s >= 128) return false;
  U128 pow10 = 1;
  for (int k = 0; k <= 24; ++k, pow10 *= 10) {
    const U128 low = U128{m} * pow10;
    const U128 c = (low + ((U128{1} << s) - 1)) >> s;
    if ((c << s) < low + pow10) {
      if ((c >> 64) != 0) return false;
      auto whole = static_cast<uint64_t>(c);
      int exp = -k;
      while (whole % 10 == 0 && whole != 0) {
        whole /= 10;
        ++exp;
      }
      Digits = whole;
      Exponent10 = exp;
      return true;
    }
  }
  return false;
}

// The exact decimal of m * 2^exp2 with exactly Places digits after the point (none for a
// whole number), as digits alone.
std::string ExactDigits(uint64_t m, int exp2, int Places) {
  if (exp2 >= 0)  // below 2^128 for every Float48
    return U128ToDecimal(U128{m} << exp2).append(static_cast<size_t>(Places), '0');
  std::string text = Float48ToFixed(Pack(false, exp2 + kExpOffset, m), Places);
  if (const size_t dot = text.find('.'); dot != std::string::npos) text.erase(dot, 1);
  return text;
}

// Any value: the bounds as exact decimal digit strings, then the candidate with the most
// trailing zeros.
void ShortestExact(uint64_t m, int exp2, std::string& Digits, int& Exponent10) {
  const int places = exp2 < 0 ? -exp2 : 0;
  const std::string low = ExactDigits(m, exp2, places);
  // m + 1 may be 2^40: the same value as 2^39 one binary place up.
  const bool carry = m + 1 == (uint64_t{1} << 40);
  const std::string high =
      carry ? ExactDigits((m + 1) / 2, exp2 + 1, places) : ExactDigits(m + 1, exp2, places);
  std::string lowPadded(high.size() - low.size(), '0');
  lowPadded += low;
  const size_t n = high.size();
  for (size_t zeros = n; zeros-- > 0;) {
    std::string c = lowPadded.substr(0, n - zeros);
    const bool restNonZero = lowPadded.find_first_not_of('0', n - zeros) != std::string::npos;
    if (restNonZero) {
      size_t i = c.size();
      while (i > 0 && c[i - 1] == '9') c[--i] = '0';
      if (i == 0) continue;  // the carry makes it longer than the upper bound
      ++c[i - 1];
    }
    std::string whole = c;
    whole.append(zeros, '0');
    if (whole >= high) continue;
    const size_t first = c.find_first_not_of('0');
    if (first == std::string::npos) continue;
    size_t last = c.find_last_not_of('0');
    Digits = c.substr(first, last + 1 - first);
    Exponent10 = static_cast<int>(zeros + (c.size() - 1 - last)) - places;
    return;
  }
  Digits.assign(1, '0');  // not reached: the lower bound itself always qualifies
  Exponent10 = 0;
}

}  // namespace

char* WriteFloat48Shortest(char* Out, const Float48& v) {
  if (Float48IsZero(v)) {
    *Out++ = '0';
    return Out;
  }
  const Unpacked p = Unpack(v);
  const int s = -p.Exp2;
  if (s >= 0 && s < 40 && (p.Mantissa & ((uint64_t{1} << s) - 1)) == 0) {
    // A whole number whose unit in the last place is at most 1 (the common course
    // number): no other number of its interval has fewer digits, so it is its own text.
    uint64_t whole = p.Mantissa >> s;
    char reversed[24];
    int n = 0;
    do {
      reversed[n++] = static_cast<char>('0' + whole % 10);
      whole /= 10;
    } while (whole != 0);
    if (p.Negative) *Out++ = '-';
    while (n > 0) *Out++ = reversed[--n];
    return Out;
  }
  // A 40-bit mantissa never needs more than 13 significant digits.
  char digits[24];
  int n = 0;
  int exp10 = 0;
  uint64_t whole = 0;
  if (ShortestFast(p.Mantissa, -p.Exp2, whole, exp10)) {
    char reversed[24];
    do {
      reversed[n++] = static_cast<char>('0' + whole % 10);
      whole /= 10;
    } while (whole != 0);
    for (int i = 0; i < n; ++i) digits[i] = reversed[n - 1 - i];
  } else {
    std::string text;
    ShortestExact(p.Mantissa, p.Exp2, text, exp10);
    n = static_cast<int>(std::min(text.size(), sizeof digits));
    std::memcpy(digits, text.data(), static_cast<size_t>(n));
  }

  if (p.Negative) *Out++ = '-';
  auto put = [&](const char* from, int count) {
    std::memcpy(Out, from, static_cast<size_t>(count));
    Out += count;
  };
  auto zeros = [&](int count) {
    std::memset(Out, '0', static_cast<size_t>(count));
    Out += count;
  };
  const int point = n + exp10;  // digits before the decimal point
  if (point >= -5 && point <= 21) {
    if (point <= 0) {
      put("0.", 2);
      zeros(-point);
      put(digits, n);
    } else if (point >= n) {
      put(digits, n);
      zeros(point - n);
    } else {
      put(digits, point);
      *Out++ = '.';
      put(digits + point, n - point);
    }
  } else {
    *Out++ = digits[0];
    if (n > 1) {
      *Out++ = '.';
      put(digits + 1, n - 1);
    }
    *Out++ = 'E';
    const std::string e = std::to_string(point - 1);
    put(e.data(), static_cast<int>(e.size()));
  }
  return Out;
}

std::string Float48ToShortest(const Float48& v) {
  char text[MaxShortestBytes];
  return std::string(text, WriteFloat48Shortest(text, v));
}

std::string Float48TextBeside(const Float48& Value, const Float48& Threshold) {
  const int side = Float48Compare(Value, Threshold);
  for (int d = 4; d < 16; ++d) {
    const std::string t = Float48ToFixed(Value, d);
    const RealParse back = ParseReal(t);
    if (back.ErrorPos == 0 && Float48Compare(back.Value, Threshold) == side) return t;
  }
  return Float48ToShortest(Value);
}
