/*
 * Text is written into an in-memory screen model, and keys, tones and pauses go through the
 * backend that InitConsole installs, so InitConsole must run before the first of them. Writing
 * changes the model alone; the backend is shown it when a key is asked for or a delay starts. A
 * failed output leaves a status number that waits until IoResult takes it or CheckOutput ends the
 * program with it.
 */
#include "runtime/console.h"

#include <cstring>
#include <string>

#include "base/program_end.h"
#include "domain/float48_text.h"
#include "runtime/colour_roles.h"

namespace {

struct ConsoleState {
  ConsoleBackend* Backend = nullptr;
  ScreenModel Screen{};
  int Status = 0;
  int Fault = 0;
  bool ScanPending = false;  // the second code of an extended key is still to be read
  uint8_t PendingScan = 0;
  bool LastCtrl = false;
  unsigned SoundHz = 0;
  bool BreakCheck = true;
};

ConsoleState g;

ScreenModel& S() {
  return g.Screen;
}

// A fault set by SetOutputFault marks the status again after each write, so IoResult clears it
// only until the next one. Without a fault, a failure the backend reported earlier stays in place.
void NoteWrite() {
  if (g.Fault != 0) g.Status = g.Fault;
}

// Moves the screen's rows Top+1..Bottom of the window up one row and blanks the last.
void ScrollUp() {
  // Whole screen rows move and are blanked, whatever the window's left and right edges.
  ScreenModel& s = S();
  int top = s.WindowTop - 1, bottom = s.WindowBottom - 1;
  for (int r = top; r < bottom; ++r) std::memcpy(s.Cells[r], s.Cells[r + 1], sizeof s.Cells[r]);
  for (int c = 0; c < ScreenCols; ++c) s.Cells[bottom][c] = ScreenCell{' ', s.TextAttr};
}

void NextRow() {
  ScreenModel& s = S();
  s.Col = s.WindowLeft;
  if (s.Row >= s.WindowBottom) {
    ScrollUp();
    s.Row = s.WindowBottom;
  } else {
    ++s.Row;
  }
}

void ShowModel() {
  g.Backend->Show(g.Screen);
}

}  // namespace

void InitConsole(ConsoleBackend& backend) {
  // A fresh state also drops a pending scan code, an unread status, a fault and a tone left on.
  g = ConsoleState{};
  g.Backend = &backend;
  ScreenModel& s = S();
  s.TextAttr = 0x07;
  s.WindowLeft = 1;
  s.WindowTop = 1;
  s.WindowRight = ScreenCols;
  s.WindowBottom = ScreenRows;
  for (auto& row : s.Cells)
    for (auto& cell : row) cell = ScreenCell{' ', 0x07};
  s.Col = 1;
  s.Row = 1;
}

ConsoleBackend& Backend() {
  return *g.Backend;
}
const ScreenModel& Screen() {
  return g.Screen;
}
ScreenModel& MutableScreen() {
  return g.Screen;
}

void ClearScreen() {
  ScreenModel& s = S();
  for (int r = s.WindowTop - 1; r < s.WindowBottom; ++r)
    for (int c = s.WindowLeft - 1; c < s.WindowRight; ++c)
      s.Cells[r][c] = ScreenCell{' ', s.TextAttr};
  s.Col = s.WindowLeft;
  s.Row = s.WindowTop;
  NoteWrite();
}

void GotoXY(int Col, int Row) {
  ScreenModel& s = S();
  // Positions outside the window are ignored, as on the PC console.
  if (Col < s.WindowLeft || Col > s.WindowRight || Row < s.WindowTop || Row > s.WindowBottom)
    return;
  s.Col = static_cast<uint8_t>(Col);
  s.Row = static_cast<uint8_t>(Row);
}

int WhereX() {
  return S().Col;
}
int WhereY() {
  return S().Row;
}

void TextColor(int Fore) {
  ScreenModel& s = S();
  // The mask keeps the background and clears bit 7: 0x1C with Fore 14 gives 0x10 | 0x0E = 0x1E.
  s.TextAttr = static_cast<uint8_t>((s.TextAttr & 0x70) | (Fore & 0x0F));
}

void TextBackground(int Back) {
  ScreenModel& s = S();
  s.TextAttr = static_cast<uint8_t>((s.TextAttr & 0x0F) | ((Back & 0x07) << 4));
}

// The cursor wraps as soon as the last column is filled, so text that exactly reaches the edge
// already stands on the next row, and a LineBreak after it leaves an empty one. Control characters
// are stored as cells, not obeyed.
void WriteText(std::string_view Text) {
  ScreenModel& s = S();
  for (char ch : Text) {
    s.Cells[s.Row - 1][s.Col - 1] = ScreenCell{static_cast<uint8_t>(ch), s.TextAttr};
    if (s.Col >= s.WindowRight)
      NextRow();
    else
      ++s.Col;
  }
  NoteWrite();
}

void LineBreak() {
  NextRow();
  NoteWrite();
}

void WriteLine(std::string_view Text) {
  WriteText(Text);
  LineBreak();
}

namespace {
void WritePadded(const std::string& text, int Width) {
  // Pads on the left: 42 in width 5 gets three spaces. Longer text is written uncut.
  if (static_cast<int>(text.size()) < Width) WriteText(std::string(Width - text.size(), ' '));
  WriteText(text);
}
}  // namespace

void WriteInt(long long Value, int Width) {
  WritePadded(std::to_string(Value), Width);
}

void WriteReal(const Float48& Value, int Width, int Decimals) {
  WritePadded(Float48ToFixed(Value, Decimals), Width);
}

void SetWindow(int Left, int Top, int Right, int Bottom) {
  if (Left < 1 || Top < 1 || Right > ScreenCols || Bottom > ScreenRows || Left > Right ||
      Top > Bottom)
    return;
  ScreenModel& s = S();
  s.WindowLeft = static_cast<uint8_t>(Left);
  s.WindowTop = static_cast<uint8_t>(Top);
  s.WindowRight = static_cast<uint8_t>(Right);
  s.WindowBottom = static_cast<uint8_t>(Bottom);
  s.Col = s.WindowLeft;
  s.Row = s.WindowTop;
}

int IoResult() {
  int status = g.Status;
  g.Status = 0;
  return status;
}

void CheckOutput() {
  int status = IoResult();
  if (status != 0) EndProgram(status);
}

void WriteChecked(std::string_view Text) {
  WriteText(Text);
  CheckOutput();
}

void ReportOutputFailure(int Status) {
  // Zero is ignored, so a later success cannot erase a failure nobody has read yet.
  if (Status != 0) g.Status = Status;
}

void SetOutputFault(int Status) {
  g.Fault = Status;
}

int ReadKey() {
  // An extended key takes two calls, first 0 and then its scan code. The second is answered from
  // the state, without showing the model or asking the backend.
  if (g.ScanPending) {
    g.ScanPending = false;
    return g.PendingScan;
  }
  ShowModel();
  KeyEvent key = g.Backend->ReadKey();
  g.LastCtrl = key.Ctrl;
  if (key.Extended) {
    g.ScanPending = true;
    g.PendingScan = key.Scan;
    return 0;
  }
  return key.Code;
}

bool KeyPressed() {
  if (g.ScanPending) return true;
  ShowModel();
  return g.Backend->KeyWaiting();
}

void WaitForKey() {
  if (g.ScanPending) return;
  ShowModel();
  g.Backend->WaitForKey();
}

bool LastKeyCtrl() {
  return g.LastCtrl;
}

void Sound(unsigned Hz) {
  g.SoundHz = Hz;
}
void NoSound() {
  g.SoundHz = 0;
}

void Delay(unsigned Ms) {
  ShowModel();
  // With a key already waiting the tone is started but not waited for, so the call returns without
  // the pause.
  if (g.SoundHz != 0)
    // A refused key's tone never holds up the keys typed after it.
    g.Backend->Tone(g.SoundHz, Ms, !g.ScanPending && !g.Backend->KeyWaiting());
  else
    g.Backend->Delay(Ms);
}

void SetBreakCheck(bool On) {
  g.BreakCheck = On;
}
bool BreakCheck() {
  return g.BreakCheck;
}

void SetNormalColours() {
  TextBackground(NormalBackground);
  TextColor(NormalForeground);
}

void SetHotKeyColours() {
  TextColor(HotKeyForeground);
  TextBackground(HotKeyBackground);
}

void FlushKeyboard() {
  while (KeyPressed()) ReadKey();
}
