// The field editor, driven over the scripted console: every editing command with its
// beeps, the ways an edit ends, numeric refusals, and the painted cells.
#include "toolkit/field_editor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/grades_app.h"
#include "base/program_end.h"
#include "runtime/console.h"
#include "support/scripted_console.h"
#include "toolkit/display.h"

namespace {

constexpr uint8_t FieldAttr = 26;
constexpr uint8_t CursorAttr = 14;
constexpr uint8_t FieldCol = 5;
constexpr uint8_t FieldRow = 3;
constexpr uint8_t Probe = 3;  // Ctrl+C: a listed terminator that ends a row's script
constexpr int GoesOn = -100;  // the edit was still running when the probe came

// Scan codes.
constexpr uint8_t Up = 72, Down = 80, Left = 75, Right = 77, Home = 71, End = 79, PgUp = 73,
                  PgDn = 81, Ins = 82, Del = 83, ShiftTab = 15, F1 = 59, F10 = 68, CtrlLeft = 115,
                  CtrlRight = 116;

struct Stroke {
  uint8_t Code;
  bool Ext;
  bool Ctrl;
};
Stroke K(uint8_t code) {
  return {code, false, false};
}
Stroke X(uint8_t scan) {
  return {scan, true, false};
}
Stroke CtrlK(uint8_t code) {
  return {code, false, true};
}

void Press(ScriptedConsole& sc, const Stroke& s) {
  if (s.Ext)
    sc.Ext(s.Code);
  else
    sc.Key(s.Code, s.Ctrl);
}

// The program's own start-up, on a cleared screen in the normal colours.
void Start(ScriptedConsole& sc) {
  StartUp(sc);
  ClearScreen();
}

CharSet Terms(std::initializer_list<int> codes) {
  CharSet s;
  for (int c : codes) s.set(static_cast<size_t>(c));
  return s;
}

// The field as painted: the cells from FieldCol while they carry one of the field's two
// attributes, the text without the pad cells, and the one highlighted cell (0: none).
struct Painted {
  std::string Text;
  int Pos = 0;
  int Cells = 0;
  int Highlighted = 0;
};

Painted ReadField(const ScreenModel& s, int col = FieldCol, int row = FieldRow) {
  Painted p;
  for (int c = col; c <= ScreenCols; ++c) {
    uint8_t attr = AttrAt(s, c, row);
    if (attr != FieldAttr && attr != CursorAttr) break;
    ++p.Cells;
    p.Text.push_back(static_cast<char>(CharAt(s, c, row)));
    if (attr == CursorAttr) {
      ++p.Highlighted;
      p.Pos = c - col + 1;
    }
  }
  while (!p.Text.empty() && p.Text.back() == '_') p.Text.pop_back();
  return p;
}

size_t BeepsAfter(const ScriptedConsole& sc, size_t keys) {
  size_t n = 0;
  for (const ToneRecord& t : sc.Tones) n += (t.Hz == 800 && t.KeysRead > keys) ? 1 : 0;
  return n;
}

// ---------------------------------------------------------------------------------------
// The table of editing commands. A row's field is brought to Text with the edit position
// on Pos (and insert mode on when Insert) by keys that must not beep; then its Keys are
// pressed, then the probe. A row that goes on is read at the probe, and the probe's cancel
// must leave the variable and show the starting text; a row that ends is read from the
// final screen and the variable.

struct EditCase {
  const char* Name;
  char Type;
  uint8_t Width;
  const char* Text;
  uint8_t Pos;
  bool Insert;
  std::vector<Stroke> Keys;
  std::vector<int> Terminators;  // the probe is added
  const char* WantText;
  int WantPos;  // the highlighted cell; 0 when it lies outside the painted cells
  size_t WantBeeps;
  int WantResult;
  const char* Stored;  // text types, when the edit ends: the variable; nullptr: unchanged
};

const std::vector<int> Esc = {27};
const std::vector<int> None = {};

// clang-format off
const EditCase EditCases[] = {
  // name / type, width, text, pos, insert / keys / terminators / text, pos, beeps, result, stored
  // Typed characters.
  {"overwrite", 'S', 4, "AB", 1, false, {K('x')}, Esc, "xB", 2, 0, GoesOn, nullptr},
  {"insert", 'S', 4, "AB", 1, true, {K('x')}, Esc, "xAB", 2, 0, GoesOn, nullptr},
  {"insert via Ins", 'S', 4, "AB", 1, false, {X(Ins), K('x')}, Esc, "xAB", 2, 0, GoesOn, nullptr},
  {"insert via 165", 'S', 4, "AB", 1, false, {X(165), K('x')}, Esc, "xAB", 2, 0, GoesOn, nullptr},
  {"insert twice is off", 'S', 4, "AB", 1, false, {K(22), K(22), K('x')}, Esc,
   "xB", 2, 0, GoesOn, nullptr},
  {"append", 'S', 4, "AB", 3, false, {K('x')}, Esc, "ABx", 4, 0, GoesOn, nullptr},
  {"fill ends a text", 'S', 4, "ABC", 4, false, {K('D')}, Esc, "ABCD", 0, 0, 0, "ABCD"},
  {"fill in insert mode", 'S', 4, "ABC", 4, true, {K('D')}, Esc, "ABCD", 0, 0, 0, "ABCD"},
  {"fill does not end a number", 'B', 3, "12", 3, false, {K('3')}, Esc,
   "123", 3, 0, GoesOn, nullptr},
  {"End then fill", 'S', 4, "ABC", 1, false, {X(End), K('D')}, Esc, "ABCD", 0, 0, 0, "ABCD"},
  {"full: Right beeps", 'S', 4, "ABCD", 4, false, {X(Right)}, Esc, "ABCD", 4, 1, GoesOn, nullptr},
  {"full: End beeps", 'S', 4, "ABCD", 4, false, {X(End)}, Esc, "ABCD", 4, 1, GoesOn, nullptr},
  {"full: End from 1", 'S', 4, "ABCD", 1, false, {X(End)}, Esc, "ABCD", 4, 0, GoesOn, nullptr},
  {"full: overwrite stays", 'S', 4, "ABCD", 4, false, {K('x')}, Esc, "ABCx", 4, 0, GoesOn, nullptr},
  {"full: insert beeps", 'S', 4, "ABCD", 4, true, {K('x')}, Esc, "ABCD", 4, 1, GoesOn, nullptr},
  {"full: overwrite the last cell twice", 'S', 4, "ABCD", 3, false, {K('x'), K('y'), K('z')}, Esc,
   "ABxz", 4, 0, GoesOn, nullptr},
  // Cursor movement.
  {"Right", 'S', 4, "AB", 1, false, {X(Right), X(Right)}, Esc, "AB", 3, 0, GoesOn, nullptr},
  {"Right past the end beeps", 'S', 4, "AB", 3, false, {X(Right)}, Esc, "AB", 3, 1, GoesOn, nullptr},
  {"Ctrl+D is Right", 'S', 4, "AB", 1, false, {K(4)}, Esc, "AB", 2, 0, GoesOn, nullptr},
  {"Left", 'S', 4, "AB", 3, false, {X(Left)}, Esc, "AB", 2, 0, GoesOn, nullptr},
  {"Left on 1 beeps", 'S', 4, "AB", 1, false, {X(Left)}, Esc, "AB", 1, 1, GoesOn, nullptr},
  {"Ctrl+S is Left", 'S', 4, "AB", 2, false, {K(19)}, Esc, "AB", 1, 0, GoesOn, nullptr},
  {"Home", 'S', 4, "AB", 3, false, {X(Home)}, Esc, "AB", 1, 0, GoesOn, nullptr},
  {"Home on 1 beeps", 'S', 4, "AB", 1, false, {X(Home)}, Esc, "AB", 1, 1, GoesOn, nullptr},
  {"End", 'S', 4, "AB", 1, false, {X(End)}, Esc, "AB", 3, 0, GoesOn, nullptr},
  {"End at the end beeps", 'S', 4, "AB", 3, false, {X(End)}, Esc, "AB", 3, 1, GoesOn, nullptr},
  // Deleting.
  {"Backspace", 'S', 4, "ABC", 3, false, {K(8)}, Esc, "AC", 2, 0, GoesOn, nullptr},
  {"Backspace 127", 'S', 4, "ABC", 4, false, {K(127)}, Esc, "AB", 3, 0, GoesOn, nullptr},
  {"Backspace on 1 beeps", 'S', 4, "ABC", 1, false, {K(8)}, Esc, "ABC", 1, 1, GoesOn, nullptr},
  {"Backspace on empty beeps", 'S', 4, "", 1, false, {K(8)}, Esc, "", 1, 1, GoesOn, nullptr},
  {"Del", 'S', 4, "ABC", 2, false, {X(Del)}, Esc, "AC", 2, 0, GoesOn, nullptr},
  {"Del via 166", 'S', 4, "ABC", 1, false, {X(166)}, Esc, "BC", 1, 0, GoesOn, nullptr},
  {"Ctrl+G is Del", 'S', 4, "ABC", 3, false, {K(7)}, Esc, "AB", 3, 0, GoesOn, nullptr},
  {"Del past the end", 'S', 4, "ABC", 4, false, {X(Del)}, Esc, "ABC", 4, 0, GoesOn, nullptr},
  {"Del on empty beeps", 'S', 4, "", 1, false, {X(Del)}, Esc, "", 1, 1, GoesOn, nullptr},
  {"Ctrl+E", 'S', 4, "ABCD", 2, false, {K(5)}, Esc, "A", 2, 0, GoesOn, nullptr},
  {"Ctrl+E on 1", 'S', 4, "ABCD", 1, false, {K(5)}, Esc, "", 1, 0, GoesOn, nullptr},
  {"Ctrl+E past the end", 'S', 4, "AB", 3, false, {K(5)}, Esc, "AB", 3, 0, GoesOn, nullptr},
  {"Ctrl+X", 'S', 4, "ABC", 3, false, {K(24)}, Esc, "", 1, 0, GoesOn, nullptr},
  {"Ctrl+X on empty", 'S', 4, "", 1, false, {K(24)}, Esc, "", 1, 0, GoesOn, nullptr},
  // Justifying.
  {"Tab", 'S', 6, "AB  ", 1, false, {K(9)}, Esc, "    AB", 5, 0, GoesOn, nullptr},
  {"Tab keeps leading spaces", 'S', 6, " A ", 3, false, {K(9)}, Esc,
   "     A", 5, 0, GoesOn, nullptr},
  {"Tab on a full text", 'S', 4, "AB  ", 2, false, {K(9)}, Esc, "AB  ", 2, 0, GoesOn, nullptr},
  {"Tab on blank", 'S', 3, "  ", 1, false, {K(9)}, Esc, "   ", 0, 0, GoesOn, nullptr},
  {"Tab beeps in B", 'B', 3, "12", 1, false, {K(9)}, Esc, "12", 1, 1, GoesOn, nullptr},
  {"Tab beeps in R", 'R', 5, "1.5", 1, false, {K(9)}, Esc, "1.5", 1, 1, GoesOn, nullptr},
  {"Ctrl+Tab listed", 'S', 6, "AB", 1, false, {CtrlK(9)}, {9}, "AB", 0, 0, 9, nullptr},
  {"Ctrl+Tab listed, numeric", 'I', 6, "12", 1, false, {CtrlK(9)}, {9}, "0", 0, 0, 9, nullptr},
  {"Ctrl+Tab not listed", 'S', 6, "AB", 1, false, {CtrlK(9)}, Esc, "AB", 1, 1, GoesOn, nullptr},
  {"Shift+Tab", 'S', 6, "  AB ", 4, false, {X(ShiftTab)}, Esc, "AB ", 1, 0, GoesOn, nullptr},
  {"Shift+Tab on blank", 'S', 6, "   ", 2, false, {X(ShiftTab)}, Esc, "", 1, 0, GoesOn, nullptr},
  {"Shift+Tab beeps in I", 'I', 4, " 12", 2, false, {X(ShiftTab)}, Esc,
   " 12", 2, 1, GoesOn, nullptr},
  {"Shift+Tab beeps in O", 'O', 4, " 12", 2, false, {X(ShiftTab)}, Esc,
   " 12", 2, 1, GoesOn, nullptr},
  // Case.
  {"Ctrl+U in S", 'S', 4, "ab1c", 1, false, {K(21)}, Esc, "AB1C", 1, 0, GoesOn, nullptr},
  {"Ctrl+U in A", 'A', 4, "abc", 1, false, {K(21)}, Esc, "ABC", 1, 0, GoesOn, nullptr},
  {"Ctrl+U beeps in U", 'U', 4, "abc", 1, false, {K(21)}, Esc, "abc", 1, 1, GoesOn, nullptr},
  {"Ctrl+U beeps in L", 'L', 4, "abc", 1, false, {K(21)}, Esc, "abc", 1, 1, GoesOn, nullptr},
  {"Ctrl+U beeps in N", 'N', 4, "12", 1, false, {K(21)}, Esc, "12", 1, 1, GoesOn, nullptr},
  {"Ctrl+U beeps in D", 'D', 4, "1/2", 1, false, {K(21)}, Esc, "1/2", 1, 1, GoesOn, nullptr},
  {"Ctrl+U beeps in B", 'B', 4, "12", 1, false, {K(21)}, Esc, "12", 1, 1, GoesOn, nullptr},
  {"Ctrl+L in S", 'S', 4, "AB1C", 1, false, {K(12)}, Esc, "ab1c", 1, 0, GoesOn, nullptr},
  {"Ctrl+L beeps in U", 'U', 4, "AB", 1, false, {K(12)}, Esc, "AB", 1, 1, GoesOn, nullptr},
  // The characters of each type.
  {"U folds a typed a", 'U', 4, "", 1, false, {K('a')}, Esc, "A", 2, 0, GoesOn, nullptr},
  {"L folds a typed A", 'L', 4, "", 1, false, {K('A')}, Esc, "a", 2, 0, GoesOn, nullptr},
  {"U refuses a digit", 'U', 4, "", 1, false, {K('1')}, Esc, "", 1, 1, GoesOn, nullptr},
  {"A takes both cases", 'A', 4, "", 1, false, {K('a'), K('Z'), K(' ')}, Esc,
   "aZ ", 4, 0, GoesOn, nullptr},
  {"A refuses a digit", 'A', 4, "", 1, false, {K('1')}, Esc, "", 1, 1, GoesOn, nullptr},
  {"N refuses a space", 'N', 4, "", 1, false, {K(' '), K('7')}, Esc, "7", 2, 1, GoesOn, nullptr},
  {"D takes a slash", 'D', 4, "", 1, false, {K('1'), K('/'), K('.')}, Esc,
   "1/", 3, 1, GoesOn, nullptr},
  {"S refuses ~", 'S', 4, "", 1, false, {K('~'), K('}'), K(' ')}, Esc, "} ", 3, 1, GoesOn, nullptr},
  {"S refuses bytes above 127", 'S', 4, "", 1, false, {K(128), K(200), K(254)}, Esc,
   "", 1, 3, GoesOn, nullptr},
  {"255 is silent", 'S', 4, "AB", 1, false, {K(255)}, Esc, "AB", 1, 0, GoesOn, nullptr},
  {"R takes E, not e", 'R', 6, "1", 2, false, {K('e'), K('E'), K('5')}, Esc,
   "1E5", 4, 1, GoesOn, nullptr},
  {"B refuses a point", 'B', 4, "1", 2, false, {K('.'), K('-')}, Esc, "1-", 3, 1, GoesOn, nullptr},
  // Keys that are nothing here.
  {"Up, Down, PgUp, PgDn beep", 'S', 4, "AB", 2, false, {X(Up), X(Down), X(PgUp), X(PgDn)}, Esc,
   "AB", 2, 4, GoesOn, nullptr},
  {"Ctrl+A, Ctrl+F and their arrows beep", 'S', 4, "AB", 2, false,
   {K(1), K(6), X(CtrlLeft), X(CtrlRight)}, Esc, "AB", 2, 4, GoesOn, nullptr},
  {"other control codes beep", 'S', 4, "AB", 2, false, {K(28), K(31)}, Esc,
   "AB", 2, 2, GoesOn, nullptr},
  // Ending keys.
  {"Enter commits", 'S', 4, "AB", 1, false, {K('x'), K(13)}, Esc, "xB", 0, 0, 13, "xB"},
  {"Enter listed cancels", 'S', 4, "AB", 1, false, {K('x'), K(13)}, {13}, "AB", 0, 0, 13, nullptr},
  {"Esc clears, then ends", 'S', 4, "AB", 2, false, {K(27), K(27)}, Esc, "AB", 0, 0, 27, nullptr},
  {"Esc clears and goes on", 'S', 4, "AB", 2, false, {K(27)}, Esc, "", 1, 0, GoesOn, nullptr},
  {"Esc on empty, unlisted", 'S', 4, "AB", 1, false, {K(27), K(27)}, None,
   "", 1, 1, GoesOn, nullptr},
  {"Ctrl+J listed", 'S', 4, "AB", 1, false, {K('x'), K(10)}, {10}, "AB", 0, 0, 10, nullptr},
  {"Ctrl+J unlisted", 'S', 4, "AB", 1, false, {K(10)}, Esc, "AB", 1, 1, GoesOn, nullptr},
  {"F1 listed", 'S', 4, "AB", 1, false, {K('x'), X(F1)}, {59}, "AB", 0, 0, 59, nullptr},
  {"F10 listed", 'B', 4, "12", 1, false, {X(F10)}, {68}, "0", 0, 0, 68, nullptr},
  {"F1 unlisted", 'S', 4, "AB", 1, false, {X(F1)}, {27, 60}, "AB", 1, 1, GoesOn, nullptr},
  {"Ctrl+K listed", 'S', 4, "AB", 1, false, {K(11)}, {11}, "AB", 0, 0, 11, nullptr},
  {"Ctrl+Z unlisted", 'S', 4, "AB", 1, false, {K(26)}, Esc, "AB", 1, 1, GoesOn, nullptr},
  {"a listed letter is typed", 'S', 4, "AB", 1, false, {K('x')}, {'x'}, "xB", 2, 0, GoesOn, nullptr},
  // After a blank numeric field is refused the edit position lies past the text.
  {"refused blank: typing appends", 'I', 5, "", 1, false, {K(13), K('7')}, Esc,
   "7", 3, 1, GoesOn, nullptr},
  {"refused blank: Left", 'I', 5, "", 1, false, {K(13), X(Left)}, Esc, "", 1, 1, GoesOn, nullptr},
  {"refused blank: Del and Backspace", 'I', 5, "", 1, false, {K(13), X(Del), K(8)}, Esc,
   "", 2, 3, GoesOn, nullptr},
  {"refused blank, width 1: AppendChar is silent", 'B', 1, "", 1, false, {K(13), K('5')}, Esc,
   "", 0, 1, GoesOn, nullptr},
  {"Tab on blank, then a key beeps", 'S', 3, " ", 1, false, {K(9), K('x')}, Esc,
   "   ", 0, 1, GoesOn, nullptr},
};
// clang-format on

// Text fields start from the variable; numeric ones from 0, cleared and typed.
struct RowVars {
  CountedString<80> Text{};
  uint8_t B = 0;
  int16_t I = 0;
  int32_t O = 0;
  Float48 R = Float48Zero;
  FieldTarget For(char type) {
    switch (type) {
      case 'B':
        return &B;
      case 'I':
        return &I;
      case 'O':
        return &O;
      case 'R':
        return &R;
      default:
        return TextOf(Text);
    }
  }
};

bool IsNumeric(char type) {
  return type == 'B' || type == 'I' || type == 'O' || type == 'R';
}

TEST(FieldEditorTest, EditingCommands) {
  for (const EditCase& c : EditCases) {
    SCOPED_TRACE(c.Name);
    ScriptedConsole sc;
    RowVars vars;
    const std::string text = c.Text;
    size_t pos = 1;
    if (IsNumeric(c.Type)) {
      sc.Key(24);
      for (char ch : text) {
        sc.Key(static_cast<uint8_t>(ch));
        if (pos < c.Width) ++pos;
      }
    } else {
      vars.Text.Assign(text);
    }
    for (; pos < c.Pos; ++pos) sc.Ext(Right);
    for (; pos > c.Pos; --pos) sc.Ext(Left);
    if (c.Insert) sc.Key(22);
    const size_t setup = sc.KeysLeft();
    for (const Stroke& s : c.Keys) Press(sc, s);
    sc.Key(Probe);
    const RowVars before = vars;
    const std::string startText = IsNumeric(c.Type) ? "0" : text;

    Start(sc);
    CharSet terms = Terms({Probe});
    for (int t : c.Terminators) terms.set(static_cast<size_t>(t));
    int result = EditField(vars.For(c.Type), c.Type, FieldCol, FieldRow, c.Width, 0, FieldAttr,
                           CursorAttr, terms);

    // The setup reached the row's starting state without a sound.
    ASSERT_GT(sc.Shots.size(), setup);
    Painted ready = ReadField(sc.Shots[setup].Screen);
    ASSERT_EQ(ready.Text, text);
    ASSERT_EQ(ready.Pos, c.Pos);
    ASSERT_EQ(BeepsAfter(sc, 0) - BeepsAfter(sc, setup), 0u);

    EXPECT_EQ(BeepsAfter(sc, setup), c.WantBeeps);
    Painted last = ReadField(Screen());
    EXPECT_EQ(last.Highlighted, 0);
    if (c.WantResult == GoesOn) {
      ASSERT_EQ(sc.KeysLeft(), 0u);
      Painted atProbe = ReadField(sc.Shots.back().Screen);
      EXPECT_EQ(atProbe.Text, c.WantText);
      EXPECT_EQ(atProbe.Pos, c.WantPos);
      EXPECT_LE(atProbe.Highlighted, 1);
      EXPECT_EQ(atProbe.Cells, std::max<int>(c.Width, static_cast<int>(atProbe.Text.size())));
      // The probe cancels: the variable is as it was, the field shows the starting text.
      EXPECT_EQ(result, Probe);
      EXPECT_EQ(last.Text, startText);
    } else {
      EXPECT_EQ(result, c.WantResult);
      EXPECT_EQ(sc.KeysLeft(), 1u);  // the probe was never read
      EXPECT_EQ(last.Text, c.WantText);
      EXPECT_EQ(last.Cells, c.Width);
    }
    if (c.Stored != nullptr && c.WantResult != GoesOn)
      EXPECT_EQ(vars.Text.View(), c.Stored);
    else
      EXPECT_EQ(vars.Text.View(), before.Text.View());
    EXPECT_EQ(vars.B, before.B);
    EXPECT_EQ(vars.I, before.I);
    EXPECT_FALSE(InsertMode());
    EXPECT_FALSE(KeyClickOn());
  }
}

// ---------------------------------------------------------------------------------------
// Numeric fields through the editor: what the user sees of a stored or refused value.

// Clears the field, types Text, presses Enter, then Esc twice (clear, cancel) so that a
// refused value ends the script too.
struct NumericCase {
  const char* Name;
  char Type;
  uint8_t Width;
  const char* Text;
  int WantResult;
  const char* WantShown;  // stored: the field after the call
  int WantPos;            // refused: the highlighted cell after Enter
  double WantValue;
};

const NumericCase NumericCases[] = {
    {"byte stored right-aligned", 'B', 4, "255", 13, " 255", 0, 255},
    {"leading zeros stay", 'B', 4, "007", 13, " 007", 0, 7},
    {"byte out of range", 'B', 4, "256", 27, nullptr, 1, 0},
    {"blank field", 'B', 4, "", 27, nullptr, 2, 0},
    {"blank field of spaces", 'R', 6, "   ", 27, nullptr, 2, 0},
    {"error counted in the trimmed text", 'I', 4, "  7-", 27, nullptr, 2, 0},
    {"-32768", 'I', 6, "-32768", 27, nullptr, 1, 0},
    {"-32767", 'I', 6, "-32767", 13, "-32767", 0, -32767},
    {"2^31 in an I field", 'I', 10, "2147483648", 27, nullptr, 10, 0},
    {"5.", 'R', 6, "5.", 27, nullptr, 3, 0},
    {".5", 'R', 6, ".5", 27, nullptr, 1, 0},
    {"1.2.3", 'R', 6, "1.2.3", 27, nullptr, 4, 0},
    {"1E38 is out of range", 'R', 6, "1E38", 27, nullptr, 1, 0},
    {"1E39 does not convert", 'R', 6, "1E39", 27, nullptr, 1, 0},
    {"1E64: the exponent digit", 'R', 6, "1E64", 27, nullptr, 4, 0},
    {"12.5 shown as typed", 'R', 6, "12.5", 13, "  12.5", 0, 12.5},
    {"negative real", 'R', 6, "-20", 27, nullptr, 1, 0},
    {"O takes 2^31 - 1", 'O', 11, "2147483647", 13, " 2147483647", 0, 2147483647},
};

TEST(FieldEditorTest, NumericFieldsStoreOrRefuse) {
  for (const NumericCase& c : NumericCases) {
    SCOPED_TRACE(c.Name);
    ScriptedConsole sc;
    sc.Key(24).Keys(c.Text).Enter().Esc().Esc();
    RowVars vars;
    vars.B = 1;
    vars.I = 1;
    vars.O = 1;
    vars.R = Float48FromInt(1);
    const size_t enterRead = 1 + std::strlen(c.Text) + 1;
    Start(sc);
    int result = EditField(vars.For(c.Type), c.Type, FieldCol, FieldRow, c.Width, 0, FieldAttr,
                           CursorAttr, EscOnly());
    EXPECT_EQ(result, c.WantResult);
    double value = c.Type == 'B'   ? vars.B
                   : c.Type == 'I' ? vars.I
                   : c.Type == 'O' ? vars.O
                                   : Float48ToDouble(vars.R);
    Painted last = ReadField(Screen());
    EXPECT_EQ(last.Highlighted, 0);
    if (c.WantResult == 13) {
      EXPECT_EQ(value, c.WantValue);
      EXPECT_EQ(TextAt(Screen(), FieldCol, FieldRow, c.Width), c.WantShown);
      EXPECT_EQ(sc.BeepCount(), 0u);
      EXPECT_EQ(sc.KeysLeft(), 2u);
    } else {
      // Refused: one beep, the highlight moved, the text kept for editing.
      EXPECT_EQ(value, 1);
      EXPECT_EQ(BeepsAfter(sc, enterRead - 1), 1u);
      ASSERT_GT(sc.Shots.size(), enterRead);
      Painted refused = ReadField(sc.Shots[enterRead].Screen);
      EXPECT_EQ(refused.Text, c.Text);
      EXPECT_EQ(refused.Pos, c.WantPos);
      EXPECT_EQ(last.Text, "1");  // the starting text again
    }
  }
}

TEST(FieldEditorTest, RealStartingTextAndUnchangedEnter) {
  ScriptedConsole sc;
  sc.Enter();
  Float48 v = Float48Zero;
  Start(sc);
  ASSERT_EQ(sc.Shots.size(), 0u);
  EXPECT_EQ(EditField(&v, 'R', FieldCol, FieldRow, 6, 2, FieldAttr, CursorAttr, EscOnly()), 13);
  Painted at = ReadField(sc.Shots[0].Screen);
  EXPECT_EQ(at.Text, "0.00");
  EXPECT_EQ(at.Pos, 1);
  EXPECT_EQ(TextAt(Screen(), FieldCol, FieldRow, 6), "  0.00");
  EXPECT_TRUE(Float48IsZero(v));
}

TEST(FieldEditorTest, InsertModeIsOffAfterARefusedNumber) {
  ScriptedConsole sc;
  // Insert on, type a number out of range, Enter refuses it; then '1' on position 1 must
  // overwrite.
  sc.Key(22).Key(24).Keys("99999").Enter().Keys("1").Enter();
  int16_t v = 0;
  Start(sc);
  EXPECT_EQ(EditField(&v, 'I', FieldCol, FieldRow, 6, 0, FieldAttr, CursorAttr, EscOnly()), 13);
  EXPECT_EQ(v, 19999);
  EXPECT_EQ(TextAt(Screen(), FieldCol, FieldRow, 6), " 19999");
  EXPECT_EQ(sc.BeepCount(), 1u);
}

TEST(FieldEditorTest, IntFieldHoldingMinus32768) {
  ScriptedConsole sc;
  sc.Enter().Esc().Esc();
  int16_t v = -32768;
  Start(sc);
  EXPECT_EQ(EditField(&v, 'I', FieldCol, FieldRow, 6, 0, FieldAttr, CursorAttr, EscOnly()), 27);
  EXPECT_EQ(ReadField(sc.Shots[0].Screen).Text, "-32768");
  EXPECT_EQ(ReadField(sc.Shots[1].Screen).Pos, 1);
  EXPECT_EQ(sc.BeepCount(), 1u);
  EXPECT_EQ(v, -32768);
}

// A refused number is repainted with its new edit position before the beep sounds.
struct ToneScreens : ScriptedConsole {
  std::vector<ScreenModel> AtTone;
  void Tone(unsigned Hz, unsigned Ms, bool Wait) override {
    AtTone.push_back(::Screen());
    ScriptedConsole::Tone(Hz, Ms, Wait);
  }
};

TEST(FieldEditorTest, RefusedNumberIsRepaintedBeforeTheBeep) {
  const struct {
    const char* Text;
    int WantPos;
  } cases[] = {{"  7-", 2}, {"256", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    ToneScreens sc;
    sc.Key(24).Keys(c.Text).Enter().Esc().Esc();  // typing leaves the position on 4
    uint8_t v = 0;
    Start(sc);
    ASSERT_EQ(EditField(&v, 'B', FieldCol, FieldRow, 4, 0, FieldAttr, CursorAttr, EscOnly()), 27);
    ASSERT_EQ(sc.AtTone.size(), 1u);
    Painted atBeep = ReadField(sc.AtTone[0]);
    EXPECT_EQ(atBeep.Text, c.Text);
    EXPECT_EQ(atBeep.Pos, c.WantPos);
  }
}

// The type sets: bit k of byte n is the character 8n + k, in the order B/I/O, R, S, A, U, L,
// N, D.
TEST(FieldEditorTest, FieldCharSetsLayout) {
  auto has = [](int set, int ch) { return (FieldCharSets[set][ch / 8] >> (ch % 8) & 1) != 0; };
  const struct {
    char Type;
    const char* In;
    const char* Out;
  } cases[] = {
      {'B', " +-09", ".Ea"}, {'I', " +-09", ".E"}, {'O', "5", "e"},     {'R', " +-.09E", "e/"},
      {'S', " }!a", "~"},    {'A', " AZaz", "1~"}, {'U', " AZ", "az1"}, {'L', " az", "AZ1"},
      {'N', "09", " /a"},    {'D', "/09", " .a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.Type));
    const int set = FieldCharSetIndex(c.Type);
    ASSERT_GE(set, 0);
    for (const char* p = c.In; *p != '\0'; ++p) EXPECT_TRUE(has(set, *p)) << *p;
    for (const char* p = c.Out; *p != '\0'; ++p) EXPECT_FALSE(has(set, *p)) << *p;
    for (int ch : {0, 13, 127, 128, 255}) EXPECT_FALSE(has(set, ch)) << ch;
  }
  EXPECT_EQ(FieldCharSetIndex('B'), 0);
  EXPECT_EQ(FieldCharSetIndex('O'), 0);
  EXPECT_EQ(FieldCharSetIndex('D'), 7);
  EXPECT_EQ(FieldCharSetIndex('s'), -1);
}

// ---------------------------------------------------------------------------------------
// Refused calls: nothing painted, no key read, the variable untouched.

TEST(FieldEditorTest, RefusedCalls) {
  uint8_t b = 200;
  Float48 thousand = Float48FromInt(1000);
  CountedString<4> s{};
  s.Assign("AB");
  struct {
    const char* Name;
    FieldTarget Target;
    char Type;
    uint8_t Width, Decimals;
  } cases[] = {
      {"unknown letter", TextOf(s), 'X', 4, 0},
      {"lower-case letter", &b, 'b', 4, 0},
      {"width 81", TextOf(s), 'S', 81, 0},
      {"value wider than the field", &b, 'B', 2, 0},
      {"1000.00 in width 6", &thousand, 'R', 6, 2},
      {"text target for a number", TextOf(s), 'B', 4, 0},
      {"number target for a text", &b, 'S', 4, 0},
      {"byte target for an int", &b, 'I', 4, 0},
      {"null target", static_cast<int16_t*>(nullptr), 'I', 4, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ScriptedConsole sc;
    sc.Enter();
    Start(sc);
    const ScreenModel before = Screen();
    EXPECT_EQ(EditField(c.Target, c.Type, FieldCol, FieldRow, c.Width, c.Decimals, FieldAttr,
                        CursorAttr, EscOnly()),
              -1);
    EXPECT_EQ(sc.KeysRead, 0u);
    EXPECT_EQ(std::memcmp(&before, &Screen(), sizeof before), 0);
  }
  EXPECT_EQ(b, 200);
  EXPECT_EQ(s.View(), "AB");
  EXPECT_EQ(Float48ToDouble(thousand), 1000);
}

// ---------------------------------------------------------------------------------------
// Painting.

TEST(FieldEditorTest, PaintsEveryCellAndMovesNoCursor) {
  ScriptedConsole sc;
  sc.Keys("x").Enter();
  CountedString<80> v{};
  v.Assign("AB");
  Start(sc);
  GotoXY(10, 20);
  ASSERT_EQ(EditField(TextOf(v), 'S', FieldCol, FieldRow, 5, 0, FieldAttr, CursorAttr, EscOnly()),
            13);
  const ScreenModel& first = sc.Shots[0].Screen;
  const char want[] = "AB___";
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(CharAt(first, FieldCol + i, FieldRow), static_cast<uint8_t>(want[i]));
    EXPECT_EQ(AttrAt(first, FieldCol + i, FieldRow), i == 0 ? CursorAttr : FieldAttr);
  }
  // The cells around the field are untouched.
  EXPECT_EQ(AttrAt(first, FieldCol - 1, FieldRow), Screen().TextAttr);
  EXPECT_EQ(CharAt(first, FieldCol + 5, FieldRow), ' ');
  // The cursor cell may be a pad cell just past the text.
  const ScreenModel& second = sc.Shots[1].Screen;
  EXPECT_EQ(TextAt(second, FieldCol, FieldRow, 5), "xB___");
  EXPECT_EQ(AttrAt(second, FieldCol + 1, FieldRow), CursorAttr);
  // Ended: no cell highlighted, and the pad character stays '_'.
  EXPECT_EQ(TextAt(Screen(), FieldCol, FieldRow, 5), "xB___");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(AttrAt(Screen(), FieldCol + i, FieldRow), FieldAttr);
  EXPECT_EQ(PadChar(), '_');
  EXPECT_EQ(WhereX(), 10);
  EXPECT_EQ(WhereY(), 20);
}

TEST(FieldEditorTest, UsesThePadCharacterSet) {
  ScriptedConsole sc;
  sc.Enter();
  CountedString<4> v{};
  v.Assign("A");
  Start(sc);
  SetPadChar('.');
  ASSERT_EQ(EditField(TextOf(v), 'S', 1, 1, 4, 0, FieldAttr, CursorAttr, EscOnly()), 13);
  EXPECT_EQ(TextAt(Screen(), 1, 1, 4), "A...");
}

TEST(FieldEditorTest, LongTextIsPaintedWholeUpToColumn80) {
  ScriptedConsole sc;
  sc.Esc().Esc();
  CountedString<80> v{};
  v.Assign("ABCDEFGH");
  Start(sc);
  const ScreenModel before = Screen();
  ASSERT_EQ(EditField(TextOf(v), 'S', 76, 24, 2, 0, FieldAttr, CursorAttr, EscOnly()), 27);
  EXPECT_EQ(TextAt(sc.Shots[0].Screen, 76, 24, 5), "ABCDE");
  EXPECT_EQ(AttrAt(sc.Shots[0].Screen, 80, 24), FieldAttr);
  // Nothing wrapped onto the next row.
  EXPECT_EQ(std::memcmp(before.Cells[24], Screen().Cells[24], sizeof before.Cells[24]), 0);
  EXPECT_EQ(v.View(), "ABCDEFGH");
}

TEST(FieldEditorTest, LongTextEditing) {
  // A text longer than its width: typing past the field never lengthens it, and End goes to
  // one past its end.
  ScriptedConsole sc;
  sc.Ext(End).Keys("x").Ext(Left).Keys("y").Enter();
  CountedString<80> v{};
  v.Assign("ABCD");
  Start(sc);
  ASSERT_EQ(EditField(TextOf(v), 'S', 1, 1, 2, 0, FieldAttr, CursorAttr, EscOnly()), 13);
  EXPECT_EQ(v.View(), "ABCy");
  EXPECT_EQ(sc.BeepCount(), 0u);
}

TEST(FieldEditorTest, Width80FillsTheRow) {
  ScriptedConsole sc;
  sc.Keys(std::string(80, 'z'));
  CountedString<80> v{};
  Start(sc);
  EXPECT_EQ(EditField(TextOf(v), 'S', 1, 25, 80, 0, FieldAttr, CursorAttr, EscOnly()), 0);
  EXPECT_EQ(v.View(), std::string(80, 'z'));
  EXPECT_EQ(RowText(Screen(), 25), std::string(80, 'z'));
}

TEST(FieldEditorTest, OffsetsMoveTheField) {
  ScriptedConsole sc;
  sc.Enter().Enter();
  CountedString<4> v{};
  v.Assign("AB");
  Start(sc);
  SetFieldOffsets(2, 1);
  ASSERT_EQ(EditField(TextOf(v), 'S', FieldCol, FieldRow, 4, 0, FieldAttr, CursorAttr, EscOnly()),
            13);
  EXPECT_EQ(TextAt(Screen(), FieldCol + 2, FieldRow + 1, 4), "AB__");
  EXPECT_EQ(ReadField(Screen(), FieldCol, FieldRow).Cells, 0);
  // The editor's reset puts the offsets back to 0.
  ResetFieldEditor();
  ASSERT_EQ(EditField(TextOf(v), 'S', FieldCol, FieldRow, 4, 0, FieldAttr, CursorAttr, EscOnly()),
            13);
  EXPECT_EQ(ReadField(Screen(), FieldCol, FieldRow).Text, "AB");
}

// ---------------------------------------------------------------------------------------
// State that outlives a call, and the caller's variable.

TEST(FieldEditorTest, KeyClickClicksOncePerKeyUntilTheEnd) {
  ScriptedConsole sc;
  sc.Key(2).Ext(Right).Keys("x").Enter();  // click on: Right, x and Enter click
  sc.Keys("y").Enter();                    // the next call starts without click
  CountedString<4> v{};
  v.Assign("AB");
  Start(sc);
  ASSERT_EQ(EditField(TextOf(v), 'S', 1, 1, 4, 0, FieldAttr, CursorAttr, EscOnly()), 13);
  ASSERT_EQ(EditField(TextOf(v), 'S', 1, 1, 4, 0, FieldAttr, CursorAttr, EscOnly()), 13);
  std::vector<size_t> clicks;
  for (const ToneRecord& t : sc.Tones) {
    if (t.Hz == 2000) {
      EXPECT_EQ(t.Ms, 5u);
      clicks.push_back(t.KeysRead);
    }
  }
  EXPECT_EQ(clicks, (std::vector<size_t>{2, 3, 4}));
  EXPECT_EQ(v.View(), "yx");
}

// A refused key's tone does not hold up the keys typed after it: while one waits, the
// tone sounds without its wait; the last one, alone, waits as ever.
TEST(FieldEditorTest, RefusedKeysTypedAheadAreNotHeldUpByTheirTones) {
  constexpr size_t Refused = 5000;
  ScriptedConsole sc;
  for (size_t i = 0; i < Refused; ++i) sc.AheadExt(Up);
  sc.Enter();
  CountedString<4> v{};
  Start(sc);
  EXPECT_EQ(EditField(TextOf(v), 'S', 1, 1, 4, 0, FieldAttr, CursorAttr, EscOnly()), 13);
  ASSERT_EQ(sc.BeepCount(), Refused);
  size_t waited = 0;
  for (const ToneRecord& t : sc.Tones) waited += t.Waited ? 1 : 0;
  EXPECT_EQ(waited, 1u);
  EXPECT_TRUE(sc.Tones.back().Waited) << "the last refused key, alone, beeps as ever";
  EXPECT_EQ(sc.Tones.back().Ms, 50u);
}

TEST(FieldEditorTest, BeepIsTheRejectionTone) {
  ScriptedConsole sc;
  sc.Ext(Up).Enter();
  CountedString<4> v{};
  Start(sc);
  EditField(TextOf(v), 'S', 1, 1, 4, 0, FieldAttr, CursorAttr, EscOnly());
  ASSERT_EQ(sc.Tones.size(), 1u);
  EXPECT_EQ(sc.Tones[0].Hz, 800u);
  EXPECT_EQ(sc.Tones[0].Ms, 50u);
}

TEST(FieldEditorTest, CommitNeverPassesTheCapacity) {
  struct {
    CountedString<4> Field;
    uint8_t Guard[8];
  } v{};
  std::memset(v.Guard, 0xAA, sizeof v.Guard);
  ScriptedConsole sc;
  sc.Keys("ABCDEFG").Enter().Keys("ABCDEFGHIJ");
  Start(sc);
  EXPECT_EQ(EditField(TextOf(v.Field), 'S', 1, 1, 10, 0, FieldAttr, CursorAttr, EscOnly()), 13);
  EXPECT_EQ(v.Field.View(), "ABCD");
  EXPECT_EQ(EditField(TextOf(v.Field), 'S', 1, 1, 10, 0, FieldAttr, CursorAttr, EscOnly()), 0);
  EXPECT_EQ(v.Field.View(), "ABCD");
  for (uint8_t g : v.Guard) EXPECT_EQ(g, 0xAA);
}

// A field of width 0 holds only the empty text: End finds it already at its end, so the edit
// position never leaves the text's first cell and typing has nowhere to go.
TEST(FieldEditorTest, WidthZeroFieldRefusesEveryChange) {
  struct {
    CountedString<4> Field;
    uint8_t Guard[8];
  } v{};
  std::memset(v.Guard, 0xAA, sizeof v.Guard);
  ScriptedConsole sc;
  sc.Ext(End).Keys("x").Ext(Del).Enter();
  Start(sc);
  EXPECT_EQ(
      EditField(TextOf(v.Field), 'S', FieldCol, FieldRow, 0, 0, FieldAttr, CursorAttr, EscOnly()),
      13);
  EXPECT_EQ(v.Field.Length, 0);
  EXPECT_EQ(sc.BeepCount(), 3u);  // End at the end, no room for 'x', Del on the empty text
  for (uint8_t g : v.Guard) EXPECT_EQ(g, 0xAA);
}

// Any key sequence: no crash, no write outside the field's row or past the variable, and
// a cancel leaves the variable as it was.
TEST(FieldEditorTest, ArbitraryKeysAreSafe) {
  const char types[] = "BIORSAULND";
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  for (int run = 0; run < 300; ++run) {
    const char type = types[run % 10];
    const uint8_t width = static_cast<uint8_t>(1 + next() % 12);
    ScriptedConsole sc;
    for (int k = 0; k < 80; ++k) {
      unsigned r = next() % 10;
      if (r < 3)
        sc.Ext(static_cast<uint8_t>(next() % 256));
      else if (r < 4)
        sc.Key(9, true);
      else
        sc.Key(static_cast<uint8_t>(1 + next() % 255));
    }
    sc.Key(Probe);
    struct {
      CountedString<6> Text;
      uint8_t B;
      int16_t I;
      int32_t O;
      Float48 R;
      uint8_t Guard[8];
    } vars{};
    vars.Text.Assign("AB");
    std::memset(vars.Guard, 0xAA, sizeof vars.Guard);
    const auto before = vars;
    FieldTarget target = type == 'B'   ? FieldTarget{&vars.B}
                         : type == 'I' ? FieldTarget{&vars.I}
                         : type == 'O' ? FieldTarget{&vars.O}
                         : type == 'R' ? FieldTarget{&vars.R}
                                       : FieldTarget{TextOf(vars.Text)};
    Start(sc);
    const ScreenModel start = Screen();
    int result = EditField(target, type, 70, 10, width, 1, FieldAttr, CursorAttr,
                           Terms({27, Probe, 10, 9, 59, 11}));
    for (uint8_t g : vars.Guard) ASSERT_EQ(g, 0xAA);
    ASSERT_LE(vars.Text.Length, 6);
    for (int row = 1; row <= ScreenRows; ++row) {
      if (row == 10) continue;
      ASSERT_EQ(std::memcmp(start.Cells[row - 1], Screen().Cells[row - 1], sizeof start.Cells[0]),
                0);
    }
    if (result != 13 && result != 0) {
      SCOPED_TRACE(std::string(1, type) + " ended by " + std::to_string(result));
      ASSERT_EQ(vars.Text.View(), before.Text.View());
      ASSERT_EQ(vars.B, before.B);
      ASSERT_EQ(vars.I, before.I);
      ASSERT_EQ(vars.O, before.O);
      ASSERT_EQ(std::memcmp(vars.R.Bytes, before.R.Bytes, 6), 0);
    }
    ASSERT_FALSE(InsertMode());
  }
}

}  // namespace
