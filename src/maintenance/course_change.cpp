// The change menu and the change of one field of one class, in place.
#include "maintenance/course_change.h"

#include <cstdint>
#include <string>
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

constexpr bool PromptsEndAtTheirColumns() {
  for (const ChangeField& f : ChangeFields)
    if (f.Prompt.size() + 1 != f.Column) return false;
  return true;
}
static_assert(PromptsEndAtTheirColumns());

// The record's field that a field number edits; the course number is never edited in
// place (see ChangeCourseNumber).
FieldTarget TargetOf(CourseRecord& rec, FieldNumber field) {
  switch (field) {
    case FieldNumber::Teacher:
      return TextOf(rec.Teacher);
    case FieldNumber::CourseName:
      return TextOf(rec.CourseName);
    case FieldNumber::Credits:
      return TextOf(rec.Credits);
    case FieldNumber::Section:
      return TextOf(rec.Section);
    case FieldNumber::Grade:
      return TextOf(rec.Grade);
    default:
      return TextOf(rec.Semester);
  }
}

int Edit(FieldTarget target, const ChangeField& f) {
  return AskField(target, f.Type, WhereX(), WhereY(), f.Width, f.Decimals);
}

// The new number is edited in a copy and stored only when it is not 0: Esc leaves the class
// as it was. A number of 1000 and up starts from its shortest exact text (see
// StartingDecimals).
void ChangeCourseNumber(CourseRecord& rec) {
  Float48 number = rec.CourseNumber;
  if (AskCourseNumber(number, WhereX(), WhereY())) rec.CourseNumber = number;
}

// A change of one field: the browse listing that shows it, then the change.
template <ListingMode Mode, FieldNumber Field>
void BrowseAndChange() {
  ShowListing(Mode);
  ChangeCourse(Field);
}

// One entry of the change menu: its text with the hot letter marked (the key is that
// letter), the screen row it shares with its neighbour, and what it does (none: leave).
struct ChangeMenuEntry {
  int Row;
  std::string_view Text;
  void (*Action)();
};
constexpr ChangeMenuEntry ChangeMenuEntries[] = {
    {1, "C&OURSE SECTION NAME    ",
     BrowseAndChange<ListingMode::BrowseToChangeRegular, FieldNumber::Section>},
    {1, "CO&URSE NUMBER ",
     BrowseAndChange<ListingMode::BrowseToChangeRegular, FieldNumber::CourseNumber>},
    {2, "NUMBER OF C&REDITS      ",
     BrowseAndChange<ListingMode::BrowseToChangeRegular, FieldNumber::Credits>},
    {2, "&TEACHER NAME",
     BrowseAndChange<ListingMode::BrowseToChangeExtended, FieldNumber::Teacher>},
    {3, "&GRADE                  ",
     BrowseAndChange<ListingMode::BrowseToChangeRegular, FieldNumber::Grade>},
    {3, "COURSE N&AME ",
     BrowseAndChange<ListingMode::BrowseToChangeExtended, FieldNumber::CourseName>},
    {4, "&SEMESTER               ",
     BrowseAndChange<ListingMode::BrowseToChangeRegular, FieldNumber::Semester>},
    {4, "VIEW &EXTENDED LISTING", [] { ShowListing(ListingMode::Extended); }},
    {5, "&VIEW REGULAR LISTING   ", [] { ShowListing(ListingMode::Regular); }},
    {5, "&QUIT", nullptr},
};
constexpr int ChangeMenuRows = 5;

void DrawChangeMenu() {
  ClearScreen();
  LineBreak();
  CheckOutput();
  WriteMenuRow("WHICH OF THE FOLLOWING DO YOU WISH TO CHANGE?");
  for (int row = 1; row <= ChangeMenuRows; ++row) {
    std::string text;
    for (const ChangeMenuEntry& e : ChangeMenuEntries)
      if (e.Row == row) text += e.Text;
    WriteMenuRow(text);
  }
}

}  // namespace

void ChangeMenu() {
  // A loop, never nested: any number of passes keeps the same stack.
  for (;;) {
    DrawChangeMenu();
    FlushKeyboard();
    const int key = UpperCaseKey(ReadKey());
    for (const ChangeMenuEntry& e : ChangeMenuEntries) {
      if (HotKeyOf(e.Text) != key) continue;
      if (e.Action == nullptr) return;
      e.Action();
      break;
    }
  }
}

void ChangeCourse(FieldNumber Field) {
  const auto number = static_cast<int16_t>(Field);
  if (number < 1 || number > 7) return;
  if (UpperCaseKey(ListingKey()) != 'C') return;

  const CourseMatch match =
      AskCourseKey("PLEASE ENTER COURSE NUMBER:                                 ", 30,
                   "PLEASE ENTER SECTION:  ");
  if (!match.Found) return;
  CourseRecord* rec = MatchedCourse(match);
  NoteCourseChanged();  // the field is edited in place, key by key

  const ChangeField& f = ChangeFields[number - 1];
  GotoXY(1, PromptRow);
  WriteChecked(f.Prompt);
  if (Field == FieldNumber::CourseNumber)
    ChangeCourseNumber(*rec);
  else
    Edit(TargetOf(*rec, Field), f);
}
