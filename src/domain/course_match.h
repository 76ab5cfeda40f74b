#pragma once
// Finding a class by its course number and section: the one rule the D and C screens and
// the commands share.
#include <vector>

#include "domain/course_record.h"
#include "domain/float48.h"

// Where the class named by a key stands: deletion has to unlink it, so the record before
// it is what a singly linked list needs.
struct CourseMatch {
  bool Found;
  CourseRecord* Before;  // the record before the match; nullptr when the match is the head
};

// The first record, from the head on, whose course number and section equal the key
// (exactly, case and blanks included). The head is compared even when it is the empty
// list's placeholder.
CourseMatch FindCourse(CountedString<7> KeySection, const Float48& KeyNumber);
// Every record that matches the key, from the head on (the first is FindCourse's).
std::vector<CourseMatch> FindEveryCourse(const CountedString<7>& KeySection,
                                         const Float48& KeyNumber);
// The matched record itself (Found must be true).
CourseRecord* MatchedCourse(const CourseMatch& Match);
// Unlinks and releases the matched record (Found must be true).
void RemoveMatchedCourse(const CourseMatch& Match);
