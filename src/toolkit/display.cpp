/*
 * Keeps the chosen adapter, its segment and the last cursor shape in one static state, and passes
 * cursor, sound and cell requests on to the runtime. InitDisplay has to come before HideCursor and
 * RestoreCursor, which do nothing while no adapter is chosen. PutCell needs no adapter and stores
 * straight into the screen model.
 */
#include "toolkit/display.h"

#include "runtime/console.h"

namespace {

struct DisplayState {
  char Adapter = 0;
  uint16_t Segment = 0;
  uint8_t CursorStart = 0, CursorEnd = 0;
};

DisplayState g;

}  // namespace

void ResetDisplay() {
  g = DisplayState{};
}

void InitDisplay() {
  if (Backend().VideoMode() == 7) {
    g.Segment = 0xB000;
    g.Adapter = 'M';
  } else {
    g.Segment = 0xB800;
    g.Adapter = 'C';
  }
}

char AdapterKind() {
  return g.Adapter;
}
uint16_t VideoSegment() {
  return g.Segment;
}

void SetCursorShape(uint8_t StartLine, uint8_t EndLine) {
  g.CursorStart = StartLine;
  g.CursorEnd = EndLine;
  Backend().SetCursorVisible(StartLine <= EndLine);
}

uint8_t CursorStartLine() {
  return g.CursorStart;
}
uint8_t CursorEndLine() {
  return g.CursorEnd;
}

void HideCursor() {
  // Both shapes start after they end (8 > 0, 15 > 0), which SetCursorShape passes on as not
  // visible.
  if (g.Adapter == 'C')
    SetCursorShape(8, 0);
  else if (g.Adapter == 'M')
    SetCursorShape(15, 0);
}

void RestoreCursor() {
  if (g.Adapter == 'C')
    SetCursorShape(6, 7);
  else if (g.Adapter == 'M')
    SetCursorShape(8, 9);
}

namespace {
void Tone(unsigned hz, unsigned ms) {
  Sound(hz);
  Delay(ms);
  NoSound();
}
}  // namespace

void ErrorBeep() {
  Tone(800, 50);
}
void KeyClick() {
  Tone(2000, 5);
}

void PutCell(uint8_t Col, uint8_t Row, uint8_t Ch, uint8_t Attr) {
  // Cells off the screen are dropped rather than stored out of bounds.
  if (Col < 1 || Col > ScreenCols || Row < 1 || Row > ScreenRows) return;
  MutableScreen().Cells[Row - 1][Col - 1] = ScreenCell{Ch, Attr};
}

bool CtrlHeld() {
  return LastKeyCtrl();
}
