// Semester entry: the number of classes and the semester once, then six questions a
// class, each completed class added to the end of the list at once.
#include "maintenance/semester_entry.h"

#include <cstdint>
#include <string_view>

#include "domain/course_list.h"
#include "domain/course_record.h"
#include "domain/float48.h"
#include "maintenance/course_number.h"
#include "runtime/console.h"
#include "toolkit/field_editor.h"
#include "toolkit/manners.h"

namespace {

// Writes a question and asks for its answer on the row below, at the text cursor.
int AskBelow(std::string_view question, FieldTarget target, char type, uint8_t width,
             uint8_t decimals) {
  WriteLine(question);
  return AskField(target, type, WhereX(), WhereY(), width, decimals);
}

// The six questions of one class; false when the user left with Esc.
bool AskCourse(CourseRecord& rec) {
  ClearScreen();
  WriteLine("PLEASE ANSWER THE FOLLOWING QUESTIONS:");
  LineBreak();
  if (AskBelow("CLASS SECTION NAME?", TextOf(rec.Section), 'S', 4, 0) == EscKey) return false;
  LineBreak();
  LineBreak();
  // A refused call (which the 0.00 of a new record never gives) leaves like Esc.
  WriteLine("COURSE NUMBER?");
  if (!AskCourseNumber(rec.CourseNumber, WhereX(), WhereY())) return false;
  LineBreak();
  LineBreak();
  if (AskBelow("TEACHER?", TextOf(rec.Teacher), 'S', 25, 0) == EscKey) return false;
  LineBreak();
  LineBreak();
  if (AskBelow("NUMBER OF CREDITS?", TextOf(rec.Credits), 'S', 1, 0) == EscKey) return false;
  LineBreak();
  LineBreak();
  if (AskBelow("NOW ENTER YOUR GRADE (IN LETTER FORM)", TextOf(rec.Grade), 'S', 2, 0) == EscKey)
    return false;
  LineBreak();
  LineBreak();
  if (AskBelow("NOW PLEASE ENTER THE FULL COURSE NAME", TextOf(rec.CourseName), 'S', 40, 0) ==
      EscKey)
    return false;
  LineBreak();
  LineBreak();
  return true;
}

}  // namespace

void EnterSemester() {
  uint8_t count = 0;
  CountedString<18> semester{};

  ClearScreen();
  WriteLine("HOW MANY CLASSES FOR THIS SEMESTER?");
  CheckOutput();
  if (AskField(&count, 'B', 1, 2, 4, 0) == EscKey) return;
  LineBreak();
  CheckOutput();
  // The byte is read as signed: 128 to 255 end the dialogue like 0.
  const int classes = static_cast<int8_t>(count);  // NOLINT(bugprone-signed-char-misuse)
  if (classes <= 0) return;

  WriteLine("WHAT SEMESTER (ALSO INCLUDE THE YEAR)?");
  CheckOutput();
  // 18 wide, though only 11 are kept; with the wide-semester manner, as wide as is kept.
  const auto semesterWidth =
      static_cast<uint8_t>(Manners().WideSemester ? decltype(CourseRecord::Semester)::Cap : 18);
  if (AskField(TextOf(semester), 'S', 1, WhereY() + 1, semesterWidth, 0) == EscKey) return;
  LineBreak();
  CheckOutput();

  for (int i = 0; i < classes; ++i) {
    CourseRecord* rec = NewCourseRecord();
    rec->Semester.Assign(semester.View());
    // The class's screen has no output checks of its own: one status read covers it.
    if (!AskCourse(*rec) || IoResult() != 0) {
      ReleaseCourseRecord(rec);
      return;
    }
    AddCourse(rec);
  }
}
