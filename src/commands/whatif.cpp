// grades whatif: the total credits and GPA before and after changes applied in the order
// typed, to the list in memory only; nothing is saved.
#include <string>

#include "cli/json_out.h"
#include "cli/record_read.h"
#include "cli/rules_words.h"
#include "codec/grade_words.h"
#include "codec/text_form.h"
#include "commands/commands.h"
#include "domain/course_list.h"
#include "domain/course_match.h"
#include "domain/grading.h"

namespace {

// The change made to the list; false when no class matches. An added class is the first
// of the what-if's added classes when none is added yet.
bool Apply(const WhatIfChange& c, const CourseRecord*& firstAdded) {
  if (c.What == WhatIfChange::Kind::Add) {
    // As semester entry would add it: a fresh record at the end of the list.
    CourseRecord* rec = NewCourseRecord();
    rec->Credits.Assign(std::string_view(&c.Credits, 1));
    rec->Grade.Assign(c.NewGrade);
    rec->Section.Assign(c.Section);
    rec->CourseNumber = Float48FromInt(1);
    AddCourse(rec);
    if (firstAdded == nullptr) firstAdded = rec;
    return true;
  }
  CourseRecord* before = nullptr;
  CourseRecord* rec = FindKeyedCourse(c.Key, &before);
  if (rec == nullptr) return false;
  if (c.What == WhatIfChange::Kind::Grade) {
    rec->Grade.Assign(c.NewGrade);
  } else {
    // The first added class may go; the next one (or none) is the first then.
    if (rec == firstAdded) firstAdded = NextCourse(rec);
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
  RulesReport figures;
  // Before the changes the filters may pick nothing: the classes added may be what they pick.
  if (!EvaluateForCommand(Args.Rule, {}, Io, figures, false, true)) return ExitData;
  const CreditFigures beforeAll = figures.Total;
  const CourseRecord* added = nullptr;
  for (const WhatIfChange& c : changes)
    if (!Apply(c, added))
      return DataError(Io, FileName() + ": " + c.Typed + ": no class with " + CourseKeyText(c.Key));
  if (!EvaluateForCommand(Args.Rule, {added, false}, Io, figures, true)) return ExitData;
  const CreditFigures afterAll = figures.Total;
  const int64_t earned = EarnedInAll(Args.Rule, figures, {added, false});
  const int64_t picked = FiltersAnything(MakeCourseFilter(Args.Rule)) ? afterAll.Earned : -1;
  const GpaTotals& before = beforeAll.Gpa;
  const GpaTotals& after = afterAll.Gpa;
  std::string gpaBefore = GpaText(before), gpaAfter = GpaText(after);
  std::string diff = Difference(ShownHundredths(before), ShownHundredths(after));
  int64_t credits = after.Credits - before.Credits;
  std::string creditDiff = (credits > 0 ? "+" : "") + IntText(credits);

  if (Args.Form == OutputForm::Json) {
    std::string changed = "[";
    for (const WhatIfChange& c : changes)
      changed += (changed.size() > 1 ? "," : "") + JsonString(c.Typed);
    JsonObject b, a, d;
    AddCreditFigures(b, beforeAll);
    AddCreditFigures(a, afterAll);
    d.Int("credits", credits).String("gpa_text", diff);
    JsonObject j;
    if (const std::string rules = RulesJson(Args.Rule); !rules.empty()) j.Raw("rules", rules);
    j.Raw("changes", changed + "]").Raw("before", b.Close()).Raw("after", a.Close());
    j.Raw("difference", d.Close());
    if (const std::string progress = ProgressJson(Args.Rule, earned, picked); !progress.empty())
      j.Raw("progress", progress);
    Put(Io.Out, j.Close() + "\n");
  } else {
    PutRulesLine(Io, Args.Rule);
    Put(Io.Out, "          CREDITS   GPA\n");
    Put(Io.Out, "BEFORE " + PadLeft(IntText(before.Credits), 10) + PadLeft(gpaBefore, 6) + "\n");
    Put(Io.Out, "AFTER  " + PadLeft(IntText(after.Credits), 10) + PadLeft(gpaAfter, 6) + "\n");
    Put(Io.Out, "CHANGE " + PadLeft(creditDiff, 10) + PadLeft(diff, 6) + "\n");
    if (const std::string p = ProgressText(Args.Rule, earned, picked); !p.empty())
      Put(Io.Out, p + "\n");
  }
  return ExitOk;
}
