/*
 * Puts grades, credits and averages into the words and figures that reports show, and explains why
 * a class does not count in full. FiguresOf gathers a class's scale index, credits and one reason,
 * asking GradeProblem first and CreditsProblem only when the grade is fine. An empty reason means
 * that neither found a fault.
 */
#include "cli/grade_words.h"

#include "cli/text_form.h"

std::string GpaText(const GpaTotals& Totals) {
  Float48 average;
  return AverageOf(Totals, average) ? AverageText(average) : "-";
}

// Reads the digits and skips the point, so a shown "3.50" becomes 350. With no average the result
// is -1, which no shown text can give.
int64_t ShownHundredths(const GpaTotals& Totals) {
  Float48 average;
  if (!AverageOf(Totals, average)) return -1;
  // The digits of the shown text, so the figure is the screen's rounding exactly.
  int64_t v = 0;
  for (char c : AverageText(average))
    if (c >= '0' && c <= '9') v = v * 10 + (c - '0');
  return v;
}

// Drops blanks and raises ASCII letters only, so "b +" becomes "B+"; other bytes pass unchanged.
std::string Normalised(std::string_view Text) {
  std::string out;
  for (char c : Text) {
    if (c == ' ') continue;
    out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return out;
}

namespace {

std::string Quoted(std::string_view cp437) {
  return "'" + Glyphs(cp437) + "'";
}

}  // namespace

std::string GradeProblem(std::string_view Grade) {
  if (ScaleIndex(Grade) >= 0) return "";
  // The grade is tried again in normalised form only to word the message: "b+" is still refused,
  // but the reader learns that B+ was near.
  std::string meant = Normalised(Grade);
  if (ScaleIndex(meant) >= 0)
    return "grade " + Quoted(Grade) + " is not on the scale; it differs from " + meant +
           " only in case or blanks";
  const char* word = meant.empty()  ? "no grade"
                     : meant == "P" ? "pass"
                     : meant == "W" ? "withdrawn"
                     : meant == "I" ? "incomplete"
                                    : nullptr;
  if (word != nullptr)
    return "grade " + Quoted(Grade) + " (" + word + ") is not a letter grade on the scale";
  return "grade " + Quoted(Grade) + " is not on the scale (" + ScaleText() + ")";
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
