// The screens' manners, each through the whole program over the scripted console, with
// the same keys run without it beside (the trap each manner takes away); the [screens]
// table of the configuration; and the key decoder's key for a character without a byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/grades_app.h"
#include "base/program_end.h"
#include "base/system_calls.h"
#include "cli/rules_config.h"
#include "domain/course_record.h"
#include "domain/rules.h"
#include "platform/key_decoder.h"
#include "platform/posix_calls.h"
#include "support/command_run.h"
#include "support/fixture.h"
#include "support/scripted_console.h"

namespace {

constexpr uint8_t CursorAttr = 14;

int RunWith(ScriptedConsole& sc, const ScreenManners& manners, const Rules& rule = {}) {
  return RunGrades(sc, PosixSystemCalls(), ScreenChoices{manners, rule});
}

// One class entered through U on an empty list: the count, the semester, then the keys of
// the class's six questions as given; S saves.
void EnterOne(ScriptedConsole& sc, const std::string& semester, const std::string& classKeys) {
  sc.Keys("U1").Enter().Keys(semester).Enter().Keys(classKeys);
}

}  // namespace

// 3 Enter A Enter Algorithms Enter: without the manner the credits field ends at the 3,
// the Enter leaves the grade empty and A becomes the name; the rest runs as menu keys.
TEST(ScreenManners, AFullFieldWaitsForEnter) {
  const std::string keys = std::string("CS\r101\rSMITH\r3\rA\rAlgorithms\r");
  for (bool wait : {false, true}) {
    TempDir dir;
    ScriptedConsole sc;
    EnterOne(sc, "FALL 2023", keys);
    sc.Keys("S");
    ScreenManners m;
    m.FullFieldsWait = wait;
    // Without the manner "lgorithms" runs at the main menu: g opens the G screen, o leaves
    // it, s saves.
    EXPECT_EQ(RunWith(sc, m), 0);
    const std::vector<CourseRecord> saved = ReadCourses();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].Credits.View(), "3");
    EXPECT_EQ(saved[0].Grade.View(), wait ? "A" : "");
    EXPECT_EQ(saved[0].CourseName.View(), wait ? "Algorithms" : "A");
    EXPECT_EQ(sc.BeepCount(), 0u);
  }
}

TEST(ScreenManners, AFullFieldTakesNoMoreAndDownEndsIt) {
  TempDir dir;
  ScriptedConsole sc;
  // Section typed full, a fifth letter beeps (it does not replace the fourth), Down ends
  // the field.
  sc.Keys("U1").Enter().Keys("FALL").Enter().Keys("ABCD");
  const size_t fullAt = sc.KeysLeft();
  sc.Keys("E").Ext(80).Keys("101").Enter().Keys("T").Enter().Keys("4").Ext(80).Keys("B+").Enter();
  sc.Keys("X").Enter().Keys("S");
  ScreenManners m;
  m.FullFieldsWait = true;
  EXPECT_EQ(RunWith(sc, m), 0);
  EXPECT_EQ(sc.BeepCount(), 1u);
  EXPECT_EQ(TextAt(sc.Shots[fullAt].Screen, 1, 4, 4), "ABCD");
  EXPECT_EQ(AttrAt(sc.Shots[fullAt].Screen, 4, 4), CursorAttr) << "the field waits, open";
  const std::vector<CourseRecord> saved = ReadCourses();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].Section.View(), "ABCD");
  EXPECT_EQ(saved[0].Credits.View(), "4");
  EXPECT_EQ(saved[0].Grade.View(), "B+");
  EXPECT_EQ(saved[0].CourseName.View(), "X");
}

// 450 typed over the 0.00 a number field shows stores 4500; started empty it stores 450.
// Insert mode: 45, Left, 0 gives 405 (overwrite would give 40).
TEST(ScreenManners, NumberFieldsStartEmptyInInsertMode) {
  struct Case {
    const char* typed;
    const char* plain;  // stored without the manner
    const char* empty;  // with it
  };
  const Case cases[] = {{"450\r", "4500", "450"},
                        {"45\x13"
                         "0\r",
                         "4000", "405"}};
  for (const Case& k : cases) {
    for (bool empty : {false, true}) {
      TempDir dir;
      ScriptedConsole sc;
      sc.Keys("U1").Enter().Keys("FALL").Enter().Keys("CS").Enter();
      const size_t numberAt = sc.KeysLeft();
      sc.Keys(k.typed).Keys("T").Enter().Keys("3").Keys("A").Enter().Keys("X").Enter().Keys("S");
      ScreenManners m;
      m.NumbersStartEmpty = empty;
      m.FullFieldsWait = false;
      ASSERT_EQ(RunWith(sc, m), 0) << k.typed;
      EXPECT_EQ(TextAt(sc.Shots[numberAt].Screen, 1, 7, 6), empty ? "______" : "0.00__");
      const std::vector<CourseRecord> saved = ReadCourses();
      ASSERT_EQ(saved.size(), 1u);
      EXPECT_TRUE(Float48Equal(saved[0].CourseNumber, Number(empty ? k.empty : k.plain)))
          << k.typed << (empty ? " started empty" : " over 0.00");
    }
  }
}

// The count field too: one Esc on the empty field leaves, Enter on it beeps.
TEST(ScreenManners, AnEmptyNumberFieldCancelsAtTheFirstEsc) {
  TempDir dir;
  ScriptedConsole sc;
  sc.Keys("U").Enter();
  const size_t beepAt = sc.KeysLeft();
  sc.Esc();
  const size_t menuAt = sc.KeysLeft();
  sc.Keys("QY");
  ScreenManners m;
  m.NumbersStartEmpty = true;
  EXPECT_EQ(RunWith(sc, m), 0);
  EXPECT_EQ(sc.BeepCount(), 1u);
  ASSERT_FALSE(sc.Tones.empty());
  EXPECT_EQ(sc.Tones[0].KeysRead, beepAt);
  EXPECT_TRUE(IsMainMenu(sc.Shots[menuAt].Screen));
}

// A class numbered 4500 (450 typed over 0.00): its course number cannot be changed over
// 4500.00, seven characters in a six-wide field; started empty it can.
TEST(ScreenManners, A4500CourseNumberIsChangedWhenNumbersStartEmpty) {
  TempDir dir;
  std::vector<CourseRecord> classes = Classes(3);
  classes[1].CourseNumber = Number("4500");
  WriteCourses(classes);
  ScriptedConsole sc;
  sc.Keys("CUC").Keys("4500").Enter().Keys("S1").Enter();
  const size_t fieldAt = sc.KeysLeft();
  sc.Keys("450").Enter().Keys("QS");
  ScreenManners m;
  m.NumbersStartEmpty = true;
  EXPECT_EQ(RunWith(sc, m), 0);
  EXPECT_EQ(TextAt(sc.Shots[fieldAt].Screen, 1, 24, 40),
            "PLEASE ENTER NEW COURSE NUMBER:   ______");
  std::vector<CourseRecord> want = classes;
  want[1].CourseNumber = Number("450");
  ExpectSaved(want);
}

// Whatever the manners, every number semester entry can store is found again by D and C
// by typing it as it was typed at entry, 4500 included.
TEST(ScreenManners, DeleteAndChangeFindEveryNumberEntryStores) {
  const char* typed[] = {"450", "4500", "999999", "1E37", "101.1", "0.5", "1E-38", "7"};
  for (const char* number : typed) {
    for (bool empty : {false, true}) {
      TempDir dir;
      ScriptedConsole sc;
      ScreenManners m;
      m.NumbersStartEmpty = empty;
      // Entered over the field's start (0.00 cleared by Esc, or empty), then the grade
      // changed through C and the class deleted through D, each found by the same text.
      const auto clear = [&] {
        if (!empty) sc.Esc();
      };
      sc.Keys("U1").Enter().Keys("FALL").Enter().Keys("CS").Enter();
      clear();
      sc.Keys(number).Enter().Keys("T").Enter().Keys("3").Keys("A").Enter().Keys("X").Enter();
      sc.Keys("CGC");
      clear();
      sc.Keys(number).Enter().Keys("CS").Enter().Esc().Keys("B").Enter().Keys("Q");
      sc.Keys("D").Keys("D");
      clear();
      sc.Keys(number).Enter().Keys("CS").Enter();
      const size_t deletedAt = sc.KeysLeft();
      sc.Keys("x").Keys("S");
      EXPECT_EQ(RunWith(sc, m), 0) << number;
      EXPECT_EQ(TextAt(sc.Shots[deletedAt].Screen, 25, 12, 30), "DELETED..........PRESS ANY KEY")
          << number << (empty ? " started empty" : "");
      // The only class, deleted: the placeholder keeps its texts, the changed grade too.
      const std::vector<CourseRecord> saved = ReadCourses();
      ASSERT_EQ(saved.size(), 1u) << number;
      EXPECT_EQ(saved[0].Grade.View(), "B") << number << ": C found it";
    }
  }
}

// é typed (code page 437 0x82) and ü (0x81) go into a text field; without the manner
// they beep. The change dialogue's fields take them too.
TEST(ScreenManners, TextFieldsTakeAccentedLetters) {
  for (bool accented : {false, true}) {
    TempDir dir;
    ScriptedConsole sc;
    sc.Keys("U1").Enter().Keys("FALL").Enter().Keys("CS").Enter().Keys("101").Enter();
    sc.Keys("M").Key(0x81).Keys("LLER").Enter().Keys("3").Keys("A").Enter();
    sc.Keys("Caf").Key(0x82).Enter().Keys("S");
    ScreenManners m;
    m.AccentedLetters = accented;
    EXPECT_EQ(RunWith(sc, m), 0);
    EXPECT_EQ(sc.BeepCount(), accented ? 0u : 2u);
    const std::vector<CourseRecord> saved = ReadCourses();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].Teacher.View(), accented ? "M\x81LLER" : "MLLER");
    EXPECT_EQ(saved[0].CourseName.View(), accented ? "Caf\x82" : "Caf");
  }
}

// The letters of code page 437 from 128 up all go in; the number fields still refuse
// them, and the key the decoder gives for a character without a byte beeps.
TEST(ScreenManners, AccentedLettersStayOutOfNumberFields) {
  TempDir dir;
  ScriptedConsole sc;
  sc.Keys("U1").Enter().Keys("FALL").Enter().Keys("CS").Enter().Esc();
  sc.Key(0x82).Ext(NoCharacterKey.Scan).Keys("7").Enter();
  sc.Keys("T").Ext(NoCharacterKey.Scan).Key(0xE1).Key(0xFE).Enter();
  sc.Keys("3").Keys("A").Enter().Keys("X").Enter().Keys("S");
  ScreenManners m;
  m.AccentedLetters = true;
  EXPECT_EQ(RunWith(sc, m), 0);
  EXPECT_EQ(sc.BeepCount(), 3u);
  const std::vector<CourseRecord> saved = ReadCourses();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_TRUE(Float48Equal(saved[0].CourseNumber, Number("7")));
  EXPECT_EQ(saved[0].Teacher.View(), "T\xE1\xFE");
}

// The decoder: é in UTF-8 and in an 8-bit locale is 0x82 either way; a character code
// page 437 lacks (€) is dropped, or with KeyForEveryCharacter comes as the refused key.
TEST(ScreenManners, TheDecoderGivesAKeyForEveryCharacter) {
  for (bool every : {false, true}) {
    KeyDecoder utf8;
    utf8.KeyForEveryCharacter = every;
    DecodeBytes(utf8,
                "\xC3\xA9"
                "\xE2\x82\xAC"
                "\xE2\x98\xBA",
                0);
    KeyDecoder latin;
    latin.KeyForEveryCharacter = every;
    latin.EightBit = true;
    latin.ByteKeys[0xE9 - 0x80] = 0x82;  // é in ISO 8859-1
    DecodeBytes(latin, "\xE9\xA4", 0);   // é, then ¤: code page 437 has no ¤
    for (KeyDecoder* d : {&utf8, &latin}) {
      ASSERT_FALSE(d->Keys.empty());
      EXPECT_EQ(d->Keys[0].Code, 0x82);
      EXPECT_FALSE(d->Keys[0].Extended);
      // € and the smiling face (only a control byte's glyph) in UTF-8; ¤ in the 8-bit set.
      const size_t refused = d == &utf8 ? 2 : 1;
      ASSERT_EQ(d->Keys.size(), every ? 1 + refused : 1u);
      for (size_t i = 1; i < d->Keys.size(); ++i) {
        EXPECT_TRUE(d->Keys[i].Extended);
        EXPECT_EQ(d->Keys[i].Scan, NoCharacterKey.Scan);
      }
    }
  }
}

// SUMMER II 2022 in the 18-wide field is kept as SUMMER II 2, cut unseen; in the 11-wide
// one the field shows all that is kept.
TEST(ScreenManners, TheSemesterFieldIsAsWideAsWhatIsKept) {
  for (bool wide : {false, true}) {
    TempDir dir;
    ScriptedConsole sc;
    sc.Keys("U1").Enter();
    const size_t fieldAt = sc.KeysLeft() + 1;
    sc.Keys("SUMMER II 2022").Enter().Keys("CS").Enter().Keys("101").Enter();
    sc.Keys("T").Enter().Keys("3").Enter().Keys("A").Enter().Keys("X").Enter().Keys("S");
    ScreenManners m;
    m.WideSemester = wide;
    m.FullFieldsWait = true;
    m.NumbersStartEmpty = true;
    EXPECT_EQ(RunWith(sc, m), 0);
    const std::string row = RowText(sc.Shots[fieldAt].Screen, 5);
    EXPECT_EQ(row.substr(0, 19), wide ? "S__________        " : "S_________________ ");
    // Typed on: with the wide field the letters past the eleventh beep.
    EXPECT_EQ(sc.BeepCount(), wide ? 3u : 0u);
    const std::vector<CourseRecord> saved = ReadCourses();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].Semester.View(), "SUMMER II 2");
  }
}

// Two classes with the same section and number: D and C list both in the listing's layout
// and ask which; the second chosen is the one deleted or changed. Esc changes nothing.
TEST(ScreenManners, DeleteAndChangeAskWhichOfTwins) {
  struct Case {
    const char* what;
    std::string keys;
    int deleted;  // -1: none
    int changed;  // -1: none
  };
  const Case cases[] = {
      {"delete the second",
       "DD\x1b"
       "102\rS1\r2\rx",
       2, -1},
      {"delete the first",
       "DD\x1b"
       "102\rS1\r\rx",
       1, -1},
      {"change the second",
       "CGC\x1b"
       "102\rS1\r2\r\x1b"
       "A\rQ",
       -1, 2},
      {"Esc at the choice",
       "DD\x1b"
       "102\rS1\r\x1b\x1b",
       -1, -1},
      {"a number out of range beeps",
       "DD\x1b"
       "102\rS1\r3\r\x1b"
       "2\rx",
       2, -1},
  };
  for (const Case& k : cases) {
    TempDir dir;
    std::vector<CourseRecord> classes = Classes(4);
    classes[2].Section = classes[1].Section;
    classes[2].CourseNumber = classes[1].CourseNumber;
    WriteCourses(classes);
    ScriptedConsole sc;
    const size_t before = sc.KeysLeft();
    sc.Keys(k.keys.substr(0, k.keys.find("S1\r") + 3));
    const size_t choiceAt = sc.KeysLeft() - before;
    sc.Keys(k.keys.substr(k.keys.find("S1\r") + 3)).Keys("S");
    ScreenManners m;
    m.ChooseAmongMatches = true;
    EXPECT_EQ(RunWith(sc, m), 0) << k.what;
    const ScreenModel& choice = sc.Shots[choiceAt].Screen;
    EXPECT_EQ(TextAt(choice, 1, 1, 8), "SEMESTER") << k.what;
    EXPECT_EQ(RowText(choice, 3).substr(0, 16),
              std::string(classes[1].Semester.View()) +
                  std::string(12 - classes[1].Semester.Size(), ' ') + "S1  ")
        << k.what;
    EXPECT_EQ(TextAt(choice, 28, 5, 8), std::string(classes[2].CourseName.View()).substr(0, 8))
        << k.what;
    EXPECT_EQ(RowText(choice, 7).find_first_not_of(' '), std::string::npos) << k.what;
    const std::string prompt = "THESE CLASSES HAVE THAT NUMBER AND SECTION: WHICH ONE (1 TO 2)? ";
    EXPECT_EQ(TextAt(choice, 1, 24, static_cast<int>(prompt.size()) + 2), prompt + "1_") << k.what;
    EXPECT_EQ(sc.BeepCount(), std::string(k.what).find("beeps") != std::string::npos ? 1u : 0u)
        << k.what;
    std::vector<CourseRecord> want = classes;
    if (k.changed >= 0) want[static_cast<size_t>(k.changed)].Grade.Assign("A");
    if (k.deleted >= 0) want.erase(want.begin() + k.deleted);
    ExpectSaved(want, k.what);
  }
}

// Without the manner the first twin is taken at once, as always.
TEST(ScreenManners, TwinsWithoutTheMannerTakeTheFirst) {
  TempDir dir;
  std::vector<CourseRecord> classes = Classes(3);
  classes[2].Section = classes[1].Section;
  classes[2].CourseNumber = classes[1].CourseNumber;
  WriteCourses(classes);
  ScriptedConsole sc;
  sc.Keys("DD").Esc().Keys("102").Enter().Keys("S1").Enter().Keys("xS");
  ScreenManners m;
  m.FullFieldsWait = true;  // another manner changes nothing here
  EXPECT_EQ(RunWith(sc, m), 0);
  std::vector<CourseRecord> want = classes;
  want.erase(want.begin() + 1);
  ExpectSaved(want);
}

// The G screen under the standard scale and the latest attempt: A- is 3.7, the F of a
// class taken again gives way to its A, the pass grade adds its credits to the total; the
// rules are named on row 5. Without the manner the same list shows the screen's figures.
TEST(ScreenManners, TheGpaScreenCountsUnderTheRules) {
  const std::vector<CourseRecord> classes = {
      MakeCourse("FALL 2021", "MATH", "200", "CALCULUS", "A-", "3"),
      MakeCourse("FALL 2021", "CS", "101", "INTRO", "F", "3"),
      MakeCourse("SPRING 2022", "CS", "101", "INTRO", "A", "3"),
      MakeCourse("SPRING 2022", "ART", "110", "DRAWING", "P", "2"),
      MakeCourse("SPRING 2022", "HIST", "120", "HISTORY", "W", "3"),
  };
  Rules rule;
  rule.Scale = *BuiltInScale("standard");
  rule.Repeats = RepeatRule::Latest;
  rule.Sections = {"CS"};  // the filters stay the commands'
  struct Case {
    bool underRules;
    const char* credits;
    const char* average;
    const char* rulesRow;
  };
  // A- 3 x 3.7 + A 3 x 4 = 23.1 over 6: 3.85; the screen's: (11.4 + 0 + 12) / 9 = 2.60.
  const Case cases[] = {{false, "9", "2.60", ""},
                        {true, "8", "3.85", "RULES: scale standard, repeats latest"}};
  for (const Case& k : cases) {
    TempDir dir;
    WriteCourses(classes);
    ScriptedConsole sc;
    sc.Keys("G");
    const size_t reportAt = sc.KeysLeft();
    sc.Keys("xQY");
    ScreenManners m;
    m.GpaUnderRules = k.underRules;
    EXPECT_EQ(RunWith(sc, m, rule), 0);
    const ScreenModel& s = sc.Shots[reportAt].Screen;
    EXPECT_EQ(TextAt(s, 1, 1, 31), "TOTAL NUMBER OF CREDITS SO FAR:");
    EXPECT_EQ(TextAt(s, 1, 3, 14),
              std::string(14 - std::string(k.credits).size(), ' ') + k.credits);
    EXPECT_EQ(TextAt(s, 41, 3, 24), std::string(20, ' ') + k.average);
    std::string rules = k.rulesRow;
    rules.resize(80, ' ');
    EXPECT_EQ(RowText(s, 5), rules);
    EXPECT_EQ(TextAt(s, 1, 6, 13), "PRESS ANY KEY");
  }
}

// The [screens] table: each key true or false; an unknown key or another type refused at
// its line and column.
TEST(ScreenManners, TheScreensTableOfTheConfiguration) {
  SetSystemCalls(PosixSystemCalls());  // the configuration is read through the table
  TempDir dir;
  ConfigRules config;
  std::string error;
  WriteFile("config.toml",
            "repeats = \"latest\"\n[screens]\nfull_fields_wait = true\nnumbers_start_empty = "
            "true\naccented_letters = true\nwide_semester = false\nchoose_among_matches = "
            "true\ngpa_under_rules = true\n");
  ASSERT_TRUE(ReadConfig({"config.toml", true}, config, error)) << error;
  const ScreenManners& m = config.Screens;
  EXPECT_TRUE(m.FullFieldsWait && m.NumbersStartEmpty && m.AccentedLetters &&
              m.ChooseAmongMatches && m.GpaUnderRules);
  EXPECT_FALSE(m.WideSemester);
  EXPECT_EQ(config.Rule.Repeats, RepeatRule::Latest);

  struct Bad {
    const char* text;
    const char* error;
  };
  const Bad bad[] = {
      {"[screens]\nfull_fields_wait = 1\n",
       "config.toml:2:20: full_fields_wait must be true or false, not a whole number"},
      {"[screens]\n  wide = true\n",
       "config.toml:2:3: unknown key 'wide' in [screens] (its keys: full_fields_wait, "
       "numbers_start_empty, accented_letters, wide_semester, choose_among_matches, "
       "gpa_under_rules)"},
      {"screens = \"modern\"\n",
       "config.toml:1:11: screens must be a table ([screens]), not a string"},
  };
  for (const Bad& b : bad) {
    WriteFile("config.toml", b.text);
    EXPECT_FALSE(ReadConfig({"config.toml", true}, config, error)) << b.text;
    EXPECT_EQ(error, b.error);
  }
}

// The table `grades help screens` prints reads back with every manner on; the commands
// take a file holding it like any other.
TEST(ScreenManners, TheHelpsTableIsAGoodFile) {
  TempDir dir;
  const CliRun run = Cli({"help", "screens"});
  EXPECT_EQ(run.Status, 0);
  const std::string help = run.Out;
  EXPECT_EQ(help, ScreensHelpText());
  const size_t start = help.find("  # ~/.config/grades/config.toml");
  ASSERT_NE(start, std::string::npos);
  std::string sample;
  for (size_t at = start; at < help.size();) {
    const size_t end = help.find('\n', at);
    const std::string line = help.substr(at, end - at);
    sample += (line.size() < 2 ? "" : line.substr(2)) + "\n";
    at = end + 1;
  }
  WriteFile("config.toml", sample);
  ConfigRules config;
  std::string error;
  ASSERT_TRUE(ReadConfig({"config.toml", true}, config, error)) << error;
  const ScreenManners& m = config.Screens;
  EXPECT_TRUE(m.FullFieldsWait && m.NumbersStartEmpty && m.AccentedLetters && m.WideSemester &&
              m.ChooseAmongMatches && m.GpaUnderRules);
  for (size_t at = 0, end; (end = help.find('\n', at)) != std::string::npos; at = end + 1)
    EXPECT_LE(end - at, 80u) << help.substr(at, end - at);
  WriteCourses(Classes(2));
  const CliRun report = Cli({"report", "--config", "config.toml"});
  EXPECT_EQ(report.Status, 0) << report.Err;
}
