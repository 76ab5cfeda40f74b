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
  // As for every form: a line on standard error and status 1; the page says it too, not
  // "no classes yet".
  CliRun r = Page({"--section", "css"});
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Out.find("No class matches --section CSS"), std::string::npos) << r.Out;
  EXPECT_EQ(r.Out.find("No classes yet"), std::string::npos) << r.Out;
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

// A record under requirements and standing. By places from 1:
//  1 FALL 2021    CS   101 3 A    the core's; the electives' home, moved
//  2 FALL 2021    CS   150 3 B    electives: FALL 2021 3.50 in fact, on a 3.5 dean's list
//  3 SPRING 2022  CS   201 3 C    the core's
//  4 SPRING 2022  MATH 101 4 B+   fits no requirement
//  5 FALL 2022    CS   301 3      planned, the upper division's
//  6 FALL 2022    CS    95 3 D    below the core's C: counted nowhere
// Cumulative after FALL 2022: 12 + 9 + 6 + 13.2 + 3 = 43.2 over 16, 2.70, below 2.8.
class ReportPageAudit : public ReportPage {
 protected:
  void SetUp() override {
    WriteCourses({MakeCourse("FALL 2021", "CS", "101", "INTRO", "A", "3"),
                  MakeCourse("FALL 2021", "CS", "150", "DATA", "B", "3"),
                  MakeCourse("SPRING 2022", "CS", "201", "SYSTEMS", "C", "3"),
                  MakeCourse("SPRING 2022", "MATH", "101", "CALCULUS", "B+", "4"),
                  MakeCourse("FALL 2022", "CS", "301", "COMPILERS", "", "3"),
                  MakeCourse("FALL 2022", "CS", "95", "SEMINAR <&>", "D", "3")});
    WriteFile("config.toml",
              "[[requirement]]\nname = \"CS electives\"\ncredits = 6\nsections = [\"CS\"]\n"
              "numbers = [\"100-299\"]\n"
              "[[requirement]]\nname = \"CS core & co\"\ncredits = 6\n"
              "courses = [\"CS:101\", \"CS:201\", \"CS:95\"]\nmin_grade = \"C\"\n"
              "[[requirement]]\nname = \"Upper division\"\nclasses = 1\nnumbers = [\"300-499\"]\n"
              "[degree]\ncredits = 30\ngpa = 2.0\nmajor = [\"CS core & co\"]\nmajor_gpa = 2.8\n"
              "[standing]\ndeans_list_gpa = 3.5\ndeans_list_credits = 6\n"
              "probation_below = 2.8\n");
  }
};

// The table row whose header cell is Header, from <tr> to </tr>; "" when there is none.
std::string RowOf(const std::string& Page, const std::string& Header, size_t From = 0) {
  const size_t at = Page.find(">" + Header + "</th>", From);
  if (at == std::string::npos) return "";
  const size_t from = Page.rfind("<tr>", at), to = Page.find("</tr>", at);
  return Page.substr(from, to - from);
}

TEST_F(ReportPageAudit, TheAuditAndTheStandingOnThePage) {
  CliRun r = Page();
  ASSERT_EQ(r.Status, 0) << r.Err;
  const std::string& p = r.Out;
  // The section after the summary and before the chart, its headings in order.
  const size_t summary = p.find("<section id=\"summary\""),
               audit = p.find("<section id=\"requirements\">\n<h2>Degree requirements</h2>"),
               chart = p.find("<section id=\"chart\"");
  EXPECT_TRUE(summary < audit && audit < chart && chart != std::string::npos) << p;
  EXPECT_NE(p.find("<p>1 of 3 requirements met (2 with the planned classes); the degree is not "
                   "complete yet.</p>"),
            std::string::npos);
  // Each requirement's row: needed, counted, left, planned, met; names escaped.
  struct Want {
    const char* Header;
    const char* Cells;
  };
  const Want rows[] = {
      {"CS electives",
       "<td>6 credits</td><td>6 credits</td><td>0 credits</td><td>-</td>"
       "<td>met</td>"},
      {"CS core &amp; co",
       "<td>6 credits</td><td>3 credits</td><td>3 credits</td><td>-</td>"
       "<td>not met</td>"},
      {"Upper division",
       "<td>1 class</td><td>0 credits, 0 classes</td><td>1 class</td>"
       "<td>3 credits, 1 class</td><td>not met; met with the planned "
       "classes</td>"},
  };
  for (const Want& w : rows)
    EXPECT_NE(RowOf(p, w.Header).find(w.Cells), std::string::npos) << w.Header << "\n"
                                                                   << RowOf(p, w.Header);
  // Each class under its requirement with why it is there; the planned one marked.
  EXPECT_NE(RowOf(p, "SYSTEMS")
                .find("<td class=\"w\">also fits CS electives; used here because "
                      "CS core &amp; co needs it</td>"),
            std::string::npos)
      << RowOf(p, "SYSTEMS");
  EXPECT_NE(RowOf(p, "COMPILERS").find("<td class=\"s\"><em>planned</em></td>"), std::string::npos);
  // The degree against its minimums, the major's GPA over the core: 12 + 6 + 3 over 9.
  EXPECT_NE(RowOf(p, "Credits earned", audit)
                .find("<td class=\"n\">16</td><td class=\"n\">30</td>"
                      "<td>not met: 14 left</td>"),
            std::string::npos);
  EXPECT_NE(RowOf(p, "Major GPA (CS core &amp; co)")
                .find("<td class=\"n\">2.33</td><td class=\"n\">2.8</td><td>not met</td>"),
            std::string::npos);
  // Counted nowhere: the class no requirement picks and the one its grade keeps out.
  const size_t nowhere = p.find("<h3>Counted nowhere</h3>");
  EXPECT_NE(nowhere, std::string::npos);
  EXPECT_GT(p.find(">CALCULUS</th>", audit), nowhere);
  EXPECT_NE(RowOf(p, "SEMINAR &lt;&amp;&gt;")
                .find("grade &#39;D&#39; is not enough for CS core &amp; co (lowest grade C)"),
            std::string::npos);
  // Standing: FALL 2021's 21 over 6 is 3.5 exactly, on a 3.5 list; FALL 2022 on probation.
  EXPECT_NE(p.find("GPA 3.50. <strong>Standing:</strong> Dean&#39;s list: semester GPA 3.50, at "
                   "least 3.5, with 6 GPA credits (at least 6).</p>"),
            std::string::npos);
  EXPECT_NE(p.find("<strong>Standing:</strong> Not on the dean&#39;s list: semester GPA 1.0000 "
                   "is below 3.5. Probation: cumulative GPA 2.7000 is below 2.8.</p>"),
            std::string::npos);
  EXPECT_NE(RowOf(p, "Honours").find("none (cumulative GPA 2.7000; cum laude needs 3.5)"),
            std::string::npos);
  EXPECT_NE(RowOf(p, "Semesters on the dean's list").find(">1 of 3<"), std::string::npos);
  // Every element closed: as many openings as closings of each table part.
  for (const char* tag : {"section", "table", "tr", "th", "td", "tbody", "thead"})
    EXPECT_EQ(Count(p, std::string("<") + tag + ">") + Count(p, std::string("<") + tag + " "),
              Count(p, std::string("</") + tag + ">"))
        << tag;

  // Past MaxPageNowhere classes that fit nothing, their number in place of their rows.
  std::vector<CourseRecord> many(MaxPageNowhere + 1,
                                 MakeCourse("FALL 2021", "ART", "1", "DRAWING", "A", "1"));
  many.push_back(MakeCourse("FALL 2021", "CS", "95", "SEMINAR", "D", "3"));
  WriteCourses(many);
  r = Page();
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Out.find("<p>101 classes fit no requirement; each is listed under its semester "
                       "below.</p>"),
            std::string::npos);
  const size_t semesters = r.Out.find("<section id=\"semesters\">");
  EXPECT_EQ(r.Out.find(">DRAWING</th>"), r.Out.find(">DRAWING</th>", semesters));
  EXPECT_NE(r.Out.find(">SEMINAR</th>"), r.Out.find(">SEMINAR</th>", semesters));
}

// report's CSV carries the standing in columns of its own only under [standing].
TEST_F(ReportPageAudit, ReportCsvCarriesTheStanding) {
  CliRun r = Cli({"report", "--format", "csv", "--config", "config.toml"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Out.find(",cumulative_earned,quality_points_text,cumulative_quality_points_text,"
                       "deans_list,deans_list_why,probation,probation_why,honours\r\n"),
            std::string::npos)
      << r.Out;
  EXPECT_NE(r.Out.find("\r\nsemester,FALL 2021,2,6,0,21,3.5,3.50,6,21,3.5,3.50,0,6,6,6,6,21.00,"
                       "21.00,yes,,no,,\r\n"),
            std::string::npos)
      << r.Out;
  EXPECT_NE(r.Out.find(",16,16,3.00,43.20,no,semester GPA 1.0000 is below 3.5,yes,cumulative "
                       "GPA 2.7000 is below 2.8,\r\n"),
            std::string::npos)
      << r.Out;
  EXPECT_NE(r.Out.find("\r\ntotal,,6,16,1,43.2,2.7,2.70,,,,,0,16,16,,,43.20,,,,yes,,\r\n"),
            std::string::npos)
      << r.Out;
  // The class rows leave them empty; the class columns follow them.
  r = Cli({"report", "--format", "csv", "--classes", "--config", "config.toml"});
  EXPECT_NE(r.Out.find(",probation_why,honours,place,section,"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("\r\nclass,FALL 2021,1,3,0,12,,,,,,,0,,,,,12.00,,,,,,,1,CS,101,,A,INTRO,"),
            std::string::npos)
      << r.Out;
  // An honours band reached is named on the total row.
  WriteFile("config.toml", "[standing]\nhonours = { \"merit\" = 2.5 }\n");
  r = Cli({"report", "--format", "csv", "--config", "config.toml"});
  EXPECT_NE(r.Out.find("\r\ntotal,,6,16,1,43.2,2.7,2.70,,,,,0,16,16,,,43.20,,,,,,merit\r\n"),
            std::string::npos)
      << r.Out;
  // Without [standing], none of it.
  WriteFile("config.toml", "[student]\nname = \"Ada\"\n");
  r = Cli({"report", "--format", "csv", "--config", "config.toml"});
  EXPECT_EQ(r.Out.find("deans_list"), std::string::npos) << r.Out;
  const std::string total = "\r\ntotal,,6,16,1,43.2,2.7,2.70,,,,,0,16,16,,,43.20,\r\n";
  EXPECT_EQ(r.Out.rfind(total), r.Out.size() - total.size()) << r.Out;
}
}  // namespace
