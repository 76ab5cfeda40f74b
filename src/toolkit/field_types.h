#pragma once
// What a field edits: the caller's variable by kind, and the set of cancelling keys.
// Shared by the field editor and the value conversion, so neither needs the other's header.
#include <bitset>
#include <cstdint>
#include <variant>

#include "domain/course_record.h"
#include "domain/float48.h"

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
