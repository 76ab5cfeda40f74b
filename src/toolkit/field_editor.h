#pragma once
// The field editor: every value the program asks for is typed here.
#include <array>
#include <bitset>
#include <cstdint>
#include <variant>

#include "core/course_record.h"
#include "core/float48.h"

using CharSet = std::bitset<256>;

// A string target that knows its capacity, so a commit can never write past it.
struct TextTarget {
  uint8_t* Length;
  uint8_t* Chars;
  uint8_t Capacity;
};
template <uint8_t N>
TextTarget TextOf(CountedString<N>& s) {
  return TextTarget{&s.Length, s.Chars, N};
}

// The caller's variable, by kind: B, I, O, R, and the text types.
using FieldTarget = std::variant<uint8_t*, int16_t*, int32_t*, Float48*, TextTarget>;

// Returns 13 (Enter, committed), 0 (a text field typed full, committed), the code of a
// cancelling key (Target unchanged), or -1 (refused: unknown type, Width above 80, a
// numeric value whose text does not fit, or a Target of the wrong kind).
int EditField(FieldTarget Target, char FieldType, uint8_t Col, uint8_t Row, uint8_t Width,
              uint8_t Decimals, uint8_t FieldAttr, uint8_t CursorAttr, const CharSet& Terminators);

// The terminator set every caller in the program passes: Esc alone.
CharSet EscOnly();

// How the program asks for every value: the field in light green on blue (26), the edit
// position in yellow on black (14), Esc alone to cancel.
inline constexpr int EscKey = 27;
int AskField(FieldTarget Target, char FieldType, int Col, int Row, uint8_t Width, uint8_t Decimals);

// Editor switches that outlive a call.
bool KeyClickOn();
bool InsertMode();
void ResetFieldEditor();

// Added to Col and Row at the start of every call; 0 unless set (the program never does).
void SetFieldOffsets(uint8_t ColumnOffset, uint8_t RowOffset);

// The characters each type accepts while typing, 32 bytes a set (bit k of byte n is the
// character 8n + k), in this order: B, I and O; R; S; A; U; L; N; D.
using FieldCharSet = std::array<uint8_t, 32>;
extern const std::array<FieldCharSet, 8> FieldCharSets;
// The FieldCharSets entry of a type letter, or -1 for a letter that is not a type.
int FieldCharSetIndex(char FieldType);
