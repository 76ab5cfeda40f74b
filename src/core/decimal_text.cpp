#include "core/decimal_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

__extension__ typedef unsigned __int128 U128;

struct Parts {
  bool Negative;
  uint64_t Mantissa;  // 40 bits, leading bit set
  int Exp2;           // value = Mantissa * 2^Exp2
};

Parts Split(const Float48& v) {
  uint64_t word = 0;
  for (int i = 5; i >= 1; --i) word = (word << 8) | v.Bytes[i];
  const uint64_t hidden = uint64_t{1} << 39;
  return Parts{(word & hidden) != 0, (word & (hidden - 1)) | hidden, v.Bytes[0] - 129 - 39};
}

// A positive Float48 of the given mantissa and binary exponent (both in range).
Float48 Join(uint64_t mantissa, int exp2) {
  Float48 out{};
  out.Bytes[0] = static_cast<uint8_t>(exp2 + 129 + 39);
  const uint64_t fraction = mantissa & ((uint64_t{1} << 39) - 1);
  for (int i = 1; i <= 5; ++i) out.Bytes[i] = static_cast<uint8_t>(fraction >> (8 * (i - 1)));
  return out;
}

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

std::string U128Digits(U128 v) {
  std::string out;
  do {
    out.insert(out.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  } while (v != 0);
  return out;
}

// The exact decimal of m * 2^exp2 with exactly Places digits after the point (none for a
// whole number), as digits alone.
std::string ExactDigits(uint64_t m, int exp2, int Places) {
  if (exp2 >= 0)  // below 2^128 for every Float48
    return U128Digits(U128{m} << exp2).append(static_cast<size_t>(Places), '0');
  std::string text = Float48ToFixed(Join(m, exp2), Places);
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
  const Parts p = Split(v);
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
