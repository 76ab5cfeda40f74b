#pragma once
// Courses told apart by their seven fields (the stored characters of each text and the
// course number's six bytes; reserved bytes and bytes behind a text's length do not
// count): what the import asks to leave out a class it already has.
#include <cstdint>
#include <vector>

#include "domain/course_record.h"

struct CourseSet {
  // Each entry: the hash's low 32 bits, then the course's arena slot + 1 (0: empty). Half
  // the table stays empty, so a look-up meets about two entries.
  std::vector<uint64_t> Entries;
  size_t Count = 0;
};

// Whether a course with the same seven fields is in the set.
bool CourseSetHas(const CourseSet& Set, const CourseRecord& Course);
// Adds a course of the list (it stays where it is; the set keeps its place).
void CourseSetAdd(CourseSet& Set, const CourseRecord* Course);
