#pragma once
// Courses told apart by their seven fields (the stored characters of each text and the
// course number's six bytes; reserved bytes and bytes behind a text's length do not
// count): what the import asks to leave out a class it already has.
#include <cstddef>
#include <cstdint>

#include "domain/course_record.h"

struct CourseSet {
  // Told apart by their semester, section and course number alone (the name --update
  // finds a class by), not by all seven fields. Set before the first course.
  bool ByName = false;
  // Each entry: the hash's low 32 bits, then the course's arena slot + 1 (0: empty). Half
  // the table stays empty, so a look-up meets about two entries. The table has huge pages
  // where the system gives them: a look-up is one random access into it, and with small
  // pages that access would mostly miss the address cache as well.
  uint64_t* Entries = nullptr;
  size_t Size = 0;  // entries, a power of two
  size_t Count = 0;

  CourseSet() = default;
  CourseSet(const CourseSet&) = delete;
  CourseSet& operator=(const CourseSet&) = delete;
  ~CourseSet();
};

// Where a course is in the set, or where it would go: one look-up for "is it there, and
// if not, add it". Good until the set changes.
struct CourseSetPlace {
  size_t Entry;
  uint32_t Tag;
  bool Found;
};
// A course to look up, and the hash of its fields (of the seven, or of the three of a
// set ByName); the course must stay where it is while the key is in use.
struct CourseSetKey {
  const CourseRecord* Course;
  uint64_t Hash;
};
CourseSetKey CourseSetKeyOf(const CourseRecord& Course, bool ByName = false);
// The same key, sooner, for a course made as the import makes one: zero-filled, then its
// fields set (so nothing lies behind a text's length, and its Next bytes are zero).
CourseSetKey CourseSetKeyOfFresh(const CourseRecord& Course);
// True when the two courses have the same seven fields, as the set tells them apart.
bool SameCourseFields(const CourseRecord& A, const CourseRecord& B);
// A hint to bring the key's entry into the cache ahead of the look-up, so that a reader
// can ask for several while it does other work.
void CourseSetPrefetch(const CourseSet& Set, const CourseSetKey& Key);
// Looks the key (made as the set makes its keys) up (the set first grows when one more
// would fill it past half).
CourseSetPlace CourseSetFind(CourseSet& Set, const CourseSetKey& Key);
// Puts a course of the list, equal to the one looked up, at the place found for it (the
// course stays where it is; the set keeps its place in the list's arena).
void CourseSetAddAt(CourseSet& Set, const CourseSetPlace& Place, const CourseRecord* Course);
// Makes room for Count courses in all, so that the set need not grow on the way there
// (an import that knows about how many rows its input holds).
void CourseSetReserve(CourseSet& Set, size_t Count);
// The course found at a place that Found.
CourseRecord* CourseSetCourse(const CourseSet& Set, const CourseSetPlace& Place);
// Both, for a course of the list.
void CourseSetAdd(CourseSet& Set, const CourseRecord* Course);
