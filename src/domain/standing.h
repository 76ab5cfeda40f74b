#pragma once
// Academic standing from the rules' figures: the dean's list of each semester, probation
// after a semester, and honours over the cumulative GPA. Every threshold is compared with
// the Float48 average itself, never with its two-decimal text: a GPA of 3.4966 shows as
// 3.50 and is below 3.5. Thresholds are read onto the Float48 grid as the R field reads a
// decimal (PointsFromText), so 3.7 is the same value as a 3.7-point grade.
#include <cstdint>
#include <string>
#include <vector>

#include "domain/float48.h"
#include "domain/grading.h"
#include "domain/rules.h"

struct HonoursBand {
  std::string Name;  // "cum laude"
  Float48 Least;     // the cumulative GPA at or above which it is given
};
// cum laude 3.5, magna cum laude 3.7, summa cum laude 3.9.
std::vector<HonoursBand> DefaultHonours();

struct StandingRules {
  bool DeansList = false;
  Float48 DeansGpa = Float48Zero;  // a semester GPA at or above this
  int64_t DeansCredits = 0;        // with at least this many GPA credits in the semester
  std::string DeansLowest;         // and no graded grade below this one; "" for none
  bool Probation = false;
  Float48 ProbationBelow = Float48Zero;  // a cumulative GPA below this after a semester
  std::vector<HonoursBand> Honours = DefaultHonours();  // from the lowest band up
};

// False with the reason: a lowest grade that is not a graded grade of the scale, an honours
// band without a name, bands not from the lowest up.
bool ValidateStanding(const StandingRules& Standing, const GradingScale& Scale,
                      std::string& Reason);

struct SemesterStanding {
  bool Known = false;  // the semester has GPA credits
  Float48 Gpa = Float48Zero;
  bool CumulativeKnown = false;
  Float48 Cumulative = Float48Zero;
  bool DeansList = false;
  bool Probation = false;
  // Why not on the dean's list ("" when on it or without the rule), and why on probation
  // ("" when not): words with the figures, code page 437.
  std::string DeansWhy;
  std::string ProbationWhy;
};

struct StandingReport {
  std::vector<SemesterStanding> Semesters;  // one for each row of the report, in its order
  bool OnProbation = false;                 // after the last semester
  bool CumulativeKnown = false;
  Float48 Cumulative = Float48Zero;
  int Honours = -1;  // the highest band reached, in Honours; -1 for none
};

// Figures: EvaluateRules(Rule). With a lowest grade for the dean's list the rows' classes
// are needed (EvaluateOptions::KeepClasses); a semester with classes but no members kept is
// judged without that condition.
StandingReport EvaluateStanding(const StandingRules& Standing, const Rules& Rule,
                                const RulesReport& Figures);
