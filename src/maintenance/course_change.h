#pragma once
#include <cstdint>

// The fields the change menu can change, by the numbers the original program gave them.
enum class FieldNumber : int16_t {
  Teacher = 1,
  CourseName = 2,
  Credits = 3,
  Section = 4,
  CourseNumber = 5,
  Grade = 6,
  Semester = 7,
};

void ChangeMenu();
// After a browse listing: when it ended with C, asks the course key and changes Field of the
// course found. A value outside the enumeration changes nothing.
void ChangeCourse(FieldNumber Field);
