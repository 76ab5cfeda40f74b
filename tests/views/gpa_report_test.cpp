// The grade scale and the GPA report, driven directly over the scripted console: the
// figures of a table of lists, the report's screen cell by cell, the failure message
// under the menu, and the waits that leave their key unread.
#include "views/gpa_report.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/program_end.h"
#include "domain/course_list.h"
#include "domain/grading.h"
#include "runtime/console.h"
#include "support/fixture.h"
#include "support/scripted_console.h"
#include "support/view_fixture.h"
#include "toolkit/display.h"

namespace {

constexpr uint8_t NormalAttr = 0x1C;  // background 1, foreground 12
const std::string FailureText = "AN ATTEMPT AT CALCULATING THE G.P.A HAS FAILED!!";
const std::string Bar = "\xB3";

std::string Padded(std::string text) {
  text.resize(80, ' ');
  return text;
}

std::string RightIn(const std::string& text, size_t width) {
  return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

std::string RuleWith(char joint) {
  return std::string(39, '\xC4') + joint + std::string(37, '\xC4');
}

// The report's screen for the figures given.
std::vector<std::string> ExpectedReport(const std::string& total, const std::string& average) {
  std::vector<std::string> rows(25, std::string(80, ' '));
  rows[0] = Padded("TOTAL NUMBER OF CREDITS SO FAR:        " + Bar +
                   "       GRADE POINT AVERAGE (G.P.A.)");
  rows[1] = Padded(RuleWith('\xC5'));
  rows[2] = Padded(RightIn(total, 14) + std::string(24, ' ') + " " + Bar + RightIn(average, 24));
  rows[3] = Padded(RuleWith('\xC1'));
  rows[5] = Padded("PRESS ANY KEY");
  return rows;
}

struct Class {
  const char* grade;
  const char* credits;
};

class GpaReportTest : public ViewTest {
 protected:
  void AddClasses(const std::vector<Class>& classes) {
    int i = 0;
    for (const Class& c : classes) {
      ++i;
      Add(MakeCourse("FALL 21", "S" + std::to_string(i), std::to_string(100 + i), "NAME", c.grade,
                     c.credits));
    }
  }

  // Draws a stand-in for the main menu and leaves the output position where the menu
  // does (column 1, row 19), then runs the report with one key to leave it.
  void RunReport() {
    ClearScreen();
    GotoXY(1, 1);
    WriteText("MAIN MENU STAND-IN");
    GotoXY(1, 19);
    sc.Keys("g");
    std::vector<std::string> before = ListBytes();
    try {
      ShowGpaReport();
    } catch (const ProgramEnd& end) {
      ADD_FAILURE() << "ended with " << end.Code;
    }
    EXPECT_EQ(ListBytes(), before) << "the report changed the list";
    // One wait, and its key is left for the menu's flush.
    ASSERT_EQ(sc.Shots.size(), 1u);
    EXPECT_FALSE(sc.Shots[0].ForRead);
    EXPECT_EQ(sc.KeysLeft(), 1u);
  }

  void ExpectReport(const std::string& total, const std::string& average, const std::string& what) {
    std::vector<std::string> rows = ExpectedReport(total, average);
    EXPECT_EQ(CharAt(Screen(), 40, 1), 0xB3) << what;
    EXPECT_EQ(TextAt(Screen(), 47, 1, 2), " G") << what;
    EXPECT_EQ(CharAt(Screen(), 75, 1), ')') << what;
    EXPECT_EQ(CharAt(Screen(), 40, 3), 0xB3) << what;
    for (int r = 1; r <= 25; ++r) {
      EXPECT_EQ(RowText(Screen(), r), rows[static_cast<size_t>(r - 1)]) << what << ", row " << r;
      for (int c = 1; c <= 80; ++c)
        if (AttrAt(Screen(), c, r) != NormalAttr) {
          ADD_FAILURE() << what << ": colour " << int(AttrAt(Screen(), c, r)) << " at " << c << ","
                        << r;
          return;
        }
    }
  }

  // The message below the menu, which stays in view.
  void ExpectFailure(const std::string& what) {
    EXPECT_EQ(RowText(Screen(), 1), Padded("MAIN MENU STAND-IN")) << what;
    EXPECT_EQ(RowText(Screen(), 19), Padded(FailureText)) << what;
    EXPECT_EQ(RowText(Screen(), 20), Padded("PRESS ANY KEY")) << what;
    EXPECT_EQ(AttrAt(Screen(), 1, 19), NormalAttr) << what;
    // No line break after "PRESS ANY KEY": the output position stays behind it.
    EXPECT_EQ(WhereX(), 14) << what;
    EXPECT_EQ(WhereY(), 20) << what;
    for (int r : {2, 3, 18, 21})
      EXPECT_EQ(RowText(Screen(), r), std::string(80, ' ')) << what << ", row " << r;
  }
};

TEST_F(GpaReportTest, FiguresOfTheReport) {
  struct Case {
    const char* what;
    std::vector<Class> classes;
    const char* total;  // nullptr: the failure message
    const char* average;
  };
  const std::vector<Class> twentyB(20, Class{"B", "9"});
  const Case cases[] = {
      {"A, 3 credits", {{"A", "3"}}, "3", "4.00"},
      {"A-, 3 credits", {{"A-", "3"}}, "3", "3.80"},
      {"exactly 3.125 goes up", {{"A", "1"}, {"B", "3"}, {"B", "4"}}, "8", "3.13"},
      {"B+ then A", {{"B+", "1"}, {"A", "3"}}, "4", "3.82"},
      {"A then B+", {{"A", "3"}, {"B+", "1"}}, "4", "3.82"},
      {"every grade once",
       {{"A", "1"},
        {"A-", "1"},
        {"B+", "1"},
        {"B", "1"},
        {"B-", "1"},
        {"C+", "1"},
        {"C", "1"},
        {"C-", "1"},
        {"D+", "1"},
        {"D", "1"},
        {"F", "1"}},
       "11",
       "2.28"},
      {"lower case not counted", {{"a", "3"}, {"b+", "4"}, {"A", "1"}}, "1", "4.00"},
      {"only lower case", {{"a", "3"}, {"b+", "3"}}, nullptr, nullptr},
      {"not on the scale",
       {{"E", "3"}, {"A+", "3"}, {"AB", "3"}, {"", "3"}, {"A ", "3"}},
       nullptr,
       nullptr},
      {"X as credits", {{"B", "X"}}, nullptr, nullptr},
      {"no credits", {{"B", ""}}, nullptr, nullptr},
      {"a blank, a sign as credits", {{"B", " "}, {"A", "-"}, {"C", "2"}}, "2", "2.00"},
      {"X credits beside a counted class", {{"B", "X"}, {"A", "2"}}, "2", "4.00"},
      {"0 credits only", {{"A", "0"}}, nullptr, nullptr},
      {"only F", {{"F", "3"}, {"F", "4"}}, "7", "0.00"},
      {"twenty B's of 9 credits", twentyB, "180", "3.00"},
      {"empty list", {}, nullptr, nullptr},
  };
  for (const Case& k : cases) {
    Fresh();
    AddClasses(k.classes);
    RunReport();
    if (k.total != nullptr)
      ExpectReport(k.total, k.average, k.what);
    else
      ExpectFailure(k.what);
  }
}

TEST_F(GpaReportTest, OnlyClassRemovedCountsNothing) {
  AddClasses({{"A", "3"}});
  RemoveHeadCourse();  // the head keeps the texts, with course number 0.0
  ASSERT_EQ(Head()->Grade.View(), "A");
  RunReport();
  ExpectFailure("removed class");
}

TEST_F(GpaReportTest, FirstClassNumberedZeroIsCountedWhenOthersFollow) {
  CourseRecord* head = NewCourseRecord();
  *head = MakeCourse("OLD", "A", "0", "NAME", "A", "3");
  AddCourse(head);
  CourseRecord* second = NewCourseRecord();
  *second = MakeCourse("OLD", "B", "101", "NAME", "B", "3");
  AppendCourse(second);
  RunReport();
  ExpectReport("6", "3.50", "numbered-0 head");
}

TEST_F(GpaReportTest, LengthsOverCapacityReadAsCapacity) {
  CourseRecord a = MakeCourse("S", "A", "1", "N", "A-", "3");
  a.Grade.Length = 200;  // still "A-"
  a.Credits.Length = 9;  // still "3"
  CourseRecord b = MakeCourse("S", "B", "2", "N", "D", "0");
  b.Grade.Length = 3;
  std::memcpy(b.Grade.Chars, "Dx", 2);  // two characters: not "D"
  b.Credits.Length = 255;
  b.Credits.Chars[0] = '9';
  Add(a);
  Add(b);
  RunReport();
  ExpectReport("3", "3.80", "damaged lengths");
}

TEST(GradePointsTest, ScaleBytes) {
  struct Case {
    std::string_view grade;
    Float48 points;
  };
  const Float48 minusOne = MakeFloat48(0x81, 0, 0, 0, 0, 0x80);
  const Case cases[] = {
      {"A", MakeFloat48(0x83, 0, 0, 0, 0, 0)},
      {"A-", MakeFloat48(0x82, 0x33, 0x33, 0x33, 0x33, 0x73)},
      {"B+", MakeFloat48(0x82, 0x33, 0x33, 0x33, 0x33, 0x53)},
      {"B", MakeFloat48(0x82, 0, 0, 0, 0, 0x40)},
      {"B-", MakeFloat48(0x82, 0xCC, 0xCC, 0xCC, 0xCC, 0x2C)},
      {"C+", MakeFloat48(0x82, 0x33, 0x33, 0x33, 0x33, 0x13)},
      {"C", MakeFloat48(0x82, 0, 0, 0, 0, 0)},
      {"C-", MakeFloat48(0x81, 0x99, 0x99, 0x99, 0x99, 0x59)},
      {"D+", MakeFloat48(0x81, 0x66, 0x66, 0x66, 0x66, 0x26)},
      {"D", MakeFloat48(0x81, 0, 0, 0, 0, 0)},
      {"F", MakeFloat48(0, 0, 0, 0, 0, 0)},
      {"a", minusOne},
      {"f", minusOne},
      {"A+", minusOne},
      {"A ", minusOne},
      {" A", minusOne},
      {"", minusOne},
      {"D-", minusOne},
      {std::string_view("A\0", 2), minusOne},
  };
  for (const Case& k : cases) {
    CountedString<2> grade{};
    grade.Assign(k.grade);
    Float48 got = GradePoints(grade);
    EXPECT_EQ(std::memcmp(got.Bytes, k.points.Bytes, 6), 0) << "grade '" << k.grade << "'";
  }
}

// Through the whole program: G from the main menu, the key that leaves the report not
// taken as a menu choice, and the list saved unchanged.
TEST(GpaReportProgramTest, ReportFromTheMenu) {
  TempDir dir;
  std::vector<CourseRecord> classes = {MakeCourse("F", "A", "101", "N", "A", "1"),
                                       MakeCourse("F", "B", "102", "N", "B", "3"),
                                       MakeCourse("F", "C", "103", "N", "B", "4")};
  WriteCourses(classes);
  ScriptedConsole sc;
  sc.Keys("GVS");  // V only leaves the report; the menu's flush discards it

  ASSERT_EQ(::Run(sc), 0);
  ASSERT_GE(sc.Shots.size(), 3u);
  EXPECT_FALSE(sc.Shots[1].ForRead);
  std::vector<std::string> rows = ExpectedReport("8", "3.13");
  for (int r = 1; r <= 25; ++r)
    EXPECT_EQ(RowText(sc.Shots[1].Screen, r), rows[static_cast<size_t>(r - 1)]) << "row " << r;
  // Every later key was read at the menu: no listing came of the V.
  for (size_t i = 2; i < sc.Shots.size(); ++i)
    EXPECT_EQ(RowText(sc.Shots[i].Screen, 1).substr(0, 13), "PLEASE SELECT") << i;
  ExpectSaved(classes);
}

TEST(GpaReportProgramTest, EmptyListMessageBelowTheMenu) {
  TempDir dir;
  WriteCourses({});
  ScriptedConsole sc;
  sc.Keys("GxQY");

  ASSERT_EQ(::Run(sc), 0);
  ASSERT_GE(sc.Shots.size(), 4u);
  const ScreenModel& menu = sc.Shots[0].Screen;
  const ScreenModel& report = sc.Shots[1].Screen;
  EXPECT_FALSE(sc.Shots[1].ForRead);
  for (int r = 1; r <= 18; ++r) EXPECT_EQ(RowText(report, r), RowText(menu, r)) << "row " << r;
  EXPECT_EQ(RowText(report, 19), Padded(FailureText));
  EXPECT_EQ(RowText(report, 20), Padded("PRESS ANY KEY"));
  // The key that left the message was no menu choice: the menu was drawn anew for Q.
  const ScreenModel& beforeQuit = sc.Shots[sc.Shots.size() - 2].Screen;
  EXPECT_EQ(RowText(beforeQuit, 1), RowText(menu, 1));
  EXPECT_EQ(RowText(beforeQuit, 19), std::string(80, ' '));
}

}  // namespace
