#pragma once
#include "core/course_record.h"
#include "core/float48.h"

// -20.0: written into KeyNumber when the match is the head.
inline constexpr Float48 HeadMatchMark = MakeFloat48(0x85, 0x00, 0x00, 0x00, 0x00, 0xA0);

// Found: none when nothing matches, the head (KeyNumber := HeadMatchMark) for a match
// at the head, else the record just before the match.
void FindCourse(CountedString<7> KeySection, Float48& KeyNumber, CourseRecord*& Found);
void ShowNoMatch();
