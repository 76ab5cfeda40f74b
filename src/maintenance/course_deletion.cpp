// Deletion: browse to the class, name it by course number and section, unlink it.
#include "maintenance/course_deletion.h"

#include <string_view>

#include "domain/course_match.h"
#include "maintenance/course_lookup.h"
#include "runtime/console.h"
#include "views/listing.h"

namespace {

constexpr std::string_view NumberPrompt =
    "ENTER THE COURSE NUMBER THAT YOU WISH TO DELETE:                  ";
// The number is typed over the last eight blanks of its prompt.
constexpr int NumberColumn = static_cast<int>(NumberPrompt.size()) - 7;

}  // namespace

void DeleteCourse() {
  ClearScreen();
  CheckOutput();
  ShowListing(ListingMode::BrowseToDelete);
  // Esc, a key past the last page, or an empty list (Z): nothing is asked.
  if (UpperCaseKey(ListingKey()) != 'D') return;

  const CourseMatch match =
      AskCourseKey(NumberPrompt, NumberColumn, "ENTER THE SECTION NAME OF THE COURSE:  ");
  if (!match.Found) return;
  RemoveMatchedCourse(match);

  ClearScreen();
  GotoXY(25, 12);
  WriteLine("DELETED..........PRESS ANY KEY");
  CheckOutput();
  // Left waiting for the main menu's flush.
  WaitForKey();
}
