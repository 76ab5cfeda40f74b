/*
 * Lets the user edit one value in a screen field and stores the result. EditField loads the value
 * as text into a FieldEdit, then reads a key, lets CarryOut change the text and position, and
 * repaints, until a terminator or a full text field sets Done. FinishField then restores the
 * starting text, commits the new one, or sends a refused number back into the loop. The steps pass
 * the key along in CurrentKey, and a step that has used it up leaves KeyHandled there. Insert
 * mode, key click, offsets and pad character sit in g, outside the single edit.
 */
#include "toolkit/field_editor.h"

#include <cstring>
#include <string>

#include "runtime/colour_roles.h"
#include "runtime/console.h"
#include "toolkit/display.h"
#include "toolkit/field_values.h"
#include "toolkit/manners.h"

namespace {

// Editor state that outlives a call.
struct EditorSwitches {
  // FinishField turns this and InsertMode off; the offsets and the pad last until they are set
  // again or ResetFieldEditor clears them.
  bool KeyClickOn;
  bool InsertMode;
  uint8_t ColumnOffset;
  uint8_t RowOffset;
  char Pad;
};
EditorSwitches g{};

// Key codes the loop acts on.
constexpr uint8_t KeyCtrlA = 1, KeyCtrlB = 2, KeyCtrlD = 4, KeyCtrlE = 5, KeyCtrlF = 6,
                  KeyCtrlG = 7, KeyBackspace = 8, KeyTab = 9, KeyCtrlJ = 10, KeyCtrlL = 12,
                  KeyEnter = 13, KeyCtrlS = 19, KeyCtrlU = 21, KeyCtrlV = 22, KeyCtrlX = 24,
                  KeyEsc = 27, KeyRubout = 127, KeyHandled = 255;

// One bit per byte value, both ends of a range included: 'A' is 65, so it is bit 1 of byte 8.
// Codes up to 255 need 32 bytes.
constexpr FieldCharSet MakeSet(std::initializer_list<std::pair<int, int>> ranges) {
  FieldCharSet set{};
  for (auto [from, to] : ranges)
    for (int c = from; c <= to; ++c) set[c / 8] = static_cast<uint8_t>(set[c / 8] | 1 << (c % 8));
  return set;
}

bool InSet(const FieldCharSet& set, uint8_t c) {
  return (set[c / 8] >> (c % 8) & 1) != 0;
}

// Ctrl+C, K, N, O, P, Q, R, T, W, Y, Z: they end an edit when the caller lists them.
bool IsEndingControl(uint8_t c) {
  constexpr uint8_t codes[] = {3, 11, 14, 15, 16, 17, 18, 20, 23, 25, 26};
  for (uint8_t code : codes)
    if (c == code) return true;
  return false;
}

// The state of one edit.
struct FieldEdit {
  FieldTarget Target;
  char FieldType;
  uint8_t Col, Row, Width, FieldAttr, CursorAttr;
  CharSet Terminators;
  // Points at one of the constant sets in this file; the edit does not own it.
  const FieldCharSet* AllowedChars;
  bool Numeric;
  // StartText is what a cancel paints again; the commands change EditText alone.
  std::string EditText, StartText;
  // Counted from 1, so the character under the cursor is EditText[EditPos - 1]; one past the
  // text's end is where typing appends.
  uint8_t EditPos;
  uint8_t CurrentKey;
  // Done asks for the edit to end; Accepted says FinishField agreed. A refused number clears Done
  // and leaves Accepted false.
  bool Done, Accepted;
  int Result;
  bool Filled;  // typed full while full fields wait: characters beep until another key
};

size_t Len(const FieldEdit& e) {
  return e.EditText.size();
}

// Paints the text, then PadChar up to Width. A text longer than Width is painted whole;
// cells that would fall beyond column 80 or outside rows 1 to 25 are left out.
void ShowField(FieldEdit& e) {
  // A zero pad, as after ResetFieldEditor, becomes '_' at the first paint and stays so.
  if (PadChar() == '\0') SetPadChar('_');
  std::string shown = e.EditText;
  // The test also guards the subtraction, which would wrap to a huge count for a text longer than
  // Width.
  if (shown.size() < e.Width) shown.append(e.Width - shown.size(), PadChar());
  if (e.Row < 1 || e.Row > ScreenRows) return;
  for (size_t i = 1; i <= shown.size(); ++i) {
    size_t col = e.Col + i - 1;
    if (col < 1) continue;
    if (col > ScreenCols) break;
    uint8_t attr = (i == e.EditPos && !e.Accepted) ? e.CursorAttr : e.FieldAttr;
    PutCell(static_cast<uint8_t>(col), e.Row, static_cast<uint8_t>(shown[i - 1]), attr);
  }
}

// Enter ends the edit whether listed or not. A key that is not listed becomes KeyHandled, so that
// CarryOut neither beeps a second time nor acts on it.
void TestTerminator(FieldEdit& e) {
  if (e.CurrentKey == KeyEnter) {
    e.Done = true;
    e.Result = KeyEnter;
  } else if (e.Terminators.test(e.CurrentKey)) {
    e.Done = true;
    e.Result = e.CurrentKey;
  } else {
    ErrorBeep();
    e.CurrentKey = KeyHandled;
  }
}

// The position may go one past the text but not past a full field: "ab" in width 5 allows 1 to 3,
// "abcde" stops at 5.
void CursorRight(FieldEdit& e) {
  if (e.EditPos == e.Width && Len(e) == e.Width)
    ErrorBeep();
  else if (e.EditPos + 1u <= Len(e) + 1)
    ++e.EditPos;
  else
    ErrorBeep();
}

void CursorLeft(FieldEdit& e) {
  if (e.EditPos > 1)
    --e.EditPos;
  else
    ErrorBeep();
}

void CursorHome(FieldEdit& e) {
  if (e.EditPos == 1)
    ErrorBeep();
  else
    e.EditPos = 1;
}

// A text longer than the field (possible for a text type) goes to one past its end; so
// does the empty text of a width-0 field, whose position must not fall to 0.
void CursorEnd(FieldEdit& e) {
  const uint8_t target =
      Len(e) == e.Width && e.Width > 0 ? e.Width : static_cast<uint8_t>(Len(e) + 1);
  if (e.EditPos == target)
    ErrorBeep();
  else
    e.EditPos = target;
}

void RightJustify(FieldEdit& e) {
  if (CtrlHeld()) {
    TestTerminator(e);
    return;
  }
  if (e.Numeric) {
    ErrorBeep();
    return;
  }
  // A text that already fills the field stays as it is, trailing blanks included.
  if (Len(e) >= e.Width) return;
  e.EditPos = 1;
  while (!e.EditText.empty() && e.EditText.back() == ' ') e.EditText.pop_back();
  const size_t pad = e.Width - Len(e);
  e.EditText.insert(0, pad, ' ');
  // The cursor lands on the first moved character: "ab  " in width 6 is trimmed to "ab", gets 4
  // blanks in front, and the position becomes 5.
  e.EditPos = static_cast<uint8_t>(e.EditPos + pad);
}

void LeftJustify(FieldEdit& e) {
  if (e.Numeric) {
    ErrorBeep();
    return;
  }
  size_t lead = e.EditText.find_first_not_of(' ');
  // A text of blanks alone has no first character to keep and becomes empty.
  e.EditText.erase(0, lead == std::string::npos ? e.EditText.size() : lead);
  e.EditPos = 1;
}

// from and to are the first letters of two alphabets, so 'c' with 'a' and 'A' gives 'C'.
// Characters outside the 26 letters, accented ones among them, stay.
void ChangeCase(FieldEdit& e, char from, char to) {
  if (e.FieldType != 'S' && e.FieldType != 'A') {
    ErrorBeep();
    return;
  }
  for (char& c : e.EditText)
    if (c >= from && c <= static_cast<char>(from + 25)) c = static_cast<char>(c - from + to);
}

void AppendChar(FieldEdit& e, uint8_t c) {
  size_t testPos;
  if (e.EditPos < e.Width) {
    testPos = e.EditPos + 1u;
  } else if (Len(e) == e.Width) {
    ErrorBeep();
    return;
  } else {
    testPos = e.EditPos;
  }
  // Reached with a text longer than the field: with 5 characters in width 3 and the cursor at 6,
  // testPos is 6.
  if (testPos > e.Width) return;  // the one refusal without a sound
  e.EditText.push_back(static_cast<char>(c));
  if (e.EditPos < e.Width) ++e.EditPos;
  // Filling the last cell ends a text field with result 0, unless full fields wait. A number
  // always waits for a key, since it must still be converted.
  if (!e.Numeric && Len(e) == e.Width && Manners().FullFieldsWait) {
    e.Filled = true;
  } else if (!e.Numeric && Len(e) == e.Width) {
    e.Done = true;
    e.Result = 0;
  }
}

// Needs EditPos within the text, which TypedChar checks. Overwriting the last cell does not end
// the field, as appending there does.
void OverwriteChar(FieldEdit& e, uint8_t c) {
  e.EditText[e.EditPos - 1u] = static_cast<char>(c);
  if (e.EditPos < e.Width) ++e.EditPos;
}

void InsertChar(FieldEdit& e, uint8_t c) {
  if (Len(e) + 1 <= e.Width) {
    e.EditText.insert(e.EditPos - 1u, 1, static_cast<char>(c));
    ++e.EditPos;
  } else {
    ErrorBeep();
  }
}

void TypedChar(FieldEdit& e, uint8_t c) {
  // After a fill the cursor stays on the last cell, so without this the next character would
  // overwrite the one just typed.
  if (e.Filled) {
    ErrorBeep();
    return;
  }
  if (e.EditPos <= Len(e)) {
    if (g.InsertMode)
      InsertChar(e, c);
    else
      OverwriteChar(e, c);
  } else {
    AppendChar(e, c);
  }
}

void DeleteAtCursor(FieldEdit& e) {
  if (Len(e) == 0)
    ErrorBeep();
  else if (e.EditPos <= Len(e))
    e.EditText.erase(e.EditPos - 1u, 1);
}

void DeleteLeft(FieldEdit& e) {
  if (Len(e) > 0 && e.EditPos > 1) {
    --e.EditPos;
    if (e.EditPos <= Len(e)) e.EditText.erase(e.EditPos - 1u, 1);
  } else {
    ErrorBeep();
  }
}

void DeleteToEnd(FieldEdit& e) {
  if (e.EditPos - 1u < Len(e)) e.EditText.resize(e.EditPos - 1u);
}

void ClearField(FieldEdit& e) {
  e.EditText.clear();
  e.EditPos = 1;
}

void CarryOut(FieldEdit& e) {
  // After a fill typed characters beep until another key (a move, a deletion) comes.
  if (!InSet(*e.AllowedChars, e.CurrentKey)) e.Filled = false;
  switch (e.CurrentKey) {
    case KeyCtrlD:
      CursorRight(e);
      return;
    case KeyCtrlS:
      CursorLeft(e);
      return;
    case KeyTab:
      RightJustify(e);
      return;
    case KeyCtrlG:
      DeleteAtCursor(e);
      return;
    case KeyBackspace:
    case KeyRubout:
      DeleteLeft(e);
      return;
    case KeyCtrlB:
      g.KeyClickOn = !g.KeyClickOn;
      return;
    case KeyCtrlU:
      ChangeCase(e, 'a', 'A');
      return;
    case KeyCtrlL:
      ChangeCase(e, 'A', 'a');
      return;
    case KeyCtrlV:
      g.InsertMode = !g.InsertMode;
      return;
    case KeyCtrlE:
      DeleteToEnd(e);
      return;
    case KeyCtrlX:
      ClearField(e);
      return;
    default:
      break;
  }
  // The commands above come first; what is left is a terminator, a character for the text, or a
  // key to beep at. KeyHandled passes silently.
  if (IsEndingControl(e.CurrentKey))
    TestTerminator(e);
  else if (InSet(*e.AllowedChars, e.CurrentKey))
    TypedChar(e, e.CurrentKey);
  else if (e.CurrentKey != KeyHandled)
    ErrorBeep();
}

// Extended keys become the control codes of their commands; Home, End and Shift+Tab are
// carried out here, and F1 to F10 are tried as terminators.
uint8_t TranslateExtended(FieldEdit& e, uint8_t scan) {
  switch (scan) {
    case 77:
      return KeyCtrlD;
    case 75:
      return KeyCtrlS;
    case 116:
      return KeyCtrlF;
    case 115:
      return KeyCtrlA;
    case 82:
    case 165:
      return KeyCtrlV;
    case 83:
    case 166:
      return KeyCtrlG;
    case 71:
      CursorHome(e);
      return KeyHandled;
    case 79:
      CursorEnd(e);
      return KeyHandled;
    case 15:
      LeftJustify(e);
      return KeyHandled;
    case 80:
      // Down ends a field as Enter does, where full fields wait for a key to end them.
      if (Manners().FullFieldsWait) return KeyEnter;
      break;
    default:
      break;
  }
  if (scan >= 59 && scan <= 68) {
    // Scan codes 59 to 68 are also the characters ';' to 'D'. TestTerminator either ends the edit
    // or turns the key into KeyHandled, so none is typed as text.
    e.CurrentKey = scan;
    TestTerminator(e);
    return e.CurrentKey;
  }
  // 0 is no command and in no character set, so CarryOut beeps.
  return 0;
}

// Cuts the text to the target's capacity and stores its length apart, with no closing zero.
// std::get throws if the target is no TextTarget.
void CommitText(FieldEdit& e) {
  const TextTarget& t = std::get<TextTarget>(e.Target);
  const size_t n = std::min<size_t>(Len(e), t.Capacity);
  std::memcpy(t.Chars, e.EditText.data(), n);
  *t.Length = static_cast<uint8_t>(n);
}

void FinishField(FieldEdit& e) {
  // Done before the outcome is known, so a refused number goes on in overwrite mode.
  g.KeyClickOn = false;
  g.InsertMode = false;
  if (e.Terminators.test(e.CurrentKey)) {
    // Set before ShowField, which then paints no cursor cell. The target is not written on this
    // path.
    e.Accepted = true;
    e.EditText = e.StartText;
    ShowField(e);
    return;
  }
  if (!e.Numeric) {
    CommitText(e);
    e.Accepted = true;
    ShowField(e);
    return;
  }
  NumericOutcome out = NumericEnd(e.EditText, e.Target, e.FieldType, e.Width);
  switch (out.Status) {
    case NumericStatus::Stored:
      e.Accepted = true;
      e.EditText = out.DisplayText;
      ShowField(e);
      return;
    case NumericStatus::ConversionError:
      e.Done = false;
      // The text is kept, with the cursor where the conversion failed, for the user to correct.
      e.EditPos = static_cast<uint8_t>(out.ErrorPos);
      ShowField(e);
      ErrorBeep();
      return;
    case NumericStatus::OutOfRange:
      e.Done = false;
      e.EditPos = 1;
      ShowField(e);
      ErrorBeep();
      return;
  }
}

uint8_t NextKey() {
  return static_cast<uint8_t>(ReadKey());
}

// What text fields take with accented letters: every byte with a code page 437 glyph that
// no key stands for (127 is Backspace, 255 a key already dealt with).
constexpr FieldCharSet AccentedTextChars = MakeSet({{32, 126}, {128, 254}});

}  // namespace

// The order is that of the numbers FieldCharSetIndex returns; change both together. A real number
// takes only a capital E.
const std::array<FieldCharSet, 8> FieldCharSets = {
    MakeSet({{' ', ' '}, {'+', '+'}, {'-', '-'}, {'0', '9'}}),
    MakeSet({{' ', ' '}, {'+', '+'}, {'-', '-'}, {'.', '.'}, {'0', '9'}, {'E', 'E'}}),
    MakeSet({{32, 125}}),
    MakeSet({{' ', ' '}, {'A', 'Z'}, {'a', 'z'}}),
    MakeSet({{' ', ' '}, {'A', 'Z'}}),
    MakeSet({{' ', ' '}, {'a', 'z'}}),
    MakeSet({{'0', '9'}}),
    MakeSet({{'/', '/'}, {'0', '9'}}),
};

int FieldCharSetIndex(char FieldType) {
  switch (FieldType) {
    case 'B':
    case 'I':
    case 'O':
      return 0;
    case 'R':
      return 1;
    case 'S':
      return 2;
    case 'A':
      return 3;
    case 'U':
      return 4;
    case 'L':
      return 5;
    case 'N':
      return 6;
    case 'D':
      return 7;
    default:
      return -1;
  }
}

// Returns -1 when the type, width or value is refused, before anything is painted; else 13 for
// Enter, 0 for a field that ended by filling up, or the terminator's code.
int EditField(FieldTarget Target, char FieldType, uint8_t Col, uint8_t Row, uint8_t Width,
              uint8_t Decimals, uint8_t FieldAttr, uint8_t CursorAttr, const CharSet& Terminators) {
  FieldEdit e{};
  e.Terminators = Terminators;
  e.EditPos = 1;
  const int set = FieldCharSetIndex(FieldType);
  if (set < 0) return -1;
  if (Width > MaxFieldText) return -1;
  e.Target = Target;
  e.FieldType = FieldType;
  e.AllowedChars = FieldType == 'S' && Manners().AccentedLetters
                       ? &AccentedTextChars
                       : &FieldCharSets[static_cast<size_t>(set)];
  e.Numeric = IsNumericType(FieldType);
  // The sum is cut to a byte: column 10 with offset 255 gives 9.
  e.Col = static_cast<uint8_t>(Col + g.ColumnOffset);
  e.Row = static_cast<uint8_t>(Row + g.RowOffset);
  e.Width = Width;
  e.FieldAttr = FieldAttr;
  e.CursorAttr = CursorAttr;
  const bool startEmpty = e.Numeric && Manners().NumbersStartEmpty;
  // A number that starts empty is typed afresh, so one too long for the field is no
  // reason to refuse: the field then shows nothing on a cancel either.
  std::optional<std::string> start = LoadField(
      Target, FieldType, startEmpty ? static_cast<uint8_t>(MaxFieldText) : Width, Decimals);
  if (!start) return -1;
  if (startEmpty && start->size() > Width) start->clear();
  e.StartText = *start;
  e.EditText = startEmpty ? std::string() : *start;
  if (startEmpty) g.InsertMode = true;
  ShowField(e);

  for (;;) {
    e.CurrentKey = NextKey();
    if (g.KeyClickOn) KeyClick();
    // A zero byte announces an extended key, whose scan code is the next byte read.
    if (e.CurrentKey == 0) e.CurrentKey = TranslateExtended(e, NextKey());
    if (e.CurrentKey == KeyEnter || e.CurrentKey == KeyCtrlJ) TestTerminator(e);
    if (e.CurrentKey == KeyEsc) {
      // Esc first clears a text that is not empty; only on an empty one is it tried as a
      // terminator.
      if (!e.EditText.empty())
        e.CurrentKey = KeyCtrlX;
      else
        TestTerminator(e);
    }
    if (!e.Done) {
      // Folded before CarryOut, whose set for 'U' or 'L' holds one case only and would beep at the
      // other.
      if (FieldType == 'U' && e.CurrentKey >= 'a' && e.CurrentKey <= 'z')
        e.CurrentKey = static_cast<uint8_t>(e.CurrentKey - 'a' + 'A');
      else if (FieldType == 'L' && e.CurrentKey >= 'A' && e.CurrentKey <= 'Z')
        e.CurrentKey = static_cast<uint8_t>(e.CurrentKey - 'A' + 'a');
      CarryOut(e);
      ShowField(e);
    }
    if (e.Done) {
      FinishField(e);
      if (e.Accepted) return e.Result;
    }
  }
}

CharSet EscOnly() {
  CharSet s;
  s.set(KeyEsc);
  return s;
}

bool KeyClickOn() {
  return g.KeyClickOn;
}
bool InsertMode() {
  return g.InsertMode;
}
void ResetFieldEditor() {
  g = EditorSwitches{};
}
char PadChar() {
  return g.Pad;
}
void SetPadChar(char Ch) {
  g.Pad = Ch;
}
// Added to the column and row of every later EditField call; an edit under way keeps its place.
void SetFieldOffsets(uint8_t ColumnOffset, uint8_t RowOffset) {
  g.ColumnOffset = ColumnOffset;
  g.RowOffset = RowOffset;
}

// Esc is the only key that cancels here, returning 27. Col and Row are cut to a byte.
int AskField(FieldTarget Target, char FieldType, int Col, int Row, uint8_t Width,
             uint8_t Decimals) {
  return EditField(Target, FieldType, static_cast<uint8_t>(Col), static_cast<uint8_t>(Row), Width,
                   Decimals, FieldColour, EditPositionColour, EscOnly());
}
