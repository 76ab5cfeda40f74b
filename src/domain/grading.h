#pragma once
// The grade scale, the credit rule and the truncating sums of the grade point average: the
// one computation the G screen and the commands share, so both show the same figures.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "domain/course_record.h"
#include "domain/float48.h"

// The scale's grades in its order: A A- B+ B B- C+ C C- D+ D F.
inline constexpr size_t ScaleSize = 11;
std::string_view ScaleGrade(size_t Index);
Float48 ScalePoints(size_t Index);
// "A, A-, B+, B, B-, C+, C, C-, D+, D, F": what the scale accepts, for messages.
std::string ScaleText();

// The place of a grade on the scale, or -1: an exact comparison of the whole text (same
// length, same characters, case distinct, no trimming).
int ScaleIndex(std::string_view Grade);
// The grade scale; -1.0 for a text that is not a grade.
Float48 GradePoints(const CountedString<2>& Grade);

// One decimal digit counts as that many credits; anything else (empty, a blank, a sign, a
// letter) as none.
bool CreditsAreDigit(const CountedString<1>& Credits);
int CreditsOf(const CountedString<1>& Credits);

// Credits x points, formed by the Float48 product once for each of the 10 x 11 pairs.
const Float48& QualityOf(int Credits, size_t ScaleIndex);

// The running figures: credits as a true integer sum, quality points as Float48 sums
// truncated at every addition, in the order the classes are added.
struct GpaTotals {
  int64_t Credits = 0;
  Float48 Quality = Float48Zero;
};
// Adds a class that counts (a grade on the scale); returns whether it counted.
bool CountCourse(GpaTotals& Totals, const CourseRecord& Rec);
void CountGraded(GpaTotals& Totals, int Credits, size_t ScaleIndex);
// The totals of the whole list in list order (nothing for an empty list).
GpaTotals ListTotals();

// Quality points / credits by the Float48 division; false when no credits count.
bool AverageOf(const GpaTotals& Totals, Float48& Average);
// The average as the G screen writes it: two decimals, half up.
std::string AverageText(const Float48& Average);
// The average of Totals as that text in hundredths ("3.50" is 350), or -1 when no credits
// count.
int64_t AverageHundredths(const GpaTotals& Totals);
