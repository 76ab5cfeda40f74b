#pragma once
// The ncurses terminal: the console backend of the program. It shows the screen model
// at the top-left of the terminal, decodes the terminal's keys into PC key codes,
// rings the bell for tones, and ends the program on a termination signal by throwing
// ProgramEnd. A failed terminal write becomes the console's output status.
#include <cstdio>

#include "runtime/console.h"

struct TerminalOptions {
  FILE* In = nullptr;          // the terminal's input; stdin when null
  FILE* Out = nullptr;         // its output; stdout when null
  const char* Term = nullptr;  // the terminal type; $TERM when null
  // A typed character without a code page 437 byte comes as a key every field refuses
  // (with a beep) rather than as nothing.
  bool KeyForEveryCharacter = false;
};

// Starts ncurses on the streams (raw mode, no echo, keypad, 25 ms escape delay) and
// returns the backend, or null when the terminal type is unknown or cannot address the
// cursor (TERM=dumb). Only one terminal is open at a time; opening again closes the
// previous one. While it is open, LC_CTYPE is the environment's (the C locale when the
// system lacks it), and each cell shows its glyph in that locale's characters, else in the
// terminal's line-drawing set, else as its ASCII stand-in. With NO_COLOR set and not
// empty the terminal is treated as one without colours (video mode 7). Install the signals
// first (platform/signals.h), so that ncurses leaves SIGINT and SIGTERM to them.
ConsoleBackend* OpenTerminal(const TerminalOptions& Options);
// Gives the terminal back as it was found (endwin; the cursor shown again) and frees
// the backend. Safe to call on every end path, any number of times.
void CloseTerminal();

bool StdinStdoutAreTty();
