// The rules engine on lists in memory: hand-worked records for each rule (the Float48 steps
// in the comments, every sum truncated to 40 bits in list order), and random lists whose
// every row is held against the G screen's own sums over the classes it stands for.
#include "domain/rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "domain/course_list.h"
#include "domain/grading.h"
#include "support/fixture.h"

namespace {

class RulesTest : public ::testing::Test {
 protected:
  void TearDown() override { ReleaseCourseList(); }
};

double Points(const CreditFigures& f) {
  return Float48ToDouble(f.Gpa.Quality);
}

std::vector<std::string> RowTexts(const RulesReport& r) {
  std::vector<std::string> out;
  for (const SemesterFigures& row : r.Rows) out.push_back(row.Text);
  return out;
}

std::vector<size_t> ReplacedPlaces(const RulesReport& r, size_t n) {
  std::vector<size_t> out;
  for (size_t p = 0; p < n; ++p)
    if (IsReplaced(r, p)) out.push_back(p);
  return out;
}

// RetakeRecord (support/fixture.h), by places from 0:
//  0 FALL 2021    CS   101 3 D
//  1 FALL 2021    MATH 200 4 B+
//  2 SPRING 2022  CS   101 3 B    retake of 0
//  3 SPRING 2022  ART  110 2 P    pass: earns 2, no points
//  4 SPRING 2022  HIST 120 3 W    neutral: nothing
//  5 FALL 2022    MATH 200 4 W    a neutral retake of 1: 1 still counts
//  6 FALL 2022    CS   101 3 C    the latest attempt in time
//  7 SUMMER 2021  CS   101 3 B    entered last: the latest semester in list order
//  8 FALL 2022    PHYS 150 4 F    attempted, not earned
TEST_F(RulesTest, EveryAttemptCountsByDefault) {
  // B+ is 3.2999999999992724; 4 x B+ = 13.19999999999709 (exact: a power of two). In list
  // order: 3 (D) + 13.19999999999709 = 16.19999999999709, in [16,32) cut to a multiple of
  // 2^-35: 16.199999999982538; + 9 (B) = 25.199999999982538; + 6 (C) = 31.199999999982538;
  // + 9 (B) = 40.199999999982538, in [32,64) cut to a multiple of 2^-34:
  // 40.199999999953434; + 0 (F). GPA credits 3+4+3+3+3+4 = 20; attempted with the pass
  // grade's 2: 22; earned without the F's 4: 18.
  SetList(RetakeRecord());
  const RulesReport r = EvaluateRules(Rules{});
  EXPECT_EQ(r.Status, RulesStatus::Ok);
  EXPECT_EQ(r.Total.Gpa.Credits, 20);
  EXPECT_EQ(Points(r.Total), 40.199999999953434);
  EXPECT_EQ(r.Total.Attempted, 22);
  EXPECT_EQ(r.Total.Earned, 18);
  const GpaTotals screen = ListTotals();
  EXPECT_EQ(std::memcmp(&screen.Quality, &r.Total.Gpa.Quality, sizeof screen.Quality), 0);
  EXPECT_EQ(screen.Credits, r.Total.Gpa.Credits);
  // P and both W are not in the GPA; nothing is replaced.
  EXPECT_EQ(r.Classes, 9);
  EXPECT_EQ(r.NotCounted, 3);
  EXPECT_EQ(r.Replaced, 0);
  // Every text is read, so the rows go in time order.
  EXPECT_TRUE(r.TimeOrdered);
  EXPECT_EQ(RowTexts(r),
            (std::vector<std::string>{"SUMMER 2021", "FALL 2021", "SPRING 2022", "FALL 2022"}));
  Rules list;
  list.Order = OrderRule::List;
  EXPECT_EQ(RowTexts(EvaluateRules(list)),
            (std::vector<std::string>{"FALL 2021", "SPRING 2022", "FALL 2022", "SUMMER 2021"}));
}

TEST_F(RulesTest, RepeatsCountOneAttempt) {
  SetList(RetakeRecord());
  struct Case {
    RepeatRule Repeats;
    OrderRule Order;
    std::vector<size_t> Replaced;
    double Quality;
  };
  // Latest in time: 6 (FALL 2022, C) counts: 13.19999999999709 (B+) + 6 = 19.19999999999709,
  // in [16,32) cut to 19.199999999982538; + 0 (F).
  // The order of the rows does not change which attempt is the latest: every semester
  // reads as a term, so time decides under --order list too.
  // Highest: the two B (2 and 7) tie; in time SPRING 2022 is the later. 1 (B+) and 8 (F)
  // count too: GPA credits 4+3+4 = 11, attempted 13 with the pass grade, earned 4+3+2 = 9.
  // The neutral W (5) never replaces 1.
  // Only when a semester is not read (a tenth class of semester "TRANSFER", grade I, which
  // counts nowhere) is the latest the one listed last: 7 (B) counts under latest,
  // 13.19999999999709 + 9 = 22.19999999999709, cut to 22.199999999982538; and of the two B
  // under highest 7 too.
  struct Listed : Case {
    bool Unread;
  };
  const Listed cases[] = {
      {{RepeatRule::Latest, OrderRule::Time, {0, 2, 7}, 19.199999999982538}, false},
      {{RepeatRule::Latest, OrderRule::Auto, {0, 2, 7}, 19.199999999982538}, false},
      {{RepeatRule::Latest, OrderRule::List, {0, 2, 7}, 19.199999999982538}, false},
      {{RepeatRule::Highest, OrderRule::Time, {0, 6, 7}, 22.199999999982538}, false},
      {{RepeatRule::Highest, OrderRule::List, {0, 6, 7}, 22.199999999982538}, false},
      {{RepeatRule::Latest, OrderRule::Auto, {0, 2, 6}, 22.199999999982538}, true},
      {{RepeatRule::Latest, OrderRule::List, {0, 2, 6}, 22.199999999982538}, true},
      {{RepeatRule::Highest, OrderRule::List, {0, 2, 6}, 22.199999999982538}, true},
  };
  for (const Listed& k : cases) {
    std::vector<CourseRecord> list = RetakeRecord();
    if (k.Unread) list.push_back(MakeCourse("TRANSFER", "ENG", "100", "WRITING", "I", "3"));
    SetList(list);
    Rules rules;
    rules.Repeats = k.Repeats;
    rules.Order = k.Order;
    const RulesReport r = EvaluateRules(rules);
    const std::string what = std::string(RepeatRuleName(k.Repeats)) + " " + OrderRuleName(k.Order) +
                             (k.Unread ? " unread" : "");
    EXPECT_EQ(r.RepeatsInListOrder, k.Unread) << what;
    EXPECT_EQ(ReplacedPlaces(r, list.size()), k.Replaced) << what;
    EXPECT_EQ(r.Replaced, 3) << what;
    EXPECT_EQ(r.NotCounted, k.Unread ? 7 : 6) << what;
    EXPECT_EQ(r.Total.Gpa.Credits, 11) << what;
    EXPECT_EQ(r.Total.Attempted, 13) << what;
    EXPECT_EQ(r.Total.Earned, 9) << what;
    EXPECT_EQ(Points(r.Total), k.Quality) << what;
  }
}

TEST_F(RulesTest, WIsAttemptedWhenTheRulesSaySo) {
  // The two W (4: HIST 3 credits, SPRING 2022; 5: MATH 4, FALL 2022) add their credits to
  // the attempted ones and nothing else: 22 + 7 = 29 in all, SPRING 2022 5 + 3 = 8, FALL
  // 2022 7 + 4 = 11 (cumulative 29). Under latest a W still replaces nothing: 13 + 7 = 20.
  SetList(RetakeRecord());
  Rules rules;
  rules.Attempted = {"W"};
  RulesReport r = EvaluateRules(rules);
  EXPECT_EQ(r.Total.Attempted, 29);
  EXPECT_EQ(r.Total.Earned, 18);
  EXPECT_EQ(r.Total.Gpa.Credits, 20);
  EXPECT_EQ(Points(r.Total), 40.199999999953434);
  EXPECT_EQ(r.NotCounted, 3);
  ASSERT_EQ(r.Rows.size(), 4u);
  EXPECT_EQ(r.Rows[2].Own.Attempted, 8);
  EXPECT_EQ(r.Rows[3].Own.Attempted, 11);
  EXPECT_EQ(r.Rows[3].Cumulative.Attempted, 29);
  EXPECT_EQ(RulesText(rules), "attempted W");
  rules.Repeats = RepeatRule::Latest;
  r = EvaluateRules(rules);
  EXPECT_EQ(r.Total.Attempted, 20);
  EXPECT_EQ(r.Replaced, 3);
}

TEST_F(RulesTest, ARetakeAfterAFailOrAPassUnderHighest) {
  // Under highest a pass ranks above F and below every grade above 0 points; neutral and
  // unknown grades never take an attempt's place.
  SetList({MakeCourse("FALL 21", "CS", "101", "", "F", "3"),
           MakeCourse("SPRING 22", "CS", "101", "", "P", "3"),
           MakeCourse("FALL 22", "CS", "101", "", "W", "3"),
           MakeCourse("FALL 22", "CS", "101", "", "E", "3"),
           MakeCourse("FALL 21", "EE", "101", "", "D", "3"),
           MakeCourse("SPRING 22", "EE", "101", "", "P", "3")});
  Rules rules;
  rules.Repeats = RepeatRule::Highest;
  const RulesReport r = EvaluateRules(rules);
  EXPECT_EQ(ReplacedPlaces(r, 6), (std::vector<size_t>{0, 5}));
  // Counted: the CS pass (3 earned, no points) and the EE D (3 x 1 = 3).
  EXPECT_EQ(r.Total.Gpa.Credits, 3);
  EXPECT_EQ(Points(r.Total), 3.0);
  EXPECT_EQ(r.Total.Attempted, 6);
  EXPECT_EQ(r.Total.Earned, 6);
}

TEST_F(RulesTest, EachBuiltInScale) {
  // 3 A-, 2 B+, 1 A+, 2 D-. Each scale's points are the decimal brought onto the Float48
  // grid by the R conversion (truncated): A- 3.7 is 3.6999999999989086 (3 x = 11.1 cut to
  // 11.099999999991269), 3.67 is 3.6699999999982538, B+ 3.3 is 3.2999999999992724, 3.33 is
  // 3.3299999999981083, A+ 4.3 is 4.299999999995634, D- 0.7 is 0.6999999999998181.
  //   screen: A+ and D- are not grades: 11.39999999999418 + 6.599999999998545 =
  //   17.999999999970896 over 5.
  //   standard: 11.099999999991269 + 6.599999999998545 = 17.699999999982538, + 2 x D-
  //   1.3999999999996362 = 19.099999999976717 over 7: 2.7285714285681024, "2.73".
  //   plus: + A+ 4.299999999995634 before D-: 21.999999999970896, 23.399999999965075 over 8:
  //   2.9249999999956344, just below 2.925, so "2.92".
  //   thirds: 11.009999999994761 + 6.6599999999962165 = 17.669999999983702, +
  //   1.3999999999996362 = 19.06999999997788 over 7.
  SetList({MakeCourse("F21", "A", "1", "", "A-", "3"), MakeCourse("F21", "B", "2", "", "B+", "2"),
           MakeCourse("F21", "C", "3", "", "A+", "1"), MakeCourse("F21", "D", "4", "", "D-", "2")});
  struct Case {
    const char* Scale;
    int64_t Credits;
    double Quality;
    const char* Shown;
  };
  const Case cases[] = {{"screen", 5, 17.999999999970896, "3.60"},
                        {"standard", 7, 19.099999999976717, "2.73"},
                        {"plus", 8, 23.399999999965075, "2.92"},
                        {"thirds", 7, 19.06999999997788, "2.72"}};
  for (const Case& k : cases) {
    Rules rules;
    ASSERT_NE(BuiltInScale(k.Scale), nullptr) << k.Scale;
    rules.Scale = *BuiltInScale(k.Scale);
    const RulesReport r = EvaluateRules(rules);
    EXPECT_EQ(r.Total.Gpa.Credits, k.Credits) << k.Scale;
    EXPECT_EQ(Points(r.Total), k.Quality) << k.Scale;
    Float48 average;
    ASSERT_TRUE(AverageOf(r.Total.Gpa, average));
    EXPECT_EQ(AverageText(average), k.Shown) << k.Scale;
    EXPECT_EQ(RulesText(rules),
              std::string(k.Scale) == "screen" ? "" : "scale " + std::string(k.Scale));
  }
  // The screen scale is the G screen's table, byte for byte.
  const GradingScale& screen = ScreenScale();
  ASSERT_EQ(screen.Graded.size(), ScaleSize);
  for (size_t i = 0; i < ScaleSize; ++i) {
    EXPECT_EQ(screen.Graded[i].Grade, ScaleGrade(i));
    const Float48 p = ScalePoints(i);
    EXPECT_EQ(std::memcmp(screen.Graded[i].Points.Bytes, p.Bytes, 6), 0) << i;
  }
  EXPECT_EQ(BuiltInScale("Standard"), nullptr);
}

TEST_F(RulesTest, FiltersPickClassesAfterRepeatsAreSettled) {
  std::vector<CourseRecord> list = RetakeRecord();
  list.push_back(MakeCourse("SPRING 2022", " cs ", "300", "", "A", "3"));  // place 9
  SetList(list);
  struct Case {
    const char* What;
    Rules Rule;
    int64_t Classes, Credits;
    double Quality;
    std::vector<std::string> Rows;
  };
  auto with = [](auto change) {
    Rules r;
    change(r);
    return r;
  };
  const Case cases[] = {
      // CS in any case and blanks: 0 D, 2 B, 6 C, 7 B, 9 A, all counted:
      // 3 + 9 + 6 + 9 + 12 in that order (places 0, 2, 6, 7, 9) = 39 over 15.
      {"section",
       with([](Rules& r) { r.Sections = {"CS"}; }),
       5,
       15,
       39.0,
       {"SUMMER 2021", "FALL 2021", "SPRING 2022", "FALL 2022"}},
      // Latest first on the whole record, then CS: 6 (C) and 9 (A): 6 + 12 = 18 over 6. The
      // replaced attempts still belong to their semesters' rows.
      {"section after latest",
       with([](Rules& r) {
         r.Sections = {"CS"};
         r.Repeats = RepeatRule::Latest;
       }),
       5,
       6,
       18.0,
       {"SUMMER 2021", "FALL 2021", "SPRING 2022", "FALL 2022"}},
      // Spring 2022 by another spelling: 2 B, 3 P, 4 W, 9 A: 9 + 12 = 21 over 6.
      {"semester", with([](Rules& r) { r.Semesters = {"Spr '22"}; }), 4, 6, 21.0, {"SPRING 2022"}},
      {"semester text",
       with([](Rules& r) { r.Semesters = {"spring2022"}; }),
       4,
       6,
       21.0,
       {"SPRING 2022"}},
      // From FALL 2021 to SPRING 2022: 0 D, 1 B+, 2 B, 9 A (and P, W): 3 + 13.19999999999709
      // = 16.199999999982538, + 9 = 25.199999999982538, + 12 = 37.199999999982538, in
      // [32,64) cut to a multiple of 2^-34: 37.199999999953434 over 13.
      {"from to",
       with([](Rules& r) {
         r.From = "FALL 2021";
         r.To = "SPRING 2022";
       }),
       6,
       13,
       37.199999999953434,
       {"FALL 2021", "SPRING 2022"}},
      {"nothing", with([](Rules& r) { r.Sections = {"EE"}; }), 0, 0, 0.0, {}},
  };
  for (const Case& k : cases) {
    const RulesReport r = EvaluateRules(k.Rule);
    EXPECT_EQ(r.Status, RulesStatus::Ok) << k.What;
    EXPECT_EQ(r.Classes, k.Classes) << k.What;
    EXPECT_EQ(r.Total.Gpa.Credits, k.Credits) << k.What;
    EXPECT_EQ(Points(r.Total), k.Quality) << k.What;
    EXPECT_EQ(RowTexts(r), k.Rows) << k.What;
  }
  EXPECT_EQ(RulesText(cases[1].Rule), "repeats latest, sections CS");
  EXPECT_EQ(RulesText(cases[4].Rule), "from FALL 2021, to SPRING 2022");
}

TEST_F(RulesTest, TimeOrderNeedsEveryTextRead) {
  SetList({MakeCourse("FALL 21", "A", "1", "", "A", "3"),
           MakeCourse("THIRD TERM", "B", "2", "", "B", "3"),
           MakeCourse("SPRING 21", "C", "3", "", "C", "3"),
           MakeCourse("???", "D", "4", "", "C", "3")});
  // Auto falls back to list order and names what it could not read.
  RulesReport r = EvaluateRules(Rules{});
  EXPECT_EQ(r.Status, RulesStatus::Ok);
  EXPECT_FALSE(r.TimeOrdered);
  EXPECT_EQ(r.Unread, (std::vector<std::string>{"THIRD TERM", "???"}));
  EXPECT_EQ(RowTexts(r), (std::vector<std::string>{"FALL 21", "THIRD TERM", "SPRING 21", "???"}));
  // Time order, and any time filter, refuse.
  for (auto change : {+[](Rules& x) { x.Order = OrderRule::Time; },
                      +[](Rules& x) { x.From = "FALL 21"; }, +[](Rules& x) { x.To = "W22"; }}) {
    Rules rules;
    change(rules);
    r = EvaluateRules(rules);
    EXPECT_EQ(r.Status, RulesStatus::Unreadable);
    EXPECT_EQ(r.Unread, (std::vector<std::string>{"THIRD TERM", "???"}));
  }
  Rules bad;
  bad.From = "LATER";
  r = EvaluateRules(bad);
  EXPECT_EQ(r.Status, RulesStatus::Unreadable);
  EXPECT_EQ(r.Unread, (std::vector<std::string>{"LATER"}));
}

TEST_F(RulesTest, AddedClassesComeLastAndRepeatNothing) {
  SetList({MakeCourse("FALL 21", "CS", "101", "", "B", "3")});
  CourseRecord* added = NewCourseRecord();
  *added = MakeCourse("", "CS", "101", "", "A", "3");
  AddCourse(added);
  Rules rules;
  rules.Repeats = RepeatRule::Latest;
  rules.To = "FALL 21";
  const RulesReport r = EvaluateRules(rules, {added, false});
  EXPECT_EQ(r.Status, RulesStatus::Ok);
  EXPECT_TRUE(r.TimeOrdered);
  ASSERT_EQ(r.Rows.size(), 2u);
  EXPECT_TRUE(r.Rows[1].Added);
  EXPECT_EQ(r.Replaced, 0);
  EXPECT_EQ(Points(r.Total), 21.0);
}

// ---- random lists against the G screen's sums

struct Drawn {
  std::vector<CourseRecord> List;
  std::vector<std::string> Semesters;  // of each class
};

Drawn Draw(std::mt19937& rng, int n, const std::vector<std::string>& semesters, int keys) {
  static const char* const Grades[] = {"A", "A-", "B+", "B", "B-", "C+", "C", "C-", "D+",
                                       "D", "F",  "a",  "P", "W",  "",   "E", "CR", "A+"};
  static const char* const Credits[] = {"0", "1", "2", "3", "4", "5", "9", "X", ""};
  Drawn d;
  for (int i = 0; i < n; ++i) {
    const std::string& s = semesters[rng() % semesters.size()];
    const int key = static_cast<int>(rng() % static_cast<unsigned>(keys));
    d.List.push_back(MakeCourse(s, std::string(1, static_cast<char>('A' + key % 7)),
                                std::to_string(100 + key / 7), "", Grades[rng() % 18],
                                Credits[rng() % 9]));
    d.Semesters.push_back(s);
  }
  return d;
}

// The G screen's sums over the classes whose semesters are in Wanted, in list order.
GpaTotals ScreenSums(const Drawn& d, const std::set<std::string>& wanted) {
  GpaTotals t;
  for (size_t i = 0; i < d.List.size(); ++i)
    if (wanted.count(d.Semesters[i]) != 0) CountCourse(t, d.List[i]);
  return t;
}

bool SameTotals(const GpaTotals& a, const GpaTotals& b) {
  return a.Credits == b.Credits && std::memcmp(a.Quality.Bytes, b.Quality.Bytes, 6) == 0;
}

TEST_F(RulesTest, EveryRowIsTheGScreensSumOfItsSemesters) {
  const std::vector<std::string> read = {"FALL 20", "SPRING 21", "FALL 21",
                                         "fall 20", "SU 21",     "W21"};
  std::vector<std::string> unread = read;
  unread.push_back("MIDTERM");
  std::mt19937 rng(5150);
  for (int round = 0; round < 400; ++round) {
    const Drawn d = Draw(rng, 1 + static_cast<int>(rng() % 60), round % 2 ? read : unread, 40);
    SetList(d.List);
    for (OrderRule order : {OrderRule::List, OrderRule::Auto}) {
      Rules rules;
      rules.Order = order;
      const RulesReport r = EvaluateRules(rules);
      const std::string what = "round " + std::to_string(round) + " " + OrderRuleName(order);
      ASSERT_TRUE(SameTotals(r.Total.Gpa, ListTotals())) << what;
      std::set<std::string> upTo;
      int32_t lastKey = INT32_MIN;
      for (const SemesterFigures& row : r.Rows) {
        upTo.insert(row.Text);
        EXPECT_TRUE(SameTotals(row.Own.Gpa, ScreenSums(d, {row.Text}))) << what << row.Text;
        EXPECT_TRUE(SameTotals(row.Cumulative.Gpa, ScreenSums(d, upTo))) << what << row.Text;
        if (r.TimeOrdered) {
          const int32_t key = TimeKey(row.Time, TermOrder{});
          EXPECT_LE(lastKey, key) << what;
          lastKey = key;
        }
      }
      const bool allRead =
          std::find(d.Semesters.begin(), d.Semesters.end(), "MIDTERM") == d.Semesters.end();
      EXPECT_EQ(r.TimeOrdered, order == OrderRule::Auto && allRead) << what;
    }
  }
}

// Repeats against the plain reading of the rule: for each class, the attempt that counts is
// the best under the rule, the later record of equals.
TEST_F(RulesTest, RepeatsAgreeWithTheRuleReadPlainly) {
  const std::vector<std::string> semesters = {"FALL 20", "SPRING 21", "FALL 21", "SU 21", "W21"};
  std::mt19937 rng(77);
  for (int round = 0; round < 60; ++round) {
    // Up to 3000 classes over up to 2000 keys: the table of classes grows several times.
    const int n = 1 + static_cast<int>(rng() % 3000);
    const Drawn d = Draw(rng, n, semesters, 1 + static_cast<int>(rng() % 2000));
    SetList(d.List);
    const GradingScale& scale = *BuiltInScale(round % 3 == 0 ? "plus" : "standard");
    for (RepeatRule repeats : {RepeatRule::Latest, RepeatRule::Highest}) {
      for (OrderRule order : {OrderRule::List, OrderRule::Time}) {
        Rules rules;
        rules.Scale = scale;
        rules.Repeats = repeats;
        rules.Order = order;
        const RulesReport r = EvaluateRules(rules);
        // Semester ranks: time, whatever order the rows take (every semester reads).
        std::map<std::string, int64_t> rank;
        for (const std::string& s : d.Semesters) {
          SemesterTime t{};
          ASSERT_TRUE(ReadSemester(s, t));
          rank[s] = TimeKey(t, TermOrder{});
        }
        auto score = [&](size_t i, int& kindRank) {
          int index = -1;
          const GradeKind kind = KindOf(scale, d.List[i].Grade.View(), index);
          kindRank = kind == GradeKind::Pass ? 1 : kind != GradeKind::Graded ? -1 : 0;
          double points =
              index < 0 ? 0 : Float48ToDouble(scale.Graded[static_cast<size_t>(index)].Points);
          if (kind == GradeKind::Graded && points > 0) kindRank = 2;
          return points;
        };
        GpaTotals want;
        for (size_t i = 0; i < d.List.size(); ++i) {
          int ki = 0;
          const double pi = score(i, ki);
          bool counts = ki >= 0;
          for (size_t j = 0; j < d.List.size() && counts; ++j) {
            if (j == i || d.List[j].Section.View() != d.List[i].Section.View() ||
                !Float48Equal(d.List[j].CourseNumber, d.List[i].CourseNumber))
              continue;
            int kj = 0;
            const double pj = score(j, kj);
            if (kj < 0) continue;
            auto key = [&](size_t x, int k, double p) {
              const double value = repeats == RepeatRule::Highest ? (k == 1 ? 0.5 : p) : 0;
              return std::make_tuple(value, rank[d.Semesters[x]], x);
            };
            if (key(j, kj, pj) > key(i, ki, pi)) counts = false;
          }
          EXPECT_EQ(!IsReplaced(r, i), counts || ki < 0) << "round " << round << " class " << i;
          int index = -1;
          if (counts && KindOf(scale, d.List[i].Grade.View(), index) == GradeKind::Graded) {
            want.Credits += CreditsOf(d.List[i].Credits);
            want.Quality = Float48Add(want.Quality,
                                      Float48Mul(Float48FromInt(CreditsOf(d.List[i].Credits)),
                                                 scale.Graded[static_cast<size_t>(index)].Points));
          }
        }
        EXPECT_TRUE(SameTotals(r.Total.Gpa, want)) << "round " << round;
      }
    }
  }
}

// Cumulative rows of many interleaved semesters under every scale (and one of extreme
// points), with and without settled repeats: each row's quality points are the plain
// Float48Add loop, in list order, over the counted classes of it and the rows before it.
TEST_F(RulesTest, CumulativeRowsOfInterleavedSemestersAreThePlainLoop) {
  std::vector<std::string> semesters;
  for (int year = 1990; year < 2010; ++year)
    for (const char* term : {"FALL ", "SPRING "}) semesters.push_back(term + std::to_string(year));
  GradingScale extreme = *BuiltInScale("standard");
  extreme.Name = "extreme";
  for (auto [grade, points] : {std::pair{"A", "10"}, {"B", "0.0000001"}, {"C", "9.9999999999"}})
    for (ScaleGradePoints& g : extreme.Graded)
      if (g.Grade == grade) {
        ASSERT_TRUE(PointsFromText(points, g.Points));
      }
  std::vector<GradingScale> scales = {extreme};
  for (const char* name : {"screen", "standard", "plus", "thirds"})
    scales.push_back(*BuiltInScale(name));
  std::mt19937 rng(1848);
  for (int round = 0; round < 40; ++round) {
    // All semesters at random, or in order with a few classes out of place.
    Drawn d = Draw(rng, 1 + static_cast<int>(rng() % 800), semesters, 300);
    if (round % 2 == 1) {
      std::vector<size_t> at(d.List.size());
      for (size_t i = 0; i < at.size(); ++i) at[i] = i;
      std::stable_sort(at.begin(), at.end(),
                       [&](size_t a, size_t b) { return d.Semesters[a] < d.Semesters[b]; });
      Drawn sorted;
      for (size_t i : at) {
        sorted.List.push_back(d.List[i]);
        sorted.Semesters.push_back(d.Semesters[i]);
      }
      for (int swaps = 0; swaps < 3 && sorted.List.size() > 1; ++swaps) {
        const size_t a = rng() % sorted.List.size(), b = rng() % sorted.List.size();
        std::swap(sorted.List[a], sorted.List[b]);
        std::swap(sorted.Semesters[a], sorted.Semesters[b]);
      }
      d = sorted;
    }
    SetList(d.List);
    for (const GradingScale& scale : scales) {
      for (RepeatRule repeats : {RepeatRule::All, RepeatRule::Latest}) {
        Rules rules;
        rules.Scale = scale;
        rules.Repeats = repeats;
        rules.Order = round % 3 == 0 ? OrderRule::List : OrderRule::Auto;
        const RulesReport r = EvaluateRules(rules);
        const std::string what = "round " + std::to_string(round) + " " + scale.Name;
        std::set<std::string> upTo;
        for (const SemesterFigures& row : r.Rows) {
          upTo.insert(row.Text);
          Float48 want = Float48Zero;
          for (size_t i = 0; i < d.List.size(); ++i) {
            if (upTo.count(d.Semesters[i]) == 0) continue;
            const CourseVerdict v = VerdictOf(rules, r, d.List[i], i, true);
            if (!v.InGpa) continue;
            const Float48& points = scale.Graded[static_cast<size_t>(v.GradeIndex)].Points;
            want = Float48Add(want, Float48Mul(Float48FromInt(v.Credits), points));
          }
          ASSERT_EQ(std::memcmp(row.Cumulative.Gpa.Quality.Bytes, want.Bytes, 6), 0)
              << what << " " << row.Text;
        }
      }
    }
  }
}

// The evaluation's shortcuts give the same figures as the whole of it: without cumulative
// rows the rest is unchanged, and the totals alone (a what-if's second evaluation) are the
// totals of the rows, with added classes too.
TEST_F(RulesTest, ShortcutsKeepEveryFigureTheyGive) {
  const std::vector<std::string> semesters = {"FALL 20", "SPRING 21", "FALL 21", "MIDTERM"};
  std::mt19937 rng(99);
  for (int round = 0; round < 60; ++round) {
    const Drawn d = Draw(rng, 1 + static_cast<int>(rng() % 300), semesters, 50);
    SetList(d.List);
    const CourseRecord* added = nullptr;
    if (round % 2 == 1) {
      const size_t from = rng() % d.List.size();
      added = Head();
      for (size_t i = 0; i < from; ++i) added = NextCourse(added);
    }
    Rules rules;
    rules.Scale = *BuiltInScale(round % 3 == 0 ? "screen" : "plus");
    const RulesReport whole = EvaluateRules(rules, {.AddedFrom = added});
    const RulesReport noCumulative =
        EvaluateRules(rules, {.AddedFrom = added, .Cumulative = false});
    const RulesReport totals = EvaluateRules(rules, {.AddedFrom = added, .TotalOnly = true});
    const std::string what = "round " + std::to_string(round);
    for (const RulesReport* r : {&noCumulative, &totals}) {
      EXPECT_TRUE(SameTotals(r->Total.Gpa, whole.Total.Gpa)) << what;
      EXPECT_EQ(r->Total.Attempted, whole.Total.Attempted) << what;
      EXPECT_EQ(r->Total.Earned, whole.Total.Earned) << what;
      EXPECT_EQ(r->Classes, whole.Classes) << what;
      EXPECT_EQ(r->NotCounted, whole.NotCounted) << what;
    }
    ASSERT_EQ(noCumulative.Rows.size(), whole.Rows.size()) << what;
    for (size_t k = 0; k < whole.Rows.size(); ++k) {
      EXPECT_EQ(noCumulative.Rows[k].Text, whole.Rows[k].Text) << what;
      EXPECT_TRUE(SameTotals(noCumulative.Rows[k].Own.Gpa, whole.Rows[k].Own.Gpa)) << what;
    }
  }
}

}  // namespace
