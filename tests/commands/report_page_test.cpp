// report --format html in-process: what the page holds, where it goes, and what refuses
// it. How it shows and prints is proven in a real browser (tests/e2e/html_e2e.py).
#include "commands/report_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/command_run.h"
#include "support/fixture.h"

namespace {

class ReportPage : public ::testing::Test {
 protected:
  TempDir dir;
  ScopedEnv file_{"GRADES_FILE", nullptr};
  ScopedEnv date_{"SOURCE_DATE_EPOCH", "1700000000"};
  void SetUp() override {
    WriteCourses({MakeCourse("FALL 2021", "CS", "101", "ALGORITHMS", "C", "3", "KNUTH"),
                  MakeCourse("FALL 2021", "MATH", "201", "ALGEBRA <&>", "B+", "4", "NOETHER"),
                  MakeCourse("SPRING 2022", "CS", "102", "COMPILERS", "P", "3", "HOPPER"),
                  MakeCourse("SPRING 2022", "ART", "1", "DRAWING", "W", "2"),
                  MakeCourse("FALL 2022", "CS", "101", "ALGORITHMS", "A", "3", "KNUTH")});
    WriteFile("config.toml",
              "[student]\nname = \"Ada 'L' <Lovelace>\"\nschool = \"State University\"\n");
  }
  CliRun Page(std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"report", "--format", "html", "--config", "config.toml"};
    args.insert(args.end(), more.begin(), more.end());
    return Cli(args);
  }
};

size_t Count(const std::string& Text, const std::string& What) {
  size_t n = 0;
  for (size_t at = 0; (at = Text.find(What, at)) != std::string::npos; at += What.size()) ++n;
  return n;
}

TEST_F(ReportPage, TheTranscriptOfTheRecord) {
  CliRun r = Page({"--repeats", "latest", "--need", "30"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  const std::string& p = r.Out;
  EXPECT_EQ(p.rfind("<!DOCTYPE html>\n<html lang=\"en\">", 0), 0u);
  EXPECT_NE(p.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_NE(p.find("<h1>Unofficial transcript: Ada &#39;L&#39; &lt;Lovelace&gt;</h1>"),
            std::string::npos);
  EXPECT_NE(p.find("<dt>School</dt><dd>State University</dd>"), std::string::npos);
  EXPECT_EQ(p.find("<dt>Programme</dt>"), std::string::npos);  // not configured
  EXPECT_NE(p.find("<time datetime=\"2023-11-14\">2023-11-14</time>"), std::string::npos);
  EXPECT_NE(p.find("<dd>the GPA screen&#39;s scale, a class taken again counts its latest "
                   "attempt</dd>"),
            std::string::npos);
  // Each semester in time order, each class under it, what the rules did in words.
  const size_t fall21 = p.find("<h3>FALL 2021</h3>"), spring = p.find("<h3>SPRING 2022</h3>"),
               fall22 = p.find("<h3>FALL 2022</h3>");
  EXPECT_TRUE(fall21 < spring && spring < fall22 && fall22 != std::string::npos);
  EXPECT_EQ(Count(p, "<th scope=\"row\" class=\"w\">"), 5u);
  EXPECT_NE(p.find(">ALGEBRA &lt;&amp;&gt;</th>"), std::string::npos);
  EXPECT_NE(p.find(">replaced: another attempt of the same class counts (repeats latest)<"),
            std::string::npos);
  EXPECT_NE(p.find("pass grade: its credits are earned, not in the GPA"), std::string::npos);
  EXPECT_NE(p.find("not counted: grade &#39;W&#39;"), std::string::npos);
  EXPECT_NE(p.find("Progress: 10 of 30 credits earned, 20 to go."), std::string::npos);
  EXPECT_NE(p.find("<strong>Cumulative:</strong> 10 credits earned, 7 in the GPA, GPA"),
            std::string::npos);
  // The chart inline, with the same figures as a table; no standing without requirements.
  EXPECT_NE(p.find("<svg role=\"img\""), std::string::npos);
  EXPECT_NE(p.find("<caption>The chart's figures</caption>"), std::string::npos);
  EXPECT_EQ(p.find("id=\"requirements\""), std::string::npos);
  EXPECT_EQ(p.find("<script"), std::string::npos);
  EXPECT_EQ(p.find("GRDBK2"), std::string::npos);

  // Into a file, the same page.
  CliRun file = Page({"--repeats", "latest", "--need", "30", "-o", "transcript.html"});
  EXPECT_EQ(file.Status, 0) << file.Err;
  EXPECT_EQ(file.Out, "");
  EXPECT_EQ(ReadFile("transcript.html"), p);
}

TEST_F(ReportPage, AFilterThatPicksNothingSaysSo) {
  // As for every form: a line on standard error and status 1, no page.
  CliRun r = Page({"--section", "css"});
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Out, "");
  EXPECT_NE(r.Err.find("the filters pick no class (sections CSS)"), std::string::npos) << r.Err;
  WriteFile("GRDBK2", "");
  r = Page();
  EXPECT_NE(r.Out.find("<p>No classes yet.</p>"), std::string::npos);
}

TEST_F(ReportPage, RefusedWithoutWritingAnything) {
  std::vector<CourseRecord> many(MaxPageClasses + 1,
                                 MakeCourse("FALL 2021", "CS", "101", "A CLASS", "A", "3"));
  many.push_back(MakeCourse("FALL 2021", "MATH", "200", "LINEAR", "B", "4"));
  WriteCourses(many);
  CliRun big = Page({"-o", "transcript.html"});
  EXPECT_EQ(big.Status, 1);
  EXPECT_NE(big.Err.find("a page holds at most 5000 classes; 5002 are picked"), std::string::npos)
      << big.Err;
  EXPECT_FALSE(FileExists("transcript.html"));
  // A filter brings it under the limit.
  EXPECT_EQ(Page({"--section", "MATH"}).Status, 0);

  CliRun excel = Page({"--excel"});
  EXPECT_EQ(excel.Status, 2);
  EXPECT_NE(excel.Err.find("--excel is a form of CSV, not of HTML"), std::string::npos);
  CliRun text = Cli({"report", "-o", "transcript.html"});
  EXPECT_EQ(text.Status, 2);
  EXPECT_NE(text.Err.find("give --format svg or --format html"), std::string::npos);
}

}  // namespace
