#pragma once
// The 107-byte class record, the same image in memory and in the data file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "domain/float48.h"

// A length byte, then Capacity character bytes (code page 437). A length byte above the
// capacity (a damaged file) is read as the capacity everywhere.
template <uint8_t Capacity>
struct CountedString {
  uint8_t Length;
  uint8_t Chars[Capacity];

  static constexpr uint8_t Cap = Capacity;
  uint8_t Size() const { return Length > Capacity ? Capacity : Length; }
  std::string_view View() const {
    return std::string_view(reinterpret_cast<const char*>(Chars), Size());
  }
  // Stores text, cut to the capacity.
  void Assign(std::string_view text) {
    size_t n = text.size() < Capacity ? text.size() : Capacity;
    std::memcpy(Chars, text.data(), n);
    Length = static_cast<uint8_t>(n);
  }
};

template <uint8_t A, uint8_t B>
bool SameText(const CountedString<A>& a, const CountedString<B>& b) {
  return a.View() == b.View();
}

struct CourseRecord {
  uint8_t Reserved[8];  // kept exactly as read; zero in a record the program creates
  CountedString<4> Section;
  Float48 CourseNumber;
  CountedString<25> Teacher;
  CountedString<1> Credits;
  CountedString<2> Grade;
  CountedString<40> CourseName;
  CountedString<11> Semester;
  // In the file: 0 in the last record, non-zero before it. In memory: the list's link
  // (see course_list.h), which keeps the same rule, so a record is saved as it stands.
  uint8_t Next[4];
};
static_assert(sizeof(CourseRecord) == 107);
static_assert(alignof(CourseRecord) == 1);
static_assert(offsetof(CourseRecord, Section) == 8);
static_assert(offsetof(CourseRecord, CourseNumber) == 13);
static_assert(offsetof(CourseRecord, Teacher) == 19);
static_assert(offsetof(CourseRecord, Credits) == 45);
static_assert(offsetof(CourseRecord, Grade) == 47);
static_assert(offsetof(CourseRecord, CourseName) == 50);
static_assert(offsetof(CourseRecord, Semester) == 91);
static_assert(offsetof(CourseRecord, Next) == 103);
