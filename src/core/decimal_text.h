#pragma once
// The course number as text for the exports: the shortest decimal that the R field's
// conversion (ParseReal) turns back into the same six bytes.
#include <cstddef>
#include <string>

#include "core/float48.h"

// Fewest significant digits; of two candidates with as many, the one nearer the stored
// value. Fixed point ("101", "230.5", "0.001") for magnitudes from 1E-6 up to below 1E21,
// else one digit before the point and an exponent ("1E37", "2.5E-8"). Every zero (exponent
// byte 0) gives "0". Locale-independent.
std::string Float48ToShortest(const Float48& v);
// The same into a buffer of MaxShortestBytes; returns the end.
inline constexpr size_t MaxShortestBytes = 48;
char* WriteFloat48Shortest(char* Out, const Float48& v);
