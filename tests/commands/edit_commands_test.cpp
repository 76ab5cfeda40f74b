// add, change and remove, in-process on data files in a fresh directory: the same file
// bytes as the screens give for the same edit, the class a key names, every refusal
// leaving the file as it was, the dry run, and texts typed in an 8-bit locale.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "domain/course_record.h"
#include "support/command_run.h"
#include "support/fixture.h"
#include "support/scripted_console.h"

namespace {

// A text answer: a field typed full ends by itself, a shorter one needs Enter.
void TypeText(ScriptedConsole& sc, const std::string& text, size_t width) {
  sc.Keys(text);
  if (text.size() < width) sc.Enter();
}

// One class through semester entry (U), then S.
void ScreensAdd(ScriptedConsole& sc, const std::vector<std::string>& v) {
  sc.Keys("U1").Enter();
  TypeText(sc, v[0], 18);  // semester
  TypeText(sc, v[1], 4);   // section
  sc.Esc().Keys(v[2]).Enter();
  TypeText(sc, v[3], 25);  // teacher
  TypeText(sc, v[4], 1);   // credits
  TypeText(sc, v[5], 2);   // grade
  TypeText(sc, v[6], 40);  // name
}

// One field of the class S1:102 changed through the change menu (C, the field's key, C in
// the browse, the key, then the value typed into the emptied field); the menu left with Q.
struct ScreenChange {
  char MenuKey;
  std::string Typed;
  size_t Width;
};
void ScreensChange(ScriptedConsole& sc, const std::vector<ScreenChange>& changes) {
  sc.Keys("C");
  for (const ScreenChange& c : changes) {
    sc.Key(static_cast<uint8_t>(c.MenuKey)).Keys("C").Esc().Keys("102").Enter().Keys("S1").Enter();
    sc.Esc();
    TypeText(sc, c.Typed, c.Width);
  }
  sc.Keys("Q");
}

// The class of number and section deleted through D; the notice dismissed.
void ScreensRemove(ScriptedConsole& sc, const std::string& number, const std::string& section) {
  sc.Keys("D").Keys("D").Esc().Keys(number).Enter().Keys(section);
  if (section.size() < 4) sc.Enter();
  sc.Keys("x");
}

// The data file after the screens, and after the command, from the same start.
std::string AfterScreens(const std::vector<CourseRecord>& start,
                         void (*type)(ScriptedConsole&, const void*), const void* what) {
  TempDir dir;
  if (!start.empty()) WriteCourses(start);
  ScriptedConsole sc;
  type(sc, what);
  sc.Keys("S");
  EXPECT_EQ(RunProgram(sc), 0);
  EXPECT_EQ(sc.KeysLeft(), 0u);
  EXPECT_EQ(sc.BeepCount(), 0u);
  return ReadFile("GRDBK2");
}

std::string AfterCommand(const std::vector<CourseRecord>& start,
                         const std::vector<std::string>& args) {
  TempDir dir;
  if (!start.empty()) WriteCourses(start);
  const CliRun run = Cli(args);
  EXPECT_EQ(run.Status, 0) << run.Err;
  return ReadFile("GRDBK2");
}

// A class taken out as the only one: the head keeps its texts behind course number 0.
std::vector<CourseRecord> EmptiedHead() {
  CourseRecord r = ClassNo(7);
  r.CourseNumber = Number("0");
  return {r};
}

TEST(EditCommands, GiveTheBytesTheScreensGiveForTheSameEdit) {
  struct Case {
    const char* what;
    std::vector<CourseRecord> start;
    std::vector<std::string> args;
    std::vector<std::string> added;         // through U
    std::vector<ScreenChange> changes;      // through C, of S1:102
    std::vector<std::string> removed = {};  // number, section, through D
  };
  const std::vector<std::string> newClass = {"SPRING 2025", "CS", "450",       "SMITH",
                                             "3",           "A-", "ALGORITHMS"};
  const std::vector<std::string> addArgs = {"add",    "SPRING 2025", "CS:450",    "3",    "A-",
                                            "--name", "ALGORITHMS",  "--teacher", "SMITH"};
  const Case cases[] = {
      {"add behind three", Classes(3), addArgs, newClass, {}},
      {"add to a new file", {}, addArgs, newClass, {}},
      {"add in place of an emptied head", EmptiedHead(), addArgs, newClass, {}},
      {"add with no teacher nor name",
       Classes(2),
       {"add", "FALL 2025", "X:7", "4", "B"},
       {"FALL 2025", "X", "7", "", "4", "B", ""},
       {}},
      // Shorter texts than the old ones leave the old bytes behind their length, as the
      // field editor does.
      {"change the teacher",
       Classes(3),
       {"change", "S1:102", "--teacher", "LEE"},
       {},
       {{'T', "LEE", 25}}},
      {"change every field",
       Classes(3),
       {"change", "FALL 201", "S1:102", "--name", "ART", "--credits", "4", "--grade", "A",
        "--semester", "FALL 9", "--teacher", "X", "--number", "230.5", "--section", "S1"},
       {},
       {{'A', "ART", 40},
        {'R', "4", 1},
        {'G', "A", 2},
        {'S', "FALL 9", 11},
        {'T', "X", 25},
        {'U', "230.5", 6}}},
      {"remove the first", Classes(3), {"remove", "S0:101"}, {}, {}, {"101", "S0"}},
      {"remove the middle", Classes(3), {"remove", "FALL 201", "S1:102"}, {}, {}, {"102", "S1"}},
      {"remove the last", Classes(3), {"remove", "S2:103"}, {}, {}, {"103", "S2"}},
      {"remove the only class", Classes(1), {"remove", "S0:101"}, {}, {}, {"101", "S0"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const std::string screens = AfterScreens(
        k.start,
        [](ScriptedConsole& sc, const void* p) {
          const Case& c = *static_cast<const Case*>(p);
          if (!c.added.empty()) ScreensAdd(sc, c.added);
          if (!c.changes.empty()) ScreensChange(sc, c.changes);
          if (!c.removed.empty()) ScreensRemove(sc, c.removed[0], c.removed[1]);
        },
        &k);
    EXPECT_EQ(AfterCommand(k.start, k.args), screens);
  }
}

// A change of the course number is kept where the screens could not reach it again
// through C (1000 and up), as an import stores it; the class is then found by it.
TEST(EditCommands, ALongCourseNumberIsStoredAndFoundAgain) {
  TempDir dir;
  WriteCourses(Classes(2));
  ASSERT_EQ(Cli({"change", "S1:102", "--number", "4500"}).Status, 0);
  const CliRun removed = Cli({"remove", "S1:4500"});
  EXPECT_EQ(removed.Status, 0) << removed.Err;
  EXPECT_EQ(ReadFile("GRDBK2"), FileImage(Classes(1)));
}

TEST(EditCommands, EveryRefusalNamesEachProblemAndWritesNothing) {
  std::vector<CourseRecord> start = Classes(3);
  start.push_back(MakeCourse("SPRING 2024", "S1", "102", "RETAKE", "A", "3"));
  struct Case {
    std::vector<std::string> args;
    int status;
    std::vector<std::string> messages;  // each on its own line of the errors
  };
  const Case cases[] = {
      {{"add", "SUMMER II 2022", "CSCI0:0", "33", "ABC", "--name", std::string(41, 'x'),
        "--teacher", std::string(26, 't')},
       1,
       {"grades: SEMESTER: longer than 11 characters", "grades: SECTION: longer than 4 characters",
        "grades: NUMBER: the course number 0 is not allowed (0 marks an empty list)",
        "grades: CREDITS: credits 33 are above 9: the data file holds one digit (0 to 9)",
        "grades: GRADE: longer than 2 characters", "grades: --teacher: longer than 25 characters",
        "grades: --name: longer than 40 characters"}},
      {{"add", "FALL 2025", "CS101", "3", "A"}, 1, {"'CS101' is not SECTION:NUMBER"}},
      {{"add", "FALL 2025", "CS:1e99", "3", "A"}, 1, {"grades: NUMBER: the course number"}},
      {{"add", "FALL 2025", "CS:abc", "3", "A"}, 1, {"grades: NUMBER: \"abc\" is not a number"}},
      {{"add", "FALL 2025", "CS:101", "3", "\xE2\x82\xAC"},
       1,
       {"grades: GRADE: character 1: the character U+20AC has no code page 437 glyph"}},
      {{"add", "FALL 2025", "CS:101", "3"}, 2, {"add needs GRADE"}},
      // The semester left out where two classes carry the key: both listed.
      {{"change", "S1:102", "--grade", "A"},
       1,
       {"grades: S1:102 names 2 classes; give the semester first, as in '\"FALL 201\" S1:102':",
        "  FALL 201 S1:102 (COURSE 1)", "  SPRING 2024 S1:102 (RETAKE)"}},
      {{"remove", "FALL 2030", "S1:102"},
       1,
       {"grades: no class FALL 2030 S1:102 in GRDBK2; S1:102 is in 'FALL 201', 'SPRING 2024'"}},
      {{"remove", "s1:102"}, 1, {"grades: no class s1:102 in GRDBK2"}},
      {{"change", "S0:101"}, 2, {"change needs a new value"}},
      {{"change", "S0:101", "--number", "0"},
       1,
       {"grades: --number: the course number 0 is not allowed"}},
      {{"change", "S0:101", "--credits", "10", "--section", "TOOLONG"},
       1,
       {"grades: --section: longer than 4 characters",
        "grades: --credits: credits 10 are above 9: the data file holds one digit (0 to 9)"}},
      {{"remove", "A", "B", "S0:101"}, 2, {"remove takes no further argument 'S0:101'"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.args[0] + " " + k.args[1]);
    TempDir dir;
    WriteCourses(start);
    const std::string before = ReadFile("GRDBK2");
    const CliRun run = Cli(k.args);
    EXPECT_EQ(run.Status, k.status) << run.Err;
    EXPECT_TRUE(run.Out.empty()) << run.Out;
    size_t at = 0;
    for (const std::string& m : k.messages) {
      const size_t found = run.Err.find(m, at);
      EXPECT_NE(found, std::string::npos) << "no '" << m << "' in order in\n" << run.Err;
      if (found != std::string::npos) at = found + m.size();
    }
    EXPECT_EQ(ReadFile("GRDBK2"), before);
    EXPECT_EQ(DirectoryNames(), std::vector<std::string>{"GRDBK2"});
  }
}

TEST(EditCommands, TheSemesterTellsTheAttemptsApart) {
  TempDir dir;
  std::vector<CourseRecord> start = Classes(3);
  start.push_back(MakeCourse("SPRING 2024", "S1", "102", "RETAKE", "A", "3"));
  WriteCourses(start);
  const CliRun run = Cli({"change", "SPRING 2024", "S1:102", "--grade", "B+"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Err,
            "grades: changed SPRING 2024 S1:102 (RETAKE): grade \"A\" -> \"B+\"; GRDBK2 now holds "
            "4 classes\n");
  start[3].Grade.Assign("B+");
  ExpectSaved(start);
  ASSERT_EQ(Cli({"remove", "FALL 201", "S1:102"}).Status, 0);
  start.erase(start.begin() + 1);
  ExpectSaved(start);
}

TEST(EditCommands, ADryRunShowsTheEditAndWritesNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const Case cases[] = {
      {{"add", "FALL 2025", "CS:101", "3", "W", "--name", "ART", "--dry-run"},
       "would add FALL 2025 CS:101 (ART): credits \"3\", grade \"W\"\n"},
      {{"change", "S1:102", "--grade", "A", "--number", "230.50", "--dry-run"},
       "would change FALL 201 S1:102 (COURSE 1): course_number 102 -> 230.5, grade \"B\" -> "
       "\"A\"\n"},
      {{"remove", "--dry-run", "S2:103"}, "would remove FALL 202 S2:103 (COURSE 2)\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.args[0]);
    TempDir dir;
    WriteCourses(Classes(3));
    const std::string before = ReadFile("GRDBK2");
    const CliRun run = Cli(k.args);
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, k.out);
    EXPECT_NE(run.Err.find("nothing written"), std::string::npos) << run.Err;
    EXPECT_EQ(ReadFile("GRDBK2"), before);
  }
  // A grade the G screen does not count is warned of, as the import warns.
  TempDir dir;
  const CliRun run = Cli({"add", "FALL 2025", "CS:101", "x", "W", "--dry-run"});
  EXPECT_NE(run.Err.find("warning: grade"), std::string::npos) << run.Err;
  EXPECT_NE(run.Err.find("warning: credits"), std::string::npos) << run.Err;
  EXPECT_FALSE(FileExists("GRDBK2"));
}

// LC_CTYPE set for a scope, then given back as it was: whether the locale is there.
class CtypeScope {
 public:
  explicit CtypeScope(const char* Name) : old_(std::setlocale(LC_CTYPE, nullptr)) {
    ok_ = std::setlocale(LC_CTYPE, Name) != nullptr;
  }
  ~CtypeScope() { std::setlocale(LC_CTYPE, old_.c_str()); }
  bool Ok() const { return ok_; }

 private:
  std::string old_;
  bool ok_;
};

// é is 0x82 in code page 437, whether typed in UTF-8 or in Latin-1; ø has no byte there.
TEST(EditCommands, TextsTypedInTheLocaleAreStoredInCodePage437) {
  struct Case {
    const char* locale;
    std::string name;
    bool taken;
  };
  const Case cases[] = {
      {"C.UTF-8", "CAF\xC3\xA9", true},
      {"en_US.ISO-8859-1", "CAF\xE9", true},
      {"en_US.ISO-8859-1", "\xF8L", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.locale + (" " + k.name));
    CtypeScope scope(k.locale);
    ASSERT_TRUE(scope.Ok()) << "the locale " << k.locale << " is missing (localedef)";
    ScopedEnv lcAll("LC_ALL", k.locale);  // the command takes the environment's
    TempDir dir;
    const CliRun run = Cli({"add", "FALL 2025", "CS:101", "3", "A", "--name", k.name});
    EXPECT_EQ(run.Status, k.taken ? 0 : 1) << run.Err;
    if (k.taken) {
      ExpectSaved({MakeCourse("FALL 2025", "CS", "101", "CAF\x82", "A", "3")});
    } else {
      EXPECT_NE(run.Err.find("--name: character 1: a character without a code page 437 glyph"),
                std::string::npos)
          << run.Err;
      EXPECT_FALSE(FileExists("GRDBK2"));
    }
  }
}

}  // namespace
