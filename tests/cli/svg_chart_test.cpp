// report --format svg in-process: where the picture goes, what refuses it, and numbers that
// never follow the locale. How it looks is proven by rendering it (tests/e2e/svg_e2e.py).
#include "cli/svg_chart.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "support/command_run.h"
#include "support/fixture.h"

namespace {

Chart Sample() {
  Chart c;
  c.Title = "GPA per semester: GRDBK2";
  c.Scale = {{"A", 400}, {"A-", 380}, {"B+", 330}, {"B", 300}, {"F", 0}};
  c.Semesters = {{"FALL 21", 322, 6, 322}, {"SPRING 22", 0, 2, 241}, {"Fall 21", -1, 0, 241}};
  return c;
}

// A comma-decimal locale changes no coordinate.
TEST(SvgChart, NumbersDoNotFollowTheLocale) {
  const std::string plain = ChartSvg(Sample());
  const std::string old = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.ISO-8859-15"), nullptr)
      << "the locale is missing (localedef -i de_DE -f ISO-8859-15 de_DE.ISO-8859-15)";
  const std::string german = ChartSvg(Sample());
  std::setlocale(LC_ALL, old.c_str());
  EXPECT_EQ(german, plain);
}

// A semester where nothing counts has no GPA bar and no point on the cumulative line when
// nothing has counted so far; it still has its label and its credits.
TEST(SvgChart, ASemesterWithoutCountedCredits) {
  Chart c = Sample();
  c.Semesters = {{"NONE YET", -1, 0, -1}, {"FALL 21", 300, 3, 300}};
  const std::string svg = ChartSvg(c);
  EXPECT_NE(svg.find(">NONE YET</text>"), std::string::npos);
  EXPECT_NE(svg.find(">-</text>"), std::string::npos);
  EXPECT_EQ(svg.find("<circle"), svg.rfind("<circle"));  // one point: FALL 21's
  EXPECT_NE(svg.find("<polyline"), std::string::npos);
}

class SvgReport : public ::testing::Test {
 protected:
  TempDir dir;
  ScopedEnv file_{"GRADES_FILE", nullptr};
  void SetUp() override {
    WriteCourses({MakeCourse("FALL 21", "A1", "101", "CALCULUS", "A", "3"),
                  MakeCourse("SPRING 22", "B2", "102", "PHYSICS", "B", "4")});
  }
};

TEST_F(SvgReport, ToStandardOutputOrIntoAFile) {
  CliRun out = Cli({"report", "--format", "svg"});
  EXPECT_EQ(out.Status, 0) << out.Err;
  EXPECT_EQ(out.Out.rfind("<?xml", 0), 0u);
  EXPECT_NE(out.Out.find(">SPRING 22</text>"), std::string::npos);
  EXPECT_EQ(out.Out.substr(out.Out.size() - 7), "</svg>\n");

  WriteFile("chart.svg", "an old picture");
  CliRun file = Cli({"report", "--format", "svg", "-o", "chart.svg"});
  EXPECT_EQ(file.Status, 0) << file.Err;
  EXPECT_EQ(file.Out, "");
  EXPECT_EQ(ReadFile("chart.svg"), out.Out);
}

TEST_F(SvgReport, RefusedWithoutLosingAnything) {
  CliRun text = Cli({"report", "-o", "chart.svg"});
  EXPECT_EQ(text.Status, 2);
  EXPECT_NE(text.Err.find("--format svg"), std::string::npos) << text.Err;
  EXPECT_FALSE(FileExists("chart.svg"));

  CliRun nowhere = Cli({"report", "--format", "svg", "-o", "no-such-directory/chart.svg"});
  EXPECT_EQ(nowhere.Status, 1);
  EXPECT_NE(nowhere.Err.find("cannot write no-such-directory/chart.svg"), std::string::npos)
      << nowhere.Err;
  EXPECT_EQ(nowhere.Out, "");

  const std::string data = ReadFile("GRDBK2");
  CliRun itself = Cli({"report", "--format", "svg", "-o", "GRDBK2"});
  EXPECT_EQ(itself.Status, 1);
  EXPECT_NE(itself.Err.find("the data file itself"), std::string::npos) << itself.Err;
  EXPECT_EQ(ReadFile("GRDBK2"), data);
}

TEST_F(SvgReport, AnEmptyRecordSaysThereIsNothingYet) {
  WriteFile("GRDBK2", "");
  CliRun r = Cli({"report", "--format", "svg"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Out.find("No classes yet"), std::string::npos);
  EXPECT_EQ(r.Out.find("<rect"), r.Out.rfind("<rect"));  // the background alone: no plot
}

}  // namespace
