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

struct RepeatedKey {
  uint32_t Place;  // in the list, from 0
  uint32_t First;  // the place of the first class with the same key
};
// Every class of the list that Takes accepts (all when Takes is nullptr) and whose key a
// class before it that Takes accepts has, in list order. Found by sorting 12 bytes a
// class (a hash of the key and the place) and checking each match against the records, so
// it needs no table of every key; an unlucky hash falls back to sorting the keys whole.
std::vector<RepeatedKey> RepeatedKeys(bool (*Takes)(const CourseRecord&, void*) = nullptr,
                                      void* Context = nullptr);
