// Semester entry through the whole program: the questions and their fields, the class
// count as a signed byte, every way out with Esc, the refused course number 0, and the
// classes the list holds afterwards (read back from the saved file).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "domain/course_list.h"
#include "domain/course_record.h"
#include "runtime/console.h"
#include "support/fixture.h"
#include "support/scripted_console.h"

namespace {

// The three attributes tell question text, field cells and the one cell at the edit position
// apart.
constexpr uint8_t NormalAttr = 0x1C;
constexpr uint8_t FieldAttr = 26;
constexpr uint8_t CursorAttr = 14;
const std::string Blank(80, ' ');

// The members stand in the order the questions are asked, and the brace lists in the tests depend
// on that order.
struct ClassInput {
  std::string section, number, teacher, credits, grade, name;
};

// Types a text answer; a field typed full ends by itself, a shorter one needs Enter.
void TypeText(ScriptedConsole& sc, const std::string& text, size_t width) {
  sc.Keys(text);
  // An Enter after a full field would fall through to the next question. The credit "9" fills its
  // width of 1 and gets none, while an empty teacher is an Enter alone.
  if (text.size() < width) sc.Enter();
}

// The course number field starts at 0.00: Esc clears it before the number is typed.
void TypeNumber(ScriptedConsole& sc, const std::string& number) {
  // Enter is sent whatever the length, so the number must stay shorter than its field of six
  // cells.
  sc.Esc().Keys(number).Enter();
}

// The widths repeat those of the fields on the screen. If one differs, Enter is sent or left out
// wrongly and the later answers land in the wrong fields.
void TypeClass(ScriptedConsole& sc, const ClassInput& c) {
  TypeText(sc, c.section, 4);
  TypeNumber(sc, c.number);
  TypeText(sc, c.teacher, 25);
  TypeText(sc, c.credits, 1);
  TypeText(sc, c.grade, 2);
  TypeText(sc, c.name, 40);
}

// U, the count, the semester.
void StartEntry(ScriptedConsole& sc, const std::string& count, const std::string& semester) {
  // The count field is four cells wide and the counts used have at most three digits, so it needs
  // its Enter.
  sc.Keys("U").Keys(count).Enter();
  TypeText(sc, semester, 18);
}

CourseRecord Expected(const std::string& semester, const ClassInput& c) {
  // The list keeps 11 characters of a semester although its field takes 18, so the expected text
  // is cut the same way.
  return MakeCourse(semester.substr(0, 11), c.section, c.number, c.name, c.grade, c.credits,
                    c.teacher);
}

// A field as painted while its first key is read: the start text, pads, the cursor cell.
void ExpectField(const ScreenModel& s, int row, const std::string& start, size_t width,
                 bool editing, const std::string& what) {
  // The start text must not be longer than the width, or the unsigned subtraction wraps round.
  std::string shown = start + std::string(width - start.size(), '_');
  EXPECT_EQ(TextAt(s, 1, row, static_cast<int>(width)), shown) << what;
  // While editing, the cursor is expected on cell 1, which holds only until the first character is
  // typed. A field already answered shows the field attribute throughout.
  for (int c = 1; c <= static_cast<int>(width); ++c)
    EXPECT_EQ(AttrAt(s, c, row), editing && c == 1 ? CursorAttr : FieldAttr)
        << what << ", column " << c;
  EXPECT_EQ(RowText(s, row).substr(width), std::string(80 - width, ' ')) << what;
}

void ExpectText(const ScreenModel& s, int row, const std::string& text, const std::string& what) {
  // The rest of the row must be blank, so leftovers of an earlier screen fail here. Attributes are
  // checked under the text alone.
  EXPECT_EQ(RowText(s, row), text + std::string(80 - text.size(), ' ')) << what;
  for (int c = 1; c <= static_cast<int>(text.size()); ++c)
    EXPECT_EQ(AttrAt(s, c, row), NormalAttr) << what << ", column " << c;
}

// The samples differ where it matters: a whole and a fractional number, grades of one and two
// characters (the second ends its field without Enter), and an empty teacher.
const ClassInput Calculus{"A1", "101", "SMITH", "3", "A", "CALCULUS"};
const ClassInput Physics{"B22", "230.5", "JONES", "4", "B+", "PHYSICS"};
const ClassInput Writing{"C", "7", "", "2", "A-", "WRITING"};

}  // namespace

TEST(SemesterEntry, ThreeClassesOnAnEmptyListFollowInTheOrderEntered) {
  TempDir dir;
  ScriptedConsole sc;
  // 18 characters fill the semester field; each class keeps the first 11.
  const std::string semester = "FALL SEMESTER 2023";
  StartEntry(sc, "3", semester);
  for (const ClassInput& c : {Calculus, Physics, Writing}) TypeClass(sc, c);
  sc.Keys("S");
  EXPECT_EQ(RunProgram(sc), 0);
  // With no key left over, the program asked exactly as many questions as were scripted.
  EXPECT_EQ(sc.KeysLeft(), 0u);
  ExpectSaved(
      {Expected(semester, Calculus), Expected(semester, Physics), Expected(semester, Writing)},
      "three on an empty list");
  EXPECT_EQ(ReadCourses()[0].Semester.View(), "FALL SEMEST");
}

TEST(SemesterEntry, TwoClassesGoBehindFourAndLeaveThemAsTheyWere) {
  TempDir dir;
  std::vector<CourseRecord> old;
  for (int i = 0; i < 4; ++i)
    old.push_back(MakeCourse("SPRING 2023", "S" + std::to_string(i), std::to_string(300 + i),
                             "OLD " + std::to_string(i), "B", "3", "T"));
  old[1].Reserved[0] = 0x5A;  // kept as read
  WriteCourses(old);
  ScriptedConsole sc;
  StartEntry(sc, "2", "FALL 2023");
  TypeClass(sc, Physics);
  TypeClass(sc, Calculus);
  sc.Keys("s");
  EXPECT_EQ(RunProgram(sc), 0);
  std::vector<CourseRecord> want = old;
  want.push_back(Expected("FALL 2023", Physics));
  want.push_back(Expected("FALL 2023", Calculus));
  ExpectSaved(want, "two behind four");
}

TEST(SemesterEntry, ScreensShowEveryQuestionAndFieldInPlace) {
  TempDir dir;
  ScriptedConsole sc;
  // Index of the shot at which each field reads its first key.
  const size_t countAt = 1;
  // One shot is taken per key read, so KeysLeft before the run is the index of the shot that
  // awaits the next key queued. U is 0, the digit 1 and Enter 2, which makes semesterAt 3.
  sc.Keys("U").Keys("1").Enter();
  const size_t semesterAt = sc.KeysLeft();
  TypeText(sc, "FALL 2023", 18);

  struct Question {
    int row;  // the field's row; the question stands above it
    const char* text;
    size_t width;
    const char* start;     // shown when the field is first asked
    std::string answered;  // shown once the answer is in
  };
  const Question questions[] = {
      {4, "CLASS SECTION NAME?", 4, "", "A1"},
      {7, "COURSE NUMBER?", 6, "0.00", "   101"},
      {10, "TEACHER?", 25, "", "SMITH"},
      {13, "NUMBER OF CREDITS?", 1, "", "3"},
      {16, "NOW ENTER YOUR GRADE (IN LETTER FORM)", 2, "", "A"},
      {19, "NOW PLEASE ENTER THE FULL COURSE NAME", 40, "", "CALCULUS"},
  };
  std::vector<size_t> askedAt;
  for (const Question& q : questions) {
    askedAt.push_back(sc.KeysLeft());
    // The number is padded to "   101" in the table because that is how it is shown; typing needs
    // the bare digits and the Esc that clears 0.00.
    if (q.row == 7)
      TypeNumber(sc, "101");
    else
      TypeText(sc, q.answered, q.width);
  }
  size_t menuAt = sc.KeysLeft();
  sc.Keys("QY");
  EXPECT_EQ(RunProgram(sc), 0);
  ASSERT_GT(sc.Shots.size(), menuAt);

  const ScreenModel& count = sc.Shots[countAt].Screen;
  ExpectText(count, 1, "HOW MANY CLASSES FOR THIS SEMESTER?", "count");
  ExpectField(count, 2, "0", 4, true, "count field");
  for (int r = 3; r <= 25; ++r) EXPECT_EQ(RowText(count, r), Blank) << "count, row " << r;

  const ScreenModel& sem = sc.Shots[semesterAt].Screen;
  ExpectText(sem, 1, "HOW MANY CLASSES FOR THIS SEMESTER?", "semester");
  EXPECT_EQ(TextAt(sem, 1, 2, 4), "   1") << "the count as typed, right-aligned";
  ExpectText(sem, 3, "WHAT SEMESTER (ALSO INCLUDE THE YEAR)?", "semester");
  EXPECT_EQ(RowText(sem, 4), Blank);
  ExpectField(sem, 5, "", 18, true, "semester field");

  // Screen k is taken as question k awaits its first key: questions before k show their answers, k
  // shows its start text with the cursor, and those after k have not been drawn.
  for (size_t k = 0; k < std::size(questions); ++k) {
    const ScreenModel& s = sc.Shots[askedAt[k]].Screen;
    std::string what = std::string("at ") + questions[k].text;
    ExpectText(s, 1, "PLEASE ANSWER THE FOLLOWING QUESTIONS:", what);
    EXPECT_EQ(RowText(s, 2), Blank) << what;
    for (size_t j = 0; j < std::size(questions); ++j) {
      const Question& q = questions[j];
      // At the third screen, for instance, rows 12 and 13 must still be blank because the credits
      // have not been asked.
      if (j > k) {
        EXPECT_EQ(RowText(s, q.row - 1), Blank) << what << ": not yet asked " << q.text;
        EXPECT_EQ(RowText(s, q.row), Blank) << what;
        continue;
      }
      ExpectText(s, q.row - 1, q.text, what);
      if (j == k)
        ExpectField(s, q.row, q.start, q.width, true, what);
      else
        ExpectField(s, q.row, q.answered, q.width, false, what + ", earlier answer");
      EXPECT_EQ(RowText(s, q.row + 1), Blank) << what;
    }
  }
  EXPECT_TRUE(IsMainMenu(sc.Shots[menuAt].Screen)) << "no closing message";
}

// As a signed byte 128 becomes -128, 200 becomes -56 and 255 becomes -1. They are below 1, so
// entry ends as it does for 0.
TEST(SemesterEntry, CountIsASignedByteAndOnlyOneTo127GoOn) {
  struct Case {
    const char* count;
    bool asksSemester;
  };
  const Case cases[] = {{"0", false},   {"128", false}, {"200", false},
                        {"255", false}, {"1", true},    {"127", true}};
  for (const Case& k : cases) {
    TempDir dir;
    WriteCourses({MakeCourse("OLD", "X", "5", "KEPT", "A", "1")});
    ScriptedConsole sc;
    sc.Keys("U").Keys(k.count).Enter();
    size_t nextAt = sc.KeysLeft();
    // Esc leaves the semester field when it is asked, and is an unknown key at the menu.
    sc.Esc().Keys("S");
    EXPECT_EQ(RunProgram(sc), 0) << k.count;
    ASSERT_GT(sc.Shots.size(), nextAt) << k.count;
    const ScreenModel& next = sc.Shots[nextAt].Screen;
    if (k.asksSemester) {
      EXPECT_EQ(TextAt(next, 1, 3, 38), "WHAT SEMESTER (ALSO INCLUDE THE YEAR)?") << k.count;
    } else {
      EXPECT_TRUE(IsMainMenu(next)) << k.count << ": back to the menu at once";
    }
    // Neither way out adds a class, so the one stored before is saved unchanged.
    ExpectSaved({MakeCourse("OLD", "X", "5", "KEPT", "A", "1")}, k.count);
  }
}

// 127 is the largest signed byte, so a counter of that size cannot step past it to end a loop. The
// menu shot and the saved list show that entry stops after the last class.
TEST(SemesterEntry, Count127AsksFor127Classes) {
  TempDir dir;
  ScriptedConsole sc;
  StartEntry(sc, "127", "FALL 2023");
  std::vector<CourseRecord> want;
  for (int i = 1; i <= 127; ++i) {
    ClassInput c{"S", std::to_string(i), "", "3", "B", "CLASS " + std::to_string(i)};
    TypeClass(sc, c);
    want.push_back(Expected("FALL 2023", c));
  }
  size_t menuAt = sc.KeysLeft();
  sc.Keys("S");
  EXPECT_EQ(RunProgram(sc), 0);
  EXPECT_TRUE(IsMainMenu(sc.Shots[menuAt].Screen));
  ExpectSaved(want, "127 classes");
}

// Records in use and records in the list at every key read: a class left early must have
// been released by the time the menu asks again.
struct CountingConsole : ScriptedConsole {
  std::vector<std::pair<size_t, size_t>> InUse;
  KeyEvent ReadKey() override {
    // The pair is noted before the key is taken, so InUse has the same indexes as the shots and
    // menuAt serves for both.
    InUse.emplace_back(LiveCourseRecords(), CourseCount());
    return ScriptedConsole::ReadKey();
  }
};

TEST(SemesterEntry, EscLeavesFromWhereItIsPressedKeepingEarlierClasses) {
  struct Case {
    const char* what;
    int count;
    int completed;  // classes fully typed before the Esc
    int escAt;      // 0 count, 1 semester, 2 section, 3 course number
    size_t kept;    // new classes in the list afterwards
  };
  const Case cases[] = {
      {"Esc twice on the count", 2, 0, 0, 0},
      {"Esc on the semester", 2, 0, 1, 0},
      {"Esc on the first section", 2, 0, 2, 0},
      {"Esc twice on the first course number", 1, 0, 3, 0},
      {"Esc on the third section of five", 5, 2, 2, 2},
      {"Esc twice on the second course number", 3, 1, 3, 1},
  };
  // Classes are typed from the front of this array and the kept ones are expected in the same
  // order, so completed and kept may not exceed 3.
  const ClassInput inputs[] = {Calculus, Physics, Writing};
  for (const Case& k : cases) {
    TempDir dir;
    CourseRecord old = MakeCourse("OLD", "X", "5", "KEPT", "A", "1");
    WriteCourses({old});
    CountingConsole sc;
    sc.Keys("U");
    // Zero stands for a case without a field that needs two Escs. It cannot be mistaken for a real
    // position, because key 0 is the U at the menu.
    size_t firstEscAt = 0;
    if (k.escAt == 0) {
      firstEscAt = sc.KeysLeft();
      sc.Esc().Esc();  // the first clears the 0, the second leaves
    } else {
      sc.Keys(std::to_string(k.count)).Enter();
      if (k.escAt == 1) {
        // The semester and section fields start empty, so a single Esc leaves them; the count and
        // the course number start with a value that the first Esc only clears.
        sc.Esc();
      } else {
        TypeText(sc, "FALL 2023", 18);
        for (int i = 0; i < k.completed; ++i) TypeClass(sc, inputs[i]);
        if (k.escAt == 2) {
          sc.Esc();
        } else {
          // The section is answered first, so the Esc leaves a class that is already partly filled
          // in.
          TypeText(sc, "Q1", 4);
          firstEscAt = sc.KeysLeft();
          sc.Esc().Esc();
        }
      }
    }
    size_t menuAt = sc.KeysLeft();
    sc.Keys("S");
    EXPECT_EQ(RunProgram(sc), 0) << k.what;
    ASSERT_GT(sc.Shots.size(), menuAt) << k.what;
    EXPECT_TRUE(IsMainMenu(sc.Shots[menuAt].Screen)) << k.what << ": no further question";
    ASSERT_GT(sc.InUse.size(), menuAt);
    // A class dropped halfway but not released would be counted as in use without being in the
    // list, and the first number would exceed the second.
    EXPECT_EQ(sc.InUse[menuAt].first, sc.InUse[menuAt].second) << k.what << ": a record leaked";
    if (firstEscAt != 0) {
      // After the first Esc the field is empty and still being edited.
      const ScreenModel& cleared = sc.Shots[firstEscAt + 1].Screen;
      int row = k.escAt == 0 ? 2 : 7;
      size_t width = k.escAt == 0 ? 4 : 6;
      ExpectField(cleared, row, "", width, true, std::string(k.what) + ", first Esc");
    }
    std::vector<CourseRecord> want{old};
    // For the third section of five, two classes were completed, so the old class is followed by
    // Calculus and Physics.
    for (size_t i = 0; i < k.kept; ++i) want.push_back(Expected("FALL 2023", inputs[i]));
    ExpectSaved(want, k.what);
  }
}

TEST(SemesterEntry, CreditsEndAtTheirFirstCharacter) {
  TempDir dir;
  ScriptedConsole sc;
  StartEntry(sc, "1", "FALL 2023");
  TypeText(sc, "A1", 4);
  TypeNumber(sc, "101");
  TypeText(sc, "SMITH", 25);
  // No Enter follows. If the field waited for one, the shot at gradeAt would still show the
  // credits being edited.
  sc.Keys("9");
  size_t gradeAt = sc.KeysLeft();
  sc.Keys("A").Enter().Keys("ART").Enter().Keys("S");
  EXPECT_EQ(RunProgram(sc), 0);
  const ScreenModel& s = sc.Shots[gradeAt].Screen;
  EXPECT_EQ(TextAt(s, 1, 15, 37), "NOW ENTER YOUR GRADE (IN LETTER FORM)");
  ExpectField(s, 13, "9", 1, false, "credits, ended by the 9");
  ExpectField(s, 16, "", 2, true, "grade asked next");
  ExpectSaved({Expected("FALL 2023", {"A1", "101", "SMITH", "9", "A", "ART"})}, "credits 9");
}

TEST(SemesterEntry, CourseNumberZeroIsRefusedAndAskedAgainInPlace) {
  struct Case {
    const char* what;
    // Here 27 is Esc, which clears the 0.00 before typing, and 13 is Enter.
    std::vector<uint8_t> zeroKeys;  // keys that end the field with the value 0
  };
  const Case cases[] = {
      {"Enter on the 0.00 shown", {13}},
      {"0 typed", {27, '0', 13}},
      {"0.000 typed", {27, '0', '.', '0', '0', '0', 13}},
  };
  for (const Case& k : cases) {
    TempDir dir;
    ScriptedConsole sc;
    StartEntry(sc, "1", "FALL 2023");
    TypeText(sc, "A1", 4);
    for (uint8_t key : k.zeroKeys) sc.Key(key);
    // In the first case 3 keys give the count, 10 the semester, 3 the section and 1 the zero, so
    // againAt is 17.
    size_t againAt = sc.KeysLeft();
    TypeNumber(sc, "101");
    size_t teacherAt = sc.KeysLeft();
    TypeText(sc, "SMITH", 25);
    TypeText(sc, "3", 1);
    TypeText(sc, "A", 2);
    TypeText(sc, "CALCULUS", 40);
    sc.Keys("S");
    EXPECT_EQ(RunProgram(sc), 0) << k.what;
    EXPECT_EQ(sc.BeepCount(), 1u) << k.what;
    ASSERT_EQ(sc.Tones.size(), 1u) << k.what;
    // The tone carries the number of keys read when it sounded. Equal to againAt, it came after
    // the Enter that ended the zero and before any key of the new answer.
    EXPECT_EQ(sc.Tones[0].KeysRead, againAt) << k.what << ": the beep ends the zero answer";
    // Asked again as at first: 0.00, the edit position on its first cell, nothing below.
    const ScreenModel& again = sc.Shots[againAt].Screen;
    ExpectField(again, 7, "0.00", 6, true, std::string(k.what) + ", asked again");
    // The teacher question stands on row 9, above its field on row 10, so a blank row shows that
    // entry has not moved on.
    EXPECT_EQ(RowText(again, 9), Blank) << k.what << ": the teacher is not asked yet";
    EXPECT_EQ(TextAt(sc.Shots[teacherAt].Screen, 1, 9, 8), "TEACHER?") << k.what;
    ExpectSaved({Expected("FALL 2023", Calculus)}, k.what);
  }
}

TEST(SemesterEntry, EscAfterARefusedZeroAddsNothing) {
  TempDir dir;
  ScriptedConsole sc;
  StartEntry(sc, "1", "FALL 2023");
  TypeText(sc, "A1", 4);
  // Enter accepts the 0.00 and is refused. The field then starts at 0.00 again, so it takes one
  // Esc to clear it and another to leave.
  sc.Enter().Esc().Esc().Keys("S");
  EXPECT_EQ(RunProgram(sc), 0);
  // The single beep belongs to the refused zero; leaving with Esc makes no sound.
  EXPECT_EQ(sc.BeepCount(), 1u);
  ExpectSaved({CourseRecord{}}, "nothing but the empty head");
}

TEST(SemesterEntry, AFailedWriteOnAClassScreenDropsThatClassOnly) {
  TempDir dir;
  ScriptedConsole sc;
  StartEntry(sc, "3", "FALL 2023");
  TypeClass(sc, Calculus);
  // The second class's questions are written while the writes fail.
  sc.FailFrom = sc.KeysLeft();
  TypeText(sc, Physics.section, 4);
  TypeNumber(sc, Physics.number);
  TypeText(sc, Physics.teacher, 25);
  TypeText(sc, Physics.credits, 1);
  TypeText(sc, Physics.grade, 2);
  // The failing stretch ends at the name, before the class is complete. The class is still
  // dropped, so writes that work again do not cancel the earlier failure.
  sc.FailUntil = sc.KeysLeft();
  TypeText(sc, Physics.name, 40);
  // This index counts every key of the second class: its remaining answers are still read after
  // the failure, and only then does the menu return.
  size_t menuAt = sc.KeysLeft();
  sc.Keys("S");
  EXPECT_EQ(RunProgram(sc), 0);
  ASSERT_GT(sc.Shots.size(), menuAt);
  EXPECT_TRUE(IsMainMenu(sc.Shots[menuAt].Screen)) << "the third class is not asked";
  ExpectSaved({Expected("FALL 2023", Calculus)}, "the class before the failure stays");
}

TEST(SemesterEntry, AFailedWriteOnTheOpeningScreenEndsTheProgram) {
  struct Case {
    const char* what;
    size_t from;  // the key after which writes fail
  };
  // Keys: U, 1, Enter (count), FALL, Enter (semester), then a class.
  const Case cases[] = {
      {"the count question", 0},
      {"the semester question", 2},
      {"the line after the semester", 7},
  };
  // Counted from 0, U is key 0, the count's Enter is key 2 and the semester's Enter is key 7. Each
  // starting point is thus the key just before the named text is written.
  for (const Case& k : cases) {
    TempDir dir;
    ScriptedConsole sc;
    sc.FailFrom = k.from;
    StartEntry(sc, "1", "FALL");
    // These keys and the QY after them are spare and would be read only if entry went on.
    TypeClass(sc, Calculus);
    sc.Keys("QY");
    // A failure on this screen ends the run with code 5, whereas one on a class screen drops the
    // class and returns to the menu.
    EXPECT_EQ(RunProgram(sc), 5) << k.what;
    // The script sets no end to the failing writes, so the fault is cleared here before the next
    // case starts.
    SetOutputFault(0);
    // Key number k.from is the last one read, which makes k.from + 1 keys in all.
    EXPECT_EQ(sc.KeysRead, k.from + 1) << k.what << ": nothing more is asked";
  }
}
