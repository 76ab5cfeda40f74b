// Placeholder until the lookup is built.
#include "maintenance/course_lookup.h"
void FindCourse(CountedString<7>, Float48&, CourseRecord*& Found) { Found = nullptr; }
void ShowNoMatch() {}
