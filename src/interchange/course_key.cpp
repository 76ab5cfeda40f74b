#include "interchange/course_key.h"

#include <cstdint>
#include <cstring>

#include "base/escaped_text.h"
#include "codec/text_codec.h"
#include "codec/text_form.h"
#include "domain/course_list.h"
#include "domain/course_match.h"
#include "domain/float48_text.h"

bool ParseCourseNumber(std::string_view Text, Float48& Number, std::string& Reason) {
  // Most course numbers are a few digits: a whole number, exact in a Float48, read as the
  // rule reads it without the rule's general conversion.
  if (!Text.empty() && Text.size() <= 6) {
    int64_t value = 0;
    size_t i = 0;
    while (i < Text.size() && Text[i] >= '0' && Text[i] <= '9')
      value = value * 10 + (Text[i++] - '0');
    if (i == Text.size() && value != 0) {
      Number = Float48FromInt(value);
      return true;
    }
  }
  const CourseNumberReading r = ReadCourseNumber(Text);
  const size_t first = Text.find_first_not_of(' ');
  const std::string_view trimmed = first == std::string_view::npos
                                       ? std::string_view()
                                       : Text.substr(first, Text.find_last_not_of(' ') + 1 - first);
  switch (r.Fault) {
    case CourseNumberFault::None:
      Number = r.Value;
      return true;
    case CourseNumberFault::Empty:
      Reason = "the course number is empty";
      break;
    case CourseNumberFault::TooLong:
      Reason =
          "the course number is longer than " + std::to_string(MaxCourseNumberText) + " characters";
      break;
    case CourseNumberFault::NotANumber:
      Reason = "\"" + CutForMessage(Text) + "\" is not a number";
      break;
    case CourseNumberFault::Zero:
      Reason = "the course number 0 is not allowed (0 marks an empty list)";
      break;
    case CourseNumberFault::OutOfRange:
      Reason = "the course number " + CutForMessage(trimmed) +
               " is out of range: the screens take 1.0E-38 to 1.0E+37";
      break;
  }
  return false;
}

std::string CourseNumberText(const Float48& Number) {
  // A whole number (as most course numbers are) is exact in a double and reads back from
  // its fixed text: the text without the parse, which a page of many classes would feel.
  const double whole = Float48ToDouble(Number);
  if (whole >= 1 && whole < 1e12 && whole == static_cast<double>(static_cast<int64_t>(whole)))
    return IntText(static_cast<int64_t>(whole)) + ".00";
  const std::string fixed = Float48ToFixed(Number, 2);
  const Float48 back = ParseReal(fixed).Value;
  if (std::memcmp(back.Bytes, Number.Bytes, sizeof Number.Bytes) == 0) return fixed;
  return Float48ToShortest(Number);
}

bool ParseCourseKey(std::string_view Text, CourseKey& Key, std::string& Reason) {
  size_t colon = Text.rfind(':');
  if (colon == std::string_view::npos) {
    Reason = "'" + std::string(Text) + "' is not SECTION:NUMBER";
    return false;
  }
  std::string section;
  if (!ToCp437(Text.substr(0, colon), section)) {
    Reason =
        "section '" + std::string(Text.substr(0, colon)) + "' has a character code page 437 lacks";
    return false;
  }
  if (section.size() > 4) {
    Reason = "section '" + std::string(Text.substr(0, colon)) + "' is longer than 4 characters";
    return false;
  }
  Key.Section = {};
  Key.Section.Assign(section);
  return ParseCourseNumber(Text.substr(colon + 1), Key.Number, Reason);
}

std::string CourseKeyText(const CourseKey& Key) {
  return "section " + Glyphs(Key.Section.View()) + " number " + CourseNumberText(Key.Number);
}

CourseRecord* FindKeyedCourse(const CourseKey& Key, CourseRecord** Before) {
  if (Before != nullptr) *Before = nullptr;
  // The empty list's placeholder is no class, though the screens compare it.
  if (CourseListEmpty()) return nullptr;
  CountedString<7> section{};
  section.Assign(Key.Section.View());
  CourseMatch match = FindCourse(section, Key.Number);
  if (!match.Found) return nullptr;
  if (Before != nullptr) *Before = match.Before;
  return MatchedCourse(match);
}
