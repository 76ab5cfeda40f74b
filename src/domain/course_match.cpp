/*
 * Searches the course list from the head and answers with the record before the match, because
 * unlinking needs the predecessor; a null Before stands for the head.
 */
#include "domain/course_match.h"

#include "domain/course_list.h"

namespace {

// The number first, then the section: exact and case-sensitive.
bool Matches(const CourseRecord& rec, const Float48& number, const CountedString<7>& section) {
  return Float48Equal(rec.CourseNumber, number) && SameText(rec.Section, section);
}

}  // namespace

CourseMatch FindCourse(CountedString<7> KeySection, const Float48& KeyNumber) {
  CourseRecord* before = nullptr;
  CourseRecord* current = Head();
  // No test for an empty list: the placeholder head is compared like any record.
  while (NextCourse(current) != nullptr && !Matches(*current, KeyNumber, KeySection)) {
    before = current;
    current = NextCourse(current);
  }
  // The loop also stops on the last record without comparing it, so the test is repeated here.
  if (!Matches(*current, KeyNumber, KeySection)) return {false, nullptr};
  return {true, before};
}

std::vector<CourseMatch> FindEveryCourse(const CountedString<7>& KeySection,
                                         const Float48& KeyNumber) {
  std::vector<CourseMatch> found;
  CourseRecord* before = nullptr;
  // Unlike FindCourse, which needs a head, this loop accepts a null one and finds nothing.
  for (CourseRecord* current = Head(); current != nullptr; current = NextCourse(current)) {
    if (Matches(*current, KeyNumber, KeySection)) found.push_back({true, before});
    before = current;
  }
  return found;
}

CourseRecord* MatchedCourse(const CourseMatch& Match) {
  return Match.Before == nullptr ? Head() : NextCourse(Match.Before);
}

// Remove several matches last to first: with matches at records 2 and 3, removing 2 releases the
// Before of 3.
void RemoveMatchedCourse(const CourseMatch& Match) {
  if (Match.Before == nullptr)
    RemoveHeadCourse();
  else
    RemoveCourseAfter(Match.Before);
}
