// Repeated section-and-number keys against a plain map of the keys met so far, on random
// lists with few keys, zeros of every form, bytes behind a section's length, and a filter.
#include "domain/repeated_keys.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "domain/course_list.h"
#include "support/fixture.h"

namespace {

class RepeatedKeysTest : public ::testing::Test {
 protected:
  void TearDown() override { ReleaseCourseList(); }
};

// The key as the D and C screens compare it: the section's text and the number's value.
std::string PlainKey(const CourseRecord& r) {
  return std::string(r.Section.View()) + '|' + std::to_string(Float48ToDouble(r.CourseNumber));
}

bool OddNumbered(const CourseRecord& rec, void*) {
  return static_cast<int>(Float48ToDouble(rec.CourseNumber)) % 2 == 1;
}

TEST_F(RepeatedKeysTest, EachLaterClassOfAKeyNamesTheFirst) {
  static const char* const Sections[] = {"CS", "cs", "CS ", "", "MATH"};
  std::mt19937 rng(4242);
  for (int round = 0; round < 100; ++round) {
    std::vector<CourseRecord> list;
    const int n = 1 + static_cast<int>(rng() % 400);
    const int numbers = 1 + static_cast<int>(rng() % 20);
    for (int i = 0; i < n; ++i) {
      CourseRecord r = MakeCourse("FALL 2020", Sections[rng() % 5],
                                  std::to_string(rng() % static_cast<unsigned>(numbers)), "N",
                                  "A", "3");
      r.Section.Chars[3] = static_cast<uint8_t>(rng());  // behind the length, or not
      if (Float48IsZero(r.CourseNumber)) r.CourseNumber.Bytes[3] = static_cast<uint8_t>(rng());
      list.push_back(r);
    }
    SetList(list);
    const bool filtered = round % 2 == 1;
    const std::vector<RepeatedKey> got =
        filtered ? RepeatedKeys(OddNumbered, nullptr) : RepeatedKeys();
    std::vector<RepeatedKey> want;
    std::map<std::string, uint32_t> firstOf;
    for (uint32_t p = 0; p < list.size(); ++p) {
      if (filtered && !OddNumbered(list[p], nullptr)) continue;
      auto [at, fresh] = firstOf.emplace(PlainKey(list[p]), p);
      if (!fresh) want.push_back({p, at->second});
    }
    ASSERT_EQ(got.size(), want.size()) << "round " << round;
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(got[i].Place, want[i].Place) << "round " << round;
      EXPECT_EQ(got[i].First, want[i].First) << "round " << round;
    }
  }
}

}  // namespace
