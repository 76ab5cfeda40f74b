// Groups of section-and-number keys against a plain map of each key's places, on random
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

// GroupKeys over the list (before Stop, through the filter or not) against a plain map of
// each key's places.
void ExpectGroups(const std::vector<CourseRecord>& list, size_t stop, bool filtered,
                  const std::string& what) {
  const CourseRecord* stopAt = Head();
  for (size_t i = 0; i < stop; ++i) stopAt = NextCourse(stopAt);
  const KeyGroups got = GroupKeys(filtered ? OddNumbered : nullptr, nullptr, stopAt);
  ASSERT_EQ(got.GroupOf.size(), stop) << what;
  std::map<std::string, std::vector<uint32_t>> placesOf;
  for (uint32_t p = 0; p < stop; ++p)
    if (!filtered || OddNumbered(list[p], nullptr)) placesOf[PlainKey(list[p])].push_back(p);
  size_t groups = 0;
  for (const auto& [key, places] : placesOf) {
    if (places.size() > 1) ++groups;
    for (uint32_t p : places) {
      const uint32_t g = got.GroupOf[p];
      ASSERT_EQ(g != 0, places.size() > 1) << what << " place " << p;
      if (g != 0) {
        ASSERT_EQ(got.First[g - 1], places.front()) << what << " place " << p;
      }
    }
  }
  EXPECT_EQ(got.First.size(), groups) << what;
}

TEST_F(RepeatedKeysTest, EveryClassOfARepeatedKeyIsInItsGroup) {
  static const char* const Sections[] = {"CS", "cs", "CS ", "", "MATH"};
  std::mt19937 rng(4242);
  for (int round = 0; round < 100; ++round) {
    std::vector<CourseRecord> list;
    const int n = 1 + static_cast<int>(rng() % 400);
    const int numbers = 1 + static_cast<int>(rng() % 20);
    for (int i = 0; i < n; ++i) {
      CourseRecord r =
          MakeCourse("FALL 2020", Sections[rng() % 5],
                     std::to_string(rng() % static_cast<unsigned>(numbers)), "N", "A", "3");
      r.Section.Chars[3] = static_cast<uint8_t>(rng());  // behind the length, or not
      if (Float48IsZero(r.CourseNumber)) r.CourseNumber.Bytes[3] = static_cast<uint8_t>(rng());
      list.push_back(r);
    }
    SetList(list);
    // Every third round stops before a class, as a what-if's added classes are left out.
    const size_t stop = round % 3 == 2 ? rng() % list.size() : list.size();
    ExpectGroups(list, stop, round % 2 == 1, "round " + std::to_string(round));
  }
}

// More keys than the small table takes: the sorted hashes.
TEST_F(RepeatedKeysTest, ManyKeysAreGroupedAsFew) {
  std::mt19937 rng(8);
  std::vector<CourseRecord> list;
  for (int i = 0; i < 90000; ++i)
    list.push_back(MakeCourse("FALL 2020", i % 2 ? "CS" : "MATH", std::to_string(rng() % 60000),
                              "N", "A", "3"));
  SetList(list);
  ExpectGroups(list, list.size(), false, "all");
  ExpectGroups(list, list.size(), true, "odd numbers");
  ExpectGroups(list, 50000, false, "stopped");
}

}  // namespace
