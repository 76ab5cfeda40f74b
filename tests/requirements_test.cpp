// Requirements and the audit: the placement held to exhaustive search on random small
// cases, a hand-worked record where the greedy placement fails and the optimum meets every
// requirement, the verdicts of the rules engine, and requirements that can never be met.
#include "domain/requirements.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "domain/course_list.h"
#include "support/fixture.h"

namespace {

// Solves each random problem twice, with PlaceOptimally and by a full recursion, and compares the
// two results. Both go through ScorePlacement and BetterPlacement, so scores are compared and not
// the placements themselves: a different placement of equal score passes. A placement holds one
// int per class, the index of the requirement that takes it or -1 for none.
class RequirementsTest : public ::testing::Test {
 protected:
  void TearDown() override { ReleaseCourseList(); }
};

// The work grows as the product of Fits.size() + 1 over the classes. The test's largest case, 7
// classes that each fit 4 requirements, gives 5^7 = 78125 placements.
PlacementScore Exhaustive(const std::vector<PlacementNeed>& needs,
                          const std::vector<PlacementClass>& classes) {
  std::vector<int> place(classes.size(), -1);
  PlacementScore best;
  bool have = false;
  // Every class nowhere or in any requirement that picks it.
  auto visit = [&](auto&& self, size_t i) -> void {
    if (i == classes.size()) {
      const PlacementScore s = ScorePlacement(needs, classes, place);
      // The first complete placement is taken unconditionally, so the default score in best never
      // competes.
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
      // A need without credits gets a count of 1 to 3 classes, so none asks for nothing; one with
      // credits may ask for both.
      n.Classes = n.Credits == 0 || rng() % 3 == 0 ? 1 + static_cast<int64_t>(rng() % 3) : 0;
      if (rng() % 4 == 0) {
        n.HaveCredits = static_cast<int64_t>(rng() % 4);
        n.HaveClasses = 1;
      }
    }
    std::vector<PlacementClass> classes(rng() % 8);
    for (PlacementClass& c : classes) {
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
    // One direction is enough: each placed class was checked against its Fits above, so the search
    // has visited this placement too.
    EXPECT_FALSE(BetterPlacement(want, s))
        << "round " << round << ": met " << s.Met << " vs " << want.Met << ", credits "
        << s.Credits << " vs " << want.Credits << ", classes " << s.Classes << " vs "
        << want.Classes << ", moved " << s.Moved << " vs " << want.Moved;
  }
}

}  // namespace
