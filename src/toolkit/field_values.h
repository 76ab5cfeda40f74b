#pragma once
// Field values: the starting text of a field, and the conversion and range check of a
// numeric field's edited text back into the caller's variable.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "domain/float48.h"
#include "toolkit/field_types.h"

inline constexpr size_t MaxFieldText = 80;

// The ranges the numeric fields accept. Set by InitFieldLimits at start-up; before that
// they are all 0.
struct FieldLimits {
  uint8_t ByteMin, ByteMax;
  int16_t IntMin, IntMax;
  Float48 RealMin, RealMax;
};
void InitFieldLimits();
const FieldLimits& Limits();

bool IsNumericType(char FieldType);  // B, I, O, R
bool IsTextType(char FieldType);     // S, A, U, L, N, D

// The starting text for Target (at most 80 characters), or nothing when the type letter is
// unknown, the target is not of the type's kind (or is null), or a numeric value's text is
// longer than Width. Reads Target only.
std::optional<std::string> LoadField(const FieldTarget& Target, char FieldType, uint8_t Width,
                                     uint8_t Decimals);

// Without leading and trailing spaces; a text that leaves nothing becomes one space.
std::string TrimSpaces(std::string_view Text);
// Spaces in front until the text is Width long; a longer text is returned as it is.
std::string AlignNumber(std::string_view Text, uint8_t Width);

// Reading a trimmed text as a number. ErrorPos is 0 when the whole text converted, else the
// 1-based index in the text where the conversion stopped (one past the end when the text
// ends before a required part).
struct IntegerParse {
  int ErrorPos;
  int32_t Value;
};
// Optional sign, then digits to the end; the magnitude stays below 2^31.
IntegerParse ParseInteger(std::string_view Text);

enum class NumericStatus { Stored, ConversionError, OutOfRange };
struct NumericOutcome {
  NumericStatus Status;
  std::string DisplayText;  // Stored: the trimmed text right-aligned in Width
  int ErrorPos;             // ConversionError: 1-based, counted in the trimmed text
};
// For B, I, O and R: converts and range-checks EditText and writes Target only when the
// value is accepted. A target of the wrong kind is a conversion error at position 1 and is
// never written (EditField refuses such a call before any key).
NumericOutcome NumericEnd(std::string_view EditText, const FieldTarget& Target, char FieldType,
                          uint8_t Width);
