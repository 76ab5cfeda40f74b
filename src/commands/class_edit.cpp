/*
 * Turns the typed name and values of one class into an edit of the course list held in memory,
 * then saves that list. FindNamedClass parses the key through SetTypedKey and SetTypedField, walks
 * the linked list and hands back the class with the one in front of it, so that a caller can alter
 * or unlink it. FinishEdit counts the list and saves it, or only reports on a dry run, so the edit
 * must already be in the list when it is called. Refusals go out through DataError and come back
 * as false or as an exit status.
 */
#include "commands/class_edit.h"

#include <string>
#include <vector>

#include "base/escaped_text.h"
#include "base/program_end.h"
#include "cli/failure_words.h"
#include "cli/record_read.h"
#include "codec/grade_words.h"
#include "codec/text_form.h"
#include "domain/course_list.h"
#include "domain/grading.h"
#include "interchange/course_fields.h"
#include "interchange/course_key.h"
#include "store/course_file.h"

namespace {

std::string Classes(size_t n) {
  return std::to_string(n) + (n == 1 ? " class" : " classes");
}

bool SameKey(const CourseRecord& a, const CourseRecord& b, bool semester) {
  return Float48Equal(a.CourseNumber, b.CourseNumber) && SameText(a.Section, b.Section) &&
         (!semester || SameText(a.Semester, b.Semester));
}

std::string KeyWords(const CourseRecord& key) {
  std::string out = Glyphs(key.Section.View()) + ":";
  AppendCourseField(out, key, FieldCourseNumber);
  return out;
}

}  // namespace

bool SetTypedField(CourseRecord& Record, int Field, std::string_view Typed, std::string_view Arg,
                   CommandIo& Io) {
  // A course number as the screens take one typed: 0 too is refused, since U and C refuse it.
  if (Field == FieldCourseNumber) {
    std::string reason;
    if (ParseCourseNumber(Typed, Record.CourseNumber, reason)) return true;
    DataError(Io, std::string(Arg) + ": " + reason);
    return false;
  }
  FieldProblem p;
  if (SetCourseFieldTyped(Record, Field, Typed, p)) return true;
  // With a Position of 0 or less there is no single character to point at, so the message speaks
  // of the whole value.
  DataError(Io, std::string(Arg) + ": " +
                    (p.Position > 0 ? "character " + std::to_string(p.Position) + ": " : "") +
                    p.Message);
  return false;
}

bool SetTypedKey(CourseRecord& Record, std::string_view Typed, CommandIo& Io) {
  // The last colon splits the text, so a section may itself hold one: A:B:101 gives section A:B
  // and number 101.
  const size_t colon = Typed.rfind(':');
  if (colon == std::string_view::npos) {
    DataError(Io, "'" + std::string(Typed) + "' is not SECTION:NUMBER (as in CS:101)");
    return false;
  }
  // Both halves are set before either result is tested, so one run reports a bad section and a bad
  // number together.
  const bool section = SetTypedField(Record, FieldSection, Typed.substr(0, colon), "SECTION", Io);
  const bool number =
      SetTypedField(Record, FieldCourseNumber, Typed.substr(colon + 1), "NUMBER", Io);
  return section && number;
}

bool FindNamedClass(const EditArgs& Args, CommandIo& Io, NamedClass& Found) {
  CourseRecord key{};
  const bool semester = Args.Semester.has_value();
  bool good = !semester || SetTypedField(key, FieldSemester, *Args.Semester, "SEMESTER", Io);
  // The call stands left of && so that the key is parsed, and its problems told, even after the
  // semester was refused.
  good = SetTypedKey(key, Args.Key, Io) && good;
  if (!good) return false;
  std::vector<NamedClass> matches;
  std::vector<const CourseRecord*> elsewhere;  // the section and number in other semesters
  if (!CourseListEmpty()) {
    CourseRecord* before = nullptr;
    // The comma runs left to right: before takes the current class, then rec moves on. In a list
    // A, B, C a match on C is stored with B, and one on A with nullptr.
    for (CourseRecord* rec = Head(); rec != nullptr; before = rec, rec = NextCourse(rec)) {
      if (SameKey(*rec, key, semester))
        matches.push_back({rec, before});
      else if (semester && SameKey(*rec, key, false))
        elsewhere.push_back(rec);
    }
  }
  const std::string named = (semester ? Glyphs(key.Semester.View()) + " " : "") + KeyWords(key);
  if (matches.empty()) {
    std::string message = "no class " + named + " in " + FileName();
    if (!elsewhere.empty()) {
      message += "; " + KeyWords(key) + " is in";
      for (size_t i = 0; i < elsewhere.size(); ++i)
        message +=
            std::string(i == 0 ? " " : ", ") + "'" + Glyphs(elsewhere[i]->Semester.View()) + "'";
    }
    DataError(Io, message);
    return false;
  }
  if (matches.size() > 1 && !semester) {
    DataError(Io,
              named + " names " + Classes(matches.size()) + "; give the semester first, as in '\"" +
                  Glyphs(matches.front().Class->Semester.View()) + "\" " + KeyWords(key) + "':");
    for (const NamedClass& m : matches) Put(Io.Err, "  " + ClassWords(*m.Class) + "\n");
    return false;
  }
  if (matches.size() > 1)
    Put(Io.Err, "grades: note: " + named + " names " + Classes(matches.size()) +
                    " in one semester; the first in list order is taken, as the screens "
                    "take it\n");
  // Found is written only here, so after a false return it holds what the caller put in.
  Found = matches.front();
  return true;
}

std::string ClassWords(const CourseRecord& Class) {
  std::string out = Glyphs(Class.Semester.View()) + " " + KeyWords(Class);
  if (Class.CourseName.Size() > 0) out += " (" + Glyphs(Class.CourseName.View()) + ")";
  return out;
}

std::string FieldWords(const CourseRecord& Class, int Field) {
  std::string text;
  AppendCourseField(text, Class, Field);
  return Field == FieldCourseNumber ? text : "\"" + text + "\"";
}

void WarnUncounted(const CourseRecord& Class, CommandIo& Io) {
  if (ScaleIndex(Class.Grade.View()) < 0)
    Put(Io.Err, "grades: warning: " + GradeProblem(Class.Grade.View()) +
                    "; the GPA screen (G) will not count the class\n");
  const std::string credits = CreditsProblem(Class.Credits);
  if (!credits.empty()) Put(Io.Err, "grades: warning: " + credits + "\n");
}

int FinishEdit(const EditArgs& Args, CommandIo& Io, const std::string& What,
               const std::string& WouldWhat) {
  // An empty list counts as 0 without asking CourseCount. The count is of the list as edited,
  // which is how the dry run can say what the file would then hold.
  const size_t count = CourseListEmpty() ? 0 : CourseCount();
  if (Args.DryRun) {
    Put(Io.Out, "would " + WouldWhat + "\n");
    Put(Io.Err, "grades: dry run: " + EscapeControls(FileName()) + " would then hold " +
                    Classes(count) + "; nothing written\n");
    return ExitOk;
  }
  try {
    SaveCourseFile();
  } catch (const ProgramEnd& end) {
    return DataError(Io, "cannot save " + FileName() + ": " +
                             FailureWords(end.Code, Wording::Writer) + "; the file is as it was");
  }
  // Reached only when SaveCourseFile returned normally; a ProgramEnd has already left through the
  // catch.
  Io.Saved = true;
  Put(Io.Err, "grades: " + What + "; " + EscapeControls(FileName()) + " now holds " +
                  Classes(count) + "\n");
  return ExitOk;
}
