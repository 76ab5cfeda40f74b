// grades whatif: the total credits and GPA before and after changes applied in the order
// typed, to the list in memory only; nothing is saved. Under a repeats rule a change acts
// on the attempt that counts unless it names one by its semester, and a retake is a new
// attempt that repeats the old one; whatever a change touches that does not count is said.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cli/json_out.h"
#include "cli/record_read.h"
#include "cli/rules_words.h"
#include "codec/grade_words.h"
#include "codec/text_form.h"
#include "commands/audit.h"
#include "commands/commands.h"
#include "domain/class_query.h"
#include "domain/course_list.h"
#include "domain/course_match.h"
#include "domain/grading.h"
#include "domain/semester_order.h"

namespace {

// An attempt of a class in the list as it stands.
struct Attempt {
  CourseMatch Match{false, nullptr};
  CourseRecord* Rec = nullptr;
  size_t Place = 0;
};

struct WhatIfRun {
  const Rules& Rule;
  std::vector<CourseRecord*> Added;  // --add's classes, linked after every other change
  std::vector<std::string> Notes;    // what the changes touched, in words
  // The records a --grade or --retake made, with the change's text, for the words after.
  std::vector<std::pair<const CourseRecord*, std::string>> Touched;
};

std::string SemesterWords(const CourseRecord& rec) {
  return rec.Semester.View().empty() ? "no semester" : Glyphs(rec.Semester.View());
}

// Whether the rules count an attempt at all (in the GPA or with a pass grade).
bool Counts(const Rules& rule, const RulesReport& report, const Attempt& a) {
  int index = -1;
  const GradeKind kind = KindOf(rule.Scale, a.Rec->Grade.View(), index);
  return !IsReplaced(report, a.Place) && (kind == GradeKind::Graded || kind == GradeKind::Pass);
}

// Every attempt with the change's key (and semester, when named), in list order.
std::vector<Attempt> AttemptsOf(const Rules& rule, const WhatIfChange& c) {
  std::vector<Attempt> out;
  if (CourseListEmpty()) return out;
  CountedString<7> section{};
  section.Assign(c.Key.Section.View());
  std::vector<CourseMatch> matches = FindEveryCourse(section, c.Key.Number);
  if (matches.empty()) return out;
  Rules named;
  named.Terms = rule.Terms;
  if (c.Semester && c.What != WhatIfChange::Kind::Retake) named.Semesters = {*c.Semester};
  const PreparedQuery inSemester = PrepareRulesQuery(named);
  size_t next = 0, place = 0;
  for (CourseRecord* rec = Head(); rec != nullptr && next < matches.size();
       rec = NextCourse(rec), ++place) {
    if (rec != MatchedCourse(matches[next])) continue;
    if (MatchesSemester(inSemester, rec->Semester.View()))
      out.push_back({matches[next], rec, place});
    ++next;
  }
  return out;
}

// The attempt a change acts on: the one named by its semester, else under a repeats rule
// the one that counts, else the first; nullptr after a message when there is none.
const Attempt* Choose(WhatIfRun& run, const WhatIfChange& c, const std::vector<Attempt>& all,
                      std::string& error) {
  if (all.empty()) {
    error =
        c.Typed + ": no class with " + CourseKeyText(c.Key) +
        (c.Semester && c.What != WhatIfChange::Kind::Retake ? " in " + Glyphs(*c.Semester) : "");
    return nullptr;
  }
  const Attempt* chosen = &all.front();
  const bool named = c.Semester && c.What != WhatIfChange::Kind::Retake;
  if (all.size() == 1 && (named || run.Rule.Repeats == RepeatRule::All) &&
      c.What != WhatIfChange::Kind::Drop)
    return chosen;
  // Which attempts count, on the list as the changes so far left it.
  const RulesReport now = EvaluateRules(run.Rule, {.Cumulative = false});
  auto counting = std::find_if(all.begin(), all.end(),
                               [&](const Attempt& a) { return Counts(run.Rule, now, a); });
  const bool byRule = !named && run.Rule.Repeats != RepeatRule::All && counting != all.end();
  if (byRule) chosen = &*counting;
  const std::string count = IntText(static_cast<int64_t>(all.size()));
  if (named && all.size() > 1)
    run.Notes.push_back(c.Typed + ": " + count + " attempts in that semester; the first, class " +
                        IntText(static_cast<int64_t>(chosen->Place + 1)) + ", is the one meant");
  else if (c.What == WhatIfChange::Kind::Retake)
    run.Notes.push_back(c.Typed + ": repeats the attempt of " + SemesterWords(*chosen->Rec) +
                        ", the " +
                        (byRule ? "one of " + count + " that counts" : "first of " + count));
  else if (!named && all.size() > 1)
    run.Notes.push_back(c.Typed + ": of " + count + " attempts, the one of " +
                        SemesterWords(*chosen->Rec) +
                        (byRule ? std::string(", the one that counts (repeats ") +
                                      RepeatRuleName(run.Rule.Repeats) + ")"
                                : std::string(", the first")) +
                        "; a semester before the key names another");
  if (c.What == WhatIfChange::Kind::Drop && !Counts(run.Rule, now, *chosen))
    run.Notes.push_back(c.Typed + ": the attempt dropped, of " + SemesterWords(*chosen->Rec) +
                        ", did not count");
  return chosen;
}

// A semester after every one the list holds: the next term in the rules' order after the
// latest, when every semester reads as a term; else a text that sorts nowhere, last in the
// list's order.
std::string TermAfterTheLatest(const Rules& rule) {
  bool any = false;
  SemesterTime latest{};
  int32_t key = 0;
  for (const CourseRecord* rec = Head(); rec != nullptr; rec = NextCourse(rec)) {
    SemesterTime t{};
    if (!ReadSemester(rec->Semester.View(), t)) return "NEXT TERM";
    const int32_t k = TimeKey(t, rule.Terms);
    if (!any || k > key) {
      latest = t;
      key = k;
      any = true;
    }
  }
  if (!any) return "NEXT TERM";
  int place = rule.Terms.Place[static_cast<size_t>(latest.Season)] + 1;
  int year = latest.Year;
  if (place == TermCount) {
    place = 0;
    ++year;
  }
  for (int t = 0; t < TermCount; ++t)
    if (rule.Terms.Place[t] == place)
      return std::string(TermName(static_cast<Term>(t))) + " " + IntText(year);
  return "NEXT TERM";
}

// The change made to the list; false with Error when no class matches.
bool Apply(WhatIfRun& run, const WhatIfChange& c, std::string& error) {
  if (c.What == WhatIfChange::Kind::Add) {
    // As semester entry would add it: a fresh record at the end of the list.
    CourseRecord* rec = NewCourseRecord();
    rec->Credits.Assign(std::string_view(&c.Credits, 1));
    rec->Grade.Assign(c.NewGrade);
    rec->Section.Assign(c.Section);
    rec->CourseNumber = Float48FromInt(1);
    run.Added.push_back(rec);
    return true;
  }
  const std::vector<Attempt> all = AttemptsOf(run.Rule, c);
  const Attempt* a = nullptr;
  if (all.empty() && !c.Semester && c.What != WhatIfChange::Kind::Retake) {
    // A class added before this change, not linked yet.
    for (auto it = run.Added.begin(); it != run.Added.end(); ++it) {
      CourseRecord* rec = *it;
      if (rec->Section.View() != c.Key.Section.View() ||
          !Float48Equal(rec->CourseNumber, c.Key.Number))
        continue;
      if (c.What == WhatIfChange::Kind::Grade) {
        rec->Grade.Assign(c.NewGrade);
      } else {
        ReleaseCourseRecord(rec);
        run.Added.erase(it);
      }
      return true;
    }
  }
  a = Choose(run, c, all, error);
  if (a == nullptr) return false;
  CourseRecord* rec = a->Rec;
  if (c.What == WhatIfChange::Kind::Grade) {
    rec->Grade.Assign(c.NewGrade);
    run.Touched.push_back({rec, c.Typed});
  } else if (c.What == WhatIfChange::Kind::Retake) {
    // The same class again: its section, number, name, teacher and credits.
    CourseRecord* again = NewCourseRecord();
    std::memcpy(again, rec, sizeof *again);
    again->Grade.Assign(c.NewGrade);
    const std::string semester = c.Semester ? *c.Semester : TermAfterTheLatest(run.Rule);
    if (!c.Semester)
      run.Notes.push_back(c.Typed + ": the new attempt is in " + Glyphs(semester) +
                          ", a term after the latest; a semester before the key names another");
    again->Semester.Assign(semester);
    AddCourse(again);
    run.Touched.push_back({again, c.Typed});
    if (run.Rule.Repeats == RepeatRule::All)
      run.Notes.push_back(c.Typed + ": under repeats all every attempt counts, the old one too");
  } else {
    run.Touched.erase(std::remove_if(run.Touched.begin(), run.Touched.end(),
                                     [&](const auto& t) { return t.first == rec; }),
                      run.Touched.end());
    RemoveMatchedCourse(a->Match);
  }
  return true;
}

// Words for each attempt a change made that the rules do not count after every change.
void SayWhatDoesNotCount(WhatIfRun& run, const RulesReport& after) {
  if (run.Touched.empty() || CourseListEmpty()) return;
  const PreparedQuery filter = PrepareRulesQuery(run.Rule);
  size_t place = 0;
  for (const CourseRecord* rec = Head(); rec != nullptr; rec = NextCourse(rec), ++place)
    for (const auto& [touched, typed] : run.Touched) {
      if (touched != rec) continue;
      const CourseVerdict v = VerdictOf(run.Rule, after, *rec, place, Matches(filter, *rec));
      const std::string head = typed + ": the attempt of " + SemesterWords(*rec) + " ";
      if (v.Replaced)
        run.Notes.push_back(head + "does not count: another attempt counts instead (repeats " +
                            RepeatRuleName(run.Rule.Repeats) + ")");
      else if (!v.Picked)
        run.Notes.push_back(head + "does not count here: the filters leave it out");
      else if (CountsNowhere(v))
        run.Notes.push_back(head + "does not count: " + VerdictWords(run.Rule, v, *rec));
    }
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
  if (!EvaluateForCommand(Args.Rule, {.Cumulative = false}, Io, figures, false, true))
    return ExitData;
  const CreditFigures beforeAll = figures.Total;
  WhatIfRun run{Args.Rule, {}, {}, {}};
  for (const WhatIfChange& c : changes) {
    std::string error;
    if (!Apply(run, c, error)) {
      for (CourseRecord* rec : run.Added) ReleaseCourseRecord(rec);
      return DataError(Io, FileName() + ": " + error);
    }
  }
  const CourseRecord* added = run.Added.empty() ? nullptr : run.Added.front();
  for (CourseRecord* rec : run.Added) AddCourse(rec);
  if (!EvaluateForCommand(Args.Rule, {.AddedFrom = added, .Cumulative = false, .TotalOnly = true},
                          Io, figures, true))
    return ExitData;
  SayWhatDoesNotCount(run, figures);
  const CreditFigures afterAll = figures.Total;
  const int64_t earned = EarnedInAll(Args.Rule, figures, {added, false});
  const int64_t picked = FiltersAnything(PrepareRulesQuery(Args.Rule)) ? afterAll.Earned : -1;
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
    std::string notes = "[";
    for (const std::string& n : run.Notes) notes += (notes.size() > 1 ? "," : "") + JsonString(n);
    JsonObject b, a, d;
    AddCreditFigures(b, beforeAll);
    AddCreditFigures(a, afterAll);
    d.Int("credits", credits).String("gpa_text", diff);
    JsonObject j;
    if (const std::string rules = RulesJson(Args.Rule); !rules.empty()) j.Raw("rules", rules);
    j.Raw("changes", changed + "]").Raw("before", b.Close()).Raw("after", a.Close());
    j.Raw("difference", d.Close());
    j.Raw("notes", notes + "]");
    if (const std::string progress = ProgressJson(Args.Rule, earned, picked); !progress.empty())
      j.Raw("progress", progress);
    if (Args.WhatIf.Audit) {
      Put(Io.Out, j.Text + ",\"audit\":{");
      PutAuditJson(Io, Args, AuditOfList(Args, figures), false, "\n  ");
      Put(Io.Out, "\n}}\n");
    } else {
      Put(Io.Out, j.Close() + "\n");
    }
  } else {
    PutRulesLine(Io, Args.Rule);
    Put(Io.Out, "          CREDITS   GPA\n");
    Put(Io.Out, "BEFORE " + PadLeft(IntText(before.Credits), 10) + PadLeft(gpaBefore, 6) + "\n");
    Put(Io.Out, "AFTER  " + PadLeft(IntText(after.Credits), 10) + PadLeft(gpaAfter, 6) + "\n");
    Put(Io.Out, "CHANGE " + PadLeft(creditDiff, 10) + PadLeft(diff, 6) + "\n");
    for (const std::string& n : run.Notes) Put(Io.Out, WrapText(n, 2, 80) + "\n");
    if (const std::string p = ProgressText(Args.Rule, earned, picked); !p.empty())
      Put(Io.Out, p + "\n");
    if (Args.WhatIf.Audit) {
      Put(Io.Out, "\nAfter the changes:\n");
      PutAuditText(Io, Args, AuditOfList(Args, figures), false);
    }
  }
  return ExitOk;
}
