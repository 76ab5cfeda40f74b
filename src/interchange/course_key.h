#pragma once
// A class named on the command line by its section and course number, as the deletion and
// change screens name it.
#include <string>
#include <string_view>

#include "domain/course_number_rule.h"
#include "domain/course_record.h"
#include "domain/float48.h"

// A course number typed or imported, by the one rule of domain/course_number_rule: every
// number the screens can store for a class. False with the reason.
bool ParseCourseNumber(std::string_view Text, Float48& Number, std::string& Reason);
// A course number as the listing shows it (two decimals), or, where those do not name it
// exactly, as its shortest decimal: a text that can be typed back to name the class.
std::string CourseNumberText(const Float48& Number);

// "SECTION:NUMBER": the section as typed (at most 4 characters) and the number.
struct CourseKey {
  CountedString<4> Section;
  Float48 Number;
};
bool ParseCourseKey(std::string_view Text, CourseKey& Key, std::string& Reason);
std::string CourseKeyText(const CourseKey& Key);

// The first class of the list, in list order, with that section and course number, as
// the deletion and change screens find it; Before is the class in front of it (nullptr at
// the head). Nullptr when none matches or the list is empty.
CourseRecord* FindKeyedCourse(const CourseKey& Key, CourseRecord** Before);
