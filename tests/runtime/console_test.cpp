// The console model: writes, wrapping, colours, numbers and the key reads of the
// scripted console.
#include "runtime/console.h"

#include <gtest/gtest.h>

#include "base/program_end.h"
#include "support/scripted_console.h"

namespace {

// Each test queues its keys in a ScriptedConsole, passes it to InitConsole, calls the console
// functions and reads the effect back from Screen(), the cursor or the script's own records.
// Positions count from 1, column before row, on 80 columns and 25 rows. The console state is
// shared by the tests, and InitConsole starts it again at the top left with attribute 0x07.
TEST(Console, WritesFollowThePositionAndWrapAfterColumn80) {
  ScriptedConsole sc;
  InitConsole(sc);
  ClearScreen();
  WriteText("AB");
  EXPECT_EQ(CharAt(Screen(), 1, 1), 'A');
  EXPECT_EQ(CharAt(Screen(), 2, 1), 'B');
  EXPECT_EQ(WhereX(), 3);
  EXPECT_EQ(WhereY(), 1);

  GotoXY(75, 5);
  // Columns 75 to 80 take six of the ten characters; the other four open row 6 and leave the
  // cursor in column 5.
  WriteText("0123456789");
  EXPECT_EQ(TextAt(Screen(), 75, 5, 6), "012345");
  EXPECT_EQ(TextAt(Screen(), 1, 6, 4), "6789");
  EXPECT_EQ(WhereX(), 5);
  EXPECT_EQ(WhereY(), 6);
}

TEST(Console, ColoursApplyToLaterWritesOnlyAndClearUsesThem) {
  ScriptedConsole sc;
  InitConsole(sc);
  WriteText("X");
  SetNormalColours();
  WriteText("Y");
  EXPECT_EQ(AttrAt(Screen(), 1, 1), 0x07);
  // An attribute is background * 16 + foreground, here 28.
  EXPECT_EQ(AttrAt(Screen(), 2, 1), 1 * 16 + 12);
  SetHotKeyColours();
  EXPECT_EQ(Screen().TextAttr, 14);
  TextBackground(1);
  ClearScreen();
  // TextBackground replaces the background alone: foreground 14 stays, giving 30 in the cleared
  // cells.
  EXPECT_EQ(AttrAt(Screen(), 80, 25), 1 * 16 + 14);
  EXPECT_EQ(CharAt(Screen(), 40, 12), ' ');
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 1);
}

TEST(Console, LineBreakOnTheLastRowScrollsInsteadOfLeavingTheScreen) {
  ScriptedConsole sc;
  InitConsole(sc);
  GotoXY(1, 24);
  WriteText("KEEP");
  GotoXY(1, 25);
  WriteText("LAST");
  LineBreak();
  EXPECT_EQ(TextAt(Screen(), 1, 23, 4), "KEEP");
  EXPECT_EQ(TextAt(Screen(), 1, 24, 4), "LAST");
  EXPECT_EQ(WhereY(), 25);
}

TEST(Console, NumbersAreRightAlignedAndNeverCut) {
  struct Case {
    long long value;
    int width;
    const char* shown;
  } cases[] = {{7, 4, "   7"}, {-12, 5, "  -12"}, {123456, 3, "123456"}, {0, 0, "0"}};
  for (const Case& c : cases) {
    ScriptedConsole sc;
    InitConsole(sc);
    WriteInt(c.value, c.width);
    EXPECT_EQ(TextAt(Screen(), 1, 1, static_cast<int>(std::string(c.shown).size())), c.shown);
    EXPECT_EQ(WhereX(), static_cast<int>(std::string(c.shown).size()) + 1);
  }
}

TEST(Console, ExtendedKeyReadsAsZeroThenItsScanCode) {
  ScriptedConsole sc;
  sc.Ext(72).Key('a');
  InitConsole(sc);
  EXPECT_EQ(ReadKey(), 0);
  // The scan code is still pending after the 0, so a key counts as pressed between the two reads.
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 72);
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_THROW(ReadKey(), ProgramEnd);
}

TEST(Console, FlushDiscardsTypedAheadKeysWholeButNeverWaits) {
  ScriptedConsole sc;
  // Ahead keys are already waiting when the flush runs, while Key supplies one only once the
  // program waits for it. Were just the 0 of the extended key dropped, the next read would give
  // 59.
  sc.Ahead('x').AheadExt(59).Key('k');
  InitConsole(sc);
  FlushKeyboard();
  EXPECT_EQ(ReadKey(), 'k');
  FlushKeyboard();  // nothing waits: returns at once
  EXPECT_EQ(sc.KeysLeft(), 0u);
}

TEST(Console, WaitingForAKeyLeavesItForTheNextRead) {
  ScriptedConsole sc;
  sc.Key('q');
  InitConsole(sc);
  EXPECT_FALSE(KeyPressed());
  WaitForKey();
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 'q');
}

TEST(Console, OutputStatusIsKeptUntilReadAndThenCleared) {
  ScriptedConsole sc;
  InitConsole(sc);
  SetOutputFault(5);
  WriteText("A");
  SetOutputFault(0);
  // The status was recorded by the write itself, so lifting the fault afterwards does not erase
  // it.
  EXPECT_EQ(IoResult(), 5);
  EXPECT_EQ(IoResult(), 0);
  SetOutputFault(28);
  LineBreak();
  try {
    CheckOutput();
    ADD_FAILURE() << "a failed write must end the program";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.Code, 28);
  }
  // A fault left set would reach the writes of later tests.
  SetOutputFault(0);
}

TEST(Console, ToneIsASoundForTheLengthOfTheDelay) {
  ScriptedConsole sc;
  InitConsole(sc);
  Sound(800);
  Delay(50);
  NoSound();
  Delay(500);
  // The 50 ms spent while the sound is on count as the tone's length and not as a delay.
  ASSERT_EQ(sc.Tones.size(), 1u);
  EXPECT_EQ(sc.Tones[0].Hz, 800u);
  EXPECT_EQ(sc.Tones[0].Ms, 50u);
  ASSERT_EQ(sc.Delays.size(), 1u);
  EXPECT_EQ(sc.Delays[0], 500u);
}

}  // namespace
