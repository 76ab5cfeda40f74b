// The lookup on lists built directly: which record it yields for each place of the match,
// the head told by no record before it, and the exact match rule.
#include "maintenance/course_lookup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "domain/course_list.h"
#include "domain/course_match.h"
#include "support/fixture.h"

namespace {

class CourseLookupTest : public ::testing::Test {
 protected:
  // Pointers to the records of the last Build, in list order, so recs[0] is the head. The list
  // keeps these records and ReleaseCourseList frees them, so an entry must not be used after the
  // list is released.
  std::vector<CourseRecord*> recs;

  void SetUp() override { CreatePlaceholderHead(); }
  void TearDown() override { ReleaseCourseList(); }

  // The old list is released before the new placeholder is made, which lets one test call Build
  // several times. SetUp has already made a list, so even the first call has something to release.
  void Build(const std::vector<CourseRecord>& classes) {
    ReleaseCourseList();
    CreatePlaceholderHead();
    recs.clear();
    for (const CourseRecord& c : classes) {
      CourseRecord* rec = NewCourseRecord();
      *rec = c;
      // The assignment above overwrites the whole record, so it has to come before the record
      // joins the list.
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

// The lookup compares section and number; the teacher is there to tell apart two classes that
// share both.
CourseRecord Class(const std::string& section, const std::string& number,
                   const std::string& teacher = "") {
  return MakeCourse("FALL 2023", section, number, "NAME", "A", "3", teacher);
}

}  // namespace

TEST_F(CourseLookupTest, YieldsTheRecordBeforeTheMatchOrNoneForTheHead) {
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
    // A match of 2 asks for S3 with 103 and expects recs[1] before it. A match of -1 asks for S10
    // with 110, which a list of at most five classes cannot hold.
    const int named = k.match < 0 ? 9 : k.match;
    const Float48 typed = Number(std::to_string(101 + named));
    const CourseMatch m = FindCourse(Key("S" + std::to_string(named + 1)), typed);
    if (k.match < 0) {
      EXPECT_FALSE(m.Found) << k.what;
      // Before is null here and also for a match at the head, so Found has to be tested first to
      // tell the two apart.
      EXPECT_EQ(m.Before, nullptr) << k.what;
    } else {
      ASSERT_TRUE(m.Found) << k.what;
      EXPECT_EQ(m.Before, k.match == 0 ? nullptr : recs[static_cast<size_t>(k.match - 1)])
          << k.what;
      EXPECT_EQ(MatchedCourse(m), recs[static_cast<size_t>(k.match)]) << k.what;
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
  // The exponent byte is 0 while the other five are not. A comparison byte by byte would call this
  // different from a plain zero.
  Float48 zeroWithJunk = MakeFloat48(0, 0x12, 0x34, 0x56, 0x78, 0x9A);
  // B1 and 102 both exist, as do A1 and 101, so the crossed cases below fail on the pairing and
  // not because a value is absent from the list.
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
    EXPECT_EQ(FindCourse(Key(k.section), k.number).Found, k.found) << k.what;
  }
}

TEST_F(CourseLookupTest, OfTwinsTheOneNearerTheHeadIsFound) {
  Build({Class("X", "5", "FIRST"), Class("A1", "101", "NEAR"), Class("Q", "7"),
         Class("A1", "101", "FAR")});
  CourseMatch m = FindCourse(Key("A1"), Number("101"));
  ASSERT_TRUE(m.Found);
  EXPECT_EQ(MatchedCourse(m)->Teacher.View(), "NEAR");

  // A twin at the head is found as the head, before its twin further on.
  Build({Class("A1", "101", "HEAD"), Class("A1", "101", "SECOND")});
  // Build has released the records the earlier result referred to, so the lookup is repeated
  // before m is used again.
  m = FindCourse(Key("A1"), Number("101"));
  ASSERT_TRUE(m.Found);
  EXPECT_EQ(m.Before, nullptr);
  EXPECT_EQ(MatchedCourse(m)->Teacher.View(), "HEAD");
}

TEST_F(CourseLookupTest, ThePlaceholderHeadIsComparedLikeAnyRecord) {
  // No test for emptiness: a key of 0 and an empty section names the zero-filled head.
  CourseMatch m = FindCourse(Key(""), Float48Zero);
  // A found record is therefore not proof that a class was entered: the empty head matches this
  // one key.
  EXPECT_TRUE(m.Found);
  EXPECT_EQ(m.Before, nullptr);
  EXPECT_EQ(MatchedCourse(m), Head());

  EXPECT_FALSE(FindCourse(Key(""), Number("101")).Found);
}
