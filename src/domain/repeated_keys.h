#pragma once
// Classes that share their section and course number, the key by which the D and C screens
// find a class: only the first class of a key is reachable there, and a rule on repeated
// classes tells the attempts of one key apart.
#include <cstdint>
#include <vector>

#include "domain/course_record.h"

// The key in 12 bytes: the section's length and characters (zero behind them), the course
// number's six bytes (every zero as zero), and a zero byte.
struct SectionNumberKey {
  uint64_t Lo;
  uint32_t Hi;
};
SectionNumberKey SectionNumberKeyOf(const CourseRecord& Rec);
inline bool SameKey(const SectionNumberKey& A, const SectionNumberKey& B) {
  return A.Lo == B.Lo && A.Hi == B.Hi;
}

// The classes of each key that more than one class has: its group, by place.
struct KeyGroups {
  std::vector<uint32_t> GroupOf;  // by place: 0 for a key no other class has, else group + 1
  std::vector<uint32_t> First;    // by group: the place of its first class
};
// The classes of the list before Stop (all when Stop is nullptr) that Takes accepts (all
// when Takes is nullptr), grouped by key. A few thousand keys are counted in a small table;
// more are found by sorting 12 bytes a class (a hash of the key and the place), half the
// classes at a time, and checking each group against the records, so no table of every
// key is made; an unlucky hash falls back to sorting the keys whole.
KeyGroups GroupKeys(bool (*Takes)(const CourseRecord&, void*) = nullptr, void* Context = nullptr,
                    const CourseRecord* Stop = nullptr);
