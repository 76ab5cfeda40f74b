#include "toolkit/display.h"

#include "core/console.h"
#include "toolkit/field_editor.h"

namespace {

struct DisplayState {
  char Adapter = 0;
  uint16_t Segment = 0;
  char Pad = 0;
  FieldLimits Limits{};
  uint8_t CursorStart = 0, CursorEnd = 0;
};

DisplayState g;

}  // namespace

void ResetToolkit() {
  g = DisplayState{};
  ResetFieldEditor();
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

char AdapterKind() { return g.Adapter; }
uint16_t VideoSegment() { return g.Segment; }

void InitFieldLimits() {
  g.Limits.ByteMin = 0;
  g.Limits.ByteMax = 255;
  g.Limits.IntMax = 32767;
  g.Limits.IntMin = -32767;
  g.Limits.RealMax = MakeFloat48(0xFB, 0xBB, 0x1A, 0xC2, 0xBD, 0x70);  // 1.0E+37
  g.Limits.RealMin = MakeFloat48(0x02, 0x53, 0xED, 0xDC, 0xC7, 0x59);  // 1.0E-38
}

const FieldLimits& Limits() { return g.Limits; }

void SetCursorShape(uint8_t StartLine, uint8_t EndLine) {
  g.CursorStart = StartLine;
  g.CursorEnd = EndLine;
  Backend().SetCursorVisible(StartLine <= EndLine);
}

uint8_t CursorStartLine() { return g.CursorStart; }
uint8_t CursorEndLine() { return g.CursorEnd; }

void HideCursor() {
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

void ErrorBeep() { Tone(800, 50); }
void KeyClick() { Tone(2000, 5); }

void PutCell(uint8_t Col, uint8_t Row, uint8_t Ch, uint8_t Attr) {
  // Cells off the screen are dropped rather than stored out of bounds.
  if (Col < 1 || Col > ScreenCols || Row < 1 || Row > ScreenRows) return;
  MutableScreen().Cells[Row - 1][Col - 1] = ScreenCell{Ch, Attr};
}

bool CtrlHeld() { return LastKeyCtrl(); }

char PadChar() { return g.Pad; }
void SetPadChar(char Ch) { g.Pad = Ch; }
