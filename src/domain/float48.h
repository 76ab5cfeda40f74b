#pragma once
// The 6-byte real of the data file: byte 0 the exponent biased by 129 (0 means 0.0),
// bytes 1..5 a 40-bit little-endian word whose top bit is the sign and whose low 39 bits
// are the fraction below an implied leading 1. All work here is exact integer arithmetic
// on that mantissa; no result passes through a rounding double operation.
#include <cstdint>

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
