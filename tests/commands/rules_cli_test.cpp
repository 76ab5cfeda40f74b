// The commands under a student's rules, in-process on one hand-worked record (the figures
// of RulesTest: a D retaken as a B and again, a pass grade, neutral grades), each output
// form naming the rules, and every refusal with its status and nothing written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/rules_config.h"
#include "commands/command_table.h"
#include "domain/course_list.h"
#include "platform/posix_calls.h"
#include "store/course_file.h"
#include "support/command_run.h"
#include "support/fixture.h"

namespace {

// RetakeRecord (support/fixture.h), by places from 1 as the commands count them:
//  1 FALL 2021    CS   101 3 D
//  2 FALL 2021    MATH 200 4 B+
//  3 SPRING 2022  CS   101 3 B    retake of 1
//  4 SPRING 2022  ART  110 2 P    pass
//  5 SPRING 2022  HIST 120 3 W    neutral
//  6 FALL 2022    MATH 200 4 W    a neutral retake of 2
//  7 FALL 2022    CS   101 3 C    the latest attempt in time
//  8 SUMMER 2021  CS   101 3 B    entered last
//  9 FALL 2022    PHYS 150 4 F
size_t CountOf(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class RulesCliTest : public ::testing::Test {
 protected:
  TempDir dir;
  void SetUp() override {
    unsetenv("GRADES_FILE");
    unsetenv("GRADES_CONFIG");
    setenv("XDG_CONFIG_HOME", (dir.Path() + "/xdg").c_str(), 1);
    WriteCourses(RetakeRecord());
  }
};

TEST_F(RulesCliTest, ReportWithTheLatestAttemptAndProgress) {
  // Latest in time: 7 (C) counts for CS 101; 1, 3 and 8 are replaced. In list order the
  // sums run 13.19999999999709 (2: 4 x B+), + 6 (7: 3 x C) = 19.19999999999709, in [16,32)
  // cut to 19.199999999982538, + 0 (9: F). GPA credits 4+3+4 = 11: 1.745454545452958, "1.75".
  // FALL 2021 alone: 13.19999999999709 / 4 = 3.2999999999992724, "3.30"; FALL 2022: 6 / 7,
  // "0.86". Attempted 11 + 2 (the pass grade); earned 4 + 2 + 3 = 9 (not the F).
  CliRun r = Cli({"report", "--repeats", "latest", "--need", "120", "--ascii"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Err, "");
  EXPECT_EQ(r.Out,
            "rules: repeats latest\n"
            "SEMESTER     CLASSES  CREDITS  NOT COUNTED   GPA  CUM CREDITS  CUM GPA\n"
            "SUMMER 2021        1        0            1     -            0        -\n"
            "FALL 2021          2        4            1  3.30            4     3.30\n"
            "SPRING 2022        3        0            3     -            4     3.30\n"
            "FALL 2022          3        7            1  0.86           11     1.75\n"
            "TOTAL              9       11            6  1.75\n"
            "\n"
            "SEMESTER     ATTEMPTED  EARNED  GPA CREDITS  QUALITY POINTS  CUM EARNED\n"
            "SUMMER 2021          0       0            0            0.00           0\n"
            "FALL 2021            4       4            4           13.20           4\n"
            "SPRING 2022          2       2            0            0.00           6\n"
            "FALL 2022            7       3            7            6.00           9\n"
            "TOTAL               13       9           11           19.20\n"
            "\n"
            "Progress: 9 of 120 credits earned, 111 to go.\n"
            "\n"
            "GPA per semester on a scale of 0 to 4, each # a tenth of a grade point:\n"
            "SUMMER 2021 |                                        |    -  cumulative -\n"
            "FALL 2021   |#################################       | 3.30  cumulative 3.30\n"
            "SPRING 2022 |                                        |    -  cumulative 3.30\n"
            "FALL 2022   |########                                | 0.86  cumulative 1.75\n");
  // The classes say which attempts were replaced and what a pass grade earns.
  r = Cli({"report", "--repeats", "latest", "--classes", "--ascii"});
  for (const char* lines :
       {"       8  CS       101.00  INTRO                         3  B       3.00    9.00\n"
        "          replaced: another attempt of the same class counts (repeats latest)\n",
        "       4  ART      110.00  DRAWING                       2  P          -       -\n"
        "          pass grade: its credits are earned, not in the GPA\n",
        "       7  CS       101.00  INTRO                         3  C       2.00    6.00\n"
        "       9  PHYS"})
    EXPECT_NE(r.Out.find(lines), std::string::npos) << lines << r.Out;
}

TEST_F(RulesCliTest, MachineFormsNameTheRules) {
  // CS under the standard scale, every attempt: 3 (D) + 9 + 6 + 9 = 27 over 12: 2.25.
  CliRun r = Cli({"report", "--scale", "standard", "--section", "cs", "--format", "csv"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(
      r.Out.find(",cumulative_earned,quality_points_text,cumulative_quality_points_text,rules\r\n"),
      std::string::npos)
      << r.Out;
  EXPECT_NE(
      r.Out.find("\r\ntotal,,4,12,0,27,2.25,2.25,,,,,0,12,12,,,27.00,,\"scale standard, sections "
                 "CS\"\r\n"),
      std::string::npos)
      << r.Out;
  r = Cli({"report", "--scale", "standard", "--section", "cs", "--need", "30", "--format", "json"});
  EXPECT_NE(
      r.Out.find("  \"rules\": {\"scale\":\"standard\",\"repeats\":\"all\",\"order\":\"auto\","
                 "\"terms\":[\"WINTER\",\"SPRING\",\"SUMMER\",\"FALL\"],\"attempted\":[],"
                 "\"semesters\":[],"
                 "\"from\":null,\"to\":null,\"sections\":[\"CS\"]},\n"),
      std::string::npos)
      << r.Out;
  EXPECT_NE(
      r.Out.find(
          "  \"progress\": {\"need\":30,\"earned\":18,\"left\":12,\"earned_picked\":12}\n}\n"),
      std::string::npos)
      << r.Out;
  // The default rules are named nowhere.
  r = Cli({"report", "--format", "json"});
  EXPECT_EQ(r.Out.find("\"rules\""), std::string::npos);
  r = Cli({"report", "--format", "csv"});
  EXPECT_EQ(r.Out.find("rules"), std::string::npos);
}

TEST_F(RulesCliTest, ThePictureDrawsTheRulesFigures) {
  CliRun r = Cli({"report", "--format", "svg", "--scale", "plus", "--repeats", "latest"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  // Whose record (no name configured: nothing about the file), the rules in words.
  EXPECT_NE(r.Out.find("<title id=\"chart-title\">GPA per semester</title>"), std::string::npos)
      << r.Out;
  EXPECT_EQ(r.Out.find("GRDBK2"), std::string::npos);
  EXPECT_NE(r.Out.find("Rules: the plus scale, a class taken again counts its latest attempt."),
            std::string::npos)
      << r.Out;
  // The plus scale marks its axis with A+; the G screen's scale has none.
  EXPECT_NE(r.Out.find(">4.30 A+</text>"), std::string::npos) << r.Out;
  r = Cli({"report", "--format", "svg"});
  EXPECT_EQ(r.Out.find(" A+</text>"), std::string::npos);
  EXPECT_NE(r.Out.find("Rules: the GPA screen&#39;s scale, every attempt of a class counts."),
            std::string::npos);
}

TEST_F(RulesCliTest, TheConfigurationAndTheOptionsOverIt) {
  WriteFile("rules.toml", "repeats = \"latest\"\nneed = 120\nsections = [\"MATH\"]\n");
  setenv("GRADES_CONFIG", "rules.toml", 1);
  // MATH 200 with latest: the B+ (4 x B+ = 13.19999999999709 over 4), the W replaces nothing.
  CliRun r = Cli({"report", "--format", "csv"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Out.find("\r\ntotal,,2,4,1,13.2,3.3,3.30,"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find(",\"repeats latest, sections MATH\",120,116\r\n"), std::string::npos)
      << r.Out;
  // An option wins: every attempt, and the ART pass grade; progress counts every credit
  // earned (18), and those of the classes picked too.
  r = Cli({"report", "--repeats", "all", "--section", "ART", "--ascii"});
  EXPECT_EQ(r.Out.rfind("rules: sections ART\n", 0), 0u) << r.Out;
  EXPECT_NE(r.Out.find("Progress: 18 of 120 credits earned, 102 to go. Of the classes the filters "
                       "pick:\n  2 earned.\n"),
            std::string::npos)
      << r.Out;
  // --config names another file.
  WriteFile("other.toml", "scale = \"thirds\"\n");
  r = Cli({"check", "--config", "other.toml", "--section", "PHYS"});
  EXPECT_EQ(r.Out,
            "rules: scale thirds, sections PHYS\nGRDBK2: nothing found: every class "
            "counts as the rules count it\n");
  // A long rules line wraps at 80 columns.
  r = Cli({"report", "--config", "other.toml", "--semester", "FALL 2021", "--semester",
           "SPRING 2022", "--semester", "SUMMER 2021", "--section", "CS", "--section", "MATH",
           "--repeats", "highest", "--order", "time"});
  EXPECT_EQ(r.Out.substr(0, r.Out.find("SEMESTER")),
            "rules: scale thirds, repeats highest, order time, semester FALL 2021, semester\n"
            "  SPRING 2022, semester SUMMER 2021, sections CS MATH\n");
  // A fault of the file: status 2, its place, nothing on standard output.
  WriteFile("rules.toml", "repeats = \"latest\"\n\n[scale]\npoints = { A = 12 }\n");
  for (const char* command : {"report", "whatif", "check"}) {
    r = Cli({command});
    EXPECT_EQ(r.Status, 2) << command;
    EXPECT_EQ(r.Out, "") << command;
    EXPECT_EQ(r.Err.rfind("grades: rules.toml:4:16: the points of A must lie from 0 to 10\n", 0),
              0u)
        << command << r.Err;
  }
  r = Cli({"target", "3"});
  EXPECT_EQ(r.Status, 2);
  // export reads no configuration unless it is given a filter.
  r = Cli({"export"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  unsetenv("GRADES_CONFIG");
}

TEST_F(RulesCliTest, SemestersTimeOrderCannotRead) {
  std::vector<CourseRecord> list = RetakeRecord();
  list.push_back(MakeCourse("MIDTERM", "BIO", "100", "CELLS", "A", "3"));
  list.push_back(MakeCourse("Q3 2022", "BIO", "101", "GENES", "A", "3"));
  WriteCourses(list);
  // Auto keeps the list's order and says why, once.
  CliRun r = Cli({"report", "--format", "csv"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Err,
            "grades: semesters in list order: not read as a term and a year: 'MIDTERM', "
            "'Q3 2022'\n");
  EXPECT_LT(r.Out.find("semester,FALL 2021,"), r.Out.find("semester,SUMMER 2021,"));
  // whatif works out the figures twice and says it once.
  r = Cli({"whatif", "--add", "3:A"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
  // Time order, and a time filter, refuse: status 1.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"report", "--order", "time"},
        std::vector<std::string>{"report", "--from", "F21"},
        std::vector<std::string>{"export", "--to", "F22"}}) {
    r = Cli(args);
    EXPECT_EQ(r.Status, 1) << args[1];
    EXPECT_EQ(r.Out, "") << args[1];
    EXPECT_EQ(r.Err,
              "grades: GRDBK2: time order needs every semester read as a term and a year (FALL "
              "2021, F21, 2021 FALL); not read: 'MIDTERM', 'Q3 2022'\n")
        << args[1];
  }
  // check could not check then: its 2, not its 1 for "found something".
  r = Cli({"check", "--order", "time"});
  EXPECT_EQ(r.Status, 2);
  EXPECT_EQ(r.Out, "");
  // List order needs nothing read.
  r = Cli({"report", "--order", "list", "--semester", "midterm"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Err, "");
  EXPECT_NE(r.Out.find("\nTOTAL              1        3            0  4.00\n"), std::string::npos)
      << r.Out;
}

// --order orders rows; the latest attempt is the latest in time whenever every semester
// reads (7, FALL 2022, C: 1.75), and the one listed last (8, SUMMER 2021, B: 22.2 / 11,
// 2.02) only when one does not, which the output says.
TEST_F(RulesCliTest, TheLatestAttemptIsTheLatestInTime) {
  for (const char* order : {"auto", "time", "list"}) {
    const CliRun r = Cli({"report", "--repeats", "latest", "--order", order, "--format", "json"});
    EXPECT_EQ(r.Status, 0) << order;
    EXPECT_NE(r.Out.find("\"repeats_order\": \"time\""), std::string::npos) << order;
    EXPECT_NE(r.Out.find("\"gpa_text\":\"1.75\",\"attempted\":13"), std::string::npos)
        << order << r.Out;
  }
  std::vector<CourseRecord> list = RetakeRecord();
  list.push_back(MakeCourse("TRANSFER", "ENG", "100", "WRITING", "I", "3"));
  WriteCourses(list);
  const CliRun r = Cli({"report", "--repeats", "latest", "--order", "list", "--format", "json"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Err,
            "grades: repeats latest: the attempt listed last counts, as not every semester "
            "reads as a term and a year: 'TRANSFER'\n");
  EXPECT_NE(r.Out.find("\"repeats_order\": \"list\""), std::string::npos);
  EXPECT_NE(r.Out.find("\"gpa_text\":\"2.02\",\"attempted\":13"), std::string::npos) << r.Out;
}

// The quality points (40.199999999953434 on the whole record, see RulesTest; 40.2 as the
// shortest text that reads back) and a B+'s points come with the two decimals the text
// shows, as the GPA does.
TEST_F(RulesCliTest, QualityPointsComeWithTheirText) {
  CliRun r = Cli({"report", "--classes", "--format", "csv"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  const std::string header = r.Out.substr(0, r.Out.find('\n'));
  EXPECT_NE(header.find(",cumulative_earned,quality_points_text,cumulative_quality_points_text,"),
            std::string::npos)
      << header;
  EXPECT_TRUE(header.ends_with(",reason,grade_points_text\r")) << header;
  EXPECT_NE(r.Out.find(",0,22,18,,,40.20,,"), std::string::npos) << r.Out;
  // MATH 200, 4 x B+ = 13.19999999999709: "13.20" beside it, "3.30" beside its points.
  EXPECT_NE(r.Out.find(",0,,,,,13.20,,2,MATH,200,"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find(",LINEAR,yes,4,no,4,3.3,,3.30\r\n"), std::string::npos) << r.Out;
  r = Cli({"report", "--classes", "--format", "json"});
  EXPECT_NE(r.Out.find("\"quality_points_text\":\"40.20\",\"gpa\""), std::string::npos);
  EXPECT_NE(r.Out.find("\"grade_points_text\":\"3.30\",\"quality_points_text\":\"13.20\""),
            std::string::npos)
      << r.Out;
  r = Cli({"whatif", "--grade", "PHYS:150=A", "--format", "json"});
  EXPECT_NE(r.Out.find("\"before\":{\"credits\":20,\"quality_points\":40.2,"
                       "\"quality_points_text\":\"40.20\""),
            std::string::npos)
      << r.Out;
}

// attempted = ["W"]: the two W's 7 credits are attempted (22 + 7), nothing else moves; only
// a neutral grade of the scale may be named.
TEST_F(RulesCliTest, AttemptedWIsARule) {
  WriteFile("w.toml", "attempted = [\"W\"]\n");
  CliRun r = Cli({"report", "--config", "w.toml", "--format", "json"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Out.find("\"attempted\":[\"W\"]"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("\"gpa_text\":\"2.01\",\"attempted\":29,\"earned\":18}"), std::string::npos)
      << r.Out;
  r = Cli({"report"});
  EXPECT_NE(r.Out.find("\nTOTAL               22      18"), std::string::npos) << r.Out;
  for (const char* bad : {"attempted = [\"A\"]\n", "attempted = \"W\"\n"}) {
    WriteFile("w.toml", bad);
    r = Cli({"report", "--config", "w.toml"});
    EXPECT_EQ(r.Status, 2) << bad;
    EXPECT_EQ(r.Out, "") << bad;
  }
  EXPECT_EQ(r.Err.rfind("grades: w.toml:1:13: ", 0), 0u) << r.Err;
  WriteFile("w.toml", "attempted = [\"A\"]\n");
  r = Cli({"report", "--config", "w.toml"});
  EXPECT_NE(r.Err.find("attempted names 'A', not a neutral grade of scale screen (W I AU NR)"),
            std::string::npos)
      << r.Err;
}

// sections = ["CS"] in the configuration: --no-filters counts every class; progress counts
// every credit earned (18 on the whole record, 12 of them CS), and a filter that picks
// nothing is a line on standard error and status 1, in every command.
TEST_F(RulesCliTest, FiltersOffProgressInAllAndFiltersThatPickNothing) {
  WriteFile("cs.toml", "sections = [\"CS\"]\nneed = 120\n");
  setenv("GRADES_CONFIG", "cs.toml", 1);
  CliRun r = Cli({"report", "--no-filters", "--format", "json"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Out.find("\"total\": {\"class_count\":9,"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("\"progress\": {\"need\":120,\"earned\":18,\"left\":102}"),
            std::string::npos)
      << r.Out;
  r = Cli({"report", "--format", "csv"});
  EXPECT_NE(r.Out.find("\r\ntotal,,4,12,0,"), std::string::npos) << r.Out;
  EXPECT_TRUE(r.Out.ends_with(",sections CS,120,102\r\n")) << r.Out;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"whatif", "--format", "json"},
        std::vector<std::string>{"target", "2", "--format", "json"}}) {
    r = Cli(args);
    EXPECT_NE(r.Out.find("{\"need\":120,\"earned\":18,\"left\":102,\"earned_picked\":12}"),
              std::string::npos)
        << args[0] << r.Out;
  }
  EXPECT_EQ(Cli({"report", "--no-filters", "--section", "CS"}).Status, 2);
  const std::vector<std::vector<std::string>> nothing = {
      {"report", "--section", "BIO"},
      {"whatif", "--section", "BIO", "--grade", "CS:101=A"},
      {"target", "3", "--section", "BIO"},
      {"check", "--section", "BIO"},
      {"report", "--semester", "FALL 1999"}};
  for (const std::vector<std::string>& args : nothing) {
    r = Cli(args);
    EXPECT_EQ(r.Status, 1) << args[0] << " " << args[2];
    EXPECT_EQ(r.Out, "") << args[0];
    EXPECT_NE(r.Err.find("grades: GRDBK2: the filters pick no class ("), std::string::npos)
        << args[0] << r.Err;
  }
  r = Cli({"export", "--section", "BIO"});
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Err, "grades: GRDBK2: the filters pick no class (sections BIO)\n");
  // What whatif adds may be all a filter picks.
  EXPECT_EQ(Cli({"whatif", "--section", "BIO", "--add", "BIO:3:A"}).Status, 0);
}

// whatif under repeats latest acts on the attempt that counts (7, FALL 2022, C), or on the
// one named by its semester; a retake is a new attempt that replaces it. Before: 4 x B+ =
// 13.19999999999709 + 3 x C 6 = 19.199999999982538 over 11, "1.75".
//  B for the C: 13.19999999999709 + 9 = 22.19999999999709, cut in [16,32) to
//    22.199999999982538, over 11 2.0181818181802307: "2.02", +0.27. Dropping 7 leaves the B of
//    SPRING 2022 (3) the latest: the same.
//  A retaken: 13.19999999999709 + 12 = 25.19999999999709, cut to 25.199999999982538, over 11
//    2.2909090909075035: "2.29".
//  The A of FALL 2021 (1, replaced before and after): no change, and the words say why.
TEST_F(RulesCliTest, WhatIfActsOnTheAttemptThatCounts) {
  struct Case {
    std::vector<std::string> Changes;
    const char* After;  // "AFTER" and "CHANGE" lines
    const char* Note;   // a line the output must hold
  };
  const Case cases[] = {
      {{"--grade", "CS:101=B"},
       "AFTER          11  2.02\nCHANGE          0 +0.27\n",
       "--grade CS:101=B: of 4 attempts, the one of FALL 2022, the one that counts\n"},
      {{"--grade", "FALL 2022", "CS:101=B"}, "AFTER          11  2.02\n", ""},
      {{"--grade", "fall 2021", "CS:101=A"},
       "AFTER          11  1.75\nCHANGE          0  0.00\n",
       "--grade \"fall 2021\" CS:101=A: the attempt of FALL 2021 does not count: another\n"
       "  attempt counts instead (repeats latest)\n"},
      {{"--drop", "CS:101"},
       "AFTER          11  2.02\n",
       "the one of FALL 2022, the one that counts"},
      {{"--drop", "F21", "CS:101"},
       "AFTER          11  1.75\n",
       "--drop F21 CS:101: the attempt dropped, of FALL 2021, did not count\n"},
      {{"--retake", "CS:101=A"},
       "AFTER          11  2.29\nCHANGE          0 +0.54\n",
       "--retake CS:101=A: the new attempt is in WINTER 2023, a term after the latest; a\n"},
      {{"--retake", "SPRING 2023", "CS:101=A", "--grade", "CS:101=B"},
       "AFTER          11  2.02\n",
       "--grade CS:101=B: of 5 attempts, the one of SPRING 2023, the one that counts\n"},
  };
  for (const Case& k : cases) {
    std::vector<std::string> args = {"whatif", "--repeats", "latest"};
    args.insert(args.end(), k.Changes.begin(), k.Changes.end());
    const CliRun r = Cli(args);
    const std::string what = k.Changes[0] + " " + k.Changes[1];
    EXPECT_EQ(r.Status, 0) << what << r.Err;
    EXPECT_NE(r.Out.find("BEFORE         11  1.75\n" + std::string(k.After)), std::string::npos)
        << what << "\n"
        << r.Out;
    EXPECT_NE(r.Out.find(k.Note), std::string::npos) << what << "\n" << r.Out;
  }
  // Under every attempt counting, a retake adds one: 3 more credits of A.
  CliRun r = Cli({"whatif", "--retake", "SPRING 2023", "CS:101=A", "--format", "json"});
  EXPECT_NE(r.Out.find("\"difference\":{\"credits\":3,"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("under repeats all every attempt counts, the old one too"),
            std::string::npos);
  // A semester that names no attempt is a data error; one too long for the field, usage.
  r = Cli({"whatif", "--repeats", "latest", "--grade", "FALL 2019", "CS:101=B"});
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Err,
            "grades: GRDBK2: --grade \"FALL 2019\" CS:101=B: no class with section CS number "
            "101.00 in FALL 2019\n");
  EXPECT_EQ(Cli({"whatif", "--retake", "AUTUMN TERM 2023", "CS:101=A"}).Status, 2);
}

TEST_F(RulesCliTest, WhatIfWithAPassGrade) {
  // Every attempt: 20 GPA credits, 40.199999999953434 points, 2.01. The F of PHYS 150 made a
  // pass: 16 credits over the same points (the F added none): 2.5124999999970896, "2.51".
  CliRun r = Cli({"whatif", "--grade", "PHYS:150=P"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out,
            "          CREDITS   GPA\n"
            "BEFORE         20  2.01\n"
            "AFTER          16  2.51\n"
            "CHANGE         -4 +0.50\n");
  // Earned: 18 before, 22 after; attempted stays 22.
  r = Cli({"whatif", "--grade", "PHYS:150=P", "--need", "30", "--format", "json"});
  EXPECT_NE(r.Out.find("\"after\":{\"credits\":16,\"quality_points\":40.2,\"quality_points_text\":"
                       "\"40.20\",\"gpa\":2.5125,"
                       "\"gpa_text\":\"2.51\",\"attempted\":22,\"earned\":22}"),
            std::string::npos)
      << r.Out;
  EXPECT_NE(r.Out.find("\"progress\":{\"need\":30,\"earned\":22,\"left\":8}"), std::string::npos);
  // An added class counts in a semester after every other, under every filter but its
  // section: CS up to FALL 2021 is 1 (D) and 8 (B, SUMMER 2021): 3 + 9 over 6, "2.00"; with
  // the added A 12 more: 24 over 9, "2.67".
  r = Cli(
      {"whatif", "--section", "CS", "--to", "FALL 2021", "--add", "CS:3:A", "--format", "json"});
  EXPECT_NE(r.Out.find("\"before\":{\"credits\":6,\"quality_points\":12,\"quality_points_text\":"
                       "\"12.00\",\"gpa\":2,"
                       "\"gpa_text\":\"2.00\""),
            std::string::npos)
      << r.Out;
  EXPECT_NE(r.Out.find("\"after\":{\"credits\":9,"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("\"gpa_text\":\"2.67\""), std::string::npos) << r.Out;
  // A grade the scale does not know: status 2, before the file is read.
  r = Cli({"whatif", "--grade", "PHYS:150=A+"});
  EXPECT_EQ(r.Status, 2);
  EXPECT_EQ(r.Err.rfind("grades: --grade PHYS:150=A+: grade 'A+' is not on the scale (A, A-, B+, "
                        "B, B-, C+, C, C-, D+, D, F; pass P, S, CR; neutral W, I, AU, NR)\n",
                        0),
            0u)
      << r.Err;
  r = Cli({"whatif", "--grade", "PHYS:150=A+", "--scale", "plus"});
  EXPECT_EQ(r.Status, 0) << r.Err;
}

TEST_F(RulesCliTest, TargetGivesTheFewestCredits) {
  // 20 credits, 40.199999999953434 points. 3.00 needs an average of 2.995: 19 more of A give
  // (40.2 + 76) / 39 = 2.97948717948384, "2.98"; 20 give 120.2 / 40, truncated below 3.005 to
  // 3.0049999999973807, "3.00".
  CliRun r = Cli({"target", "3"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out,
            "Now: 20 credits, GPA 2.01\n"
            "Target: at least 3.00\n"
            "The fewest that get there: 20 more credits of A, which give 3.00\n");
  // Over 5 credits not even A gets there: (40.2 + 20) / 25 = 2.407999999995809.
  r = Cli({"target", "3", "--credits", "5"});
  // The average needed: (2.995 x 25 - 40.2) / 5 = 6.935, rounded up to 6.94.
  EXPECT_NE(r.Out.find("Not reachable: it needs an average of 6.94 grade points, and A on all 5 "
                       "more\n  credits gives 2.41\n"
                       "The fewest that get there: 20 more credits of A, which give 3.00\n"),
            std::string::npos)
      << r.Out;
  // Above the scale's top grade no number of credits gets there: a usage error.
  r = Cli({"target", "4.3"});
  EXPECT_EQ(r.Status, 2);
  EXPECT_EQ(r.Err.substr(0, r.Err.find('\n')),
            "grades: GPA '4.3' must lie between 0 and 4 (A, the scale's top grade), with at most "
            "two decimals");
  // With A+ at 4.3 it can, over many credits: 4.295 needs about (4.295 x 20 - 40.2) / 0.005
  // = 9140; the truncating sums, added a credit at a time, make it 9141.
  r = Cli({"target", "4.3", "--scale", "plus", "--format", "json"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Out.find("\"status\":\"reachable\""), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("\"top_grade\":\"A+\",\"fewest_credits_at_top_grade\":9141"),
            std::string::npos)
      << r.Out;
  r = Cli({"target", "2"});
  EXPECT_NE(r.Out.find("Already there: the GPA shows 2.01\n"), std::string::npos) << r.Out;
}

TEST_F(RulesCliTest, CheckNamesReplacedAttempts) {
  CliRun r = Cli({"check", "--repeats", "highest", "--section", "CS"});
  // Notes alone: status 0.
  EXPECT_EQ(r.Status, 0);
  // Highest: the B of SPRING 2022 (3) and of SUMMER 2021 (8) tie; SPRING 2022 is the later.
  // Every later attempt is also out of the D and C screens' reach (the same key as 1).
  const std::string replaced =
      ", section CS, number 101.00, INTRO):\n  note: replaced: another attempt of the same class "
      "counts (repeats highest)\n";
  EXPECT_EQ(r.Out.rfind("rules: repeats highest, sections CS\n", 0), 0u) << r.Out;
  for (const char* place : {"1 (FALL 2021", "7 (FALL 2022", "8 (SUMMER 2021"})
    EXPECT_NE(r.Out.find("class " + std::string(place) + replaced), std::string::npos) << place;
  EXPECT_EQ(r.Out.find("class 3 (SPRING 2022" + replaced), std::string::npos) << r.Out;
  // The rules line, each class's line with its findings (the reach finding on two), and
  // the line of notes, on two.
  EXPECT_EQ(std::count(r.Out.begin(), r.Out.end(), '\n'), 1 + 4 + 3 + 3 * 2 + 2) << r.Out;
}

// P, W and replaced attempts (and, under a repeats rule, the later attempt's key shared
// with the earlier one) are the rules at work: notes, status 0. A grade the scale lacks is
// a fault: status 1.
TEST_F(RulesCliTest, CheckTellsFaultsFromNotes) {
  std::vector<CourseRecord> list = {MakeCourse("FALL 2021", "CS", "101", "INTRO", "D", "3"),
                                    MakeCourse("SPRING 2022", "CS", "101", "INTRO", "B", "3"),
                                    MakeCourse("SPRING 2022", "ART", "110", "DRAWING", "P", "2"),
                                    MakeCourse("SPRING 2022", "HIST", "120", "EUROPE", "W", "3")};
  WriteCourses(list);
  CliRun r = Cli({"check", "--repeats", "latest"});
  EXPECT_EQ(r.Status, 0) << r.Out;
  EXPECT_NE(r.Out.find("\n  note: replaced: another attempt"), std::string::npos) << r.Out;
  EXPECT_TRUE(
      r.Out.ends_with("GRDBK2: no fault found: 4 notes on pass and neutral grades or "
                      "replaced attempts,\n  which the rules name\n"))
      << r.Out;
  r = Cli({"check", "--repeats", "latest", "--format", "json"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(CountOf(r.Out, "\"severity\":\"note\""), 4u) << r.Out;
  EXPECT_NE(r.Out.find("\"count\": 4,\n  \"faults\": 0,\n  \"notes\": 4\n"), std::string::npos);
  // Every attempt counting, the second CS 101 is only out of the screens' reach: a fault.
  r = Cli({"check", "--format", "json"});
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Out.find("\"kind\":\"unreachable\",\"severity\":\"fault\""), std::string::npos);
  list.push_back(MakeCourse("SPRING 2022", "BIO", "100", "CELLS", "E", "3"));
  WriteCourses(list);
  r = Cli({"check", "--repeats", "latest", "--format", "json"});
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Out.find("\"kind\":\"grade\",\"severity\":\"fault\""), std::string::npos) << r.Out;
}

TEST_F(RulesCliTest, CheckThatCannotWriteAndAnEmptyConfigAreStatus2) {
  // check finds classes out of the screens' reach (1), but its report cannot be written: 2,
  // not 1.
  std::FILE* full = std::fopen("/dev/full", "w");
  if (full == nullptr) GTEST_SKIP() << "no /dev/full";
  SetSystemCalls(PosixSystemCalls());
  std::vector<const char*> argv = {"grades", "check"};
  char* err = nullptr;
  size_t errLen = 0;
  std::FILE* errStream = open_memstream(&err, &errLen);
  const int status = RunCommandLine(CommandTable(), 2, argv.data(), full, errStream).Status;
  std::fclose(errStream);
  std::fclose(full);
  const std::string said(err, errLen);
  std::free(err);
  SetCourseFilePath(nullptr);
  ReleaseCourseList();
  EXPECT_EQ(status, 2);
  EXPECT_NE(said.find("cannot write"), std::string::npos) << said;
  EXPECT_EQ(Cli({"check"}).Status, 1);
  // --config '' names no file; it does not fall back to the usual places.
  const CliRun r = Cli({"report", "--config", ""});
  EXPECT_EQ(r.Status, 2);
  EXPECT_EQ(r.Out, "");
  EXPECT_EQ(r.Err.rfind("grades: --config needs a file name\n", 0), 0u) << r.Err;
}

TEST_F(RulesCliTest, ExportPicksClassesInListOrder) {
  CliRun r = Cli({"export", "--section", "math", "--section", "ART"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Err, "grades: exporting 3 of 9 classes (sections MATH ART)\n");
  EXPECT_EQ(r.Out,
            "semester,section,course_number,teacher,credits,grade,course_name\n"
            "FALL 2021,MATH,200,,4,B+,LINEAR\n"
            "SPRING 2022,ART,110,,2,P,DRAWING\n"
            "FALL 2022,MATH,200,,4,W,LINEAR\n");
  r = Cli({"export", "--from", "FALL 2022", "--format", "json"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(std::count(r.Out.begin(), r.Out.end(), '{'), 4) << r.Out;  // the document and 3
  EXPECT_NE(r.Out.find("\"classes\":[\n{\"semester\":\"FALL 2022\""), std::string::npos) << r.Out;
}

TEST_F(RulesCliTest, HelpRules) {
  CliRun r = Cli({"help", "rules"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Out, std::string(RulesHelpText()) + "\n" + DegreeHelpText());
  for (const char* command : {"report", "whatif", "target", "check"}) {
    r = Cli({"help", command});
    for (const char* option : {"--scale", "--repeats", "--order", "--semester", "--from", "--to",
                               "--section", "--config"})
      EXPECT_NE(r.Out.find(option), std::string::npos) << command << " " << option;
    // check reports no progress.
    EXPECT_EQ(r.Out.find("--need") == std::string::npos, std::string(command) == "check")
        << command;
  }
  r = Cli({"help", "export"});
  EXPECT_NE(r.Out.find("--section"), std::string::npos);
  EXPECT_EQ(r.Out.find("--repeats"), std::string::npos);
}

}  // namespace
