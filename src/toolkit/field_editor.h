#pragma once
// The field editor: every value the program asks for is typed here.
#include <array>
#include <cstdint>

#include "toolkit/field_types.h"

// Returns 13 (Enter, committed), 0 (a text field typed full, committed), the code of a
// cancelling key (Target unchanged), or -1 (refused: unknown type, Width above 80, a
// numeric value whose text does not fit, or a Target of the wrong kind).
int EditField(FieldTarget Target, char FieldType, uint8_t Col, uint8_t Row, uint8_t Width,
              uint8_t Decimals, uint8_t FieldAttr, uint8_t CursorAttr, const CharSet& Terminators);

// The terminator set every caller in the program passes: Esc alone.
CharSet EscOnly();

// How the program asks for every value: the field in FieldColour, the edit position in
// EditPositionColour (runtime/colour_roles.h), Esc alone to cancel.
inline constexpr int EscKey = 27;
int AskField(FieldTarget Target, char FieldType, int Col, int Row, uint8_t Width, uint8_t Decimals);

// Editor state that outlives a call; start-up resets it (the pad character to 0).
bool KeyClickOn();
bool InsertMode();
void ResetFieldEditor();

// Shown in the field cells beyond the text; 0 until the first field is shown, which makes
// it '_'.
char PadChar();
void SetPadChar(char Ch);

// Added to Col and Row at the start of every call; 0 unless set (the program never does).
void SetFieldOffsets(uint8_t ColumnOffset, uint8_t RowOffset);

// The characters each type accepts while typing, 32 bytes a set (bit k of byte n is the
// character 8n + k), in this order: B, I and O; R; S; A; U; L; N; D.
using FieldCharSet = std::array<uint8_t, 32>;
extern const std::array<FieldCharSet, 8> FieldCharSets;
// The FieldCharSets entry of a type letter, or -1 for a letter that is not a type.
int FieldCharSetIndex(char FieldType);
