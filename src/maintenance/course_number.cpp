/*
 * Picks how many decimals a course number opens with, then asks until it is non-zero or the field
 * gives up.
 */
#include "maintenance/course_number.h"

#include <cstring>
#include <string>

#include "domain/float48_text.h"
#include "toolkit/display.h"
#include "toolkit/field_editor.h"

uint8_t StartingDecimals(const Float48& Number) {
  constexpr size_t Width = 6;
  if (Float48ToFixed(Number, 2).size() <= Width) return 2;
  for (int d = 1; d >= 0; --d) {
    const std::string text = Float48ToFixed(Number, d);
    // Bytes must survive the round trip: 1234.56 is refused as 1234.6, while 12345 fails at
    // 12345.0 (seven characters) and gets 0 decimals.
    const Float48 back = ParseReal(text).Value;
    if (text.size() <= Width && std::memcmp(back.Bytes, Number.Bytes, sizeof back.Bytes) == 0)
      return static_cast<uint8_t>(d);
  }
  return 2;  // no exact text fits: the field refuses the call
}

bool AskCourseNumber(Float48& Number, int Col, int Row) {
  const uint8_t decimals = StartingDecimals(Number);
  for (;;) {
    int result = AskField(&Number, 'R', Col, Row, 6, decimals);
    if (result == EscKey || result == -1) return false;
    if (!Float48IsZero(Number)) return true;
    ErrorBeep();
  }
}
