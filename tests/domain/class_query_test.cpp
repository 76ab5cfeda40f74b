// The query model: every filter the rules know is decided by the query, as report (the
// rules engine), check and export use it, and the parts a requirement adds pick what
// they say.
#include "domain/class_query.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "domain/course_list.h"
#include "support/fixture.h"

namespace {

// The course list lives outside the fixture and is reached through Head(), so what one test puts
// there with SetList would still be there in the next.
class ClassQueryTest : public ::testing::Test {
 protected:
  // Runs after each test here, also those that build their records as locals and never set a list.
  void TearDown() override { ReleaseCourseList(); }
};

// The places the rules engine picks (every class of its rows).
std::vector<bool> EnginePicks(const Rules& rule, size_t n) {
  // The loop below reads row.Members, so the report is asked to keep the classes of its rows.
  EvaluateOptions keep;
  keep.KeepClasses = true;
  const RulesReport report = EvaluateRules(rule, keep);
  // Here n must be the length of the list the engine walks, because c.Place is used as an index
  // without a check. A place that no row holds stays false.
  std::vector<bool> picked(n, false);
  for (const SemesterFigures& row : report.Rows)
    for (const CoursePlace& c : row.Members) picked[c.Place] = true;
  return picked;
}

// The spellings vary in case, in short form and in the order of year and season, so the query and
// the engine must also agree on how a semester text is read.
const std::vector<std::string> Semesters = {"FALL 2021", "Spring 2022", "SPRING 2022",
                                            "F22",       "SUMMER 2021", "2023 winter"};
// "CS" and "cs " differ in case and a trailing blank, and " ART" has a leading one. Both sides
// have to treat such variants alike.
const std::vector<std::string> Sections = {"CS", "cs ", "MATH", " ART", "PHYS"};

TEST_F(ClassQueryTest, EveryRuleFilterIsDecidedByTheQuery) {
  // Each filter alone and all together, over random lists: the query picks exactly what the
  // engine's rows hold, and its parts one by one (check's walk) what Matches picks.
  std::mt19937 rng(2024);
  // The list handed in must not be empty, or size() - 1 would wrap around. The fixed seed repeats
  // the same draws on each run, so a round named in a failure can be replayed.
  auto pick = [&](const std::vector<std::string>& from) {
    return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(rng)];
  };
  for (int round = 0; round < 60; ++round) {
    std::vector<CourseRecord> list;
    // Gives 1 to 30 records, so there is at least one place to compare.
    const int n = 1 + static_cast<int>(rng() % 30);
    // Numbers cycle through 100 to 106, so lists longer than seven repeat them. Places 0, 3, 6 and
    // so on get a B, the others an A.
    for (int i = 0; i < n; ++i)
      list.push_back(MakeCourse(pick(Semesters), pick(Sections), std::to_string(100 + i % 7), "N",
                                i % 3 == 0 ? "B" : "A", "3"));
    SetList(list);
    std::vector<Rules> rules(5);
    rules[0].Semesters = {pick(Semesters)};
    rules[1].From = "SPRING 2022";
    rules[2].To = "FALL 2021";
    // The section goes through SectionKey first, while the semester of rule 0 is passed as it is
    // spelled in the list.
    rules[3].Sections = {SectionKey(pick(Sections))};
    rules[4] = rules[0];
    rules[4].From = rules[1].From;
    // The end differs from rule 2 on purpose of the combination: FALL 2021 lies before SPRING
    // 2022, so with that end the range would be empty and the other filters would never decide
    // anything.
    rules[4].To = "FALL 2023";
    rules[4].Sections = rules[3].Sections;
    for (size_t k = 0; k < rules.size(); ++k) {
      // Scale and term order come from the same rule the engine gets, so a difference can only
      // come from the filters.
      const PreparedQuery q = PrepareQuery(QueryOfRules(rules[k]), rules[k].Scale, rules[k].Terms);
      const std::vector<bool> engine = EnginePicks(rules[k], list.size());
      size_t place = 0;
      // The place advances together with the record, which keeps it equal to the index EnginePicks
      // filled.
      for (const CourseRecord* rec = Head(); rec != nullptr; rec = NextCourse(rec), ++place) {
        const bool query = Matches(q, *rec);
        const std::string what = "round " + std::to_string(round) + " rule " + std::to_string(k) +
                                 " place " + std::to_string(place);
        // The three partial checks joined by "and" must equal the whole. A condition that Matches
        // tested outside of them would show up here.
        EXPECT_EQ(query, MatchesSemester(q, rec->Semester.View()) && MatchesClass(q, *rec) &&
                             MatchesGrade(q, rec->Grade.View()))
            << what;
        EXPECT_EQ(query, engine[place]) << what;
      }
    }
  }
}

TEST_F(ClassQueryTest, EachRuleFilterReachesTheQuery) {
  // A filter the options know but the query dropped would pick every class here.
  const CourseRecord fall = MakeCourse("FALL 2021", "CS", "101", "N", "A", "3");
  const CourseRecord spring = MakeCourse("SPRING 2022", "MATH", "101", "N", "A", "3");
  Rules semester, from, to, section;
  // The lower-case text must still pick the record spelled "FALL 2021".
  semester.Semesters = {"fall 2021"};
  // Both bounds are inclusive: From takes the class of SPRING 2022 itself, and To below takes the
  // one of FALL 2021.
  from.From = "SPRING 2022";
  to.To = "FALL 2021";
  section.Sections = {"MATH"};
  struct Case {
    const char* name;
    Rules rule;
    // Each rule wants one class and refuses the other, so a filter that picks everything fails as
    // surely as one that picks nothing.
    bool fall, spring;
  } cases[] = {{"semester", semester, true, false},
               {"from", from, false, true},
               {"to", to, true, false},
               {"section", section, false, true}};
  for (const Case& c : cases) {
    const PreparedQuery q = PrepareQuery(QueryOfRules(c.rule), c.rule.Scale, c.rule.Terms);
    EXPECT_EQ(Matches(q, fall), c.fall) << c.name;
    EXPECT_EQ(Matches(q, spring), c.spring) << c.name;
  }
}

TEST_F(ClassQueryTest, RequirementPartsPickWhatTheySay) {
  // EXPECT is used because ASSERT needs a function returning void. After a failed read the test
  // goes on with whatever r holds.
  auto range = [](const char* text) {
    NumberRange r{};
    std::string why;
    EXPECT_TRUE(ReadNumberRange(text, r, why)) << text << ": " << why;
    return r;
  };
  ClassQuery listed;
  // Section and number count as a pair: CS 101 is picked, CS 300 is not.
  listed.Courses = {{"CS", Number("101")}, {"MATH", Number("230.5")}};
  ClassQuery upper;  // CS 300-499 or the one listed class
  // Section and number range must both hold, while the listed class is an alternative to them. So
  // ART 300 fails, and MATH 230.5 passes although neither its section nor its number fits.
  upper.Sections = {"CS"};
  upper.Numbers = {range("300-499")};
  upper.Courses = {{"MATH", Number("230.5")}};
  ClassQuery numbers;  // any section
  // Blanks around the numbers are accepted, and "250" alone is a range of one number. Several
  // ranges are alternatives.
  numbers.Numbers = {range(" 100 - 199 "), range("250")};
  ClassQuery graded;  // C or better, no pass grades
  // A class with an empty or blank grade passes this minimum, as the rows for 499.5 and ART 250
  // show, while C-, D, W and P do not.
  graded.MinGrade = "C";
  graded.PassAllowed = false;
  const GradingScale& scale = ScreenScale();
  const TermOrder terms;
  const PreparedQuery qs[] = {PrepareQuery(listed, scale, terms), PrepareQuery(upper, scale, terms),
                              PrepareQuery(numbers, scale, terms),
                              PrepareQuery(graded, scale, terms)};
  struct Case {
    CourseRecord rec;
    // The answers stand in the order of qs: listed, upper, numbers, graded. CS 499 is still inside
    // 300-499 for upper, and 499.5 is already outside.
    bool want[4];
  } cases[] = {
      {MakeCourse("F21", "CS", "101", "N", "A", "3"), {true, false, true, true}},
      {MakeCourse("F21", "cs ", "101", "N", "C-", "3"), {true, false, true, false}},
      {MakeCourse("F21", "MATH", "230.5", "N", "P", "3"), {true, true, false, false}},
      {MakeCourse("F21", "CS", "300", "N", "C", "3"), {false, true, false, true}},
      {MakeCourse("F21", "CS", "499", "N", "W", "3"), {false, true, false, false}},
      {MakeCourse("F21", "CS", "499.5", "N", "", "3"), {false, false, false, true}},
      {MakeCourse("F21", "ART", "300", "N", "B", "3"), {false, false, false, true}},
      {MakeCourse("F21", "ART", "199", "N", "D", "3"), {false, false, true, false}},
      {MakeCourse("F21", "ART", "250", "N", "  ", "3"), {false, false, true, true}},
  };
  for (const Case& c : cases)
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(Matches(qs[k], c.rec), c.want[k])
          << "query " << k << ", " << c.rec.Section.View() << " "
          << Float48ToDouble(c.rec.CourseNumber) << " " << c.rec.Grade.View();
  // The indexes refer to rows of the table above, the one with the blank grade and the first one
  // with an A. A row inserted between them shifts the 8.
  EXPECT_TRUE(IsPlanned(cases[8].rec));
  EXPECT_FALSE(IsPlanned(cases[0].rec));
}

TEST_F(ClassQueryTest, RangesThatNoCourseNumberFits) {
  struct Case {
    const char* text;
    // Reading and holding are separate answers: "199-100" is well formed, but no number lies in
    // it. In "1e-5-2" the first dash belongs to the exponent and the second separates the ends.
    bool reads, holds;
  } cases[] = {{"100-199", true, true}, {"199-100", true, false},     {"0-0", true, false},
               {"-5--1", true, false},  {"1e38-1.5e38", true, false}, {"0-1", true, true},
               {"100-", false, false},  {"abc", false, false},        {"1e-5-2", true, true}};
  for (const Case& c : cases) {
    NumberRange r{};
    std::string why;
    EXPECT_EQ(ReadNumberRange(c.text, r, why), c.reads) << c.text;
    // A range is judged only after a successful read. A failed read must leave a reason in why
    // instead.
    if (c.reads) {
      EXPECT_EQ(RangeCanHold(r), c.holds) << c.text;
    } else {
      EXPECT_FALSE(why.empty()) << c.text;
    }
  }
}

}  // namespace
