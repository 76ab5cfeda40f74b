// The lookup on lists built directly: which record it yields for each place of the match,
// the mark written for a match at the head, and the exact match rule.
#include "maintenance/course_lookup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/course_list.h"
#include "support/fixture.h"

namespace {

// Checks FindCourse against short lists whose records the tests know by address. Build turns a
// vector of classes into a fresh list and keeps the record pointers, so a test can say which
// record a lookup must yield. The lookup answers through two reference arguments: found becomes
// the record before the match, the head, or null, and number is overwritten with a mark when the
// match is the head. As number is also the search key, it must be set again after a head match.
class CourseLookupTest : public ::testing::Test {
 protected:
  std::vector<CourseRecord*> recs;

  void SetUp() override { CreatePlaceholderHead(); }
  void TearDown() override { ReleaseCourseList(); }

  // Drops the placeholder from SetUp, or an earlier list, so one test can build several lists. The
  // old pointers go with it, and recs[i] is then the record made from classes[i].
  void Build(const std::vector<CourseRecord>& classes) {
    ReleaseCourseList();
    CreatePlaceholderHead();
    recs.clear();
    for (const CourseRecord& c : classes) {
      CourseRecord* rec = NewCourseRecord();
      *rec = c;
      AddCourse(rec);
      recs.push_back(rec);
    }
  }
};

CountedString<7> Key(const std::string& text) {
  CountedString<7> s{};
  s.Assign(text);
  return s;
}

CourseRecord Class(const std::string& section, const std::string& number,
                   const std::string& teacher = "") {
  return MakeCourse("FALL 2023", section, number, "NAME", "A", "3", teacher);
}

// Compares the six stored bytes, not the value, because values with exponent byte 0 all count as
// zero yet can differ in their other bytes.
bool SameBytes(const Float48& a, const Float48& b) {
  return std::memcmp(a.Bytes, b.Bytes, 6) == 0;
}

}  // namespace

TEST_F(CourseLookupTest, YieldsTheRecordBeforeTheMatchOrTheHeadWithTheMark) {
  struct Case {
    const char* what;
    int classes;  // classes "S1".."Sn" with numbers 101..
    int match;    // 0-based index of the class named, -1 for a key that names none
  };
  const Case cases[] = {
      {"only class", 1, 0},     {"head of five", 5, 0}, {"second of five", 5, 1},
      {"middle of five", 5, 2}, {"last of five", 5, 4}, {"none of five", 5, -1},
      {"none of one", 1, -1},
  };
  for (const Case& k : cases) {
    std::vector<CourseRecord> classes;
    for (int i = 0; i < k.classes; ++i)
      classes.push_back(Class("S" + std::to_string(i + 1), std::to_string(101 + i)));
    Build(classes);
    // A key that names no class uses index 9, so it asks for S10 with number 110, beyond the
    // longest list, S1 to S5.
    const int named = k.match < 0 ? 9 : k.match;
    const Float48 typed = Number(std::to_string(101 + named));
    Float48 number = typed;
    CourseRecord stale{};
    CourseRecord* found = &stale;  // must be overwritten in every outcome
    FindCourse(Key("S" + std::to_string(named + 1)), number, found);
    if (k.match < 0) {
      EXPECT_EQ(found, nullptr) << k.what;
      EXPECT_TRUE(SameBytes(number, typed)) << k.what;
    } else if (k.match == 0) {
      EXPECT_EQ(found, Head()) << k.what;
      // Exponent byte 0x85 gives 2 to the power 4, and 0xA0 holds the sign bit and a fraction of
      // 0.25, so the mark reads -1.25 * 16 = -20.
      EXPECT_TRUE(SameBytes(number, MakeFloat48(0x85, 0, 0, 0, 0, 0xA0))) << k.what;
      EXPECT_EQ(Float48ToDouble(number), -20.0) << k.what;
    } else {
      // For the last of five, match 4, this is recs[3].
      EXPECT_EQ(found, recs[static_cast<size_t>(k.match - 1)]) << k.what;
      EXPECT_TRUE(SameBytes(number, typed)) << k.what << ": the number is kept";
    }
  }
}

TEST_F(CourseLookupTest, NumberAndSectionMustBothMatchExactly) {
  struct Case {
    const char* what;
    std::string section;
    Float48 number;
    bool found;
  };
  Float48 zeroWithJunk = MakeFloat48(0, 0x12, 0x34, 0x56, 0x78, 0x9A);
  Build({Class("B1", "102"), Class("A1", "101"), Class("Z", "0"), Class(" 7", "230.5")});
  const Case cases[] = {
      {"A1 101", "A1", Number("101"), true},
      {"101 typed as 101.00", "A1", Number("101.00"), true},
      {"lower case section", "a1", Number("101"), false},
      {"trailing blank", "A1 ", Number("101"), false},
      {"shorter section", "A", Number("101"), false},
      {"right section, other number", "A1", Number("102"), false},
      {"right number, other section", "B1", Number("101"), false},
      {"leading blank counts", " 7", Number("230.5"), true},
      {"without the blank", "7", Number("230.5"), false},
      {"zero key finds a zero class", "Z", Number("0"), true},
      {"every exponent-0 value is zero", "Z", zeroWithJunk, true},
  };
  for (const Case& k : cases) {
    Float48 number = k.number;
    CourseRecord* found = nullptr;
    FindCourse(Key(k.section), number, found);
    EXPECT_EQ(found != nullptr, k.found) << k.what;
  }
}

TEST_F(CourseLookupTest, OfTwinsTheOneNearerTheHeadIsFound) {
  // X keeps the twins off the head, so the lookup yields X and the record after it is NEAR; had
  // the farther twin won, it would yield Q and the teacher would be FAR.
  Build({Class("X", "5", "FIRST"), Class("A1", "101", "NEAR"), Class("Q", "7"),
         Class("A1", "101", "FAR")});
  Float48 number = Number("101");
  CourseRecord* found = nullptr;
  FindCourse(Key("A1"), number, found);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(NextCourse(found)->Teacher.View(), "NEAR");

  // A twin at the head is found as the head, before its twin further on.
  Build({Class("A1", "101", "HEAD"), Class("A1", "101", "SECOND")});
  number = Number("101");
  FindCourse(Key("A1"), number, found);
  EXPECT_EQ(found, Head());
  EXPECT_TRUE(SameBytes(number, HeadMatchMark));
}

TEST_F(CourseLookupTest, ThePlaceholderHeadIsComparedLikeAnyRecord) {
  // No test for emptiness: a key of 0 and an empty section names the zero-filled head.
  Float48 number = Float48Zero;
  CourseRecord* found = nullptr;
  FindCourse(Key(""), number, found);
  EXPECT_EQ(found, Head());
  EXPECT_TRUE(SameBytes(number, HeadMatchMark));

  // The head match above left the mark in number, so the key is set again. The empty section still
  // matches the placeholder but 101 does not, and found must go from the head to null.
  number = Number("101");
  FindCourse(Key(""), number, found);
  EXPECT_EQ(found, nullptr);
}
