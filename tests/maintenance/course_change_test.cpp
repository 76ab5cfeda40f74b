// The change menu and the change of one field, through the whole program: the menu and
// its keys, each of the seven fields edited in place, which class a key names, the
// refused course numbers, every way that changes nothing, and the menu as a loop.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "domain/course_record.h"
#include "runtime/console.h"
#include "support/fixture.h"
#include "support/scripted_console.h"

namespace {

constexpr uint8_t NormalAttr = 0x1C;
constexpr uint8_t HotKeyAttr = 0x0E;
constexpr uint8_t FieldAttr = 26;
constexpr uint8_t CursorAttr = 14;
const std::string Blank(80, ' ');
const std::string ChangePrompt = "PRESS ANY KEY TO CONTINUE VIEWING OR <C> TO CHANGE OR <ESC>";
const std::string NoMatch = "NO MATCH FOUND...IT DOES NOT EXIST!!.....PRESS ANY KEY";

bool IsChangeMenu(const ScreenModel& s) {
  return TextAt(s, 1, 2, 45) == "WHICH OF THE FOLLOWING DO YOU WISH TO CHANGE?";
}

// C at the main menu, the field's key, the key that ends the browse, then the course
// number (its field shows 0.00: Esc clears it) and the section of the class.
void TypeLookup(ScriptedConsole& sc, char menuKey, const std::string& browse,
                const std::string& number, const std::string& section) {
  sc.Key(static_cast<uint8_t>(menuKey)).Keys(browse).Esc().Keys(number).Enter().Keys(section);
  if (section.size() < 4) sc.Enter();
}

}  // namespace

TEST(ChangeMenu, DrawsTwoColumnsWithHotKeyLetters) {
  TempDir dir;
  ScriptedConsole sc;
  sc.Keys("CQQY");
  EXPECT_EQ(RunProgram(sc), 0);
  ASSERT_GE(sc.Shots.size(), 2u);
  const ScreenModel& s = sc.Shots[1].Screen;
  struct Row {
    int row;
    const char* text;
    std::vector<int> hot;  // hot-key columns
  };
  const Row rows[] = {
      {2, "WHICH OF THE FOLLOWING DO YOU WISH TO CHANGE?", {}},
      {4, "COURSE SECTION NAME    COURSE NUMBER ", {2, 26}},
      {6, "NUMBER OF CREDITS      TEACHER NAME", {12, 24}},
      {8, "GRADE                  COURSE NAME ", {1, 32}},
      {10, "SEMESTER               VIEW EXTENDED LISTING", {1, 29}},
      {12, "VIEW REGULAR LISTING   QUIT", {1, 24}},
  };
  for (int r = 1; r <= 25; ++r) {
    std::string want = Blank;
    const Row* row = nullptr;
    for (const Row& x : rows)
      if (x.row == r) row = &x;
    if (row != nullptr) want.replace(0, std::strlen(row->text), row->text);
    EXPECT_EQ(RowText(s, r), want) << "row " << r;
    if (row == nullptr) continue;
    for (int c = 1; c <= static_cast<int>(std::strlen(row->text)); ++c) {
      bool hot = false;
      for (int h : row->hot) hot = hot || h == c;
      EXPECT_EQ(AttrAt(s, c, r), hot ? HotKeyAttr : NormalAttr) << "row " << r << " col " << c;
    }
  }
  EXPECT_EQ(s.Col, 1);
  EXPECT_EQ(s.Row, 14);
  EXPECT_EQ(s.TextAttr, NormalAttr) << "the menu leaves the normal colours";
  EXPECT_TRUE(IsMainMenu(sc.Shots[2].Screen)) << "Q leaves the change menu";
}

TEST(ChangeMenu, EachFieldIsEditedInPlaceFromItsCurrentValue) {
  struct Case {
    char menuKey;
    bool extended;  // the browse shows the extended layout
    const char* browse;
    const char* prompt;
    int col;
    size_t width;
    const char* shown;  // the current value as the field starts
    std::vector<uint8_t> typed;
    std::function<void(CourseRecord&)> change;
  };
  const Case cases[] = {
      {'T',
       true,
       "C",
       "PLEASE ENTER NEW TEACHERS NAME:       ",
       39,
       25,
       "TEACHER 1",
       {27, 'J', 'O', 'N', 'E', 'S', 13},
       [](CourseRecord& r) { r.Teacher.Assign("JONES"); }},
      {'a',
       true,
       "c",
       "PLEASE ENTER THE NEW COURSE NAME:    ",
       38,
       40,
       "COURSE 1",
       {27, 'A', 'L', 'G', 'E', 'B', 'R', 'A', 13},
       [](CourseRecord& r) { r.CourseName.Assign("ALGEBRA"); }},
      // One credit typed into the emptied field fills it and ends the edit.
      {'R',
       false,
       "C",
       "PLEASE ENTER THE NEW AMOUNT OF CREDITS:   ",
       43,
       1,
       "3",
       {27, '4'},
       [](CourseRecord& r) { r.Credits.Assign("4"); }},
      // Typed over the current value in overwrite mode.
      {'O',
       false,
       "c",
       "PLEASE ENTER THE NEW SECTION NAME:   ",
       38,
       4,
       "S1",
       {'X', 13},
       [](CourseRecord& r) { r.Section.Assign("X1"); }},
      {'U',
       false,
       "C",
       "PLEASE ENTER NEW COURSE NUMBER:   ",
       35,
       6,
       "102.00",
       {27, '2', '3', '0', '.', '5', 13},
       [](CourseRecord& r) { r.CourseNumber = Number("230.5"); }},
      // The second character, typed past the one-letter grade, fills the field.
      {'g',
       false,
       "C",
       "PLEASE ENTER THE NEW GRADE:        ",
       36,
       2,
       "B",
       {'A', '+'},
       [](CourseRecord& r) { r.Grade.Assign("A+"); }},
      {'S',
       false,
       "C",
       "PLEASE ENTER NEW SEMESTER AND YEAR:    ",
       40,
       11,
       "FALL 201",
       {27, 'S', 'P', 'R', 'I', 'N', 'G', ' ', '2', '0', '2', '4'},
       [](CourseRecord& r) { r.Semester.Assign("SPRING 2024"); }},
  };
  for (const Case& k : cases) {
    TempDir dir;
    std::vector<CourseRecord> classes = Classes(3);
    WriteCourses(classes);
    ScriptedConsole sc;
    sc.Keys("C");
    size_t browseAt = sc.KeysLeft() + 1;
    TypeLookup(sc, k.menuKey, k.browse, "102", "S1");
    size_t editAt = sc.KeysLeft();
    for (uint8_t key : k.typed) sc.Key(key);
    size_t menuAt = sc.KeysLeft();
    sc.Keys("QS");
    std::string what = std::string("key ") + k.menuKey;

    EXPECT_EQ(RunProgram(sc), 0) << what;
    EXPECT_EQ(sc.KeysLeft(), 0u) << what;
    EXPECT_EQ(sc.BeepCount(), 0u) << what;
    ASSERT_GT(sc.Shots.size(), menuAt) << what;

    const ScreenModel& browse = sc.Shots[browseAt].Screen;
    EXPECT_EQ(TextAt(browse, 1, 1, 10), k.extended ? "CLASS NAME" : "SEMESTER  ") << what;
    EXPECT_EQ(TextAt(browse, 1, 24, 59), ChangePrompt) << what;

    const ScreenModel& edit = sc.Shots[editAt].Screen;
    std::string prompt = k.prompt;
    ASSERT_EQ(prompt.size() + 1, static_cast<size_t>(k.col)) << what;
    std::string field = std::string(k.shown) + std::string(k.width - std::strlen(k.shown), '_');
    EXPECT_EQ(RowText(edit, 24), prompt + field + std::string(80 - prompt.size() - k.width, ' '))
        << what;
    for (int c = 1; c <= 80; ++c) {
      int last = k.col + static_cast<int>(k.width) - 1;
      uint8_t want = c == k.col ? CursorAttr : (c > k.col && c <= last) ? FieldAttr : NormalAttr;
      EXPECT_EQ(AttrAt(edit, c, 24), want) << what << ", row 24 column " << c;
    }
    EXPECT_EQ(RowText(edit, 25), "PLEASE ENTER SECTION:  S1__" + std::string(80 - 27, ' '))
        << what << ": the section question stays on row 25";
    EXPECT_EQ(TextAt(edit, 1, 3, 4), k.extended ? "COUR" : "FALL") << what << ": page above";
    EXPECT_TRUE(IsChangeMenu(sc.Shots[menuAt].Screen)) << what << ": no message after";

    std::vector<CourseRecord> want = classes;
    k.change(want[1]);
    ExpectSaved(want, what);
  }
}

TEST(ChangeMenu, LookupScreenShowsBothQuestionsOnRows24And25) {
  TempDir dir;
  WriteCourses(Classes(2));
  ScriptedConsole sc;
  sc.Keys("CT");
  sc.Keys("C");
  size_t numberAt = sc.KeysLeft();
  sc.Esc().Keys("101").Enter();
  size_t sectionAt = sc.KeysLeft();
  sc.Keys("S0").Enter().Esc().Esc().Keys("QS");
  EXPECT_EQ(RunProgram(sc), 0);
  const ScreenModel& n = sc.Shots[numberAt].Screen;
  EXPECT_EQ(RowText(n, 24), "PLEASE ENTER COURSE NUMBER:  0.00__" + std::string(80 - 35, ' '));
  EXPECT_EQ(AttrAt(n, 30, 24), CursorAttr);
  EXPECT_EQ(AttrAt(n, 31, 24), FieldAttr);
  EXPECT_EQ(AttrAt(n, 36, 24), NormalAttr);
  EXPECT_EQ(RowText(n, 25), Blank);
  const ScreenModel& s = sc.Shots[sectionAt].Screen;
  EXPECT_EQ(TextAt(s, 30, 24, 6), "   101");
  EXPECT_EQ(RowText(s, 25), "PLEASE ENTER SECTION:  ____" + std::string(80 - 27, ' '));
  EXPECT_EQ(AttrAt(s, 24, 25), CursorAttr);
  EXPECT_EQ(AttrAt(s, 25, 25), FieldAttr);
}

TEST(ChangeMenu, TheKeyNamesTheFirstMatchingClassAnywhereInTheList) {
  struct Case {
    const char* what;
    int classes;
    int named;    // the class whose number and section are typed
    int changed;  // the class that changes
    bool twin;    // class named + 1 is given the same number and section
  };
  const Case cases[] = {
      {"the head, in place", 3, 0, 0, false},
      {"the last", 3, 2, 2, false},
      {"the nearer of two twins", 3, 1, 1, true},
      {"a twin at the head", 2, 0, 0, true},
      {"a class on the page not shown", 12, 11, 11, false},
  };
  for (const Case& k : cases) {
    TempDir dir;
    std::vector<CourseRecord> classes = Classes(k.classes);
    size_t named = static_cast<size_t>(k.named);
    if (k.twin) {
      classes[named + 1].Section = classes[named].Section;
      classes[named + 1].CourseNumber = classes[named].CourseNumber;
    }
    WriteCourses(classes);
    ScriptedConsole sc;
    sc.Keys("C");
    TypeLookup(sc, 'T', "C", std::to_string(101 + k.named),
               std::string(classes[named].Section.View()));
    sc.Esc().Keys("NEW").Enter().Keys("QS");
    EXPECT_EQ(RunProgram(sc), 0) << k.what;
    std::vector<CourseRecord> want = classes;
    want[static_cast<size_t>(k.changed)].Teacher.Assign("NEW");
    ExpectSaved(want, k.what);
  }
}

TEST(ChangeMenu, ACourseNumberOfZeroIsRefusedAndAskedAgain) {
  struct Case {
    const char* what;
    std::vector<uint8_t> after;  // keys after the refused 0
    const char* stored;          // the class's number afterwards
  };
  const Case cases[] = {
      {"then a number", {27, '1', '0', '5', 13}, "105"},
      {"then Esc twice", {27, 27}, "102"},
      {"then Enter on the 0.00 shown, then Esc twice", {13, 27, 27}, "102"},
  };
  for (const Case& k : cases) {
    TempDir dir;
    std::vector<CourseRecord> classes = Classes(3);
    WriteCourses(classes);
    ScriptedConsole sc;
    sc.Keys("C");
    TypeLookup(sc, 'U', "C", "102", "S1");
    sc.Esc().Keys("0").Enter();
    size_t againAt = sc.KeysLeft();
    for (uint8_t key : k.after) sc.Key(key);
    size_t menuAt = sc.KeysLeft();
    sc.Keys("QS");
    EXPECT_EQ(RunProgram(sc), 0) << k.what;
    size_t zeros = k.after[0] == 13 ? 2 : 1;
    EXPECT_EQ(sc.BeepCount(), zeros) << k.what;
    ASSERT_FALSE(sc.Tones.empty());
    EXPECT_EQ(sc.Tones[0].KeysRead, againAt) << k.what << ": the beep ends the 0";
    const ScreenModel& again = sc.Shots[againAt].Screen;
    EXPECT_EQ(TextAt(again, 1, 24, 40), "PLEASE ENTER NEW COURSE NUMBER:   0.00__") << k.what;
    EXPECT_EQ(AttrAt(again, 35, 24), CursorAttr) << k.what;
    EXPECT_EQ(AttrAt(again, 36, 24), FieldAttr) << k.what;
    EXPECT_TRUE(IsChangeMenu(sc.Shots[menuAt].Screen)) << k.what;
    std::vector<CourseRecord> want = classes;
    want[1].CourseNumber = Number(k.stored);
    ExpectSaved(want, k.what);
  }
}

// 1000.00 is too wide for the six places: a number of 1000 and up (typed as 450 over the
// starting 0.00 gives 4500) starts from its shortest exact text, so it can be changed.
TEST(ChangeMenu, ANumberTooWideForTwoDecimalsStartsFromItsShortestExactText) {
  TempDir dir;
  std::vector<CourseRecord> classes = Classes(3);
  classes[1].CourseNumber = Number("4500");
  classes[2].CourseNumber = Number("1234.5");
  WriteCourses(classes);
  ScriptedConsole sc;
  sc.Keys("C");
  TypeLookup(sc, 'U', "C", "4500", "S1");
  size_t fieldAt = sc.KeysLeft();
  sc.Esc().Keys("4501").Enter();
  TypeLookup(sc, 'U', "C", "1234.5", "S2");
  size_t secondAt = sc.KeysLeft();
  sc.Enter();
  size_t menuAt = sc.KeysLeft();
  TypeLookup(sc, 'G', "C", "1234.5", "S2");
  sc.Esc().Keys("A-").Keys("QS");
  EXPECT_EQ(RunProgram(sc), 0);
  EXPECT_EQ(sc.BeepCount(), 0u);
  const std::string field = TextAt(sc.Shots[fieldAt].Screen, 1, 24, 40);
  EXPECT_NE(field.find("4500"), std::string::npos) << field;
  EXPECT_EQ(field.find("4500.00"), std::string::npos) << field;
  const std::string second = TextAt(sc.Shots[secondAt].Screen, 1, 24, 40);
  EXPECT_NE(second.find("1234.5"), std::string::npos) << second;
  EXPECT_TRUE(IsChangeMenu(sc.Shots[menuAt].Screen));
  std::vector<CourseRecord> want = classes;
  want[1].CourseNumber = Number("4501");
  want[2].Grade.Assign("A-");
  ExpectSaved(want, "4500 and 1234.5");
}

TEST(ChangeMenu, WaysThatChangeNothing) {
  struct Case {
    const char* what;
    int classes;
    std::vector<uint8_t> keys;  // after C at the main menu
    bool noMatch;
  };
  const Case cases[] = {
      {"Esc at the browse", 2, {'T', 27}, false},
      {"an ordinary key on the last page", 2, {'R', 'x'}, false},
      {"D is no choice in this browse", 2, {'O', 'D'}, false},
      {"E and V only list", 2, {'E', 'C', 'V', 'C'}, false},
      {"Esc twice at the course number", 2, {'G', 'C', 27, 27}, false},
      {"Esc at the section", 2, {'G', 'C', 27, '1', '0', '1', 13, 27}, false},
      {"Esc twice at the new value",
       2,
       {'A', 'C', 27, '1', '0', '1', 13, 'S', '0', 13, 27, 27},
       false},
      {"Esc twice at a new number",
       2,
       {'U', 'C', 27, '1', '0', '1', 13, 'S', '0', 13, 27, 27},
       false},
      {"the section in the other case", 2, {'T', 'C', 27, '1', '0', '1', 13, 's', '0', 13}, true},
      {"the empty list asks nothing", 0, {'T', 'A', 'R', 'O', 'U', 'G', 'S', 'E', 'V'}, false},
  };
  for (const Case& k : cases) {
    TempDir dir;
    std::vector<CourseRecord> classes = Classes(k.classes);
    if (k.classes > 0) WriteCourses(classes);
    ScriptedConsole sc;
    sc.Keys("C");
    for (uint8_t key : k.keys) sc.Key(key);
    size_t afterAt = sc.KeysLeft();
    if (k.noMatch) sc.Keys("Q");  // dismisses the notice; flushed, not a menu choice
    size_t menuAt = sc.KeysLeft();
    sc.Keys("QS");
    EXPECT_EQ(RunProgram(sc), 0) << k.what;
    EXPECT_EQ(sc.KeysLeft(), 0u) << k.what;
    EXPECT_EQ(sc.BeepCount(), 0u) << k.what;
    // The notice's wait and the flush that takes its key each leave a shot.
    const size_t menuShot = menuAt + (k.noMatch ? 1 : 0);
    ASSERT_GT(sc.Shots.size(), menuShot + 1) << k.what;
    if (k.noMatch) {
      EXPECT_FALSE(sc.Shots[afterAt].ForRead) << k.what;
      EXPECT_EQ(TextAt(sc.Shots[afterAt].Screen, 15, 12, 54), NoMatch) << k.what;
    }
    EXPECT_TRUE(IsChangeMenu(sc.Shots[menuShot].Screen)) << k.what;
    EXPECT_TRUE(IsMainMenu(sc.Shots[menuShot + 1].Screen)) << k.what;
    if (k.classes == 0) {
      // Every key came back to the menu without the listing reading one.
      for (size_t i = 1; i <= menuAt; ++i)
        EXPECT_TRUE(IsChangeMenu(sc.Shots[i].Screen)) << k.what << ", key " << i;
      ExpectSaved({CourseRecord{}}, k.what);
    } else {
      ExpectSaved(classes, k.what);
    }
  }
}

TEST(ChangeMenu, UnknownAndExtendedKeysRedrawTheMenuOnce) {
  TempDir dir;
  WriteCourses(Classes(1));
  ScriptedConsole sc;
  sc.Keys("C");
  // C, Esc, a digit and two extended keys (their second codes are flushed), and a key
  // typed ahead of the next read, which the flush discards too.
  sc.Keys("C").Esc().Keys("5").Ext(72).Ext(59).Keys("z").Ahead('T');
  sc.Keys("q").Keys("S");
  EXPECT_EQ(RunProgram(sc), 0);
  EXPECT_EQ(sc.KeysLeft(), 0u);
  EXPECT_EQ(sc.BeepCount(), 0u);
  // The main menu's C; six change-menu reads, the flush that takes the typed-ahead T
  // (never acted on) and the read of q, all at the menu; then the main menu's S.
  ASSERT_EQ(sc.Shots.size(), 10u);
  for (size_t i = 1; i <= 8; ++i) EXPECT_TRUE(IsChangeMenu(sc.Shots[i].Screen)) << i;
  EXPECT_TRUE(IsMainMenu(sc.Shots[9].Screen));
  ExpectSaved(Classes(1), "nothing changed");
}

namespace {

// Notes the frame address of every key read: equal addresses at the change menu's
// reads mean the passes follow one another instead of nesting.
class StackProbe : public ScriptedConsole {
 public:
  std::vector<uintptr_t> Frames;
  KeyEvent ReadKey() override {
    Frames.push_back(reinterpret_cast<uintptr_t>(__builtin_frame_address(0)));
    return ScriptedConsole::ReadKey();
  }
};

}  // namespace

TEST(ChangeMenu, ThousandsOfPassesKeepTheSameStack) {
  TempDir dir;
  std::vector<CourseRecord> classes = Classes(2);
  WriteCourses(classes);
  StackProbe sc;
  sc.Keys("C");
  const size_t firstMenuRead = sc.KeysLeft();
  for (int i = 0; i < 3000; ++i) sc.Keys("!");
  // Passes that run a listing, a browse left with Esc, and a change left with Esc.
  for (int i = 0; i < 300; ++i) {
    sc.Keys("Vx").Keys("T").Esc();
    TypeLookup(sc, 'G', "C", "101", "S0");
    sc.Esc().Esc();
  }
  const size_t lastMenuRead = sc.KeysLeft();
  sc.Keys("QS");
  EXPECT_EQ(RunProgram(sc), 0);
  ASSERT_GT(sc.Frames.size(), lastMenuRead);
  EXPECT_EQ(sc.Frames[lastMenuRead], sc.Frames[firstMenuRead]);
  EXPECT_TRUE(IsChangeMenu(sc.Shots[lastMenuRead].Screen));
  ExpectSaved(classes, "nothing changed");
}

TEST(ChangeMenu, AFailedWriteEndsTheProgramBeforeAnythingMoreIsAsked) {
  struct Case {
    const char* what;
    const char* section;  // typed at the section question
    size_t from;          // the key after which writes fail
  };
  // Keys: C (main menu), T (change menu), C (browse), Esc 1 0 1 Enter, the section, Enter.
  const Case cases[] = {
      {"the change menu", "S0", 0},      {"the course-number prompt", "S0", 2},
      {"the section prompt", "S0", 7},   {"the new value's prompt", "S0", 10},
      {"the no-match notice", "s0", 10},
  };
  for (const Case& k : cases) {
    TempDir dir;
    WriteCourses(Classes(2));
    ScriptedConsole sc;
    sc.FailFrom = k.from;
    sc.Keys("C");
    TypeLookup(sc, 'T', "C", "101", k.section);
    sc.Keys("xQQY");  // taken only if the dialogue went on
    EXPECT_EQ(RunProgram(sc), 5) << k.what;
    SetOutputFault(0);
    EXPECT_EQ(sc.KeysRead, k.from + 1) << k.what;
    EXPECT_EQ(sc.Waits, 0u) << k.what << ": no notice waits";
  }
}
