#pragma once
// The console: one model of the 80x25 text screen that every write lands in, and the key
// reads, tones and delays, all through one backend. The backend is the program's only
// seam: the ncurses terminal in the program, the scripted console in the tests.
#include <cstdint>
#include <string_view>

#include "domain/float48.h"

inline constexpr int ScreenCols = 80;
inline constexpr int ScreenRows = 25;

struct ScreenCell {
  uint8_t Ch;    // code page 437
  uint8_t Attr;  // background * 16 + foreground
};

struct ScreenModel {
  ScreenCell Cells[ScreenRows][ScreenCols];  // [row - 1][col - 1]
  uint8_t Col;                               // output position, from 1
  uint8_t Row;
  uint8_t TextAttr;  // colours of what is written next
  uint8_t WindowLeft, WindowTop, WindowRight, WindowBottom;
};

// A key as the keyboard delivers it: an ordinary code, or an extended key that the
// program reads as 0 and then Scan. Ctrl tells whether Ctrl was held for this key.
struct KeyEvent {
  uint8_t Code;
  uint8_t Scan;
  bool Extended;
  bool Ctrl;
};

class ConsoleBackend {
 public:
  virtual ~ConsoleBackend() = default;
  // Makes the terminal show the model. Called before every wait.
  virtual void Show(const ScreenModel& screen) = 0;
  virtual KeyEvent ReadKey() = 0;  // blocks
  virtual bool KeyWaiting() = 0;   // never blocks, takes nothing
  virtual void WaitForKey() = 0;   // blocks until a key waits, takes nothing
  // Sounds for Ms; the call lasts Ms as well when Wait, else it returns at once.
  virtual void Tone(unsigned Hz, unsigned Ms, bool Wait) = 0;
  virtual void Delay(unsigned Ms) = 0;
  virtual void SetCursorVisible(bool Visible) = 0;
  virtual uint8_t VideoMode() = 0;  // 7 monochrome, 3 colour
};

// Binds the console to a backend and sets the model afresh: blank cells in light grey
// on black, output position 1,1, the whole screen as window, no pending key.
void InitConsole(ConsoleBackend& backend);
ConsoleBackend& Backend();
const ScreenModel& Screen();
ScreenModel& MutableScreen();  // for the cell painter of the field editor

void ClearScreen();
void GotoXY(int Col, int Row);
int WhereX();
int WhereY();
void TextColor(int Fore);       // 0..15
void TextBackground(int Back);  // 0..7
// Text goes into consecutive cells and wraps after column 80; a line break or wrap on
// the last row scrolls the screen up one row.
void WriteText(std::string_view Text);
void WriteLine(std::string_view Text);  // the text, then a line break
void LineBreak();
void WriteInt(long long Value, int Width);  // right-aligned, wider when it must be
void WriteReal(const Float48& Value, int Width, int Decimals);
void SetWindow(int Left, int Top, int Right, int Bottom);

// Every write leaves a status (0 when it succeeded). IoResult reads and clears it;
// CheckOutput ends the program with it when it is not 0.
int IoResult();
void CheckOutput();
void WriteChecked(std::string_view Text);  // WriteText, then CheckOutput
// The backend's own writes (showing the model, a tone, the cursor) that failed: the
// status becomes the system's error number, for the next check to end the program with.
void ReportOutputFailure(int Status);
// Test seam: every later write fails with Status (0 switches the fault off).
void SetOutputFault(int Status);

// Key reads: an extended key gives 0 on one read and its scan code on the next.
int ReadKey();
bool KeyPressed();
void WaitForKey();
bool LastKeyCtrl();  // Ctrl was held for the key read last

void Sound(unsigned Hz);
void NoSound();
void Delay(unsigned Ms);
void SetBreakCheck(bool On);
bool BreakCheck();

// Shared by every menu.
void SetNormalColours();  // background 1, then foreground 12
void SetHotKeyColours();  // foreground 14, then background 0
void FlushKeyboard();     // discards every waiting key; never waits
// A menu's choice: a to z become A to Z, every other code stays.
inline int UpperCaseKey(int Key) {
  return Key >= 'a' && Key <= 'z' ? Key - 'a' + 'A' : Key;
}
