// The lookup of a class by course number and section.
#include "maintenance/course_lookup.h"

#include "core/console.h"
#include "core/course_list.h"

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
  if (!Matches(*current, KeyNumber, KeySection)) return {false, nullptr};
  return {true, before};
}

CourseRecord* MatchedCourse(const CourseMatch& Match) {
  return Match.Before == nullptr ? Head() : NextCourse(Match.Before);
}

void ShowNoMatch() {
  ClearScreen();
  GotoXY(15, 12);
  WriteLine("NO MATCH FOUND...IT DOES NOT EXIST!!.....PRESS ANY KEY");
  CheckOutput();
  // The key stays waiting; the next menu's flush discards it.
  WaitForKey();
}
