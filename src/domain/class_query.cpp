/*
 * Turns filters into a PreparedQuery once, then tests many course records against it. PrepareQuery
 * folds and reads the semesters, turns the time bounds into keys and looks up the lowest grade's
 * points, so a match compares prepared values. Matches then joins three independent tests, on
 * class, grade and semester, which callers may also run separately. The query copies everything
 * except the grading scale, which it points to. The last two functions read a course-number range
 * from text and check that it can hold a class.
 */
#include "domain/class_query.h"

#include "domain/course_number_rule.h"
#include "domain/float48_text.h"
#include "domain/text_fold.h"

namespace {

// A stored section as the filters compare it: ASCII and code page 437 letters upper case,
// no blanks around it; Buf holds it.
std::string_view SectionKeyOf(const CountedString<4>& Section, char (&Buf)[4]) {
  // Trimming only shortens the four-character field, so n cannot pass the end of Buf. The returned
  // view points into Buf and is valid only as long as the caller's array.
  size_t n = 0;
  for (char c : TrimBlanks(Section.View())) Buf[n++] = UpperCp437(c);
  return {Buf, n};
}

bool HasSection(const std::vector<std::string>& Keys, std::string_view Key) {
  for (const std::string& k : Keys)
    if (k == Key) return true;
  return false;
}

}  // namespace

ClassQuery QueryOfRules(const Rules& Rule) {
  // Every member named, so a rule added to Rules does not compile here until the query
  // knows whether it picks classes.
  const auto& [Scale, Repeats, Order, Terms, Attempted, Semesters, From, To, Sections, Need] = Rule;
  (void)Scale, (void)Repeats, (void)Order, (void)Terms, (void)Attempted, (void)Need;  // not filters
  // Courses, Numbers, MinGrade and PassAllowed keep their defaults, so rules alone never switch on
  // the grade parts.
  ClassQuery q;
  q.Semesters = Semesters;
  q.From = From;
  q.To = To;
  q.Sections = Sections;
  return q;
}

PreparedQuery PrepareQuery(const ClassQuery& Query, const GradingScale& Scale,
                           const TermOrder& Terms) {
  PreparedQuery p;
  p.Terms = Terms;
  for (const std::string& s : Query.Semesters) {
    // Folds, TimeKnown and Times grow together, since MatchesSemester uses one index for all
    // three. A semester that cannot be read keeps its place and can still match by text.
    p.Folds.push_back(Folded(s));
    SemesterTime t{};
    p.TimeKnown.push_back(ReadSemester(s, t));
    p.Times.push_back(t);
  }
  SemesterTime t{};
  if (!Query.From.empty()) {
    p.HasFrom = true;
    p.Readable = p.Readable && ReadSemester(Query.From, t);
    p.From = TimeKey(t, Terms);
  }
  if (!Query.To.empty()) {
    p.HasTo = true;
    // Once From has failed, the && skips reading To, so the time keys mean something only while
    // Readable is true.
    p.Readable = p.Readable && ReadSemester(Query.To, t);
    p.To = TimeKey(t, Terms);
  }
  p.Sections = Query.Sections;
  p.Courses = Query.Courses;
  p.Numbers = Query.Numbers;
  p.Scale = &Scale;
  p.PassAllowed = Query.PassAllowed;
  if (!Query.MinGrade.empty()) {
    int index = -1;
    // The index is used only for a graded grade; with any other kind HasMin stays false and no
    // lower limit applies.
    if (KindOf(Scale, Query.MinGrade, index) == GradeKind::Graded) {
      p.HasMin = true;
      p.Min = Scale.Graded[static_cast<size_t>(index)].Points;
    }
  }
  p.GradeParts = p.HasMin || !p.PassAllowed;
  return p;
}

PreparedQuery PrepareRulesQuery(const Rules& Rule) {
  // The temporary ClassQuery may die here because its parts are copied; only Scale still points
  // into Rule.
  return PrepareQuery(QueryOfRules(Rule), Rule.Scale, Rule.Terms);
}

bool FiltersAnything(const PreparedQuery& Query) {
  return !Query.Folds.empty() || Query.HasFrom || Query.HasTo || !Query.Sections.empty() ||
         !Query.Courses.empty() || !Query.Numbers.empty() || Query.GradeParts;
}

bool MatchesSemester(const PreparedQuery& Query, std::string_view Semester, bool Known,
                     const SemesterTime& Time, int32_t Key) {
  if (!Query.Folds.empty()) {
    bool any = false;
    const std::string fold = Folded(Semester);
    for (size_t i = 0; i < Query.Folds.size() && !any; ++i)
      any = Query.Folds[i] == fold ||
            (Known && Query.TimeKnown[i] && SameSemester(Query.Times[i], Time));
    if (!any) return false;
  }
  if (Query.HasFrom && (!Known || Key < Query.From)) return false;
  if (Query.HasTo && (!Known || Key > Query.To)) return false;
  return true;
}

bool MatchesSemester(const PreparedQuery& Query, std::string_view Semester) {
  if (Query.Folds.empty() && !Query.HasFrom && !Query.HasTo) return true;  // without reading it
  SemesterTime time{};
  const bool known = ReadSemester(Semester, time);
  // The key 0 for an unread semester is never compared: with Known false, either bound rejects the
  // class first.
  return MatchesSemester(Query, Semester, known, time, known ? TimeKey(time, Query.Terms) : 0);
}

bool MatchesClass(const PreparedQuery& Query, const CourseRecord& Rec) {
  if (Query.Courses.empty() && Query.Numbers.empty() && Query.Sections.empty()) return true;
  char buf[4];
  const std::string_view section = SectionKeyOf(Rec.Section, buf);
  // A listed class is picked even outside Numbers: with 101 section A listed and the range
  // 200-299, both that class and a 250 of any section pass.
  for (const ListedClass& c : Query.Courses)
    if (Float48Equal(c.Number, Rec.CourseNumber) && c.Section == section) return true;
  const bool sections = !Query.Sections.empty();
  if (!sections && Query.Numbers.empty()) return false;  // Courses alone
  if (sections && !HasSection(Query.Sections, section)) return false;
  if (Query.Numbers.empty()) return true;
  for (const NumberRange& r : Query.Numbers)
    if (Float48Compare(Rec.CourseNumber, r.Low) >= 0 &&
        Float48Compare(Rec.CourseNumber, r.High) <= 0)
      return true;
  return false;
}

bool MatchesGrade(const PreparedQuery& Query, std::string_view Grade) {
  if (!Query.GradeParts || TrimBlanks(Grade).empty()) return true;
  int index = -1;
  switch (KindOf(*Query.Scale, Grade, index)) {
    case GradeKind::Pass:
      return Query.PassAllowed;
    case GradeKind::Graded:
      return !Query.HasMin ||
             Float48Compare(Query.Scale->Graded[static_cast<size_t>(index)].Points, Query.Min) >= 0;
    // Once a grade part is set, a grade that is neither a pass nor graded fails.
    default:
      return false;
  }
}

bool Matches(const PreparedQuery& Query, const CourseRecord& Rec) {
  return MatchesClass(Query, Rec) && MatchesGrade(Query, Rec.Grade.View()) &&
         MatchesSemester(Query, Rec.Semester.View());
}

bool IsPlanned(const CourseRecord& Rec) {
  return TrimBlanks(Rec.Grade.View()).empty();
}

bool ReadNumberRange(std::string_view Text, NumberRange& Range, std::string& Reason) {
  // The '-' between the numbers: the first one after a digit or '.', so a sign or an
  // exponent's sign stays with its number.
  size_t dash = std::string_view::npos;
  // Starting at 1 leaves a leading sign alone. "1E-2-5" splits at index 4, since the first '-'
  // follows E; "100 - 199" also splits at 4, after the blank.
  for (size_t i = 1; i < Text.size(); ++i)
    if (Text[i] == '-' &&
        ((Text[i - 1] >= '0' && Text[i - 1] <= '9') || Text[i - 1] == '.' || Text[i - 1] == ' ')) {
      dash = i;
      break;
    }
  auto read = [&](std::string_view part, Float48& out) {
    part = TrimBlanks(part);
    const RealParse r = ParseReal(part);
    if (part.empty() || r.ErrorPos != 0) {
      Reason = "'" + std::string(part) + "' is not a course number";
      return false;
    }
    out = r.Value;
    return true;
  };
  if (dash == std::string_view::npos) {
    if (!read(Text, Range.Low)) return false;
    Range.High = Range.Low;
    return true;
  }
  // High is read only if Low succeeded, and Low stays changed if High then fails. The order is not
  // checked here: "199-100" is accepted, and RangeCanHold turns it down.
  return read(Text.substr(0, dash), Range.Low) && read(Text.substr(dash + 1), Range.High);
}

bool RangeCanHold(const NumberRange& Range) {
  // The range needs only to overlap RealFieldMin to RealFieldMax, not lie inside; touching at one
  // end is enough.
  return Float48Compare(Range.Low, Range.High) <= 0 &&
         Float48Compare(Range.High, RealFieldMin) >= 0 &&
         Float48Compare(Range.Low, RealFieldMax) <= 0;
}
