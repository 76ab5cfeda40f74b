#pragma once
// The lowest layer of the toolkit: the display adapter, direct cell stores, the text
// cursor's shape, the two tones and Ctrl. It needs nothing else of the toolkit.
#include <cstdint>

// No adapter chosen and no cursor shape set; start-up resets it before InitDisplay.
void ResetDisplay();

// Chooses the adapter from the backend's video mode: 7 is 'M', anything else 'C'.
void InitDisplay();
char AdapterKind();
// Offset into a screen buffer of the adapter: 0 for both, the segment tells them apart.
uint16_t VideoSegment();  // 0xB000 or 0xB800

// A start line after the end line hides the cursor; any other shape shows it.
void SetCursorShape(uint8_t StartLine, uint8_t EndLine);
uint8_t CursorStartLine();  // the shape set last (for tests)
uint8_t CursorEndLine();
void HideCursor();
void RestoreCursor();

void ErrorBeep();  // 800 Hz, 50 ms
void KeyClick();   // 2000 Hz, 5 ms

// Stores one cell into the screen model; the output position does not move.
void PutCell(uint8_t Col, uint8_t Row, uint8_t Ch, uint8_t Attr);
bool CtrlHeld();
