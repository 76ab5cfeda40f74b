/*
 * Judges the figures of a rules report against a student's thresholds, first row by row and then
 * for the whole. EvaluateStanding turns the GPA totals already summed into averages and compares
 * those; text is made only for the reasons it gives. It keeps the last honours band reached, so it
 * relies on the ascending order that ValidateStanding checks.
 */
#include "domain/standing.h"

#include "domain/float48_text.h"

namespace {

HonoursBand Band(const char* name, const char* least) {
  HonoursBand b{name, Float48Zero};
  PointsFromText(least, b.Least);
  return b;
}

std::string Shortest(const Float48& v) {
  return Float48ToShortest(v);
}

}  // namespace

std::vector<HonoursBand> DefaultHonours() {
  return {Band("cum laude", "3.5"), Band("magna cum laude", "3.7"), Band("summa cum laude", "3.9")};
}

bool ValidateStanding(const StandingRules& Standing, const GradingScale& Scale,
                      std::string& Reason) {
  int index = -1;
  if (!Standing.DeansLowest.empty() &&
      KindOf(Scale, Standing.DeansLowest, index) != GradeKind::Graded) {
    Reason = "the dean's list's lowest grade '" + Standing.DeansLowest +
             "' is not a graded grade of scale " + Scale.Name;
    return false;
  }
  for (size_t i = 0; i < Standing.Honours.size(); ++i) {
    if (Standing.Honours[i].Name.empty()) {
      Reason = "an honours band needs a name";
      return false;
    }
    // Equal thresholds are refused too: 3.5 followed by 3.5 would leave the first band impossible
    // to end up in.
    if (i > 0 && Float48Compare(Standing.Honours[i - 1].Least, Standing.Honours[i].Least) >= 0) {
      Reason = "honours band '" + Standing.Honours[i].Name + "' must need more than '" +
               Standing.Honours[i - 1].Name + "': the bands go from the lowest up";
      return false;
    }
  }
  return true;
}

StandingReport EvaluateStanding(const StandingRules& Standing, const Rules& Rule,
                                const RulesReport& Figures) {
  StandingReport rep;
  bool hasLowest = false;
  Float48 lowest = Float48Zero;
  int index = -1;
  // If the scale does not grade this grade, hasLowest stays false and the condition is not
  // applied.
  if (!Standing.DeansLowest.empty() &&
      KindOf(Rule.Scale, Standing.DeansLowest, index) == GradeKind::Graded) {
    hasLowest = true;
    lowest = Rule.Scale.Graded[static_cast<size_t>(index)].Points;
  }
  for (const SemesterFigures& row : Figures.Rows) {
    SemesterStanding s;
    s.Known = AverageOf(row.Own.Gpa, s.Gpa);
    s.CumulativeKnown = AverageOf(row.Cumulative.Gpa, s.Cumulative);
    // The tests run in order and the first to fail gives the only reason. An empty DeansWhy is
    // what puts the semester on the list, so a new condition must set a text when it fails.
    if (Standing.DeansList) {
      if (!s.Known) {
        s.DeansWhy = "no GPA credits this semester";
      } else if (Float48Compare(s.Gpa, Standing.DeansGpa) < 0) {
        s.DeansWhy = "semester GPA " + Float48TextBeside(s.Gpa, Standing.DeansGpa) + " is below " +
                     Shortest(Standing.DeansGpa);
      } else if (row.Own.Gpa.Credits < Standing.DeansCredits) {
        s.DeansWhy = std::to_string(row.Own.Gpa.Credits) + " GPA credits, fewer than " +
                     std::to_string(Standing.DeansCredits);
      } else if (hasLowest) {
        // Members holds only picked classes, hence the true. InGpa implies a graded grade, so
        // GradeIndex is valid there. Points are compared, not places in the scale, so another
        // grade with equal points passes.
        for (const CoursePlace& c : row.Members) {
          const CourseVerdict v = VerdictOf(Rule, Figures, *c.Rec, c.Place, true);
          if (v.InGpa && Float48Compare(Rule.Scale.Graded[static_cast<size_t>(v.GradeIndex)].Points,
                                        lowest) < 0) {
            s.DeansWhy =
                "grade " + std::string(c.Rec->Grade.View()) + " is below " + Standing.DeansLowest;
            break;
          }
        }
      }
      s.DeansList = s.DeansWhy.empty();
    }
    // A semester without GPA credits of its own is still judged, by the average carried up to it.
    if (Standing.Probation && s.CumulativeKnown &&
        Float48Compare(s.Cumulative, Standing.ProbationBelow) < 0) {
      s.Probation = true;
      s.ProbationWhy = "cumulative GPA " +
                       Float48TextBeside(s.Cumulative, Standing.ProbationBelow) + " is below " +
                       Shortest(Standing.ProbationBelow);
    }
    rep.Semesters.push_back(std::move(s));
  }
  rep.OnProbation = !rep.Semesters.empty() && rep.Semesters.back().Probation;
  rep.CumulativeKnown = AverageOf(Figures.Total.Gpa, rep.Cumulative);
  // No break: with bands at 3.5, 3.7 and 3.9, an average of 3.75 sets 0, then 1, and stays there.
  if (rep.CumulativeKnown)
    for (size_t b = 0; b < Standing.Honours.size(); ++b)
      if (Float48Compare(rep.Cumulative, Standing.Honours[b].Least) >= 0)
        rep.Honours = static_cast<int>(b);
  return rep;
}
