// grades add: one class at the end of the list, made as the semester entry (U) makes it,
// every value checked as the import checks it. A writer: it holds the lock for its run.
#include <string>

#include "commands/class_edit.h"
#include "commands/commands.h"
#include "domain/course_list.h"
#include "interchange/course_fields.h"

namespace {

// "credits 3, grade "A", teacher "SMITH"" for the words of the class added.
std::string Details(const CourseRecord& c) {
  std::string out =
      "credits " + FieldWords(c, FieldCredits) + ", grade " + FieldWords(c, FieldGrade);
  if (c.Teacher.Size() > 0) out += ", teacher " + FieldWords(c, FieldTeacher);
  return out;
}

}  // namespace

int RunAdd(const CommandArgs& Args, CommandIo& Io) {
  const EditArgs& e = Args.Edit;
  // Zero-filled, then its fields: the record U makes.
  CourseRecord* rec = NewCourseRecord();
  bool good = SetTypedField(*rec, FieldSemester, *e.Values[FieldSemester], "SEMESTER", Io);
  good = SetTypedKey(*rec, e.Key, Io) && good;
  good = SetTypedField(*rec, FieldCredits, *e.Values[FieldCredits], "CREDITS", Io) && good;
  good = SetTypedField(*rec, FieldGrade, *e.Values[FieldGrade], "GRADE", Io) && good;
  if (e.Values[FieldTeacher])
    good = SetTypedField(*rec, FieldTeacher, *e.Values[FieldTeacher], "--teacher", Io) && good;
  if (e.Values[FieldCourseName])
    good = SetTypedField(*rec, FieldCourseName, *e.Values[FieldCourseName], "--name", Io) && good;
  if (!good) {
    ReleaseCourseRecord(rec);
    return ExitData;
  }
  // The same semester, section and number once more: a class taken again in one semester,
  // or the same class typed twice.
  WarnUncounted(*rec, Io);
  if (!CourseListEmpty())
    for (const CourseRecord* c = Head(); c != nullptr; c = NextCourse(c))
      if (Float48Equal(c->CourseNumber, rec->CourseNumber) && SameText(c->Section, rec->Section) &&
          SameText(c->Semester, rec->Semester)) {
        Put(Io.Err, "grades: warning: " + ClassWords(*c) +
                        " is in the list already; change and remove will take the first\n");
        break;
      }
  AddCourse(rec);
  const std::string words = ClassWords(*rec) + ": " + Details(*rec);
  return FinishEdit(e, Io, "added " + words, "add " + words);
}
