/*
 * Turns a SECTION:NUMBER argument into a key and looks that key up in the course list.
 * ParseClassKey splits the text and leaves the part after the colon to ParseCourseNumber;
 * FindClass hands the finished key to the domain's search. Both parsers return false with a
 * sentence in Reason. FindClass searches the list as it stands in memory, so the data file has to
 * be read first.
 */
#include "cli/class_key.h"

#include "cli/text_form.h"
#include "domain/course_list.h"
#include "domain/course_match.h"
#include "domain/float48_text.h"

bool ParseCourseNumber(std::string_view Text, Float48& Number, std::string& Reason) {
  while (!Text.empty() && Text.front() == ' ') Text.remove_prefix(1);
  while (!Text.empty() && Text.back() == ' ') Text.remove_suffix(1);
  RealParse r = ParseReal(Text);
  // The screens' field: above 1.0E-38 and six characters with two decimals at most.
  constexpr Float48 RealMin = MakeFloat48(0x02, 0x53, 0xED, 0xDC, 0xC7, 0x59);
  if (Text.empty() || r.ErrorPos != 0) {
    Reason = "'" + std::string(Text) + "' is not a course number";
    return false;
  }
  // The length test is the upper limit and works on the rounded text: 999.99 fills six characters,
  // while 999.996 becomes "1000.00", seven, and is refused.
  if (Float48IsZero(r.Value) || Float48IsNegative(r.Value) ||
      Float48Compare(r.Value, RealMin) < 0 || Float48ToFixed(r.Value, 2).size() > 6) {
    Reason = "course number " + std::string(Text) +
             " is out of range: the screens take numbers above 0 and below 1000";
    return false;
  }
  Number = r.Value;
  return true;
}

bool ParseClassKey(std::string_view Text, ClassKey& Key, std::string& Reason) {
  // The last colon splits, so a section may hold colons itself: "A:B:101" gives section "A:B" and
  // number 101.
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
  // Counted after the conversion, in code page 437 bytes, so a letter of two UTF-8 bytes counts
  // once.
  if (section.size() > 4) {
    Reason = "section '" + std::string(Text.substr(0, colon)) + "' is longer than 4 characters";
    return false;
  }
  Key.Section = {};
  Key.Section.Assign(section);
  return ParseCourseNumber(Text.substr(colon + 1), Key.Number, Reason);
}

std::string ClassKeyText(const ClassKey& Key) {
  return "section " + Glyphs(Key.Section.View()) + " number " + CourseNumberText(Key.Number);
}

CourseRecord* FindClass(const ClassKey& Key, CourseRecord** Before) {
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
