// The course listings: every class of the list, ten to a page, in the regular or the
// extended layout. The browse modes hand the key that ended them to deletion and change.
#include "views/listing.h"

#include <string>
#include <string_view>

#include "domain/course_list.h"
#include "domain/course_record.h"
#include "runtime/console.h"

namespace {

uint8_t g_ListingKey = 'Z';

constexpr uint8_t EscKey = 27;
constexpr uint8_t NoChoice = 'Z';
constexpr uint8_t RuleChar = 0xC4;  // code page 437 single horizontal line
constexpr int FirstRow = 3;
constexpr int PageFull = 11;  // the page count starts at 1: ten classes
constexpr int PromptRow = 24;

bool ExtendedLayout(ListingMode mode) {
  return mode == ListingMode::Extended || mode == ListingMode::BrowseToChangeExtended;
}
bool BrowsesToChange(ListingMode mode) {
  return mode == ListingMode::BrowseToChangeExtended || mode == ListingMode::BrowseToChangeRegular;
}
bool BrowseMode(ListingMode mode) {
  return mode == ListingMode::BrowseToDelete || BrowsesToChange(mode);
}

std::string_view PromptOf(ListingMode mode) {
  if (mode == ListingMode::BrowseToDelete)
    return "PRESS ANY KEY TO CONTINUE VIEWING OR <D> TO DELETE OR <ESC>";
  if (BrowsesToChange(mode)) return "PRESS ANY KEY TO CONTINUE VIEWING OR <C> TO CHANGE OR <ESC>";
  return "PRESS ANY KEY TO CONTINUE....ESC TO QUIT";
}

bool EndsListing(ListingMode mode, uint8_t key) {
  if (key == EscKey) return true;
  int upper = UpperCaseKey(key);
  if (mode == ListingMode::BrowseToDelete) return upper == 'D';
  if (BrowsesToChange(mode)) return upper == 'C';
  return false;
}

void Put(int col, int row, std::string_view text) {
  GotoXY(col, row);
  WriteChecked(text);
}

// Two decimals, right-aligned in at least 4 cells, never cut.
void PutNumber(int col, int row, const Float48& number) {
  GotoXY(col, row);
  WriteReal(number, 4, 2);
  CheckOutput();
}

void DrawRule() {
  Put(1, 2, std::string(80, static_cast<char>(RuleChar)));
}

void DrawHeader(ListingMode mode) {
  ClearScreen();
  CheckOutput();
  if (ExtendedLayout(mode)) {
    Put(1, 1, "CLASS NAME");
    Put(41, 1, "TEACHERS NAME");
    Put(66, 1, "SECTION");
    Put(77, 1, "NUM");
  } else {
    Put(1, 1, "SEMESTER");
    Put(11, 1, "SECTION NUMBER");
    Put(29, 1, " CLASS NAME");
    Put(70, 1, "GRADE  CR.");
  }
  DrawRule();
}

// Each field is written in the order of the columns, so a long course number in the
// regular layout is covered by the course name written after it.
void DrawCourse(ListingMode mode, int row, const CourseRecord& rec) {
  if (ExtendedLayout(mode)) {
    Put(1, row, rec.CourseName.View());
    Put(42, row, rec.Teacher.View());
    Put(69, row, rec.Section.View());
    PutNumber(75, row, rec.CourseNumber);
  } else {
    Put(1, row, rec.Semester.View());
    Put(13, row, rec.Section.View());
    PutNumber(19, row, rec.CourseNumber);
    WriteChecked("  ");
    Put(28, row, rec.CourseName.View());
    Put(73, row, rec.Grade.View());
    Put(78, row, rec.Credits.View());
  }
}

}  // namespace

void ShowListing(ListingMode Mode) {
  ClearScreen();
  CheckOutput();
  if (BrowseMode(Mode)) g_ListingKey = NoChoice;
  if (CourseListEmpty()) return;

  const CourseRecord* current = Head();
  bool moreCourses = true;
  for (;;) {
    DrawHeader(Mode);
    int row = FirstRow;
    for (int count = 1; moreCourses && count < PageFull; ++count, row += 2) {
      DrawCourse(Mode, row, *current);
      const CourseRecord* next = NextCourse(current);
      if (next != nullptr)
        current = next;
      else
        moreCourses = false;
    }
    Put(1, PromptRow, PromptOf(Mode));
    // An extended key gives 0 here; its scan code stays for the next read.
    g_ListingKey = static_cast<uint8_t>(ReadKey());
    if (EndsListing(Mode, g_ListingKey) || !moreCourses) return;
  }
}

void ShowCourseChoice(const std::vector<const CourseRecord*>& Classes) {
  DrawHeader(ListingMode::Regular);
  int row = FirstRow;
  for (size_t i = 0; i < Classes.size() && i < ListingPageClasses; ++i, row += 2)
    DrawCourse(ListingMode::Regular, row, *Classes[i]);
}

uint8_t ListingKey() {
  return g_ListingKey;
}
void ResetListing() {
  g_ListingKey = NoChoice;
}
