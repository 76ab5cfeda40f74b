// SolveTarget on hand-worked records (the Float48 steps in the comments), and the target
// command's words and JSON for both thresholds and for --need as the horizon. Each case
// here was answered wrongly, or not at all, when only the shown GPA was looked at.
#include "domain/target_solve.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "domain/course_list.h"
#include "domain/float48_text.h"
#include "support/command_run.h"
#include "support/fixture.h"

namespace {

class TargetSolveTest : public ::testing::Test {
 protected:
  void TearDown() override { ReleaseCourseList(); }
};

CreditFigures FiguresOf(const std::vector<CourseRecord>& list) {
  SetList(list);
  return EvaluateRules(Rules{}).Total;
}

// 2 credits of B (6) and 7 of B- (7 x 2.6999999999970896 = 18.89999999997963): 24.9 points
// (less a hair) over 9 credits.
std::vector<CourseRecord> NearThreeAndAHalf() {
  return {MakeCourse("F21", "A", "1", "N", "B", "2"), MakeCourse("F21", "B", "2", "N", "B-", "7")};
}

TEST_F(TargetSolveTest, BothThresholds) {
  struct Case {
    const char* what;
    std::vector<CourseRecord> list;
    int target;
    int64_t credits;
    int64_t shownFrom, inFactFrom;
    bool never;
    const char* valueAtShownFrom;  // four decimals
    int lowest, lowestInFact;      // indices on the screen's scale (A 0, A- 1, ...), or -1
  };
  const std::vector<CourseRecord> afterC = {MakeCourse("F21", "A", "1", "N", "A", "3"),
                                            MakeCourse("F21", "B", "2", "N", "C", "3")};
  std::vector<CourseRecord> shownNow = NearThreeAndAHalf();
  shownNow.push_back(MakeCourse("S22", "C", "3", "N", "A", "9"));
  shownNow.push_back(MakeCourse("S22", "D", "4", "N", "A", "4"));
  const Case cases[] = {
      // 13 of A: (24.9 + 52) / 22 = 3.4954..., shown 3.50; 14: 80.9 / 23 = 3.5173..., 3.5 in
      // fact. 12 give 72.9 / 21 = 3.4714..., "3.47".
      {"3.50 shown from 13, 3.5 from 14", NearThreeAndAHalf(), 350, 0, 13, 14, false, "3.4955", -1,
       -1},
      // Over 13 credits A shows 3.50 and is the lowest that does, but no grade makes 3.5.
      {"over 13 credits, A shows it, none reaches it", NearThreeAndAHalf(), 350, 13, 13, 14, false,
       "3.4955", 0, -1},
      // Over 14 A does both.
      {"over 14 credits", NearThreeAndAHalf(), 350, 14, 13, 14, false, "3.4955", 0, 0},
      // 18 points over 6 credits, all exact. Shown 4.00 needs 3.995: (18 + 4n) / (6 + n) is
      // 3.995 exactly at n = 1194, which Float48 division truncates to 3.99499999999..., shown
      // "3.99"; 1195 gives 4798 / 1201 = 3.99500416..., "4.00". In fact 4 can never be had:
      // the average only nears A's 4 points from below.
      {"after a C, 4.0 never", afterC, 400, 0, 1195, -1, true, "3.9950", -1, -1},
      // The screen shows 3.50 now (76.9 / 22), the value is below it; one credit of A more:
      // 80.9 / 23.
      {"shown now, not in fact", shownNow, 350, 0, 0, 1, false, "3.4955", -1, -1},
  };
  for (const Case& c : cases) {
    const TargetAnswer a = SolveTarget(ScreenScale(), FiguresOf(c.list), {c.target, c.credits});
    EXPECT_EQ(a.ShownFrom, c.shownFrom) << c.what;
    EXPECT_EQ(a.InFactFrom, c.inFactFrom) << c.what;
    EXPECT_EQ(a.InFactNever, c.never) << c.what;
    EXPECT_EQ(Float48ToFixed(a.ValueAtShownFrom, 4), c.valueAtShownFrom) << c.what;
    EXPECT_EQ(a.LowestGrade, c.lowest) << c.what;
    EXPECT_EQ(a.LowestGradeInFact, c.lowestInFact) << c.what;
  }
}

class TargetCliTest : public ::testing::Test {
 protected:
  TempDir dir;
  void SetUp() override {
    unsetenv("GRADES_FILE");
    unsetenv("GRADES_CONFIG");
    setenv("XDG_CONFIG_HOME", (dir.Path() + "/xdg").c_str(), 1);
  }
};

TEST_F(TargetCliTest, SaysBothThresholds) {
  WriteCourses(NearThreeAndAHalf());
  CliRun r = Cli({"target", "3.5"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out,
            "Now: 9 credits, GPA 2.77\n"
            "Target: at least 3.50\n"
            "The fewest that get there: 13 more credits of A, which give 3.50\n"
            "3.50 is shown from 13 more credits of A, but the GPA is then 3.4955; 3.5 or more\n"
            "  in fact from 14 more credits of A\n");
  r = Cli({"target", "3.5", "--format", "json"});
  EXPECT_NE(r.Out.find("\"fewest_credits_at_top_grade\":13,\"shown_from_credits\":13,"
                       "\"gpa_at_shown_from\":3.49545454545,"),
            std::string::npos)
      << r.Out;
  EXPECT_NE(r.Out.find("\"in_fact_reachable\":true,\"in_fact_from_credits\":14"), std::string::npos)
      << r.Out;
  r = Cli({"target", "3.5", "--credits", "13"});
  EXPECT_NE(r.Out.find("Lowest single grade that gets there: A on all 13 more credits gives "
                       "3.50\n"
                       "In fact no single grade reaches 3.5 over the 13 more credits: A on all "
                       "gives\n  3.4955\n"),
            std::string::npos)
      << r.Out;

  // After a C a true 4.0 is out of reach; the screen shows 4.00 from 1195 credits of A.
  WriteCourses(
      {MakeCourse("F21", "A", "1", "N", "A", "3"), MakeCourse("F21", "B", "2", "N", "C", "3")});
  r = Cli({"target", "4.0"});
  EXPECT_NE(r.Out.find("The fewest that get there: 1195 more credits of A, which give 4.00\n"
                       "In fact 4.0 can never be reached: the GPA is below it now, and A gives "
                       "no more\n  than 4 points, so more credits only bring it nearer; it "
                       "shows 4.00 from 1195\n  more credits\n"),
            std::string::npos)
      << r.Out;
  r = Cli({"target", "4.0", "--format", "json"});
  EXPECT_NE(r.Out.find("\"in_fact_reachable\":false,\"in_fact_from_credits\":null"),
            std::string::npos)
      << r.Out;
}

TEST_F(TargetCliTest, NeedGivesTheHorizon) {
  // 9 credits earned of 20 needed: 11 to go. 11 of A give (24.89999999997 + 44) / 20 =
  // 3.4449999999985, a hair below 3.445: "3.44".
  WriteCourses(NearThreeAndAHalf());
  CliRun r = Cli({"target", "3.4", "--need", "20"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Out.find("Target: at least 3.40 after 11 more credits (the credits still to go)\n"),
            std::string::npos)
      << r.Out;
  EXPECT_NE(r.Out.find("Lowest single grade that gets there: A on all 11 more credits gives 3.44"),
            std::string::npos)
      << r.Out;
  r = Cli({"target", "3.4", "--need", "20", "--format", "json"});
  EXPECT_NE(r.Out.find("\"more_credits\":11,"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("\"horizon\":\"need\""), std::string::npos) << r.Out;
  // --credits, when given, is the horizon; with nothing left to earn the fewest are asked.
  r = Cli({"target", "3.4", "--need", "20", "--credits", "5", "--format", "json"});
  EXPECT_NE(r.Out.find("\"more_credits\":5,"), std::string::npos) << r.Out;
  r = Cli({"target", "3.4", "--need", "9", "--format", "json"});
  EXPECT_NE(r.Out.find("\"more_credits\":null,"), std::string::npos) << r.Out;
}

}  // namespace
