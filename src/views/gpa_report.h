#pragma once
#include "core/course_record.h"
#include "core/float48.h"

// The grade scale; -1.0 for a text that is not a grade.
Float48 GradePoints(const CountedString<2>& Grade);
void ShowGpaReport();
