#include "maintenance/course_lookup.h"

#include "domain/course_match.h"
#include "domain/course_record.h"
#include "domain/float48.h"
#include "runtime/console.h"
#include "toolkit/field_editor.h"

CourseMatch AskCourseKey(std::string_view NumberPrompt, int NumberColumn,
                         std::string_view SectionPrompt) {
  constexpr int PromptRow = 24;
  GotoXY(1, PromptRow);
  WriteChecked(NumberPrompt);
  // The lookup keeps accepting 0: an older file's first class may carry it.
  Float48 number = Float48Zero;
  if (AskField(&number, 'R', NumberColumn, PromptRow, 6, 2) == EscKey) return {false, nullptr};
  LineBreak();
  CheckOutput();
  WriteChecked(SectionPrompt);
  CountedString<7> section{};
  if (AskField(TextOf(section), 'S', WhereX(), WhereY(), 4, 0) == EscKey) return {false, nullptr};

  const CourseMatch match = FindCourse(section, number);
  if (!match.Found) ShowNoMatch();
  return match;
}

void ShowNoMatch() {
  ClearScreen();
  GotoXY(15, 12);
  WriteLine("NO MATCH FOUND...IT DOES NOT EXIST!!.....PRESS ANY KEY");
  CheckOutput();
  // The key stays waiting; the next menu's flush discards it.
  WaitForKey();
}
