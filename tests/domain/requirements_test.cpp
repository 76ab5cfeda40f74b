// Requirements and the audit: the placement held to exhaustive search on random small
// cases, a hand-worked record where the greedy placement fails and the optimum meets every
// requirement, the verdicts of the rules engine, and requirements that can never be met.
#include "domain/requirements.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "domain/course_list.h"
#include "domain/float48_text.h"
#include "support/fixture.h"

namespace {

class RequirementsTest : public ::testing::Test {
 protected:
  void TearDown() override { ReleaseCourseList(); }
};

PlacementScore Exhaustive(const std::vector<PlacementNeed>& needs,
                          const std::vector<PlacementClass>& classes) {
  std::vector<int> place(classes.size(), -1);
  PlacementScore best;
  bool have = false;
  // Every class nowhere or in any requirement that picks it.
  auto visit = [&](auto&& self, size_t i) -> void {
    if (i == classes.size()) {
      const PlacementScore s = ScorePlacement(needs, classes, place);
      if (!have || BetterPlacement(s, best)) best = s;
      have = true;
      return;
    }
    place[i] = -1;
    self(self, i + 1);
    for (uint16_t r : classes[i].Fits) {
      place[i] = r;
      self(self, i + 1);
    }
  };
  visit(visit, 0);
  return best;
}

TEST(PlacementTest, OptimalAgainstExhaustiveSearch) {
  std::mt19937 rng(31337);
  for (int round = 0; round < 3000; ++round) {
    const size_t nr = 1 + rng() % 4;
    std::vector<PlacementNeed> needs(nr);
    for (PlacementNeed& n : needs) {
      n.Credits = rng() % 3 == 0 ? 0 : static_cast<int64_t>(rng() % 10);
      n.Classes = n.Credits == 0 || rng() % 3 == 0 ? 1 + static_cast<int64_t>(rng() % 3) : 0;
      if (rng() % 4 == 0) {
        n.HaveCredits = static_cast<int64_t>(rng() % 4);
        n.HaveClasses = 1;
      }
    }
    // Half the rounds draw from few kinds of class, so that many are equal.
    const bool few = round % 2 == 1;
    std::vector<PlacementClass> kinds(2);
    for (PlacementClass& k : kinds) {
      k.Credits = 1 + static_cast<int>(rng() % 3);
      for (size_t r = 0; r < nr; ++r)
        if (rng() % 2 == 0) k.Fits.push_back(static_cast<uint16_t>(r));
    }
    std::vector<PlacementClass> classes(rng() % (few ? 10 : 8));
    for (PlacementClass& c : classes) {
      if (few) {
        c = kinds[rng() % 2];
        continue;
      }
      c.Credits = static_cast<int>(rng() % 5);
      for (size_t r = 0; r < nr; ++r)
        if (rng() % 2 == 0) c.Fits.push_back(static_cast<uint16_t>(r));
    }
    bool proven = false;
    const std::vector<int> got = PlaceOptimally(needs, classes, proven);
    ASSERT_EQ(got.size(), classes.size());
    for (size_t i = 0; i < classes.size(); ++i) {
      if (got[i] < 0) continue;
      ASSERT_NE(std::find(classes[i].Fits.begin(), classes[i].Fits.end(), got[i]),
                classes[i].Fits.end())
          << "round " << round << ": class " << i << " placed where it does not fit";
    }
    const PlacementScore want = Exhaustive(needs, classes);
    const PlacementScore s = ScorePlacement(needs, classes, got);
    EXPECT_TRUE(proven);
    EXPECT_FALSE(BetterPlacement(want, s))
        << "round " << round << ": met " << s.Met << " vs " << want.Met << ", credits " << s.Credits
        << " vs " << want.Credits << ", classes " << s.Classes << " vs " << want.Classes
        << ", moved " << s.Moved << " vs " << want.Moved;
  }
}

NumberRange Range(const char* text) {
  NumberRange r{};
  std::string why;
  EXPECT_TRUE(ReadNumberRange(text, r, why)) << text;
  return r;
}

// Electives listed first take any CS 300-499 of C or better; the core takes two listed
// classes; upper division is shared. Taking the classes in list order and each to the
// first requirement that has room, 310 and 350 fill the electives and the core gets
// nothing; the optimum gives them to the core and the electives 410 and 400.
DegreeRules HandDegree() {
  DegreeRules d;
  Requirement electives;
  electives.Name = "CS electives";
  electives.Credits = 6;
  electives.Which.Sections = {"CS"};
  electives.Which.Numbers = {Range("300-499")};
  electives.Which.MinGrade = "C";
  Requirement core;
  core.Name = "CS core";
  core.Classes = 2;
  core.Which.Courses = {{"CS", Number("310")}, {"CS", Number("350")}};
  Requirement upper;
  upper.Name = "Upper division";
  upper.Credits = 9;
  upper.Which.Numbers = {Range("300-499")};
  upper.Which.MinGrade = "C-";
  upper.Which.PassAllowed = false;
  upper.Shared = true;
  d.Requirements = {electives, core, upper};
  d.Degree.Credits = 120;
  d.Degree.HasGpa = true;
  PointsFromText("2.0", d.Degree.Gpa);
  d.Degree.Major = {"CS core", "CS electives"};
  d.Degree.HasMajorGpa = true;
  PointsFromText("2.5", d.Degree.MajorGpa);
  return d;
}

std::vector<CourseRecord> HandRecord() {
  return {MakeCourse("FALL 2021", "CS", "310", "N", "A", "3"),    // 0
          MakeCourse("FALL 2021", "CS", "350", "N", "B", "3"),    // 1
          MakeCourse("FALL 2021", "CS", "400", "N", "D", "3"),    // 2 replaced by 5
          MakeCourse("FALL 2021", "ART", "100", "N", "A", "3"),   // 3 fits nothing
          MakeCourse("SPRING 2022", "CS", "410", "N", "A", "3"),  // 4
          MakeCourse("SPRING 2022", "CS", "400", "N", "B", "3"),  // 5
          MakeCourse("SPRING 2022", "CS", "330", "N", "F", "3"),  // 6 earns nothing
          MakeCourse("SPRING 2022", "CS", "420", "N", "W", "3"),  // 7 neutral
          MakeCourse("SPRING 2022", "CS", "360", "N", "D", "3"),  // 8 below both lowest
          MakeCourse("FALL 2022", "CS", "450", "N", "", "3")};    // 9 planned
}

std::vector<size_t> Places(const RequirementAudit& a) {
  std::vector<size_t> out;
  for (const AuditClass& c : a.Classes) out.push_back(c.Place);
  return out;
}

TEST_F(RequirementsTest, OptimumMeetsWhatGreedyCannot) {
  SetList(HandRecord());
  Rules rule;
  rule.Repeats = RepeatRule::Latest;
  const DegreeRules degree = HandDegree();
  const AuditReport a = AuditDegree(degree, rule, EvaluateRules(rule));
  ASSERT_EQ(a.Requirements.size(), 3u);
  EXPECT_TRUE(a.Proven);
  const RequirementAudit& electives = a.Requirements[0];
  const RequirementAudit& core = a.Requirements[1];
  const RequirementAudit& upper = a.Requirements[2];
  EXPECT_EQ(Places(core), (std::vector<size_t>{0, 1}));
  EXPECT_EQ(Places(electives), (std::vector<size_t>{4, 5, 9}));
  EXPECT_EQ(Places(upper), (std::vector<size_t>{0, 1, 4, 5, 9}));
  EXPECT_TRUE(electives.Met && core.Met && upper.Met);
  EXPECT_EQ(electives.CreditsCounted, 6);
  EXPECT_EQ(electives.CreditsPlanned, 3);
  EXPECT_EQ(electives.ClassesPlanned, 1);
  EXPECT_EQ(core.ClassesCounted, 2);
  EXPECT_EQ(upper.CreditsCounted, 12);
  EXPECT_EQ(a.RequirementsMet, 3);
  EXPECT_EQ(a.Moved, 2);
  EXPECT_EQ(core.Classes[0].Why, "also fits CS electives; used here because CS core needs it");
  EXPECT_TRUE(core.Classes[0].Moved);
  EXPECT_EQ(electives.Classes[0].Why, "no other requirement could take it instead");
  EXPECT_EQ(electives.Classes[2].Why,
            "planned (no grade yet); no other requirement could take it instead");
  EXPECT_EQ(upper.Classes[0].Why, "counts here too: Upper division is shared");
  // Greedy scores one requirement fewer: 0, 1, 4, 5 all in the electives.
  std::vector<PlacementNeed> needs(2);
  needs[0].Credits = 6;
  needs[1].Classes = 2;
  std::vector<PlacementClass> classes = {{3, {0, 1}}, {3, {0, 1}}, {3, {0}}, {3, {0}}};
  EXPECT_EQ(ScorePlacement(needs, classes, {0, 0, 0, 0}).Met, 1);
  bool proven = false;
  EXPECT_EQ(PlaceOptimally(needs, classes, proven), (std::vector<int>{1, 1, 0, 0}));

  // Counting nowhere, each with its reason.
  std::vector<std::pair<size_t, NowhereReason>> nowhere;
  for (const UncountedClass& c : a.Nowhere) nowhere.emplace_back(c.Place, c.Reason);
  EXPECT_EQ(nowhere,
            (std::vector<std::pair<size_t, NowhereReason>>{{2, NowhereReason::Replaced},
                                                           {6, NowhereReason::NoCredit},
                                                           {7, NowhereReason::NoCredit},
                                                           {8, NowhereReason::GradeRefused}}));
  EXPECT_EQ(NowhereWords(degree, ScreenScale(), a.Nowhere[3]),
            "grade 'D' is not enough for CS electives (lowest grade C)");
  // ART 100 alone fits none.
  EXPECT_EQ(a.FitsNone, 1);
  for (size_t p = 0; p < 10; ++p) EXPECT_EQ(PickedByAny(a, p), p != 3) << p;
  const UncountedClass art{NextCourse(NextCourse(NextCourse(Head()))), 3, NowhereReason::FitsNone,
                           false, -1};
  EXPECT_EQ(NowhereWords(degree, ScreenScale(), art), "fits no requirement");

  // The degree. In the GPA: 0 A 12, 1 B 9, 3 A 12, 4 A 12, 5 B 9, 6 F 0, 8 D 3: 57 points
  // over 21 credits, 2.714285714...; earned 18 (not the F, the W, the replaced D, the
  // planned class). The major: every class in the GPA that a major requirement picks but
  // for its grade (the F and the D too): 45 points over 18 credits, exactly 2.5, which
  // meets 2.5.
  const DegreeAudit& d = a.Degree;
  EXPECT_EQ(d.CreditsEarned, 18);
  EXPECT_EQ(d.CreditsLeft, 102);
  EXPECT_FALSE(d.CreditsMet);
  EXPECT_EQ(d.Gpa.Totals.Credits, 21);
  EXPECT_EQ(Float48ToFixed(d.Gpa.Value, 6), "2.714286");
  EXPECT_TRUE(d.Gpa.Met);
  EXPECT_EQ(d.Major.Totals.Credits, 18);
  EXPECT_EQ(Float48ToDouble(d.Major.Value), 2.5);
  EXPECT_TRUE(d.Major.Met);
  EXPECT_FALSE(d.Met);
}

TEST_F(RequirementsTest, PlannedClassesNeverDisplaceGradedOnes) {
  // The electives need one class here. Graded, 310 meets the electives (the core would
  // stay short of two either way). The planned 350 fits the core alone and the planned 460
  // the electives alone: moving 310 to the core would meet both with the plans, but what
  // the graded classes meet today stands, and the plans are placed around it.
  SetList({MakeCourse("F21", "CS", "310", "N", "A", "3"),
           MakeCourse("F22", "CS", "350", "N", "", "3"),
           MakeCourse("F22", "CS", "460", "N", " ", "3")});
  DegreeRules d = HandDegree();
  d.Requirements[0].Credits = 3;
  d.Requirements[0].Which.Numbers = {Range("300-309"), Range("311-349"), Range("351-499")};
  d.Requirements[0].Which.Courses = {{"CS", Number("310")}};
  const AuditReport a = AuditDegree(d, Rules{}, EvaluateRules(Rules{}));
  const RequirementAudit& electives = a.Requirements[0];
  const RequirementAudit& core = a.Requirements[1];
  EXPECT_EQ(Places(electives), (std::vector<size_t>{0, 2}));
  EXPECT_EQ(Places(core), (std::vector<size_t>{1}));
  EXPECT_TRUE(electives.Met);
  EXPECT_EQ(electives.CreditsCounted, 3);
  EXPECT_EQ(electives.CreditsPlanned, 3);
  EXPECT_EQ(core.ClassesCounted, 0);
  EXPECT_EQ(core.ClassesPlanned, 1);
  EXPECT_EQ(core.ClassesLeft, 2);
  EXPECT_FALSE(core.MetWithPlanned);
  EXPECT_EQ(a.RequirementsMet, 1);
  EXPECT_EQ(a.RequirementsMetWithPlanned, 2);  // upper division: 3 + 6 planned of 9
}

TEST_F(RequirementsTest, PassGradesCountOnlyWhereAllowed) {
  SetList({MakeCourse("F21", "CS", "310", "N", "P", "3")});
  DegreeRules d = HandDegree();
  d.Requirements.resize(2);  // the electives and the core, neither taking pass grades
  AuditReport a = AuditDegree(d, Rules{}, EvaluateRules(Rules{}));
  ASSERT_EQ(a.Nowhere.size(), 1u);
  EXPECT_EQ(a.Nowhere[0].Reason, NowhereReason::GradeRefused);
  EXPECT_EQ(NowhereWords(d, ScreenScale(), a.Nowhere[0]),
            "grade 'P' is not enough for CS electives (it takes no pass grades)");
  d.Requirements[1].Which.PassAllowed = true;
  a = AuditDegree(d, Rules{}, EvaluateRules(Rules{}));
  EXPECT_TRUE(a.Nowhere.empty());
  EXPECT_EQ(Places(a.Requirements[1]), (std::vector<size_t>{0}));
  // The electives still refuse it (below C): the core alone takes it.
  EXPECT_EQ(a.Requirements[1].Classes[0].Why, "no other requirement could take it instead");
}

TEST_F(RequirementsTest, RequirementsThatCanNeverBeMetAreRefused) {
  struct Case {
    const char* what;
    void (*change)(DegreeRules&);
    RequirementPart part;
    size_t at;
  } cases[] = {
      {"a range no course number falls in",
       [](DegreeRules& d) { d.Requirements[0].Which.Numbers.push_back(Range("500-400")); },
       RequirementPart::Numbers, 0},
      {"a range below every course number",
       [](DegreeRules& d) { d.Requirements[2].Which.Numbers = {Range("-10-0")}; },
       RequirementPart::Numbers, 2},
      {"a lowest grade not on the scale",
       [](DegreeRules& d) { d.Requirements[1].Which.MinGrade = "E"; }, RequirementPart::MinGrade,
       1},
      {"a pass grade as the lowest", [](DegreeRules& d) { d.Requirements[1].Which.MinGrade = "P"; },
       RequirementPart::MinGrade, 1},
      {"needing nothing", [](DegreeRules& d) { d.Requirements[1].Classes = 0; },
       RequirementPart::Needs, 1},
      {"a name twice", [](DegreeRules& d) { d.Requirements[2].Name = "CS core"; },
       RequirementPart::Name, 2},
      {"a major of no requirement", [](DegreeRules& d) { d.Degree.Major.push_back("Art"); },
       RequirementPart::Major, 2},
  };
  RequirementFault fault;
  EXPECT_TRUE(ValidateDegreeRules(HandDegree(), ScreenScale(), fault)) << fault.Reason;
  for (const Case& c : cases) {
    DegreeRules d = HandDegree();
    c.change(d);
    fault = {};
    EXPECT_FALSE(ValidateDegreeRules(d, ScreenScale(), fault)) << c.what;
    EXPECT_EQ(fault.Part, c.part) << c.what;
    EXPECT_EQ(fault.Requirement, c.at) << c.what;
    EXPECT_FALSE(fault.Reason.empty()) << c.what;
  }
  DegreeRules d = HandDegree();
  d.Requirements[0].Which.Numbers.push_back(Range("500-400"));
  ValidateDegreeRules(d, ScreenScale(), fault);
  EXPECT_EQ(fault.Index, 1u);
  EXPECT_EQ(fault.Reason,
            "no course number can fall in range 500-400 (course numbers run from 1E-38 to 1E37), "
            "so 'CS electives' could never be met");
}

}  // namespace
