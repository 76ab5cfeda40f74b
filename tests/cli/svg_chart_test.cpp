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

int WidthOf(const std::string& Svg) {
  const size_t at = Svg.find(" width=\"");
  return std::stoi(Svg.substr(at + 8));
}

// The width follows the number of semesters to the limit; past it the labels turn, and
// past what turned labels can hold only every so many is drawn; 10,000 semesters still
// make a picture a renderer takes.
TEST(SvgChart, TheWidthGrowsToTheLimitThenTheLabelsTurn) {
  struct Case {
    size_t Semesters;
    bool Turned;
    size_t Labels;  // semester labels drawn
  };
  const Case cases[] = {
      {1, false, 1}, {12, false, 12}, {18, true, 18}, {60, true, 60}, {10000, true, 78}};
  int before = 0;
  for (const Case& k : cases) {
    Chart c = Sample();
    c.Semesters.clear();
    for (size_t i = 0; i < k.Semesters; ++i)
      c.Semesters.push_back({"FALL " + std::to_string(1000 + i), 300, 3, 300});
    const std::string svg = ChartSvg(c);
    const int width = WidthOf(svg);
    EXPECT_LE(width, MaxChartWidth) << k.Semesters;
    EXPECT_GE(width, before) << k.Semesters;
    before = width;
    size_t labels = 0, turned = 0;
    for (size_t at = svg.find("</desc>"); (at = svg.find(">FALL ", at)) != std::string::npos; ++at)
      ++labels;
    for (size_t at = 0; (at = svg.find("rotate(-90", at)) != std::string::npos; ++at) ++turned;
    EXPECT_EQ(turned > 0, k.Turned) << k.Semesters;
    EXPECT_EQ(labels, k.Labels) << k.Semesters;
  }
  EXPECT_EQ(WidthOf(ChartSvg(Sample())), 520);
}

// The same picture as a file and inside a page: the page's has no XML declaration and is
// labelled by its title and its text alternative.
TEST(SvgChart, AFileOrAnElementOfAPage) {
  Chart c = Sample();
  c.Title = "Ada <&>: GPA per semester";
  const std::string file = ChartSvg(c), inline_ = ChartSvg(c, ChartForm::Inline);
  EXPECT_EQ(file.rfind("<?xml", 0), 0u);
  EXPECT_EQ(inline_.rfind("<svg role=\"img\" aria-labelledby=\"chart-title chart-desc\"", 0), 0u);
  EXPECT_NE(file.find("<title id=\"chart-title\">Ada &lt;&amp;&gt;: GPA per semester</title>"),
            std::string::npos);
  EXPECT_NE(inline_.find("<desc id=\"chart-desc\">FALL 21: GPA 3.22, cumulative 3.22, 6 credits "
                         "earned; SPRING 22: GPA 0.00"),
            std::string::npos)
      << inline_;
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

// Whose record: the [student] name, never the data file's.
TEST_F(SvgReport, TheTitleNamesTheStudentNotTheFile) {
  WriteFile("config.toml", "[student]\nname = \"Ada Lovelace\"\n");
  CliRun r = Cli({"report", "--format", "svg", "--config", "config.toml"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Out.find(">Ada Lovelace: GPA per semester</text>"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find(">7 credits earned, 7 in the GPA, cumulative GPA 3.43. Rules: the"),
            std::string::npos)
      << r.Out;
  EXPECT_EQ(r.Out.find("GRDBK2"), std::string::npos);
}

TEST_F(SvgReport, AnEmptyRecordSaysThereIsNothingYet) {
  WriteFile("GRDBK2", "");
  CliRun r = Cli({"report", "--format", "svg"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Out.find("No classes yet"), std::string::npos);
  EXPECT_EQ(r.Out.find("<rect"), r.Out.rfind("<rect"));  // the background alone: no plot
}

}  // namespace
