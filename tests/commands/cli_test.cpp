// The commands beside the screens, run in-process on data files in a fresh directory:
// goldens worked out by hand on one fixture with every kind of class the scale and the
// credit rule tell apart, the report against the G screen on random lists, what target
// promises against what the G screen then shows, every byte value through the machine
// formats, and the exit statuses with their messages.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/system_calls.h"
#include "cli/command_line.h"
#include "commands/command_table.h"
#include "domain/course_list.h"
#include "domain/grading.h"
#include "platform/posix_calls.h"
#include "store/course_file.h"
#include "support/command_run.h"
#include "support/fixture.h"
#include "support/scripted_console.h"
#include "support/view_fixture.h"
#include "views/gpa_report.h"

namespace {

// The fixture: every kind of class the scale and the credit rule distinguish.
//  1 FALL 21    A1 101 CALCULUS    3 A    counted, 4.0 points
//  2 FALL 21    B2 102 PHYSICS     1 B+   counted, a point value just below 3.3
//  3 FALL 21    C3 103 ART         3 a    not counted: case
//  4 SPRING 22  D4 104 CHEMISTRY   X B    counted with 0 credits: a letter as credits
//  5 SPRING 22  E5 105 BIOLOGY     3 W    not counted: a word grade
//  6 SPRING 22  F6 106 HISTORY     2 F    counted, 0 points
//  7 FALL 21    G7 107 MUSIC       2 C    counted; FALL 21 again, behind SPRING 22
//  8 Fall 21    A1 101 CALCULUS II 3 "A " not counted: a blank; same key as class 1;
//                                          the semester differs from FALL 21 in case
//  9 Fall 21    H8 108 LAB         "" D   counted with 0 credits: none given
// 10 SUMMER 22  I9 109 SEMINAR     3 ""   not counted: no grade
std::vector<CourseRecord> Fixture() {
  return {MakeCourse("FALL 21", "A1", "101", "CALCULUS", "A", "3"),
          MakeCourse("FALL 21", "B2", "102", "PHYSICS", "B+", "1"),
          MakeCourse("FALL 21", "C3", "103", "ART", "a", "3"),
          MakeCourse("SPRING 22", "D4", "104", "CHEMISTRY", "B", "X"),
          MakeCourse("SPRING 22", "E5", "105", "BIOLOGY", "W", "3"),
          MakeCourse("SPRING 22", "F6", "106", "HISTORY", "F", "2"),
          MakeCourse("FALL 21", "G7", "107", "MUSIC", "C", "2"),
          MakeCourse("Fall 21", "A1", "101", "CALCULUS II", "A ", "3"),
          MakeCourse("Fall 21", "H8", "108", "LAB", "D", ""),
          MakeCourse("SUMMER 22", "I9", "109", "SEMINAR", "", "3")};
}

// The figures of the fixture, by hand. B+ is 82 33 33 33 33 53: 2 x (1 + 0x5333333333 /
// 2^39) = 3.2999999999992724. Sums truncate to 40 bits in list order:
//   FALL 21: 1x4 = 12 (3 credits x A); 12 + 3.2999999999992724 = 15.2999999999992724, in
//   [8,16) the last bit is 2^-36, so it truncates to 15.299999999988358; + 2x2 = 4 gives
//   19.299999999988358 exactly (in [16,32) the last bit is 2^-35 and the sum lies on it):
//   the machine forms give each Float48 as its shortest decimal that reads back as the same
//   six bytes, here 19.3 (nearer to the sum than half its last bit). Credits 3+1+2
//   = 6. 19.29999999998836 / 6 = 3.21666666666473, truncated 3.2166666666635138: "3.22". SPRING 22:
//   credits 0 (X) + 2 (F) = 2, points 0 + 0 = 0: "0.00". Fall 21: only class 9 counts, with 0
//   credits: credits 0, "-". SUMMER 22: nothing: "-". Cumulative: through FALL 21 the FALL 21
//   classes alone (1, 2, 7): 6, "3.22"; through SPRING 22 classes 1, 2, 4, 6, 7 in list order: the
//   same sum (4 and 6 add 0) over 8 credits: 19.29999999998836 / 8 = 2.412499999998545: "2.41";
//   later semesters add 0 credits: 8, "2.41". The total is the G screen's: 8 credits, 2.41. Not
//   counted: 3, 5, 8, 10: four.

class CliTest : public ::testing::Test {
 protected:
  TempDir dir;
  void SetUp() override {
    unsetenv("GRADES_FILE");
    WriteCourses(Fixture());
  }
};

// The text report's end in list order, below the total row: the credits told apart
// (FALL 21 attempts and earns the 6 credits of A, B+ and C; SPRING 22 attempts the F's 2, B
// with credits X adding 0, and earns nothing; Fall 21 and SUMMER 22 attempt nothing), and
// the bars.
const std::string ListOrderTail =
    "SEMESTER     ATTEMPTED  EARNED  GPA CREDITS  QUALITY POINTS  CUM EARNED\n"
    "FALL 21              6       6            6           19.30           6\n"
    "SPRING 22            2       0            2            0.00           6\n"
    "Fall 21              0       0            0            0.00           6\n"
    "SUMMER 22            0       0            0            0.00           6\n"
    "TOTAL                8       6            8           19.30\n"
    "\n"
    "GPA per semester on a scale of 0 to 4, each # a tenth of a grade point:\n"
    "FALL 21     |################################        | 3.22  cumulative 3.22\n"
    "SPRING 22   |                                        | 0.00  cumulative 2.41\n"
    "Fall 21     |                                        |    -  cumulative 2.41\n"
    "SUMMER 22   |                                        |    -  cumulative 2.41\n";

TEST_F(CliTest, ReportText) {
  // In list order every row is as it always was; the rules line says the order is not the
  // default.
  CliRun r = Cli({"report", "--ascii", "--order", "list"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Err, "");
  const std::string want =
      "rules: order list\n"
      "SEMESTER     CLASSES  CREDITS  NOT COUNTED   GPA  CUM CREDITS  CUM GPA\n"
      "FALL 21            4        6            1  3.22            6     3.22\n"
      "SPRING 22          3        2            1  0.00            8     2.41\n"
      "Fall 21            2        0            1     -            8     2.41\n"
      "SUMMER 22          1        0            1     -            8     2.41\n"
      "TOTAL             10        8            4  2.41\n"
      "\n" +
      ListOrderTail;
  EXPECT_EQ(r.Out, want);
  // By default every text reads as a term and a year, so the rows go in time order: Fall
  // 21 is the same term as FALL 21, after it as it appears later. Through Fall 21 the sum
  // of classes 1, 2, 7 and 9 (0 credits) is FALL 21's: 6 credits, 3.22.
  r = Cli({"report", "--ascii"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Err, "");
  EXPECT_EQ(r.Out.substr(0, r.Out.find("\n\n")),
            "SEMESTER     CLASSES  CREDITS  NOT COUNTED   GPA  CUM CREDITS  CUM GPA\n"
            "FALL 21            4        6            1  3.22            6     3.22\n"
            "Fall 21            2        0            1     -            6     3.22\n"
            "SPRING 22          3        2            1  0.00            8     2.41\n"
            "SUMMER 22          1        0            1     -            8     2.41\n"
            "TOTAL             10        8            4  2.41");
}

// Each class under its semester, below a header of its own, in 80 columns: place,
// section, number, name (cut with an ellipsis where it does not fit), credits, grade,
// grade points, quality points (credits x points, two decimals: 1 x 3.2999999999992724
// shows 3.30); why a class does not count, or counts with 0 credits, below it.
TEST_F(CliTest, ReportClassesText) {
  // In list order, as ReportText.
  CliRun r = Cli({"report", "--classes", "--ascii", "--order", "list"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  const std::string want =
      "rules: order list\n"
      "SEMESTER     CLASSES  CREDITS  NOT COUNTED   GPA  CUM CREDITS  CUM GPA\n"
      "FALL 21            4        6            1  3.22            6     3.22\n"
      "       #  SECT     NUMBER  COURSE NAME                   CR GRADE POINTS QUALITY\n"
      "       1  A1       101.00  CALCULUS                      3  A       4.00   12.00\n"
      "       2  B2       102.00  PHYSICS                       1  B+      3.30    3.30\n"
      "       3  C3       103.00  ART                           3  a          -       -\n"
      "          not counted: grade 'a' is not on the scale; it differs from A only in\n"
      "            case or blanks\n"
      "       7  G7       107.00  MUSIC                         2  C       2.00    4.00\n"
      "\n"
      "SPRING 22          3        2            1  0.00            8     2.41\n"
      "       #  SECT     NUMBER  COURSE NAME                   CR GRADE POINTS QUALITY\n"
      "       4  D4       104.00  CHEMISTRY                     X  B       3.00    0.00\n"
      "          credits 'X' are not a single digit, so the class counts with 0 credits\n"
      "       5  E5       105.00  BIOLOGY                       3  W          -       -\n"
      "          not counted: grade 'W' (withdrawn) is not a letter grade on the scale\n"
      "       6  F6       106.00  HISTORY                       2  F       0.00    0.00\n"
      "\n"
      "Fall 21            2        0            1     -            8     2.41\n"
      "       #  SECT     NUMBER  COURSE NAME                   CR GRADE POINTS QUALITY\n"
      "       8  A1       101.00  CALCULUS II                   3  A          -       -\n"
      "          not counted: grade 'A ' is not on the scale; it differs from A only in\n"
      "            case or blanks\n"
      "       9  H8       108.00  LAB                              D       1.00    0.00\n"
      "          no credits are given, so the class counts with 0 credits\n"
      "\n"
      "SUMMER 22          1        0            1     -            8     2.41\n"
      "       #  SECT     NUMBER  COURSE NAME                   CR GRADE POINTS QUALITY\n"
      "      10  I9       109.00  SEMINAR                       3             -       -\n"
      "          not counted: grade '' (no grade) is not a letter grade on the scale\n"
      "\n"
      "TOTAL             10        8            4  2.41\n"
      "\n" +
      ListOrderTail;
  EXPECT_EQ(r.Out, want);
  // A long name is cut in the text, never in the machine forms.
  WriteCourses({MakeCourse("FALL 21", "A1", "4500", std::string(40, 'N'), "A", "3")});
  r = Cli({"report", "--classes"});
  EXPECT_NE(r.Out.find("      4500.00  " + std::string(27, 'N') + "…  3  A"), std::string::npos)
      << r.Out;
  EXPECT_NE(Cli({"report", "--classes", "--format", "csv"}).Out.find(std::string(40, 'N')),
            std::string::npos);
}

TEST_F(CliTest, ReportCsv) {
  // In time order (see ReportText), with the credits told apart behind the G screen's.
  CliRun r = Cli({"report", "--format", "csv"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  const std::string want =
      "kind,semester,class_count,credits,not_counted,quality_points,gpa,gpa_text,cumulative_"
      "credits,cumulative_quality_points,cumulative_gpa,cumulative_gpa_text,replaced,attempted,"
      "earned,cumulative_attempted,cumulative_earned,quality_points_text,cumulative_quality_"
      "points_text\r\n"
      "semester,FALL 21,4,6,1,19.3,3.216666666664,3.22,6,19.3,3.216666666664,3.22,0,6,6,6,6,19.30,"
      "19.30\r\n"
      "semester,Fall 21,2,0,1,0,,-,6,19.3,3.216666666664,3.22,0,0,0,6,6,0.00,19.30\r\n"
      "semester,SPRING 22,3,2,1,0,0,0.00,8,19.3,2.4125,2.41,0,2,0,8,6,0.00,19.30\r\n"
      "semester,SUMMER 22,1,0,1,0,,-,8,19.3,2.4125,2.41,0,0,0,8,6,0.00,19.30\r\n"
      "total,,10,8,4,19.3,2.4125,2.41,,,,,0,8,6,,,19.30,\r\n";
  EXPECT_EQ(r.Out, want);
}

TEST_F(CliTest, ReportJson) {
  CliRun r = Cli({"report", "--format", "json"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  const std::string cum8 =
      "\"cumulative_credits\":8,\"cumulative_quality_points\":19.3,\"cumulative_quality_points_"
      "text\":\"19.30\","
      "\"cumulative_gpa\":2.4125,\"cumulative_gpa_text\":\"2.41\","
      "\"cumulative_attempted\":8,\"cumulative_earned\":6}";
  const std::string cum6 =
      "\"cumulative_credits\":6,\"cumulative_quality_points\":19.3,\"cumulative_quality_points_"
      "text\":\"19.30\","
      "\"cumulative_gpa\":3.216666666664,\"cumulative_gpa_text\":\"3.22\","
      "\"cumulative_attempted\":6,\"cumulative_earned\":6}";
  const std::string want =
      "{\n  \"file\": \"GRDBK2\",\n  \"order\": \"time\",\n  \"semesters\": [\n"
      "    {\"semester\":\"FALL 21\",\"class_count\":4,\"not_counted\":1,\"replaced\":0,"
      "\"credits\":6,\"quality_points\":19.3,\"quality_points_text\":\"19.30\",\"gpa\":3."
      "216666666664,\"gpa_text\":\"3.22\","
      "\"attempted\":6,\"earned\":6," +
      cum6 +
      ",\n"
      "    {\"semester\":\"Fall 21\",\"class_count\":2,\"not_counted\":1,\"replaced\":0,"
      "\"credits\":0,\"quality_points\":0,\"quality_points_text\":\"0.00\",\"gpa\":null,\"gpa_"
      "text\":\"-\",\"attempted\":0,"
      "\"earned\":0," +
      cum6 +
      ",\n"
      "    {\"semester\":\"SPRING 22\",\"class_count\":3,\"not_counted\":1,\"replaced\":0,"
      "\"credits\":2,\"quality_points\":0,\"quality_points_text\":\"0.00\",\"gpa\":0,\"gpa_text\":"
      "\"0.00\",\"attempted\":2,"
      "\"earned\":0," +
      cum8 +
      ",\n"
      "    {\"semester\":\"SUMMER 22\",\"class_count\":1,\"not_counted\":1,\"replaced\":0,"
      "\"credits\":0,\"quality_points\":0,\"quality_points_text\":\"0.00\",\"gpa\":null,\"gpa_"
      "text\":\"-\",\"attempted\":0,"
      "\"earned\":0," +
      cum8 +
      "\n  ],\n"
      "  \"total\": {\"class_count\":10,\"not_counted\":4,\"replaced\":0,\"credits\":8,"
      "\"quality_points\":19.3,\"quality_points_text\":\"19.30\",\"gpa\":2.4125,\"gpa_text\":\"2."
      "41\",\"attempted\":8,"
      "\"earned\":6}\n"
      "}\n";
  EXPECT_EQ(r.Out, want);
}

// Each class named once on a line of its own, each finding below it, in 80 columns.
TEST_F(CliTest, CheckText) {
  CliRun r = Cli({"check"});
  EXPECT_EQ(r.Status, 1);
  const std::string want =
      "class 3 (FALL 21, section C3, number 103.00, ART):\n"
      "  not counted: grade 'a' is not on the scale; it differs from A only in case or\n"
      "    blanks\n"
      "class 4 (SPRING 22, section D4, number 104.00, CHEMISTRY):\n"
      "  credits 'X' are not a single digit, so the class counts with 0 credits\n"
      "class 5 (SPRING 22, section E5, number 105.00, BIOLOGY):\n"
      "  note: not counted: grade 'W' (withdrawn) is not a letter grade on the scale\n"
      "class 8 (Fall 21, section A1, number 101.00, CALCULUS II):\n"
      "  not counted: grade 'A ' is not on the scale; it differs from A only in case or\n"
      "    blanks\n"
      "  the deletion and change screens cannot reach it: class 1 has the same section\n"
      "    and course number\n"
      "  semester 'Fall 21' differs from 'FALL 21' only in case or blanks; the report\n"
      "    shows them apart\n"
      "class 9 (Fall 21, section H8, number 108.00, LAB):\n"
      "  no credits are given, so the class counts with 0 credits\n"
      "class 10 (SUMMER 22, section I9, number 109.00, SEMINAR):\n"
      "  not counted: grade '' (no grade) is not a letter grade on the scale\n";
  EXPECT_EQ(r.Out, want);
}

// A class's line is cut to 80 columns from what its fields leave for the name; a line
// that cannot fit, or whose fields hold doubled blanks, is wrapped as every line is.
TEST_F(CliTest, CheckNamesEachClassInEightyColumns) {
  WriteCourses({
      MakeCourse("FALL 2021", "CS", "101", "INTRODUCTION TO THE THEORY OF COMPUTATIO", "E", "3"),
      MakeCourse("SPRING 2022", "MATH", "230", "ADVANCED  LINEAR   ALGEBRA", "A", "X"),
      MakeCourse("FALL  21", " ART", "99", "DRAWING", "B", "X"),
      MakeCourse("SUMMER 2022", "PHYS", "1234567890123456789012", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "A",
                 "X"),
  });
  CliRun r = Cli({"check"});
  EXPECT_EQ(r.Status, 1);
  // Class 1's name is cut to the 31 columns left (a blank before the ellipsis); class 4's
  // fields leave the least a name gets, 10 columns, and its line is wrapped.
  const std::string want =
      "class 1 (FALL 2021, section CS, number 101.00, INTRODUCTION TO THE THEORY OF …):\n"
      "  not counted: grade 'E' is not on the scale (A, A-, B+, B, B-, C+, C, C-, D+,\n"
      "    D, F)\n"
      "class 2 (SPRING 2022, section MATH, number 230.00, ADVANCED LINEAR ALGEBRA):\n"
      "  credits 'X' are not a single digit, so the class counts with 0 credits\n"
      "class 3 (FALL 21, section ART, number 99.00, DRAWING):\n"
      "  credits 'X' are not a single digit, so the class counts with 0 credits\n"
      "class 4 (SUMMER 2022, section PHYS, number 1234567890121978281984.00,\n"
      "  ABCDEFGHI…):\n"
      "  credits 'X' are not a single digit, so the class counts with 0 credits\n"
      "  course number 1234567890121978281984.00 is 1000 or more: the course number\n"
      "    field starts as 0.00 in overwrite mode and keeps digits it was not given\n"
      "    (450 typed over 0.00 stores 4500); type it again after Ctrl+X, which clears\n"
      "    the field\n";
  EXPECT_EQ(r.Out, want);
}

TEST_F(CliTest, CheckJsonAndCleanRecord) {
  CliRun r = Cli({"check", "--format", "json"});
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Out.find("{\"place\":8,\"semester\":\"Fall 21\",\"section\":\"A1\",\"course_number\":"
                       "101,\"teacher\":\"\",\"credits\":\"3\",\"grade\":\"A \",\"course_name\":"
                       "\"CALCULUS II\",\"kind\":\"unreachable\""),
            std::string::npos)
      << r.Out;
  EXPECT_NE(r.Out.find("\"count\": 8,\n  \"faults\": 7,\n  \"notes\": 1\n}\n"), std::string::npos)
      << r.Out;

  WriteCourses({MakeCourse("FALL 21", "A1", "101", "CALCULUS", "A", "3")});
  r = Cli({"check"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Out, "GRDBK2: nothing found: every class counts as the GPA screen (G) counts it\n");
}

TEST_F(CliTest, WhatIf) {
  // Before: 8 credits, 2.41 (above). --grade B2:102=A: class 2 counts 1 x 4 = 4, so the
  // sums run 12, 16, 16 (class 4, 0 credits), then class 6 is gone (--drop F6:106), 20
  // (class 7), 20 (class 9), all exact. --add 3:A- appends 3 x A-: A- is 82 33 33 33 33 73
  // = 2 x (1 + 0x7333333333 / 2^39) = 3.7999999999992724, times 3 = 11.3999999999978,
  // truncated in [8,16) to a multiple of 2^-36: 11.39999999999418; 20 + that =
  // 31.39999999999418 (exact in [16,32)). Credits 3+1+0+2+0+3 = 9: 3.48888...: "3.49".
  // Difference: +1 credit, 3.49 - 2.41 = +1.08.
  CliRun r = Cli({"whatif", "--grade", "B2:102=A", "--drop", "F6:106", "--add", "3:A-"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out,
            "          CREDITS   GPA\n"
            "BEFORE          8  2.41\n"
            "AFTER           9  3.49\n"
            "CHANGE         +1 +1.08\n");
  // The changes apply in the order typed: a class dropped first cannot then be regraded.
  r = Cli({"whatif", "--drop", "B2:102", "--grade", "B2:102=A"});
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Err, "grades: GRDBK2: --grade B2:102=A: no class with section B2 number 102.00\n");
  // The first match in list order: A1 101 is class 1, not class 8.
  r = Cli({"whatif", "--drop", "A1:101", "--format", "json"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  // Without class 1 the sum is formed afresh: 3.2999999999992724 (B+) + 4 (class 7) =
  // 7.2999999999992724, whose last bit in [4,8) is 2^-37: B+ is 0xD333333333 x 2^-38, the
  // sum 0x1D333333333 x 2^-38, odd, so it truncates by 2^-38 to 7.299999999995634. Over
  // 5 credits: 1.4599999999991269 after truncation: "1.46"; 1.46 - 2.41 = -0.95.
  EXPECT_NE(r.Out.find("\"after\":{\"credits\":5,\"quality_points\":7.3,\"quality_points_text\":"
                       "\"7.30\",\"gpa\":1.46,"
                       "\"gpa_text\":\"1.46\",\"attempted\":5,\"earned\":3}"),
            std::string::npos)
      << r.Out;
  EXPECT_NE(r.Out.find("\"difference\":{\"credits\":-3,\"gpa_text\":\"-0.95\"}"), std::string::npos)
      << r.Out;
}

TEST_F(CliTest, Target) {
  // 8 credits, 19.29999999998836 points. 3.00 after 12 more: an average x with
  // (19.3 + 12x) / 20 >= 2.995 needs x >= 3.3841...: "3.39". B+ (3.3) gives
  // (19.3 + 39.6) / 20 = 2.945: "2.94" (a hair below, truncated); A- gives
  // (19.3 + 45.6) / 20 = 3.245: "3.24" or "3.25"; so the lowest grade is A-.
  CliRun r = Cli({"target", "3", "--credits", "12"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Out.find("Needed: an average of 3.39 grade points over the 12 more credits\n"),
            std::string::npos)
      << r.Out;
  EXPECT_NE(r.Out.find("Lowest single grade that gets there: A- on all 12 more credits"),
            std::string::npos)
      << r.Out;
  // 4.00 cannot be reached over 8 lower credits; 1.00 is certain with F:
  // 19.3 / (8 + 10) = 1.07.
  r = Cli({"target", "4", "--credits", "1", "--format", "json"});
  EXPECT_NE(r.Out.find("\"status\":\"unreachable\",\"lowest_grade\":null"), std::string::npos)
      << r.Out;
  r = Cli({"target", "1.00", "--credits", "10"});
  EXPECT_NE(r.Out.find("Already certain: even F on all 10 more credits gives 1.07\n"),
            std::string::npos)
      << r.Out;
}

// ---- errors and exit statuses

TEST_F(CliTest, UsageErrorsExitTwo) {
  struct Case {
    std::vector<std::string> args;
    std::string reason;  // part of the first line
    std::string usage;   // the usage line's start
  };
  const Case cases[] = {
      {{"bogus"}, "bogus", "usage: grades [-f FILE] [COMMAND"},
      {{"report", "--bogus"}, "--bogus", "usage: grades [-f FILE] report"},
      {{"report", "--format", "xml"}, "xml", "usage: grades [-f FILE] report"},
      {{"check", "--format", "csv"}, "csv", "usage: grades [-f FILE] check"},
      {{"whatif", "--add", "3:E"},
       "A, A-, B+, B, B-, C+, C, C-, D+, D, F",
       "usage: grades [-f FILE] whatif"},
      {{"whatif", "--add", "12:A"}, "one digit", "usage: grades [-f FILE] whatif"},
      {{"whatif", "--add", "3:a"}, "not on the scale", "usage: grades [-f FILE] whatif"},
      {{"whatif", "--drop", "A1:0"}, "0 is not allowed", "usage: grades [-f FILE] whatif"},
      {{"whatif", "--drop", "A1:1E38"}, "out of range", "usage: grades [-f FILE] whatif"},
      {{"whatif", "--drop", "A1:-5"}, "out of range", "usage: grades [-f FILE] whatif"},
      {{"whatif", "--drop", "A1:x"}, "not a number", "usage: grades [-f FILE] whatif"},
      {{"whatif", "--drop", "A1:101", "--fromat", "json"},
       "whatif has no option --fromat; did you mean --format?",
       "usage: grades [-f FILE] whatif"},
      {{"reprot"},
       "'reprot' is not a command; did you mean report? The commands: report, whatif, target, "
       "audit, check, export, import, add, change, remove, help, completion.",
       "usage: grades [-f FILE] [COMMAND"},
      {{"report", "--classes=yes"}, "--classes takes no value", "usage: grades [-f FILE] report"},
      {{"report", "--format"},
       "--format needs a value (text, csv, json, svg or html)",
       "usage: grades [-f FILE] report"},
      {{"report", "--format", "jsno"},
       "--format jsno: report takes text, csv, json, svg or html; did you mean json?",
       "usage: grades [-f FILE] report"},
      {{"report", "extra"},
       "report takes no further argument 'extra'",
       "usage: grades [-f FILE] report"},
      {{"report", "--excel", "--format", "json"},
       "--excel is a form of CSV",
       "usage: grades [-f FILE] report"},
      {{"completion"}, "completion needs SHELL", "usage: grades [-f FILE] completion"},
      {{"whatif", "--drop", "ABCDE:101"}, "longer than 4", "usage: grades [-f FILE] whatif"},
      {{"whatif", "--grade", "A1:101"}, "SECTION:NUMBER=GRADE", "usage: grades [-f FILE] whatif"},
      {{"target", "4.01", "--credits", "3"}, "between 0 and 4", "usage: grades [-f FILE] target"},
      {{"target", "3,5", "--credits", "3"}, "between 0 and 4", "usage: grades [-f FILE] target"},
      {{"target", "3.5", "--credits", "0"}, "from 1 to", "usage: grades [-f FILE] target"},
      {{"target", "3.5", "--credits", "-2"}, "", "usage: grades [-f FILE] target"},
      {{"report", "--from", "LATER"}, "not a term and a year", "usage: grades [-f FILE] report"},
      {{"report", "--order", "list", "--to", "F21"},
       "--to makes no sense with --order list",
       "usage: grades [-f FILE] report"},
      {{"check", "--repeats", "newest"}, "newest", "usage: grades [-f FILE] check"},
      {{"report", "--scale", "nosuch"}, "no scale of that name", "usage: grades [-f FILE] report"},
      {{"report", "--need", "0"}, "from 1 to 100000", "usage: grades [-f FILE] report"},
      {{"report", "--section", "COMPSCI"}, "1 to 4 characters", "usage: grades [-f FILE] report"},
      {{"export", "--repeats", "latest"}, "--repeats", "usage: grades [-f FILE] export"},
      {{"whatif", "--add", "3:P", "--scale", "standard", "--config", "nosuch.toml"},
       "nosuch.toml: no such file",
       "usage: grades [-f FILE] whatif"},
      {{"whatif", "--add", "3:A", "--section", "CS"},
       "no section",
       "usage: grades [-f FILE] whatif"},
      {{"target", "--credits", "3"}, "GPA", "usage: grades [-f FILE] target"},
      {{"help", "nothing"}, "nothing", "usage: grades [-f FILE] [COMMAND"},
  };
  const std::string before = ReadFile("GRDBK2");
  for (const Case& k : cases) {
    CliRun r = Cli(k.args);
    std::string what = k.args[0] + " " + (k.args.size() > 1 ? k.args[1] : "") + " " +
                       (k.args.size() > 2 ? k.args[2] : "");
    EXPECT_EQ(r.Status, 2) << what;
    EXPECT_EQ(r.Out, "") << what;
    size_t firstEnd = r.Err.find('\n');
    ASSERT_NE(firstEnd, std::string::npos) << what;
    EXPECT_EQ(r.Err.rfind("grades: ", 0), 0u) << what << ": " << r.Err;
    EXPECT_NE(r.Err.substr(0, firstEnd).find(k.reason), std::string::npos) << what << ": " << r.Err;
    EXPECT_EQ(r.Err.compare(firstEnd + 1, k.usage.size(), k.usage), 0) << what << ": " << r.Err;
    EXPECT_EQ(r.Err.back(), '\n');
    // The usage closes the message, wrapped within 80 columns.
    const std::string usage = r.Err.substr(firstEnd + 1);
    EXPECT_EQ(usage.find("grades: "), std::string::npos) << what << ": " << r.Err;
    for (size_t at = 0, end; at < usage.size(); at = end + 1) {
      end = usage.find('\n', at);
      EXPECT_LE(end - at, 80u) << what << ": " << usage.substr(at, end - at);
    }
  }
  EXPECT_EQ(ReadFile("GRDBK2"), before);
}

TEST_F(CliTest, FileErrorsExitOneAndCreateNothing) {
  unlink("GRDBK2");
  // check tells "could not check" (2) from "found something" (1), as a linter does.
  for (const auto& [command, status] : {std::pair{"report", 1}, std::pair{"check", 2}}) {
    CliRun r = Cli({command});
    EXPECT_EQ(r.Status, status) << command;
    EXPECT_EQ(r.Err, "grades: GRDBK2: no such file\n") << command;
  }
  CliRun r = Cli({"target", "3", "--credits", "3"});
  EXPECT_EQ(r.Err, "grades: GRDBK2: no such file\n");
  EXPECT_FALSE(FileExists("GRDBK2"));

  // Ending inside the list: two records, the second still saying another follows.
  std::string image = FileImage({ClassNo(0), ClassNo(1), ClassNo(2)});
  WriteFile("GRDBK2", image.substr(0, 2 * sizeof(CourseRecord)));
  r = Cli({"report"});
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Err.find("grades: GRDBK2: the file ends inside the list"), std::string::npos)
      << r.Err;
  EXPECT_EQ(r.Out, "");
  EXPECT_EQ(ReadFile("GRDBK2").size(), 2 * sizeof(CourseRecord));

  mkdir("adir", 0755);
  r = Cli({"-f", "adir", "check"});
  EXPECT_EQ(r.Status, 2);
  EXPECT_EQ(r.Err, "grades: adir: is a directory, not a data file\n");

  // A file too short for a record is an empty list to a reader, left as it is.
  WriteFile("GRDBK2", "short");
  r = Cli({"target", "3", "--credits", "3"});
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Err.find("holds no class"), std::string::npos) << r.Err;
  r = Cli({"report", "--format", "csv"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_NE(r.Out.find("\r\ntotal,,0,0,0,0,,-,,,,,0,0,0,,,0.00,\r\n"), std::string::npos) << r.Out;
  EXPECT_EQ(ReadFile("GRDBK2"), "short");
}

TEST_F(CliTest, FileNamedByOptionOrEnvironment) {
  mkdir("sub", 0755);
  WriteFile("sub/mine", FileImage({MakeCourse("S", "A", "1", "N", "B", "3")}));
  WriteFile("sub/env", FileImage({MakeCourse("S", "A", "1", "N", "C", "3")}));
  auto total = [](const CliRun& r) { return r.Out.substr(r.Out.rfind("total,")); };
  EXPECT_EQ(total(Cli({"-f", "sub/mine", "report", "--format", "csv"})),
            "total,,1,3,0,9,3,3.00,,,,,0,3,3,,,9.00,\r\n");
  EXPECT_EQ(total(Cli({"report", "--format", "csv", "-f", "sub/mine"})),
            "total,,1,3,0,9,3,3.00,,,,,0,3,3,,,9.00,\r\n");
  setenv("GRADES_FILE", "sub/env", 1);
  EXPECT_EQ(total(Cli({"report", "--format", "csv"})),
            "total,,1,3,0,6,2,2.00,,,,,0,3,3,,,6.00,\r\n");
  EXPECT_EQ(total(Cli({"-f", "sub/mine", "report", "--format", "csv"})),
            "total,,1,3,0,9,3,3.00,,,,,0,3,3,,,9.00,\r\n");
  // No command: the screens are to run, on the file named.
  std::vector<const char*> argv = {"grades", "-f", "sub/mine"};
  EXPECT_EQ(RunCommandLine(CommandTable(), 3, argv.data(), stdout, stderr).Next,
            CommandLineResult::Then::RunTheScreens);
  EXPECT_STREQ(CourseFilePath(), "sub/mine");
  EXPECT_EQ(RunCommandLine(CommandTable(), 1, argv.data(), stdout, stderr).Next,
            CommandLineResult::Then::RunTheScreens);
  EXPECT_STREQ(CourseFilePath(), "sub/env");
  unsetenv("GRADES_FILE");
  EXPECT_EQ(RunCommandLine(CommandTable(), 1, argv.data(), stdout, stderr).Next,
            CommandLineResult::Then::RunTheScreens);
  EXPECT_STREQ(CourseFilePath(), "GRDBK2");
}

TEST_F(CliTest, HelpAndVersion) {
  CliRun r = Cli({"--version"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Out.rfind("grades ", 0), 0u);
  for (const char* command : {"report", "whatif", "target", "check"}) {
    CliRun a = Cli({"help", command});
    CliRun b = Cli({command, "--help"});
    EXPECT_EQ(a.Status, 0) << command;
    EXPECT_EQ(b.Status, 0) << command;
    EXPECT_NE(a.Out.find("--format"), std::string::npos) << command;
    EXPECT_NE(a.Out.find(command), std::string::npos) << command;
  }
  r = Cli({"help", "whatif"});
  for (const char* option : {"--add", "--grade", "--drop"})
    EXPECT_NE(r.Out.find(option), std::string::npos);
  r = Cli({"--help"});
  EXPECT_EQ(r.Status, 0);
  for (const char* command : {"report", "whatif", "target", "check", "-f"})
    EXPECT_NE(r.Out.find(command), std::string::npos) << command;
}

// ---- every byte value

bool ValidUtf8WithoutControls(const std::string& s, std::string& why) {
  for (size_t i = 0; i < s.size();) {
    auto b = static_cast<uint8_t>(s[i]);
    if (b < 0x80) {
      if ((b < 0x20 && b != '\n' && b != '\r') || b == 0x7F) {
        why = "control byte " + std::to_string(b) + " at " + std::to_string(i);
        return false;
      }
      ++i;
      continue;
    }
    int extra = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || i + static_cast<size_t>(extra) >= s.size()) {
      why = "bad lead byte at " + std::to_string(i);
      return false;
    }
    uint32_t c = b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      auto n = static_cast<uint8_t>(s[i + static_cast<size_t>(k)]);
      if ((n & 0xC0) != 0x80) {
        why = "bad continuation at " + std::to_string(i);
        return false;
      }
      c = (c << 6) | (n & 0x3F);
    }
    if (c < 0xA0 && c >= 0x80) {
      why = "C1 control at " + std::to_string(i);
      return false;
    }
    i += static_cast<size_t>(extra) + 1;
  }
  return true;
}

TEST_F(CliTest, EveryByteLeavesAsAGlyph) {
  // Each byte value in every text field of some class: 256 classes, byte b at every
  // place of section, teacher, credits, grade, name and semester.
  std::vector<CourseRecord> list;
  for (int b = 0; b < 256; ++b) {
    CourseRecord rec = MakeCourse("", "", std::to_string(b + 1), "", "", "");
    std::string one(1, static_cast<char>(b));
    rec.Section.Assign(std::string(4, one[0]));
    rec.Teacher.Assign(std::string(25, one[0]));
    rec.Credits.Assign(one);
    rec.Grade.Assign(std::string(b % 2 ? 1 : 2, one[0]));
    rec.CourseName.Assign(std::string(40, one[0]));
    rec.Semester.Assign(std::string(11, one[0]));
    list.push_back(rec);
  }
  WriteCourses(list);
  const std::vector<std::vector<std::string>> runs = {{"report", "--classes"},
                                                      {"report", "--classes", "--ascii"},
                                                      {"report", "--classes", "--format", "csv"},
                                                      {"report", "--classes", "--format", "json"},
                                                      {"check"},
                                                      {"check", "--format", "json"}};
  for (const auto& args : runs) {
    CliRun r = Cli(args);
    std::string what = args[0] + " " + args.back();
    EXPECT_LE(r.Status, 1) << what << ": " << r.Err;
    EXPECT_GT(r.Out.size(), 256u * 10) << what;
    std::string why;
    EXPECT_TRUE(ValidUtf8WithoutControls(r.Out, why)) << what << ": " << why;
    // Line breaks are the output's own: one per row, never a stored 10 or 13.
    for (size_t i = 0; i < r.Out.size(); ++i)
      if (r.Out[i] == '\r') {
        EXPECT_EQ(r.Out[i + 1], '\n') << what;
      }
    // Text fits 80 columns, every name at its longest and every byte in it.
    if (args.size() < 3 || args[args.size() - 2] != "--format") {
      std::istringstream lines(r.Out);
      for (std::string line; std::getline(lines, line);) {
        size_t columns = 0;
        for (char ch : line) columns += (static_cast<uint8_t>(ch) & 0xC0) != 0x80;
        EXPECT_LE(columns, 80u) << what << ": " << line;
      }
    }
  }
  // Every line of the CSV is a row: header, 256 semester rows, 256 class rows, total.
  CliRun csv = Cli({"report", "--classes", "--format", "csv"});
  EXPECT_EQ(std::count(csv.Out.begin(), csv.Out.end(), '\n'), 1 + 256 + 256 + 1);
  EXPECT_EQ(std::count(csv.Out.begin(), csv.Out.end(), '\n'),
            std::count(csv.Out.begin(), csv.Out.end(), '\r'));
}

// ---- the report against the G screen

class CliScreenTest : public ViewTest {
 protected:
  TempDir dir;
  // The G screen's total and average for the list now loaded, read off its cells.
  std::pair<std::string, std::string> Screen() {
    sc = ScriptedConsole{};
    InitConsole(sc);
    sc.Keys(" ");
    ClearScreen();
    GotoXY(1, 19);
    ShowGpaReport();
    std::string row = RowText(::Screen(), 3);
    if (RowText(::Screen(), 1).rfind("TOTAL NUMBER", 0) != 0) return {"0", "-"};
    auto trim = [](std::string t) {
      t.erase(0, t.find_first_not_of(' '));
      t.erase(t.find_last_not_of(' ') + 1);
      return t;
    };
    return {trim(row.substr(0, 14)), trim(row.substr(40))};
  }
};

// The total row is the G screen on the whole list, and every semester row's cumulative
// figures are the G screen on the classes of the semesters up to that row, in list order,
// also where a semester's classes lie among a later semester's.
TEST_F(CliScreenTest, ReportTotalAndEveryCumulativeAreTheGScreens) {
  static const char* const Grades[] = {"A", "A-", "B+", "B",  "B-", "C+", "C", "C-", "D+",
                                       "D", "F",  "a",  "A ", "P",  "W",  "",  "E",  "b+"};
  static const char* const Credits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "X", ""};
  static const char* const Semesters[] = {"FALL 20", "SPRING 21", "FALL 21", "fall 20"};
  std::mt19937 rng(20240611);
  unsetenv("GRADES_FILE");
  const auto fields = [](const std::string& line) {
    std::vector<std::string> f;
    size_t start = 0;
    for (size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1)
      f.push_back(line.substr(start, comma - start));
    f.push_back(line.substr(start, line.find('\r', start) - start));
    return f;
  };
  // Credits and GPA text of a report row against the G screen on list.
  const auto expectGScreen = [&](const std::vector<CourseRecord>& list, const std::string& credits,
                                 const std::string& gpa, const std::string& what) {
    WriteCourses(list);
    CreatePlaceholderHead();
    LoadCourseFileReadOnly();
    auto [shownCredits, shownAverage] = Screen();
    if (shownAverage == "-") {
      EXPECT_EQ(gpa, "-") << what;
    } else {
      EXPECT_EQ(credits, shownCredits) << what;
      EXPECT_EQ(gpa, shownAverage) << what;
    }
  };
  int interleaved = 0;
  for (int round = 0; round < 3000; ++round) {
    std::vector<CourseRecord> list;
    int n = 1 + static_cast<int>(rng() % 40);
    for (int i = 0; i < n; ++i)
      list.push_back(MakeCourse(Semesters[rng() % 4], "S", std::to_string(101 + i), "N",
                                Grades[rng() % 18], Credits[rng() % 12]));
    WriteCourses(list);
    const std::string what = "round " + std::to_string(round);
    // semester,NAME,classes,credits,not_counted,quality,gpa,gpa_text,cum_credits,
    // cum_quality,cum_gpa,cum_gpa_text; then total,,classes,credits,not_counted,quality,
    // gpa,gpa_text,,,,; then the credits told apart (5 columns), and in list order the rules.
    std::vector<std::string> total;
    for (const char* order : {"auto", "list"}) {
      CliRun r = Cli({"report", "--format", "csv", "--order", order});
      ASSERT_EQ(r.Status, 0) << r.Err;
      std::vector<std::vector<std::string>> rows;
      for (size_t at = r.Out.find('\n') + 1; at < r.Out.size(); at = r.Out.find('\n', at) + 1) {
        std::vector<std::string> f = fields(r.Out.substr(at, r.Out.find('\n', at) - at));
        ASSERT_EQ(f.size(), std::string(order) == "list" ? 20u : 19u) << r.Out;
        (f[0] == "semester" ? rows.emplace_back() : total) = f;
      }
      ASSERT_FALSE(total.empty()) << r.Out;
      expectGScreen(list, total[3], total[7], what + ", the total");

      // The semesters of the rows so far; a class lies behind the first class of a later
      // row's semester when that one came up first.
      std::vector<std::string> upTo;
      bool mixed = false;
      for (size_t k = 0; k < rows.size(); ++k) {
        upTo.push_back(rows[k][1]);
        std::vector<CourseRecord> through;
        bool later = false;
        for (const CourseRecord& c : list) {
          const bool in =
              std::find(upTo.begin(), upTo.end(), std::string(c.Semester.View())) != upTo.end();
          if (in) through.push_back(c);
          if (!in) later = true;
          if (in && later && k > 0 && k + 1 < rows.size()) mixed = true;
        }
        expectGScreen(through, rows[k][8], rows[k][11],
                      what + ", " + order + " order, cumulative through " + rows[k][1]);
      }
      interleaved += mixed;
    }
    // whatif and target start from the G screen's figures too.
    CliRun w = Cli({"whatif", "--order", "list", "--format", "json"});
    EXPECT_NE(w.Out.find("\"before\":{\"credits\":" + total[3] + ","), std::string::npos)
        << what << w.Out;
    EXPECT_NE(w.Out.find("\"gpa_text\":\"" + total[7] + "\""), std::string::npos) << what;
    CliRun t = Cli({"target", "2", "--credits", "3", "--order", "list", "--format", "json"});
    EXPECT_NE(t.Out.find("\"current\":{\"credits\":" + total[3] + ","), std::string::npos)
        << what << t.Out;
  }
  // Most lists have a middle semester with classes behind a later semester's first class, in
  // either order.
  EXPECT_GT(interleaved, 2000);
}

// What target promises, the G screen then shows: the list with the credits appended as
// classes of at most 9 credits of the grade named shows at least the target, and of the
// next grade down (when there is one) shows less.
TEST_F(CliScreenTest, TargetPromiseHoldsOnTheGScreen) {
  struct Case {
    std::vector<CourseRecord> list;
    const char* gpa;
    int credits;
  };
  const std::vector<CourseRecord> mixed = {MakeCourse("F", "A", "1", "N", "B+", "3"),
                                           MakeCourse("F", "B", "2", "N", "C-", "4"),
                                           MakeCourse("F", "C", "3", "N", "A-", "2")};
  const std::vector<CourseRecord> none = {MakeCourse("F", "A", "1", "N", "W", "3")};
  const Case cases[] = {{mixed, "3.5", 12},  {mixed, "3.00", 20}, {mixed, "2.5", 1},
                        {mixed, "3.13", 7},  {mixed, "1", 30},    {mixed, "3.8", 100},
                        {none, "3.3", 9},    {none, "2.71", 10},  {mixed, "0", 5},
                        {mixed, "2.35", 17}, {mixed, "4", 40}};
  const std::vector<std::string> upward = {"F",  "D", "D+", "C-", "C", "C+",
                                           "B-", "B", "B+", "A-", "A"};
  for (const Case& k : cases) {
    WriteCourses(k.list);
    CliRun r = Cli({"target", k.gpa, "--credits", std::to_string(k.credits), "--format", "json"});
    std::string what = std::string(k.gpa) + " over " + std::to_string(k.credits);
    ASSERT_EQ(r.Status, 0) << what << r.Err;
    size_t at = r.Out.find("\"lowest_grade\":");
    ASSERT_NE(at, std::string::npos) << r.Out;
    std::string rest = r.Out.substr(at + 15);
    auto shown = [&](const std::string& grade) {
      std::vector<CourseRecord> list = k.list;
      for (int left = k.credits; left > 0; left -= 9)
        list.push_back(
            MakeCourse("NEXT", "Z", "999", "N", grade, std::to_string(std::min(left, 9))));
      WriteCourses(list);
      CreatePlaceholderHead();
      LoadCourseFileReadOnly();
      return Screen().second;
    };
    int target = static_cast<int>(std::lround(std::atof(k.gpa) * 100));
    auto hundredths = [](const std::string& t) {
      return t == "-" ? -1 : static_cast<int>(std::lround(std::atof(t.c_str()) * 100));
    };
    if (rest.rfind("null", 0) == 0) {
      EXPECT_LT(hundredths(shown("A")), target) << what << ": unreachable, yet A gets there";
      continue;
    }
    std::string grade = rest.substr(1, rest.find('"', 1) - 1);
    auto place = std::find(upward.begin(), upward.end(), grade);
    ASSERT_NE(place, upward.end()) << grade;
    EXPECT_GE(hundredths(shown(grade)), target) << what << " with " << grade;
    if (place != upward.begin()) {
      EXPECT_LT(hundredths(shown(*(place - 1))), target) << what << " with " << *(place - 1);
    }
  }
}

}  // namespace
