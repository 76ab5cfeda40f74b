// The change menu and the change of one field of one class, in place.
#include "maintenance/course_change.h"

#include <cstdint>
#include <string_view>

#include "domain/course_list.h"
#include "domain/course_match.h"
#include "domain/course_record.h"
#include "domain/float48.h"
#include "maintenance/course_lookup.h"
#include "maintenance/course_number.h"
#include "runtime/console.h"
#include "toolkit/field_editor.h"
#include "toolkit/menu_row.h"
#include "views/listing.h"

namespace {

constexpr int PromptRow = 24;

// One changeable field: its prompt on row 24 (the field follows it directly), and the
// editor's type, width and decimals.
struct ChangeField {
  std::string_view Prompt;
  char Type;
  uint8_t Width;
  uint8_t Decimals;
  uint8_t Column;  // where the prompt leaves the cursor
};

constexpr ChangeField ChangeFields[] = {
    {"PLEASE ENTER NEW TEACHERS NAME:       ", 'S', 25, 0, 39},
    {"PLEASE ENTER THE NEW COURSE NAME:    ", 'S', 40, 0, 38},
    {"PLEASE ENTER THE NEW AMOUNT OF CREDITS:   ", 'S', 1, 0, 43},
    {"PLEASE ENTER THE NEW SECTION NAME:   ", 'S', 4, 0, 38},
    {"PLEASE ENTER NEW COURSE NUMBER:   ", 'R', 6, 2, 35},
    {"PLEASE ENTER THE NEW GRADE:        ", 'S', 2, 0, 36},
    {"PLEASE ENTER NEW SEMESTER AND YEAR:    ", 'S', 11, 0, 40},
};
constexpr int CourseNumberField = 5;

constexpr bool PromptsEndAtTheirColumns() {
  for (const ChangeField& f : ChangeFields)
    if (f.Prompt.size() + 1 != f.Column) return false;
  return true;
}
static_assert(PromptsEndAtTheirColumns());

// The record's field that a field number edits; the course number is never edited in
// place (see ChangeCourseNumber).
FieldTarget TargetOf(CourseRecord& rec, int field) {
  switch (field) {
    case 1:
      return TextOf(rec.Teacher);
    case 2:
      return TextOf(rec.CourseName);
    case 3:
      return TextOf(rec.Credits);
    case 4:
      return TextOf(rec.Section);
    case 6:
      return TextOf(rec.Grade);
    default:
      return TextOf(rec.Semester);
  }
}

int Edit(FieldTarget target, const ChangeField& f) {
  return AskField(target, f.Type, WhereX(), WhereY(), f.Width, f.Decimals);
}

// The new number is edited in a copy and stored only when it is not 0: Esc, or a number
// too long for the field (1000 and up: refused), leaves the class as it was.
void ChangeCourseNumber(CourseRecord& rec) {
  Float48 number = rec.CourseNumber;
  if (AskCourseNumber(number, WhereX(), WhereY())) rec.CourseNumber = number;
}

void DrawChangeMenu() {
  ClearScreen();
  LineBreak();
  CheckOutput();
  WriteMenuRow("WHICH OF THE FOLLOWING DO YOU WISH TO CHANGE?");
  WriteMenuRow("C&OURSE SECTION NAME    CO&URSE NUMBER ");
  WriteMenuRow("NUMBER OF C&REDITS      &TEACHER NAME");
  WriteMenuRow("&GRADE                  COURSE N&AME ");
  WriteMenuRow("&SEMESTER               VIEW &EXTENDED LISTING");
  WriteMenuRow("&VIEW REGULAR LISTING   &QUIT");
}

// The menu key of each field number, with the browse mode that shows that field.
struct MenuChoice {
  uint8_t Key;
  uint8_t ListingMode;
  int16_t Field;
};
constexpr MenuChoice MenuChoices[] = {
    {'T', 4, 1}, {'A', 4, 2}, {'R', 5, 3}, {'O', 5, 4}, {'U', 5, 5}, {'G', 5, 6}, {'S', 5, 7},
};

}  // namespace

void ChangeMenu() {
  // A loop, never nested: any number of passes keeps the same stack.
  for (;;) {
    DrawChangeMenu();
    FlushKeyboard();
    int key = UpperCaseKey(ReadKey());
    if (key == 'Q') return;
    if (key == 'E') {
      ShowListing(2);
    } else if (key == 'V') {
      ShowListing(1);
    } else {
      for (const MenuChoice& c : MenuChoices) {
        if (c.Key != key) continue;
        ShowListing(c.ListingMode);
        ChangeCourse(c.Field);
        break;
      }
    }
  }
}

void ChangeCourse(int16_t FieldNumber) {
  if (FieldNumber < 1 || FieldNumber > 7) return;
  if (UpperCaseKey(ListingKey()) != 'C') return;

  const CourseMatch match =
      AskCourseKey("PLEASE ENTER COURSE NUMBER:                                 ", 30,
                   "PLEASE ENTER SECTION:  ");
  if (!match.Found) return;
  CourseRecord* rec = MatchedCourse(match);
  NoteCourseChanged();  // the field is edited in place, key by key

  const ChangeField& f = ChangeFields[FieldNumber - 1];
  GotoXY(1, PromptRow);
  WriteChecked(f.Prompt);
  if (FieldNumber == CourseNumberField)
    ChangeCourseNumber(*rec);
  else
    Edit(TargetOf(*rec, FieldNumber), f);
}
