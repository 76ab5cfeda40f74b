#pragma once
// What a course number can be: what the screens' R field stores (1.0E-38 to 1.0E+37),
// without 0 (which marks the empty list's placeholder) and negatives (which the field
// refuses). The one rule for every reader of a course number typed or imported.
#include <cstddef>
#include <string_view>

#include "domain/float48.h"

// The R field's limits.
inline constexpr Float48 RealFieldMin = MakeFloat48(0x02, 0x53, 0xED, 0xDC, 0xC7, 0x59);  // 1.0E-38
inline constexpr Float48 RealFieldMax = MakeFloat48(0xFB, 0xBB, 0x1A, 0xC2, 0xBD, 0x70);  // 1.0E+37

// Longer texts are refused before any conversion, so a hostile number costs its length
// only. The shortest decimal of every course number is far shorter.
inline constexpr size_t MaxCourseNumberText = 64;

enum class CourseNumberFault {
  None,
  Empty,
  TooLong,     // more than MaxCourseNumberText characters
  NotANumber,  // not the R field's form; Position says where
  Zero,
  OutOfRange,  // negative, or outside RealFieldMin to RealFieldMax
};

struct CourseNumberReading {
  CourseNumberFault Fault;
  size_t Position;  // NotANumber: the 1-based character of Text where it goes wrong
  Float48 Value;    // None: the number
};

// Reads a course number as the R field reads it, blanks around it dropped.
CourseNumberReading ReadCourseNumber(std::string_view Text);
