// grades whatif: the total credits and GPA before and after changes applied in the order
// typed, to the list in memory only; nothing is saved.
#include <string>

#include "cli/commands.h"
#include "cli/grade_words.h"
#include "cli/json_out.h"
#include "cli/record_read.h"
#include "cli/text_form.h"
#include "domain/course_list.h"
#include "domain/course_match.h"
#include "domain/grading.h"

namespace {

// The change made to the list; false when no class matches.
bool Apply(const WhatIfChange& c) {
  if (c.What == WhatIfChange::Kind::Add) {
    // As semester entry would add it: a fresh record at the end of the list.
    CourseRecord* rec = NewCourseRecord();
    rec->Credits.Assign(std::string_view(&c.Credits, 1));
    rec->Grade.Assign(c.NewGrade);
    rec->CourseNumber = Float48FromInt(1);
    AddCourse(rec);
    return true;
  }
  CourseRecord* before = nullptr;
  CourseRecord* rec = FindKeyedCourse(c.Key, &before);
  if (rec == nullptr) return false;
  if (c.What == WhatIfChange::Kind::Grade) {
    rec->Grade.Assign(c.NewGrade);
  } else {
    RemoveMatchedCourse({true, before});
  }
  return true;
}

// The difference of the two averages as the G screen shows them, from their hundredths
// (-1: no average, then no difference either).
std::string Difference(int64_t before, int64_t after) {
  if (before < 0 || after < 0) return "-";
  const int64_t d = after - before;
  return (d > 0 ? "+" : "") + HundredthsText(d);
}

}  // namespace

int RunWhatIf(const CommandArgs& Args, CommandIo& Io) {
  const std::vector<WhatIfChange>& changes = Args.WhatIf.Changes;
  GpaTotals before = ListTotals();
  for (const WhatIfChange& c : changes)
    if (!Apply(c))
      return DataError(Io, FileName() + ": " + c.Typed + ": no class with " + CourseKeyText(c.Key));
  GpaTotals after = ListTotals();
  std::string gpaBefore = GpaText(before), gpaAfter = GpaText(after);
  std::string diff = Difference(ShownHundredths(before), ShownHundredths(after));
  int64_t credits = after.Credits - before.Credits;
  std::string creditDiff = (credits > 0 ? "+" : "") + IntText(credits);

  if (Args.Form == OutputForm::Json) {
    std::string changed = "[";
    for (const WhatIfChange& c : changes)
      changed += (changed.size() > 1 ? "," : "") + JsonString(c.Typed);
    JsonObject b, a, d;
    AddTotals(b, before);
    AddTotals(a, after);
    d.Int("credits", credits).String("gpa_text", diff);
    JsonObject j;
    j.Raw("changes", changed + "]").Raw("before", b.Close()).Raw("after", a.Close());
    j.Raw("difference", d.Close());
    Put(Io.Out, j.Close() + "\n");
  } else {
    Put(Io.Out, "          CREDITS   GPA\n");
    Put(Io.Out, "BEFORE " + PadLeft(IntText(before.Credits), 10) + PadLeft(gpaBefore, 6) + "\n");
    Put(Io.Out, "AFTER  " + PadLeft(IntText(after.Credits), 10) + PadLeft(gpaAfter, 6) + "\n");
    Put(Io.Out, "CHANGE " + PadLeft(creditDiff, 10) + PadLeft(diff, 6) + "\n");
  }
  return ExitOk;
}
