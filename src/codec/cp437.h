#pragma once
// Code page 437, the character set of the screen model, against Unicode.
#include <cstdint>

// The glyph a cell byte shows. Every byte has one: the control bytes show as the PC's
// symbols (1 is a smiling face, 27 a left arrow, 127 a house), 0 and 255 as a blank.
char32_t Cp437ToUnicode(uint8_t Byte);

// The byte of a character, or -1 when code page 437 has none. The ASCII range maps to
// itself; U+00A0 (no-break space) gives 255.
int UnicodeToCp437(char32_t Ch);
