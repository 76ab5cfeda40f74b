#include "interchange/course_set.h"

#include <gtest/gtest.h>

#include <random>

#include "domain/course_list.h"
#include "support/fixture.h"

namespace {

// A course as the import makes it (zero-filled, then its fields) and the same course as a
// data file may hold it (other bytes behind each text's length, in its reserved bytes and
// its link, a zero course number of other bytes) are one course to the set, by either key.
TEST(CourseSetTest, BytesNoFieldReadsDoNotCount) {
  std::mt19937_64 rng(27);
  for (int i = 0; i < 2000; ++i) {
    CourseRecord fresh{};
    auto fill = [&](auto& s) {
      s.Length = static_cast<uint8_t>(rng() % (s.Cap + 1));
      for (uint8_t k = 0; k < s.Length; ++k) s.Chars[k] = static_cast<uint8_t>(rng());
    };
    fill(fresh.Section);
    fill(fresh.Teacher);
    fill(fresh.Credits);
    fill(fresh.Grade);
    fill(fresh.CourseName);
    fill(fresh.Semester);
    fresh.CourseNumber = i % 5 == 0 ? Float48Zero : Number(std::to_string(1 + rng() % 999));
    CourseRecord stored = fresh;
    auto soil = [&](auto& s) {
      for (uint8_t k = s.Length; k < s.Cap; ++k) s.Chars[k] = static_cast<uint8_t>(rng() | 1);
      if (rng() % 4 == 0 && s.Length == s.Cap) s.Length = static_cast<uint8_t>(s.Cap + rng() % 9);
    };
    soil(stored.Section);
    soil(stored.Teacher);
    soil(stored.Credits);
    soil(stored.Grade);
    soil(stored.CourseName);
    soil(stored.Semester);
    stored.Reserved[3] = 7;
    stored.Next[0] = 1;
    if (Float48IsZero(fresh.CourseNumber)) stored.CourseNumber.Bytes[3] = 0x55;
    const uint64_t hash = CourseSetKeyOf(fresh).Hash;
    EXPECT_EQ(CourseSetKeyOfFresh(fresh).Hash, hash);
    EXPECT_EQ(CourseSetKeyOf(stored).Hash, hash);
    EXPECT_EQ(CourseSetKeyOf(stored, true).Hash, CourseSetKeyOf(fresh, true).Hash);
    EXPECT_TRUE(SameCourseFields(fresh, stored));
    CourseRecord other = stored;
    other.Grade.Chars[0] ^= 1;
    EXPECT_EQ(SameCourseFields(fresh, other), other.Grade.Size() == 0);
  }
}

// Found by all seven fields, or by the name alone, wherever the set has grown to.
TEST(CourseSetTest, FindsWhatWasAdded) {
  CreatePlaceholderHead();
  std::vector<CourseRecord*> added;
  CourseSet all;
  CourseSet named;
  named.ByName = true;
  CourseSetReserve(all, 10);
  for (int i = 1; i <= 5000; ++i) {
    CourseRecord* rec = NewCourseRecord();
    *rec = MakeCourse("FALL 2023", "CS", std::to_string(i), "N", "A", "3");
    AddCourse(rec);
    CourseSetAdd(all, rec);
    CourseSetAdd(named, rec);
    added.push_back(rec);
  }
  for (CourseRecord* rec : added) {
    CourseRecord copy = *rec;
    const CourseSetPlace place = CourseSetFind(all, CourseSetKeyOfFresh(copy));
    ASSERT_TRUE(place.Found);
    EXPECT_EQ(CourseSetCourse(all, place), rec);
    copy.Grade.Assign("B");
    EXPECT_FALSE(CourseSetFind(all, CourseSetKeyOf(copy)).Found);
    const CourseSetPlace byName = CourseSetFind(named, CourseSetKeyOf(copy, true));
    ASSERT_TRUE(byName.Found);
    EXPECT_EQ(CourseSetCourse(named, byName), rec);
  }
  ReleaseCourseList();
}

}  // namespace
