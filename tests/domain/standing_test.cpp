// Standing on hand-worked records: each threshold compared with the Float48 average, not
// with the two decimals the screen shows.
#include "domain/standing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "domain/course_list.h"
#include "support/fixture.h"

namespace {

// Fixture for tests that fill the shared course list through `SetList`; both the per-semester and
// the honours tests run on it.
class StandingTest : public ::testing::Test {
 protected:
  // Runs after each test, even one cut short by a failed `ASSERT`, so no records are left in the
  // list for the next. Within a test the list is set again without a release between.
  void TearDown() override { ReleaseCourseList(); }
};

// Reads a threshold with `PointsFromText`, so it is a Float48 like the averages it is compared
// with and not a rounded double. Unreadable text fails the test but does not stop it, as
// `EXPECT_TRUE` only records the failure.
Float48 Value(const char* decimal) {
  Float48 v = Float48Zero;
  EXPECT_TRUE(PointsFromText(decimal, v)) << decimal;
  return v;
}

// Puts the records in the shared list, then evaluates them under default rules. The report comes
// back by value and is all that `EvaluateStanding` is given of the records.
RulesReport Evaluate(const std::vector<CourseRecord>& list) {
  SetList(list);
  EvaluateOptions keep;
  keep.KeepClasses = true;
  return EvaluateRules(Rules{}, keep);
}

TEST_F(StandingTest, DeansListAndProbationBySemester) {
  // FALL 2021: 2 B (6), 7 B- (18.89999999997963), 9 A (36), 4 A (16): 76.89999999997963 over
  // 22 credits, 3.4954545454536...: it shows 3.50 and is below 3.5.
  // SPRING 2022: 12 A (48) and 3 C (6): 54 over 15, 3.6, but a C.
  // FALL 2022: 3 F and 3 D (3): 0.5. Cumulative after it: 133.89999999997963 over 43,
  // 3.1139534883716...; after SPRING 2022 130.89999999997963 / 37 = 3.5378...
  const RulesReport figures = Evaluate({MakeCourse("FALL 2021", "A", "1", "N", "B", "2"),
                                        MakeCourse("FALL 2021", "B", "2", "N", "B-", "7"),
                                        MakeCourse("FALL 2021", "C", "3", "N", "A", "9"),
                                        MakeCourse("FALL 2021", "D", "4", "N", "A", "4"),
                                        MakeCourse("SPRING 2022", "E", "5", "N", "A", "9"),
                                        MakeCourse("SPRING 2022", "F", "6", "N", "A", "3"),
                                        MakeCourse("SPRING 2022", "G", "7", "N", "C", "3"),
                                        MakeCourse("FALL 2022", "H", "8", "N", "F", "3"),
                                        MakeCourse("FALL 2022", "I", "9", "N", "D", "3")});
  // One row per semester, not per course: nine courses in three semesters.
  ASSERT_EQ(figures.Rows.size(), 3u);
  StandingRules rules;
  rules.DeansList = true;
  rules.DeansGpa = Value("3.5");
  rules.DeansCredits = 12;
  rules.Probation = true;
  rules.ProbationBelow = Value("3.2");
  StandingReport s = EvaluateStanding(rules, Rules{}, figures);
  // Must be an `ASSERT`: the lines below index up to `Semesters[2]`.
  ASSERT_EQ(s.Semesters.size(), 3u);
  EXPECT_FALSE(s.Semesters[0].DeansList);
  // The reason gives four decimals, since 3.50 would seem to contradict "below 3.5".
  EXPECT_EQ(s.Semesters[0].DeansWhy, "semester GPA 3.4955 is below 3.5");
  // 3.6 over 15 credits meets 3.5 and 12; with no lowest grade set, the C does not matter.
  EXPECT_TRUE(s.Semesters[1].DeansList);
  EXPECT_FALSE(s.Semesters[2].DeansList);
  EXPECT_FALSE(s.Semesters[1].Probation);
  // Probation goes by the cumulative average: 3.1139... is below 3.2, while the 3.5378... one
  // semester earlier is not.
  EXPECT_TRUE(s.Semesters[2].Probation);
  EXPECT_EQ(s.Semesters[2].ProbationWhy, "cumulative GPA 3.1140 is below 3.2");
  EXPECT_TRUE(s.OnProbation);
  EXPECT_EQ(s.Honours, -1);
  // No grade below B: the C keeps SPRING 2022 off; 16 credits are more than it has.
  rules.DeansLowest = "B";
  // Only the rules change, so the same figures serve again.
  s = EvaluateStanding(rules, Rules{}, figures);
  EXPECT_EQ(s.Semesters[1].DeansWhy, "grade C is below B");
  // Cleared so that the credit minimum is the only condition SPRING 2022 misses, which settles the
  // reason given.
  rules.DeansLowest.clear();
  rules.DeansCredits = 16;
  s = EvaluateStanding(rules, Rules{}, figures);
  EXPECT_EQ(s.Semesters[1].DeansWhy, "15 GPA credits, fewer than 16");
}

TEST_F(StandingTest, HonoursOnTheValueInFact) {
  struct Case {
    const char* what;
    std::vector<CourseRecord> list;
    // Index into the honours bands, lowest first; -1 for none.
    int band;
  } cases[] = {
      // 76.89999999997963 / 22 = 3.4954...: shown 3.50, no honours.
      {"shown 3.50, below 3.5",
       {MakeCourse("F21", "A", "1", "N", "B", "2"), MakeCourse("F21", "B", "2", "N", "B-", "7"),
        MakeCourse("F21", "C", "3", "N", "A", "9"), MakeCourse("F21", "D", "4", "N", "A", "4")},
       -1},
      // 3 A and 1 C of 3 credits: 42 / 12 = 3.5 exactly.
      {"3.5 exactly",
       {MakeCourse("F21", "A", "1", "N", "A", "9"), MakeCourse("F21", "B", "2", "N", "C", "3")},
       0},
      // All A-: 4 x 3.6999999999970896 / 4 is A-'s points, 3.7 read onto the grid.
      {"all A-", {MakeCourse("F21", "A", "1", "N", "A-", "4")}, 1},
      // 35 A and 1 B: (140 + 3) / 36 = 3.97...
      {"summa",
       {MakeCourse("F21", "A", "1", "N", "A", "9"), MakeCourse("F21", "B", "2", "N", "A", "9"),
        MakeCourse("F21", "C", "3", "N", "A", "9"), MakeCourse("F21", "D", "4", "N", "A", "8"),
        MakeCourse("F21", "E", "5", "N", "B", "1")},
       2},
      {"nothing graded", {MakeCourse("F21", "A", "1", "N", "P", "3")}, -1},
  };
  for (const Case& c : cases) {
    const StandingReport s = EvaluateStanding(StandingRules{}, Rules{}, Evaluate(c.list));
    // A band's threshold is inclusive: 42 / 12 = 3.5 reaches band 0, 3.4954... stays at -1.
    EXPECT_EQ(s.Honours, c.band) << c.what;
  }
  // A file's own bands.
  StandingRules own;
  // The 3.5 record lies between these two, so it gets index 0.
  own.Honours = {{"distinction", Value("3.4")}, {"high distinction", Value("3.6")}};
  EXPECT_EQ(EvaluateStanding(own, Rules{}, Evaluate(cases[1].list)).Honours, 0);
  std::string why;
  EXPECT_TRUE(ValidateStanding(own, ScreenScale(), why)) << why;
  // Now 3.6 stands before 3.4, and the message names the later band as the one out of order.
  std::swap(own.Honours[0], own.Honours[1]);
  EXPECT_FALSE(ValidateStanding(own, ScreenScale(), why));
  EXPECT_EQ(why,
            "honours band 'distinction' must need more than 'high distinction': the bands go "
            "from the lowest up");
  StandingRules bad;
  bad.DeansLowest = "P";
  EXPECT_FALSE(ValidateStanding(bad, ScreenScale(), why));
  EXPECT_EQ(why, "the dean's list's lowest grade 'P' is not a graded grade of scale screen");
}

}  // namespace
