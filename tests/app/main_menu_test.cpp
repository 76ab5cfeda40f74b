// Start-up, the main menu, the quit confirmation and shutdown.
#include <gtest/gtest.h>

#include "app/grades_app.h"
#include "base/program_end.h"
#include "support/fixture.h"
#include "toolkit/display.h"

namespace {

// Each test scripts its keys before the run, lets RunProgram consume them, then checks the screens
// recorded on the way. One shot is kept per key read, so Shots[0] is the screen that met the first
// key and Shots[1] the one that met the second. An attribute is background times 16 plus
// foreground: 1 * 16 + 12 is light red on blue.
constexpr uint8_t kNormal = 1 * 16 + 12;
constexpr uint8_t kHotKey = 14;

struct MenuRow {
  int row;
  const char* text;
  int hotCol;  // 0: no hot key
};
// Hot columns count from 1, so 6 is the E of EXTENDED and 9 the G of GRADE. The trailing space of
// "SAVE AND QUIT " belongs to the text, so its colour is checked too.
const MenuRow kMenu[] = {
    {1, "PLEASE SELECT A FUNCTION FROM THE FOLLOWING", 0},
    {3, "UPDATE STORAGE BASE", 1},
    {5, "VIEW A LISTING OF ALL ENTERED CLASSES", 1},
    {7, "VIEW EXTENDED LISTING", 6},
    {9, "DELETE A CERTAIN SELECTION", 1},
    {11, "CHANGE A CERTAIN ASPECT OF A RECORDED CLASS", 1},
    {13, "COMPUTE GRADE POINT AVERAGE AND TOTAL NUMBER OF CREDITS", 9},
    {15, "SAVE AND QUIT ", 1},
    {17, "QUIT (WITHOUT SAVING RECENT CHANGES)", 1},
};

void ExpectMenu(const ScreenModel& s) {
  for (const MenuRow& m : kMenu) {
    std::string text = m.text;
    std::string row = RowText(s, m.row);
    EXPECT_EQ(row.substr(0, text.size()), text) << "row " << m.row;
    EXPECT_EQ(row.substr(text.size()), std::string(80 - text.size(), ' ')) << "row " << m.row;
    // Columns start at 1, so a hotCol of 0 matches none and the whole heading must be in the
    // normal colours.
    for (int c = 1; c <= static_cast<int>(text.size()); ++c)
      EXPECT_EQ(AttrAt(s, c, m.row), c == m.hotCol ? kHotKey : kNormal)
          << "row " << m.row << " col " << c;
  }
  for (int r = 2; r <= 18; r += 2) EXPECT_EQ(RowText(s, r), std::string(80, ' ')) << r;
  EXPECT_EQ(s.Col, 1);
  EXPECT_EQ(s.Row, 19);
}

TEST(MainMenu, DrawsItsRowsWithHotKeyColours) {
  TempDir dir;
  ScriptedConsole sc;
  sc.Keys("QY");
  EXPECT_EQ(RunProgram(sc), 0);
  ASSERT_GE(sc.Shots.size(), 1u);
  ExpectMenu(sc.Shots[0].Screen);
  EXPECT_EQ(AttrAt(sc.Shots[0].Screen, 80, 25), kNormal) << "cleared in the normal colours";
}

TEST(MainMenu, QuitConfirmationTakesOnlyCapitalY) {
  struct Case {
    std::vector<uint8_t> answers;
    // Any answer but Y returns to the menu, so each answer needs its own Q; 'y' then 'Y' makes two
    // passes and four shots.
    size_t menus;  // menu passes before the run ended with Y
  } cases[] = {{{'Y'}, 1}, {{'y', 'Y'}, 2}, {{'N', 13, 'Y'}, 3}, {{27, 0, 'Y'}, 3}};
  for (const Case& c : cases) {
    TempDir dir;
    ScriptedConsole sc;
    for (uint8_t a : c.answers) sc.Key('Q').Key(a);
    EXPECT_EQ(RunProgram(sc), 0);
    EXPECT_EQ(sc.Shots.size(), c.menus * 2);
    // The confirmation prompt, in light green on the menu's blue, below the menu.
    const ScreenModel& asked = sc.Shots[1].Screen;
    EXPECT_EQ(TextAt(asked, 1, 19, 21), "CONFIRM NO SAVE (Y/N)");
    EXPECT_EQ(AttrAt(asked, 1, 19), 1 * 16 + 10);
    EXPECT_EQ(asked.Row, 20);
    EXPECT_EQ(ReadFile("GRDBK2").size(), 0u) << "quitting never saves";
  }
}

TEST(MainMenu, LowerCaseUnknownAndExtendedKeysAreHandledAsOnePassEach) {
  TempDir dir;
  ScriptedConsole sc;
  // x and an arrow key redraw the menu once each; the arrow's second code is flushed.
  sc.Keys("x").Ext(72).Keys("qY");
  EXPECT_EQ(RunProgram(sc), 0);
  // Four keys, four shots: the arrow counts once although it sends two codes. The last shot is the
  // confirmation, so only the first three are menus.
  ASSERT_EQ(sc.Shots.size(), 4u);
  for (size_t i = 0; i < 3; ++i) ExpectMenu(sc.Shots[i].Screen);
}

TEST(MainMenu, ManyUnknownKeysLeaveTheSameStateAsOne) {
  TempDir dir;
  ScriptedConsole sc;
  for (int i = 0; i < 5000; ++i) sc.Key('!');
  sc.Keys("QY");
  EXPECT_EQ(RunProgram(sc), 0);
  // This shot follows 4999 redraws, so a cursor or colour that drifted a little on each pass would
  // show here.
  ExpectMenu(sc.Shots[4999].Screen);
}

TEST(MainMenu, TypedAheadKeysAreFlushedBeforeTheChoice) {
  TempDir dir;
  ScriptedConsole sc;
  // Were the S taken as the choice, the run would save and GRDBK2 would not be empty.
  sc.Ahead('S').Ahead('Q').Keys("QY");
  EXPECT_EQ(RunProgram(sc), 0);
  EXPECT_EQ(ReadFile("GRDBK2").size(), 0u) << "the typed-ahead S must not save";
}

TEST(MainMenu, SaveAndQuitEndsLightGreyOnBlackWithTheCursorBack) {
  TempDir dir;
  ScriptedConsole sc;
  sc.Keys("s");
  EXPECT_EQ(RunProgram(sc), 0);
  // The file is written even though no class was entered.
  EXPECT_EQ(ReadFile("GRDBK2").size(), 107u);
  // No key is read after the final clearing, so no shot holds it; the live screen is read instead.
  const ScreenModel& s = Screen();
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(RowText(s, r), std::string(80, ' '));
  EXPECT_EQ(AttrAt(s, 1, 1), 0x07);
  EXPECT_EQ(AttrAt(s, 80, 25), 0x07);
  EXPECT_EQ(s.Row, 2) << "the exit handler's line break";
  ASSERT_EQ(sc.CursorChanges.size(), 2u);
  EXPECT_FALSE(sc.CursorChanges[0]);
  EXPECT_TRUE(sc.CursorChanges[1]);
  EXPECT_EQ(CursorStartLine(), 6);
  EXPECT_EQ(CursorEndLine(), 7);
}

TEST(MainMenu, MonochromeAdapterHidesAndRestoresWithItsOwnShapes) {
  TempDir dir;
  ScriptedConsole sc;
  sc.Mode = 7;
  sc.Keys("QY");
  EXPECT_EQ(RunProgram(sc), 0);
  EXPECT_EQ(AdapterKind(), 'M');
  EXPECT_EQ(VideoSegment(), 0xB000);
  EXPECT_EQ(CursorStartLine(), 8);
  EXPECT_EQ(CursorEndLine(), 9);
}

}  // namespace
