// grades audit, whatif --audit and report's standing, in-process: a hand-worked record
// where placing each class in the first requirement that fits it leaves one unmet and the
// optimum meets both, the configuration's faults with their places, and standing judged
// on the value in fact.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/command_run.h"
#include "support/fixture.h"

namespace {

// By places from 1:
//  1 FALL 2021    CS   101 3 A
//  2 FALL 2021    CS   150 3 B
//  3 SPRING 2022  CS   201 3 C
//  4 SPRING 2022  CS   250 3 B
//  5 SPRING 2022  MATH 101 4 B+   fits no requirement
//  6 FALL 2022    CS   301 3      planned
//  7 FALL 2022    CS    95 3 D    only the core lists it, and its lowest grade is C
std::vector<CourseRecord> DegreeRecord() {
  return {MakeCourse("FALL 2021", "CS", "101", "INTRO", "A", "3"),
          MakeCourse("FALL 2021", "CS", "150", "DATA", "B", "3"),
          MakeCourse("SPRING 2022", "CS", "201", "SYSTEMS", "C", "3"),
          MakeCourse("SPRING 2022", "CS", "250", "THEORY", "B", "3"),
          MakeCourse("SPRING 2022", "MATH", "101", "CALCULUS", "B+", "4"),
          MakeCourse("FALL 2022", "CS", "301", "COMPILERS", "", "3"),
          MakeCourse("FALL 2022", "CS", "95", "SEMINAR", "D", "3")};
}

// The electives come first, so every CS class below 300 has them as its home.
const char* const DegreeConfig =
    "[[requirement]]\n"
    "name = \"CS electives\"\n"
    "credits = 6\n"
    "sections = [\"CS\"]\n"
    "numbers = [\"100-299\"]\n"
    "\n"
    "[[requirement]]\n"
    "name = \"CS core\"\n"
    "credits = 6\n"
    "courses = [\"CS:101\", \"CS:201\", \"CS:95\"]\n"
    "min_grade = \"C\"\n"
    "\n"
    "[[requirement]]\n"
    "name = \"Upper division\"\n"
    "classes = 1\n"
    "numbers = [\"300-499\"]\n"
    "\n"
    "[degree]\n"
    "credits = 30\n"
    "gpa = 2.0\n"
    "major = [\"CS core\", \"CS electives\"]\n"
    "major_gpa = 2.8\n";

class AuditCliTest : public ::testing::Test {
 protected:
  TempDir dir;
  void SetUp() override {
    unsetenv("GRADES_FILE");
    setenv("GRADES_CONFIG", "degree.toml", 1);
    setenv("XDG_CONFIG_HOME", (dir.Path() + "/xdg").c_str(), 1);
    WriteFile("degree.toml", DegreeConfig);
    WriteCourses(DegreeRecord());
  }
  void TearDown() override { unsetenv("GRADES_CONFIG"); }
};

TEST_F(AuditCliTest, TheOptimumMeetsWhatTheFirstFitCannot) {
  // First fit: 1 and 2 fill the electives (6 credits), 3 goes to the core, 4 finds the
  // electives full and the core does not list it: the core has 3 of 6. The optimum moves 1
  // and 3 to the core (6 of 6) and leaves 2 and 4 to the electives (6 of 6). The D of 7
  // earns its credits but is below the core's C, and no other requirement picks it.
  // The major: 1, 2, 3, 4 and the D of 7 (it counts against the major), 15 credits,
  // 12 + 9 + 6 + 9 + 3 = 39 quality points, 2.60 below 2.8. The GPA: 39 + 13.2 (5) over 19
  // credits, 2.7473..., "2.75"; earned 19 of 30.
  CliRun r = Cli({"audit"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Err, "");
  EXPECT_EQ(r.Out,
            "Degree audit: 2 of 3 requirements met (3 with the planned classes); the degree\n"
            "  is not complete yet.\n"
            "\n"
            "CS electives: met: 6 of 6 credits\n"
            "       2  CS       150.00  FALL 2021  DATA                            3  B\n"
            "          no other requirement could take it instead\n"
            "       4  CS       250.00  SPRING 2022  THEORY                        3  B\n"
            "          no other requirement could take it instead\n"
            "\n"
            "CS core: met: 6 of 6 credits\n"
            "       1  CS       101.00  FALL 2021  INTRO                           3  A\n"
            "          also fits CS electives; used here because CS core needs it\n"
            "       3  CS       201.00  SPRING 2022  SYSTEMS                       3  C\n"
            "          also fits CS electives; used here because CS core needs it\n"
            "\n"
            "Upper division: not met: 0 of 1 class (1 left); planned 3 credits in 1 class,\n"
            "  which would meet it\n"
            "       6  CS       301.00  FALL 2022  COMPILERS                       3  planned\n"
            "          planned (no grade yet); no other requirement could take it instead\n"
            "\n"
            "Degree: not met\n"
            "  credits: 19 of 30 earned, 11 left\n"
            "  GPA 2.75, at least 2.0: met\n"
            "  major GPA (CS core, CS electives) 2.60, at least 2.8: not met\n"
            "\n"
            "Counted nowhere:\n"
            "       7  CS        95.00  FALL 2022  SEMINAR                         3  D\n"
            "          grade 'D' is not enough for CS core (lowest grade C)\n"
            "  1 class fits no requirement (--classes lists them)\n");

  // JSON: the same placement, each class under export's names with its why.
  r = Cli({"audit", "--format", "json"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  for (const char* part :
       {"\"met\": false,\n  \"proven\": true,\n  \"requirements_met\": 2,\n"
        "  \"requirements_met_with_planned\": 3,\n",
        "{\"name\":\"CS core\",\"shared\":false,\"met\":true,\"met_with_planned\":true,"
        "\"credits_counted\":6,\"credits_needed\":6,\"credits_left\":0,",
        "{\"place\":1,\"semester\":\"FALL 2021\",\"section\":\"CS\",\"course_number\":101,"
        "\"teacher\":\"\",\"credits\":\"3\",\"grade\":\"A\",\"course_name\":\"INTRO\","
        "\"planned\":false,\"moved\":true,\"why\":\"also fits CS electives; used here because "
        "CS core needs it\"}",
        "{\"name\":\"Upper division\",\"shared\":false,\"met\":false,\"met_with_planned\":true,"
        "\"credits_counted\":0,\"credits_needed\":0,",
        "\"major_gpa\":{\"credits\":15,\"quality_points\":39,\"quality_points_text\":\"39.00\","
        "\"gpa\":2.6,\"gpa_text\":\"2.60\","
        "\"least\":2.8,\"met\":false}}",
        "\"why\":\"grade 'D' is not enough for CS core (lowest grade C)\"}\n  ],\n"
        "  \"fits_none\": 1\n}\n"})
    EXPECT_NE(r.Out.find(part), std::string::npos) << part << "\n" << r.Out;

  // --classes lists the class no requirement picks, in list order; CSV has it too.
  r = Cli({"audit", "--classes"});
  EXPECT_NE(r.Out.find("       5  MATH     101.00  SPRING 2022  CALCULUS"), std::string::npos)
      << r.Out;
  EXPECT_EQ(r.Out.find("fit no requirement (--classes"), std::string::npos) << r.Out;
  r = Cli({"audit", "--format", "csv", "--classes"});
  EXPECT_NE(r.Out.find("\r\nrequirement,CS core,yes,yes,6,6,0,0,2,0,0,0,"), std::string::npos)
      << r.Out;
  EXPECT_NE(r.Out.find("\r\nnowhere,,,,,,,,,,,,5,SPRING 2022,MATH,101,,4,B+,CALCULUS,no,no,"
                       "fits no requirement,,,\r\n"),
            std::string::npos)
      << r.Out;
}

// The whatif's changes first, then the audit: a B for the planned class meets the upper
// division, and the major's GPA takes nothing from it (no major requirement picks it).
TEST_F(AuditCliTest, WhatIfAuditsTheChangedList) {
  CliRun r = Cli({"whatif", "--grade", "CS:301=B", "--audit"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Out.find("\nAfter the changes:\nDegree audit: 3 of 3 requirements met; the degree "
                       "is not complete yet.\n"),
            std::string::npos)
      << r.Out;
  EXPECT_NE(
      r.Out.find("Upper division: met: 1 of 1 class\n"
                 "       6  CS       301.00  FALL 2022  COMPILERS                       3  B\n"),
      std::string::npos)
      << r.Out;
  EXPECT_NE(r.Out.find("  credits: 22 of 30 earned, 8 left\n"), std::string::npos) << r.Out;
  r = Cli({"whatif", "--grade", "CS:301=B", "--audit", "--format", "json"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Out.find(",\"audit\":{\n  \"met\": false,\n  \"proven\": true,\n"
                       "  \"requirements_met\": 3,"),
            std::string::npos)
      << r.Out;
  EXPECT_EQ(r.Out.substr(r.Out.size() - 4), "\n}}\n");
  // Without --audit nothing of it.
  r = Cli({"whatif", "--grade", "CS:301=B"});
  EXPECT_EQ(r.Out.find("Degree audit"), std::string::npos) << r.Out;
}

// Without --credits and --need, target's horizon is what [degree] credits leaves: 30 - 19.
TEST_F(AuditCliTest, TargetTakesTheDegreesCreditsLeft) {
  CliRun r = Cli({"target", "3.0"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Out.find("Target: at least 3.00 after 11 more credits (the degree's credits still "
                       "to go)\n"),
            std::string::npos)
      << r.Out;
  r = Cli({"target", "3.0", "--format", "json"});
  EXPECT_NE(r.Out.find("\"more_credits\":11,"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("\"horizon\":\"degree\""), std::string::npos) << r.Out;
  // --need wins over it.
  r = Cli({"target", "3.0", "--need", "25"});
  EXPECT_NE(r.Out.find("after 6 more credits (the credits still to go)"), std::string::npos)
      << r.Out;
}

// Every fault of the requirements, the degree and standing, at its key: status 2, nothing
// on standard output, for audit and for report alike.
TEST_F(AuditCliTest, ConfigurationFaultsPointAtTheirPlace) {
  struct Case {
    const char* Toml;
    const char* Error;
  };
  const Case cases[] = {
      {"[[requirement]]\nname = \"X\"\ncredits = 3\nnumbers = [\"100-199\", \"200-100\"]\n",
       "degree.toml:4:23: no course number can fall in range 200-100"},
      {"[[requirement]]\nname = \"X\"\ncredits = 3\nmin_grade = \"Q\"\n",
       "degree.toml:4:13: lowest grade 'Q' of 'X' is not a graded grade of scale screen"},
      {"[[requirement]]\nname = \"X\"\ncredits = 3\n[[requirement]]\nname = \"X\"\nclasses = 1\n",
       "degree.toml:5:8: requirement 'X' is named twice"},
      {"[[requirement]]\nname = \"X\"\nsections = [\"CS\"]\n",
       "degree.toml:1:1: requirement 'X' needs neither credits nor classes"},
      {"[[requirement]]\nname = \"X\"\ncredits = \"six\"\n",
       "degree.toml:3:11: credits must be a whole number from 0 to 100000"},
      {"[[requirement]]\nname = \"X\"\ncredits = 3\ncourse = [\"CS:101\"]\n",
       "degree.toml:4:1: unknown key 'course' in a requirement (its keys: name, credits"},
      {"[[requirement]]\nname = \"X\"\ncredits = 3\ncourses = [\"CS101\"]\n",
       "degree.toml:4:12: course 'CS101' must be SECTION:NUMBER, as CS:101"},
      {"requirement = 3\n", "degree.toml:1:15: requirement must be tables"},
      {"[[requirement]]\nname = \"X\"\ncredits = 3\n[degree]\nmajor = [\"X\", \"Y\"]\n",
       "degree.toml:5:15: the major names 'Y', no requirement"},
      {"[degree]\ngpa = 11\n", "degree.toml:2:7: gpa must lie from 0 to 10"},
      {"[standing]\ndeans_list_gpa = 3.5\ndeans_list_lowest = \"Z\"\n",
       "degree.toml:3:21: the dean's list's lowest grade 'Z' is not a graded grade"},
      {"[standing]\ndeans_list_credits = 12\n",
       "degree.toml:2:22: the dean's list needs deans_list_gpa as well"},
      {"[standing]\nhonours = { \"cum laude\" = \"high\" }\n",
       "degree.toml:2:27: the least GPA of 'cum laude' must be a number, not a string"},
  };
  for (const Case& c : cases) {
    WriteFile("degree.toml", c.Toml);
    for (const char* command : {"audit", "report"}) {
      const CliRun r = Cli({command});
      EXPECT_EQ(r.Status, 2) << c.Toml << command;
      EXPECT_EQ(r.Out, "") << c.Toml;
      EXPECT_EQ(r.Err.rfind(std::string("grades: ") + c.Error, 0), 0u) << c.Toml << r.Err;
    }
  }
  // A lowest grade of the file's own scale, refused under the scale --scale names.
  WriteFile("degree.toml",
            "scale = \"plus\"\n[[requirement]]\nname = \"X\"\ncredits = 3\nmin_grade = \"A+\"\n");
  EXPECT_EQ(Cli({"audit"}).Status, 0);
  CliRun r = Cli({"audit", "--scale", "standard"});
  EXPECT_EQ(r.Status, 2);
  EXPECT_EQ(r.Err.rfind("grades: degree.toml:5:13: lowest grade 'A+' of 'X' is not a graded "
                        "grade of scale standard",
                        0),
            0u)
      << r.Err;
  // Nothing to audit is a usage error, before the data file is read.
  WriteFile("degree.toml", "repeats = \"latest\"\n");
  WriteFile("GRDBK2", "not a data file");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"audit"}, {"whatif", "--add", "3:A", "--audit"}}) {
    r = Cli(args);
    EXPECT_EQ(r.Status, 2) << args[0];
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err.rfind("grades: the configuration lists no requirement, so there is nothing "
                          "to audit",
                          0),
              0u)
        << r.Err;
  }
}

// A semester at 3.4952... shows 3.50 and is not on a 3.5 dean's list; probation follows
// the cumulative GPA; honours bands from the file replace the defaults.
TEST_F(AuditCliTest, ReportMarksStandingOnTheValueInFact) {
  // FALL 2021: 8 x A = 32, 8 x B+ = 26.39999999999418 (3.3 is cut on the Float48 grid),
  // 5 x B = 15: 73.39999999999418 over 21 = 3.4952380952..., "3.50". SPRING 2022: 4 x A
  // over 4, 4.00. FALL 2022: 9 x F: cumulative 89.39999999999418 over 34 = 2.629..., then
  // SPRING 2023: 9 x F, 89.39999999999418 over 43 = 2.079..., and SUMMER 2023 9 x F:
  // 89.39999999999418 over 52 = 1.719..., below 2.0.
  WriteCourses({MakeCourse("FALL 2021", "CS", "101", "A", "A", "8"),
                MakeCourse("FALL 2021", "CS", "102", "B", "B+", "8"),
                MakeCourse("FALL 2021", "CS", "103", "C", "B", "5"),
                MakeCourse("SPRING 2022", "CS", "201", "D", "A", "4"),
                MakeCourse("FALL 2022", "CS", "301", "E", "F", "9"),
                MakeCourse("SPRING 2023", "CS", "302", "F", "F", "9"),
                MakeCourse("SUMMER 2023", "CS", "303", "G", "F", "9")});
  WriteFile("degree.toml",
            "[standing]\ndeans_list_gpa = 3.5\ndeans_list_credits = 3\nprobation_below = 2.0\n");
  CliRun r = Cli({"report", "--ascii"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Out.find("FALL 2021          3       21            0  3.50"), std::string::npos)
      << r.Out;
  EXPECT_NE(r.Out.find("\nSTANDING\n"
                       "FALL 2021    not on the dean's list: semester GPA 3.4952 is below 3.5\n"
                       "SPRING 2022  dean's list\n"
                       "FALL 2022    not on the dean's list: semester GPA 0.0000 is below 3.5\n"
                       "SPRING 2023  not on the dean's list: semester GPA 0.0000 is below 3.5\n"
                       "SUMMER 2023  not on the dean's list: semester GPA 0.0000 is below 3.5;\n"
                       "             probation: cumulative GPA 1.7192 is below 2\n"
                       "\n"
                       "Honours: none (cumulative GPA 1.7192; cum laude needs 3.5)\n"),
            std::string::npos)
      << r.Out;
  r = Cli({"report", "--format", "json"});
  EXPECT_NE(r.Out.find("\"standing\":{\"deans_list\":false,\"deans_list_why\":\"semester GPA "
                       "3.4952 is below 3.5\",\"probation\":false,\"probation_why\":null}}"),
            std::string::npos)
      << r.Out;
  EXPECT_NE(r.Out.find("\"on_probation\":true,\"honours\":null}"), std::string::npos) << r.Out;
  // Bands of the file's own; without the dean's list and probation, no semester lines.
  WriteFile("degree.toml", "[standing]\nhonours = { \"distinction\" = 1.7, \"merit\" = 1.0 }\n");
  r = Cli({"report", "--ascii"});
  EXPECT_EQ(r.Out.find("STANDING"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("\nHonours: distinction (cumulative GPA 1.72, at least 1.7)\n"),
            std::string::npos)
      << r.Out;
  r = Cli({"report", "--format", "json"});
  EXPECT_NE(r.Out.find("\"standing\":{\"deans_list\":null,\"deans_list_why\":null,"
                       "\"probation\":null,\"probation_why\":null}"),
            std::string::npos)
      << r.Out;
  EXPECT_NE(r.Out.find("\"honours\":\"distinction\"}"), std::string::npos) << r.Out;
  // Without [standing], report says nothing of it.
  WriteFile("degree.toml", "repeats = \"all\"\n");
  r = Cli({"report", "--format", "json"});
  EXPECT_EQ(r.Out.find("standing"), std::string::npos) << r.Out;
  EXPECT_EQ(r.Out.find("honours"), std::string::npos) << r.Out;
}

}  // namespace
