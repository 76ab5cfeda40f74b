#pragma once
// A class named on the command line by its section and course number, as the deletion and
// change screens name it.
#include <string>
#include <string_view>

#include "domain/course_record.h"
#include "domain/float48.h"

// A course number typed on the command line: the R field's reading, and the limits of the
// screens' course-number field (above 0, and at most six characters with two decimals,
// so below 1000). False with the reason.
bool ParseCourseNumber(std::string_view Text, Float48& Number, std::string& Reason);

// "SECTION:NUMBER": the section as typed (at most 4 characters) and the number.
struct ClassKey {
  CountedString<4> Section;
  Float48 Number;
};
bool ParseClassKey(std::string_view Text, ClassKey& Key, std::string& Reason);
std::string ClassKeyText(const ClassKey& Key);

// The first class of the list, in list order, with that section and course number, as
// the deletion and change screens find it; Before is the class in front of it (nullptr at
// the head). Nullptr when none matches or the list is empty.
CourseRecord* FindClass(const ClassKey& Key, CourseRecord** Before);
