#include "domain/class_query.h"

#include "domain/course_number_rule.h"
#include "domain/float48_text.h"
#include "domain/text_fold.h"

namespace {

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool SameSection(std::string_view Key, const CountedString<4>& Section) {
  const std::string_view s = Trimmed(Section.View());
  if (s.size() != Key.size()) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (UpperCp437(s[i]) != Key[i]) return false;
  }
  return true;
}

}  // namespace

ClassQuery QueryOfRules(const Rules& Rule) {
  // Every member named, so a rule added to Rules does not compile here until the query
  // knows whether it picks classes.
  const auto& [Scale, Repeats, Order, Terms, Attempted, Semesters, From, To, Sections, Need] = Rule;
  (void)Scale, (void)Repeats, (void)Order, (void)Terms, (void)Attempted, (void)Need;  // not filters
  ClassQuery q;
  q.Semesters = Semesters;
  q.From = From;
  q.To = To;
  q.Sections = Sections;
  return q;
}

PreparedQuery PrepareQuery(const ClassQuery& Query, const GradingScale& Scale,
                           const TermOrder& Terms) {
  Rules filters;
  filters.Terms = Terms;
  filters.Semesters = Query.Semesters;
  filters.From = Query.From;
  filters.To = Query.To;
  filters.Sections = Query.Sections;
  PreparedQuery p;
  p.Filter = MakeCourseFilter(filters);
  p.Courses = Query.Courses;
  p.Numbers = Query.Numbers;
  p.Scale = &Scale;
  p.PassAllowed = Query.PassAllowed;
  if (!Query.MinGrade.empty()) {
    int index = -1;
    if (KindOf(Scale, Query.MinGrade, index) == GradeKind::Graded) {
      p.HasMin = true;
      p.Min = Scale.Graded[static_cast<size_t>(index)].Points;
    }
  }
  p.GradeParts = p.HasMin || !p.PassAllowed;
  return p;
}

bool MatchesSemester(const PreparedQuery& Query, std::string_view Semester) {
  const CourseFilter& f = Query.Filter;
  if (f.Folds.empty() && !f.HasFrom && !f.HasTo) return true;  // without reading the text
  return PicksSemester(f, Semester);
}

bool MatchesClass(const PreparedQuery& Query, const CourseRecord& Rec) {
  for (const ListedClass& c : Query.Courses)
    if (Float48Equal(c.Number, Rec.CourseNumber) && SameSection(c.Section, Rec.Section))
      return true;
  const bool sections = !Query.Filter.Sections.empty();
  if (!sections && Query.Numbers.empty()) return Query.Courses.empty();
  if (sections && !PicksSection(Query.Filter, Rec.Section)) return false;
  if (Query.Numbers.empty()) return true;
  for (const NumberRange& r : Query.Numbers)
    if (Float48Compare(Rec.CourseNumber, r.Low) >= 0 &&
        Float48Compare(Rec.CourseNumber, r.High) <= 0)
      return true;
  return false;
}

bool MatchesGrade(const PreparedQuery& Query, std::string_view Grade) {
  if (!Query.GradeParts || Trimmed(Grade).empty()) return true;
  int index = -1;
  switch (KindOf(*Query.Scale, Grade, index)) {
    case GradeKind::Pass:
      return Query.PassAllowed;
    case GradeKind::Graded:
      return !Query.HasMin ||
             Float48Compare(Query.Scale->Graded[static_cast<size_t>(index)].Points, Query.Min) >= 0;
    default:
      return false;
  }
}

bool Matches(const PreparedQuery& Query, const CourseRecord& Rec) {
  return MatchesClass(Query, Rec) && MatchesGrade(Query, Rec.Grade.View()) &&
         MatchesSemester(Query, Rec.Semester.View());
}

bool IsPlanned(const CourseRecord& Rec) {
  return Trimmed(Rec.Grade.View()).empty();
}

bool ReadNumberRange(std::string_view Text, NumberRange& Range, std::string& Reason) {
  // The '-' between the numbers: the first one after a digit or '.', so a sign or an
  // exponent's sign stays with its number.
  size_t dash = std::string_view::npos;
  for (size_t i = 1; i < Text.size(); ++i)
    if (Text[i] == '-' &&
        ((Text[i - 1] >= '0' && Text[i - 1] <= '9') || Text[i - 1] == '.' || Text[i - 1] == ' ')) {
      dash = i;
      break;
    }
  auto read = [&](std::string_view part, Float48& out) {
    part = Trimmed(part);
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
  return read(Text.substr(0, dash), Range.Low) && read(Text.substr(dash + 1), Range.High);
}

bool RangeCanHold(const NumberRange& Range) {
  return Float48Compare(Range.Low, Range.High) <= 0 &&
         Float48Compare(Range.High, RealFieldMin) >= 0 &&
         Float48Compare(Range.Low, RealFieldMax) <= 0;
}
