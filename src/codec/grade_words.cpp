/*
 * Turns grades, credits and averages into the wording shown to the student, with an empty string
 * where there is nothing to report. GradeProblem classifies a grade against a scale and
 * CreditsProblem checks the credits; FiguresOf and VerdictWords combine the two, the grade's
 * problem going first. FiguresOf takes its reason from ScreenScale, VerdictWords from the scale in
 * the rules it is given.
 */
#include "codec/grade_words.h"

#include "codec/text_form.h"

std::string GpaText(const GpaTotals& Totals) {
  Float48 average;
  return AverageOf(Totals, average) ? AverageText(average) : "-";
}

int64_t ShownHundredths(const GpaTotals& Totals) {
  return AverageHundredths(Totals);
}

namespace {

std::string Quoted(std::string_view cp437) {
  return "'" + Glyphs(cp437) + "'";
}

}  // namespace

std::string GradeProblem(std::string_view Grade) {
  return GradeProblem(Grade, ScreenScale());
}

std::string GradeProblem(std::string_view Grade, const GradingScale& Scale) {
  int index = -1;
  const GradeKind kind = KindOf(Scale, Grade, index);
  if (kind == GradeKind::Graded) return "";
  std::string meant = Folded(Grade);
  // Only a grade unknown as written is looked up again in folded form, so one the scale lists as
  // pass or neutral is not reread as a letter. With B on the scale, a lower-case b ends here and
  // is told it differs from B.
  if (kind == GradeKind::Unknown && KindOf(Scale, meant, index) == GradeKind::Graded)
    return "grade " + Quoted(Grade) + " is not on the scale; it differs from " + meant +
           " only in case or blanks";
  // Chosen from the folded text, so p and P get the same word. This goes before the kind checks
  // below: a P listed as a pass grade is worded here, while S or CR goes on to the pass message.
  const char* word = meant.empty()  ? "no grade"
                     : meant == "P" ? "pass"
                     : meant == "W" ? "withdrawn"
                     : meant == "I" ? "incomplete"
                                    : nullptr;
  if (word != nullptr)
    return "grade " + Quoted(Grade) + " (" + word + ") is not a letter grade on the scale";
  if (kind == GradeKind::Pass) return "grade " + Quoted(Grade) + " is a pass grade, not in the GPA";
  if (kind == GradeKind::Neutral)
    return "grade " + Quoted(Grade) + " is neutral: it earns nothing and counts nowhere";
  std::string graded;
  for (const ScaleGradePoints& g : Scale.Graded) graded += (graded.empty() ? "" : ", ") + g.Grade;
  return "grade " + Quoted(Grade) + " is not on the scale (" + Glyphs(graded) + ")";
}

int64_t TopGradeShown(const GradingScale& Scale) {
  GpaTotals t;
  // With one credit the quality sum equals the grade's points, so a top grade of 4 points averages
  // 4, which is 400 in hundredths.
  t.Credits = 1;
  t.Quality = Scale.Graded[TopGrade(Scale)].Points;
  return ShownHundredths(t);
}

std::string ScaleGradesText(const GradingScale& Scale) {
  // The text callback picks the string out of an entry, so one join serves both the graded structs
  // and the plain strings of the pass and neutral lists.
  auto join = [](const auto& grades, auto text) {
    std::string out;
    for (const auto& g : grades) out += (out.empty() ? "" : ", ") + Glyphs(text(g));
    return out;
  };
  std::string out = join(Scale.Graded, [](const ScaleGradePoints& g) { return g.Grade; });
  auto self = [](const std::string& g) { return g; };
  if (!Scale.Pass.empty()) out += "; pass " + join(Scale.Pass, self);
  if (!Scale.Neutral.empty()) out += "; neutral " + join(Scale.Neutral, self);
  return out;
}

std::string CreditsProblem(const CountedString<1>& Credits) {
  if (CreditsAreDigit(Credits)) return "";
  std::string what = Credits.Size() == 0
                         ? "no credits are given"
                         : "credits " + Quoted(Credits.View()) + " are not a single digit";
  return what + ", so the class counts with 0 credits";
}

CourseFigures FiguresOf(const CourseRecord& Rec) {
  CourseFigures f{ScaleIndex(Rec.Grade.View()), CreditsOf(Rec.Credits),
                  GradeProblem(Rec.Grade.View())};
  if (f.Reason.empty()) f.Reason = CreditsProblem(Rec.Credits);
  return f;
}

bool CountsNowhere(const CourseVerdict& Verdict) {
  // A replaced class gives false whatever its grade, since VerdictWords has separate words for it.
  return !Verdict.Replaced && Verdict.Kind != GradeKind::Graded && Verdict.Kind != GradeKind::Pass;
}

std::string VerdictWords(const Rules& Rule, const CourseVerdict& Verdict, const CourseRecord& Rec) {
  if (Verdict.Replaced)
    return std::string("replaced: another attempt of the same class counts (repeats ") +
           RepeatRuleName(Rule.Repeats) + ")";
  if (CountsNowhere(Verdict)) return GradeProblem(Rec.Grade.View(), Rule.Scale);
  // Only pass and graded classes get this far. A pass grade with empty credits gets both remarks
  // joined by a semicolon; a graded class with a single digit ends with the empty string.
  const std::string credits = CreditsProblem(Rec.Credits);
  if (Verdict.Kind == GradeKind::Pass)
    return "pass grade: its credits are earned, not in the GPA" +
           (credits.empty() ? "" : "; " + credits);
  return credits;
}
