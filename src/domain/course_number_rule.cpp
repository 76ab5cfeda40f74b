#include "domain/course_number_rule.h"

#include "domain/float48_text.h"

namespace {

bool Digit(char c) {
  return c >= '0' && c <= '9';
}

// The R field's form (sign, digits, '.' and digits, E and a signed whole number) with an
// exponent of any size: such a text is a number, only perhaps not one a Float48 holds.
bool NumberForm(std::string_view t) {
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  const size_t digits = i;
  while (i < t.size() && Digit(t[i])) ++i;
  if (i == digits) return false;
  if (i < t.size() && t[i] == '.') {
    const size_t frac = ++i;
    while (i < t.size() && Digit(t[i])) ++i;
    if (i == frac) return false;
  }
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    const size_t exp = i;
    while (i < t.size() && Digit(t[i])) ++i;
    if (i == exp) return false;
  }
  return i == t.size();
}

bool AllDigits(std::string_view t) {
  for (const char c : t)
    if (!Digit(c)) return false;
  return true;
}

}  // namespace

CourseNumberReading ReadCourseNumber(std::string_view Text) {
  const size_t first = Text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {CourseNumberFault::Empty, 0, Float48Zero};
  const std::string_view t = Text.substr(first, Text.find_last_not_of(' ') + 1 - first);
  if (t.size() > MaxCourseNumberText) return {CourseNumberFault::TooLong, 0, Float48Zero};
  // Most course numbers are whole numbers, which convert exactly: the same six bytes as the
  // R field's conversion gives them, without its decimal arithmetic.
  if (t.size() <= 9 && AllDigits(t)) {
    int64_t whole = 0;
    for (char c : t) whole = whole * 10 + (c - '0');
    if (whole == 0) return {CourseNumberFault::Zero, 0, Float48Zero};
    return {CourseNumberFault::None, 0, Float48FromInt(whole)};
  }
  const RealParse r = ParseReal(t);
  if (r.ErrorPos != 0) {
    // A number in form whose size the conversion refuses lies outside the range.
    if (NumberForm(t)) return {CourseNumberFault::OutOfRange, 0, Float48Zero};
    return {CourseNumberFault::NotANumber, first + static_cast<size_t>(r.ErrorPos), Float48Zero};
  }
  if (Float48IsZero(r.Value)) {
    // Digits other than 0 that came out as 0 were too small for a Float48.
    for (char c : t.substr(0, t.find_first_of("eE")))
      if (c >= '1' && c <= '9') return {CourseNumberFault::OutOfRange, 0, Float48Zero};
    return {CourseNumberFault::Zero, 0, Float48Zero};
  }
  if (Float48IsNegative(r.Value) || Float48Compare(r.Value, RealFieldMin) < 0 ||
      Float48Compare(r.Value, RealFieldMax) > 0)
    return {CourseNumberFault::OutOfRange, 0, Float48Zero};
  return {CourseNumberFault::None, 0, r.Value};
}
