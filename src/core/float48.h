#pragma once
// The 6-byte real of the data file: byte 0 the exponent biased by 129 (0 means 0.0),
// bytes 1..5 a 40-bit little-endian word whose top bit is the sign and whose low 39 bits
// are the fraction below an implied leading 1. All work here is exact integer arithmetic
// on that mantissa; no result passes through a rounding double operation.
#include <cstdint>
#include <string>
#include <string_view>

struct Float48 {
  uint8_t Bytes[6];
};
static_assert(sizeof(Float48) == 6);

constexpr Float48 MakeFloat48(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4,
                              uint8_t b5) {
  return Float48{{b0, b1, b2, b3, b4, b5}};
}

inline constexpr Float48 Float48Zero{};

// Exponent byte 0 is zero, whatever the other bytes hold.
bool Float48IsZero(const Float48& v);
bool Float48IsNegative(const Float48& v);  // false for every zero
// Same number: exact equality, with every exponent-0 value equal to zero.
bool Float48Equal(const Float48& a, const Float48& b);
// Signed comparison: -1, 0 or 1.
int Float48Compare(const Float48& a, const Float48& b);
// Exact: every Float48 is a double.
double Float48ToDouble(const Float48& v);
// Exact for |v| < 2^40; larger values are truncated toward zero to 40 bits.
Float48 Float48FromInt(int64_t v);

// Arithmetic keeps the 40 most significant bits of the exact result, truncating toward
// zero. A result beyond the format's range ends the program with CodeFloatOverflow;
// one below it becomes 0. Division by zero ends the program the same way.
Float48 Float48Add(const Float48& a, const Float48& b);
Float48 Float48Sub(const Float48& a, const Float48& b);
Float48 Float48Mul(const Float48& a, const Float48& b);
Float48 Float48Div(const Float48& a, const Float48& b);

// The one decimal-to-Float48 conversion of the program. The value is the integer formed by
// IntDigits followed by FracDigits, times 10^(Exponent10 - FracDigits.size()), negated when
// Negative. Digits are '0'..'9' only.
// The result is that value truncated toward zero to 40 bits, as the arithmetic does (the
// format's stored constants demand it; see float48.cpp). Too large for the format: Overflow
// and Out untouched. Too small: Out = 0.
enum class DecimalStatus { Ok, Overflow };
DecimalStatus DecimalToFloat48(bool Negative, std::string_view IntDigits,
                               std::string_view FracDigits, int Exponent10, Float48& Out);

// A decimal text as the R field reads it, the text already trimmed. ErrorPos is 0 when
// the whole text converted, else the 1-based index where the conversion stopped.
struct RealParse {
  int ErrorPos;
  Float48 Value;
};
// Optional sign, digits, optional '.' and digits, optional E or e with an optional sign and
// an exponent of at most 63. A value too large for Float48 fails at position 1; an
// exponent fails at the digit that takes it past 63.
RealParse ParseReal(std::string_view Text);

// Fixed point with exactly Decimals digits after the point (no point when 0), the
// magnitude rounded half up from the exact value, a leading '-' when negative and not
// rounded to zero, "0" before the point below 1. No padding.
std::string Float48ToFixed(const Float48& v, int Decimals);
