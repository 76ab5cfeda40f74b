#pragma once
// A class's grade and credits as the G screen counts them, the averages as it shows them,
// and why a class does not count, in the student's words.
#include <cstdint>
#include <string>
#include <string_view>

#include "domain/course_record.h"
#include "domain/grading.h"
#include "domain/rules.h"
#include "domain/text_fold.h"

// The average as the G screen shows it, or "-" when no credits count.
std::string GpaText(const GpaTotals& Totals);
// The same average in hundredths, or -1 when no credits count.
int64_t ShownHundredths(const GpaTotals& Totals);

// Why a class is not counted, in words ("" for a grade on the scale): the scale grade a
// grade differing only in case or blanks means, and a plain word for P, W, I and none.
std::string GradeProblem(std::string_view Grade);
// The same under another scale: a pass or neutral grade is named as one.
std::string GradeProblem(std::string_view Grade, const GradingScale& Scale);
// A scale's grades for messages: "A, A-, B+, B, B-, C+, C, C-, D+, D, F; pass P, S, CR;
// neutral W, I, AU, NR".
std::string ScaleGradesText(const GradingScale& Scale);
// Why a class counts with 0 credits ("" for a single digit).
std::string CreditsProblem(const CountedString<1>& Credits);

// The GPA shown for the scale's top grade alone, in hundredths: what any number of
// credits of it comes near.
int64_t TopGradeShown(const GradingScale& Scale);

// A class as the G screen counts it.
struct CourseFigures {
  int Index;  // on the scale, or -1
  int Credits;
  std::string Reason;  // GradeProblem when it does not count, else CreditsProblem
};
CourseFigures FiguresOf(const CourseRecord& Rec);

// A class under the rules in the student's words: why it is not in the GPA, or why it
// counts with 0 credits; "" when it counts as it stands.
std::string VerdictWords(const Rules& Rule, const CourseVerdict& Verdict, const CourseRecord& Rec);
// Whether those words say it is not counted at all (nothing earned, nothing in the GPA).
bool CountsNowhere(const CourseVerdict& Verdict);
