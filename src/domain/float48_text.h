#pragma once
// Float48 against decimal text: the one decimal-to-Float48 conversion (the R field's, the
// import's and the commands'), fixed-point text as the screens show it, and the shortest
// decimal that reads back to the same six bytes (the exports' number form).
#include <cstddef>
#include <string>
#include <string_view>

#include "domain/float48.h"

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

// Fewest significant digits; of two candidates with as many, the one nearer the stored
// value. Fixed point ("101", "230.5", "0.001") for magnitudes from 1E-6 up to below 1E21,
// else one digit before the point and an exponent ("1E37", "2.5E-8"). Every zero (exponent
// byte 0) gives "0". Locale-independent.
std::string Float48ToShortest(const Float48& v);
// The same into a buffer of MaxShortestBytes; returns the end.
inline constexpr size_t MaxShortestBytes = 48;
char* WriteFloat48Shortest(char* Out, const Float48& v);

// A value beside a threshold with the digits that keep them apart: four decimals, more
// while the rounded text would fall on the other side ("3.4966" beside 3.5, not "3.50").
std::string Float48TextBeside(const Float48& Value, const Float48& Threshold);
