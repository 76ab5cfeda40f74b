// The toolkit's lowest layer: the adapter, the cursor shapes, cell stores and the tones.
#include "toolkit/display.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/console.h"
#include "support/scripted_console.h"

namespace {

TEST(Display, VideoModeChoosesTheAdapter) {
  // Mode 7 alone expects kind 'M' at segment 0xB000; the other modes tried, 19 included, expect
  // 'C' at 0xB800.
  struct Case {
    uint8_t mode;
    char kind;
    uint16_t segment;
  } cases[] = {{7, 'M', 0xB000}, {3, 'C', 0xB800}, {2, 'C', 0xB800}, {19, 'C', 0xB800}};
  for (const Case& c : cases) {
    ScriptedConsole sc;
    sc.Mode = c.mode;
    InitConsole(sc);
    // The chosen adapter outlives a pass's console, so it is cleared before InitDisplay chooses
    // again.
    ResetDisplay();
    InitDisplay();
    EXPECT_EQ(AdapterKind(), c.kind);
    EXPECT_EQ(VideoSegment(), c.segment);
  }
}

TEST(Display, CursorShapesOnlyForAKnownAdapter) {
  ScriptedConsole sc;
  InitConsole(sc);
  ResetDisplay();  // no adapter chosen yet
  HideCursor();
  RestoreCursor();
  EXPECT_TRUE(sc.CursorChanges.empty());
  // Unlike the two calls above, setting a shape directly needs no adapter: 8, 0 is recorded as
  // false, 0, 7 as true.
  SetCursorShape(8, 0);
  SetCursorShape(0, 7);
  EXPECT_EQ(sc.CursorChanges, (std::vector<bool>{false, true}));
}

TEST(Display, CellsGoIntoTheModelWithoutMovingTheOutput) {
  ScriptedConsole sc;
  InitConsole(sc);
  // Parked away from the cells written below, so that a PutCell moving the output position would
  // show.
  GotoXY(10, 10);
  PutCell(1, 1, 'A', 26);
  PutCell(80, 25, 'Z', 14);
  PutCell(81, 1, 'X', 14);  // off the screen: dropped
  EXPECT_EQ(CharAt(Screen(), 1, 1), 'A');
  EXPECT_EQ(AttrAt(Screen(), 1, 1), 26);
  EXPECT_EQ(CharAt(Screen(), 80, 25), 'Z');
  EXPECT_EQ(WhereX(), 10);
  EXPECT_EQ(WhereY(), 10);
}

TEST(Display, Tones) {
  ScriptedConsole sc;
  InitConsole(sc);
  ErrorBeep();
  KeyClick();
  // Stops here on a wrong count, before Tones is indexed.
  ASSERT_EQ(sc.Tones.size(), 2u);
  EXPECT_EQ(sc.Tones[0].Hz, 800u);
  EXPECT_EQ(sc.Tones[0].Ms, 50u);
  EXPECT_EQ(sc.Tones[1].Hz, 2000u);
  EXPECT_EQ(sc.Tones[1].Ms, 5u);
}

}  // namespace
