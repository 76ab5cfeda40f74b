// Deletion: browse to the class, name it by course number and section, unlink it.
#include "maintenance/course_deletion.h"

#include "core/console.h"
#include "core/course_list.h"
#include "core/course_record.h"
#include "core/float48.h"
#include "maintenance/course_lookup.h"
#include "toolkit/field_editor.h"
#include "views/listing.h"

void DeleteCourse() {
  Float48 number = Float48Zero;
  CountedString<7> section{};

  ClearScreen();
  CheckOutput();
  ShowListing(3);
  // Esc, a key past the last page, or an empty list (Z): nothing is asked.
  if (UpperCaseKey(ListingKey()) != 'D') return;

  GotoXY(1, 24);
  WriteChecked("ENTER THE COURSE NUMBER THAT YOU WISH TO DELETE:                  ");
  // The lookup keeps accepting 0: an older file's first class may carry it.
  if (AskField(&number, 'R', WhereX() - 8, 24, 6, 2) == EscKey) return;
  LineBreak();
  CheckOutput();
  WriteChecked("ENTER THE SECTION NAME OF THE COURSE:  ");
  if (AskField(TextOf(section), 'S', WhereX(), WhereY(), 4, 0) == EscKey) return;

  const CourseMatch match = FindCourse(section, number);
  if (!match.Found) {
    ShowNoMatch();
    return;
  }
  if (match.Before == nullptr)
    RemoveHeadCourse();
  else
    RemoveCourseAfter(match.Before);

  ClearScreen();
  GotoXY(25, 12);
  WriteLine("DELETED..........PRESS ANY KEY");
  CheckOutput();
  // Left waiting for the main menu's flush.
  WaitForKey();
}
