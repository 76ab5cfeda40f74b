// Semester texts read as a term and a year: a table of spellings students type, read and
// not read, and the time order they give under the default and another term order.
#include "domain/semester_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int No = -1;

struct Spelling {
  const char* Text;
  int Year;  // No: not read
  Term Season;
  int Part;
};

const Spelling Spellings[] = {
    // The term first, in every spelling and case, with and without blanks.
    {"FALL 2021", 2021, Term::Fall, 0},
    {"Fall 2021", 2021, Term::Fall, 0},
    {"fall 21", 2021, Term::Fall, 0},
    {"FALL21", 2021, Term::Fall, 0},
    {"Fall '21", 2021, Term::Fall, 0},
    {"FALL-2021", 2021, Term::Fall, 0},
    {"FA21", 2021, Term::Fall, 0},
    {"F21", 2021, Term::Fall, 0},
    {"F 1989", 1989, Term::Fall, 0},
    {"AUTUMN 2020", 2020, Term::Fall, 0},
    {"Aut 20", 2020, Term::Fall, 0},
    {"WINTER 2022", 2022, Term::Winter, 0},
    {"WIN 22", 2022, Term::Winter, 0},
    {"wi22", 2022, Term::Winter, 0},
    {"W22", 2022, Term::Winter, 0},
    {"SPRING 1990", 1990, Term::Spring, 0},
    {"Spr '90", 1990, Term::Spring, 0},
    {"SP90", 1990, Term::Spring, 0},
    {"SUMMER 2022", 2022, Term::Summer, 0},
    {"Sum 22", 2022, Term::Summer, 0},
    {"SU22", 2022, Term::Summer, 0},
    // Summer sessions, as letters or digits, joined or apart.
    {"SUMMER II 2022", 2022, Term::Summer, 2},
    {"SUMMER I 2022", 2022, Term::Summer, 1},
    {"SUM II 22", 2022, Term::Summer, 2},
    {"SUMMERII22", 2022, Term::Summer, 2},
    {"SUI 22", 2022, Term::Summer, 1},
    {"SUMMER 1 2022", 2022, Term::Summer, 1},
    {"SUMMER 2 22", 2022, Term::Summer, 2},
    {"SUMMER12022", 2022, Term::Summer, 1},
    {"SU222", 2022, Term::Summer, 2},
    {"SUMMER 12", 2012, Term::Summer, 0},
    // The year first.
    {"2021 FALL", 2021, Term::Fall, 0},
    {"2021FA", 2021, Term::Fall, 0},
    {"21F", 2021, Term::Fall, 0},
    {"2022 SUMMER II", 2022, Term::Summer, 2},
    {"'22 spring", 2022, Term::Spring, 0},
    // Two-digit years: 69 to 99 are the 1900s.
    {"FALL 68", 2068, Term::Fall, 0},
    {"FALL 69", 1969, Term::Fall, 0},
    {"SPRING 00", 2000, Term::Spring, 0},
    // Academic years run from the fall: the other terms are in the second year.
    {"2023-24 FALL", 2023, Term::Fall, 0},
    {"2023-24 SPRING", 2024, Term::Spring, 0},
    {"Winter 2023-2024", 2024, Term::Winter, 0},
    {"2023-24 SUMMER II", 2024, Term::Summer, 2},
    {"99-00 FALL", 1999, Term::Fall, 0},
    {"99-00 W", 2000, Term::Winter, 0},
    // Not read.
    {"2023-25 FALL", No, Term::Fall, 0},
    {"2023 24 FALL", No, Term::Fall, 0},  // two years, no academic year
    {"2023-24-25 FALL", No, Term::Fall, 0},
    {"S21", No, Term::Fall, 0},  // spring or summer
    {"FALL", No, Term::Fall, 0},
    {"2021", No, Term::Fall, 0},
    {"", No, Term::Fall, 0},
    {"FALL 2021 2022", No, Term::Fall, 0},
    {"FALL SPRING 21", No, Term::Fall, 0},
    {"FALL 123", No, Term::Fall, 0},
    {"FALL 1", No, Term::Fall, 0},
    {"FALL 21 A", No, Term::Fall, 0},
    {"FALL II 21", No, Term::Fall, 0},  // only a summer has sessions
    {"SUMMER 2022 II", No, Term::Summer, 0},
    {"SUMMER III 22", No, Term::Summer, 0},
    {"SUMMER 3 22", No, Term::Summer, 0},
    {"FALL/21", No, Term::Fall, 0},
    {"FALL.21", No, Term::Fall, 0},
    {"FAL 21", No, Term::Fall, 0},
    {"AU 21", No, Term::Fall, 0},
    {"SEM 1 2021", No, Term::Fall, 0},
    {"Q1 2021", No, Term::Fall, 0},
    {"FALL \x84\x32\x31", No, Term::Fall, 0},  // a code page 437 letter
};

TEST(SemesterOrder, ReadsTheSpellingsOfTermAndYear) {
  for (const Spelling& s : Spellings) {
    SemesterTime t{};
    const bool read = ReadSemester(s.Text, t);
    EXPECT_EQ(read, s.Year != No) << "'" << s.Text << "'";
    if (!read || s.Year == No) continue;
    EXPECT_EQ(t.Year, s.Year) << s.Text;
    EXPECT_EQ(t.Season, s.Season) << s.Text;
    EXPECT_EQ(t.Part, s.Part) << s.Text;
  }
}

std::vector<std::string> InTimeOrder(std::vector<std::string> texts, const TermOrder& order) {
  std::stable_sort(texts.begin(), texts.end(), [&](const std::string& a, const std::string& b) {
    SemesterTime ta{}, tb{};
    EXPECT_TRUE(ReadSemester(a, ta)) << a;
    EXPECT_TRUE(ReadSemester(b, tb)) << b;
    return TimeKey(ta, order) < TimeKey(tb, order);
  });
  return texts;
}

TEST(SemesterOrder, OrdersByYearThenTermThenSession) {
  const std::vector<std::string> listed = {"FALL 2022", "SUMMER II 22", "Spring '22",
                                           "W22",       "SU I 22",      "SUMMER 22",
                                           "F21",       "1999 FALL",    "fall 21"};
  EXPECT_EQ(InTimeOrder(listed, TermOrder{}),
            (std::vector<std::string>{"1999 FALL", "F21", "fall 21", "W22", "Spring '22",
                                      "SUMMER 22", "SU I 22", "SUMMER II 22", "FALL 2022"}));
  // A school whose year starts in the fall.
  TermOrder fallFirst;
  ASSERT_TRUE(MakeTermOrder({Term::Fall, Term::Winter, Term::Spring, Term::Summer}, fallFirst));
  EXPECT_FALSE(TermOrderIsDefault(fallFirst));
  EXPECT_EQ(InTimeOrder({"SPRING 22", "FALL 22", "WINTER 22", "SUMMER 21"}, fallFirst),
            (std::vector<std::string>{"SUMMER 21", "FALL 22", "WINTER 22", "SPRING 22"}));
  // Academic-year labels under the calendar's order, beside calendar-year ones.
  EXPECT_EQ(
      InTimeOrder({"2023-24 SPRING", "FALL 2024", "2023-24 FALL", "SUMMER 2023"}, TermOrder{}),
      (std::vector<std::string>{"SUMMER 2023", "2023-24 FALL", "2023-24 SPRING", "FALL 2024"}));
  TermOrder twice;
  EXPECT_FALSE(MakeTermOrder({Term::Fall, Term::Fall, Term::Spring, Term::Summer}, twice));
}

TEST(SemesterOrder, TermNames) {
  Term t{};
  EXPECT_TRUE(TermNamed("autumn", t));
  EXPECT_EQ(t, Term::Fall);
  EXPECT_TRUE(TermNamed("Winter", t));
  EXPECT_EQ(t, Term::Winter);
  EXPECT_FALSE(TermNamed("FA", t));
  EXPECT_FALSE(TermNamed("FALLS", t));
  EXPECT_STREQ(TermName(Term::Summer), "SUMMER");
}

}  // namespace
