/*
 * Finds courses with equal fields through an open-addressing hash table that keeps no copy of
 * them. A course's fields become a key block, whose hash gives a tag and a starting place; the
 * entry holds the tag beside the course's arena slot. A matching tag leads back to the record,
 * whose key is rebuilt and compared in full. A course must therefore keep its place and its fields
 * while it is in the set.
 */
#include "cli/course_set.h"

#include <cstring>

#include "domain/course_list.h"

namespace {

constexpr size_t KeyBytes = offsetof(CourseRecord, Next) - offsetof(CourseRecord, Section);

// The seven fields as one block: every length read as the field reads it, nothing behind
// it, so equal fields give equal blocks.
struct Key {
  uint8_t Bytes[96];  // KeyBytes, and a zero to fill the last word
};

template <uint8_t N>
void PutText(Key& k, const CountedString<N>& s, size_t at) {
  const uint8_t n = s.Size();
  k.Bytes[at] = n;
  std::memcpy(k.Bytes + at + 1, s.Chars, n);
}

Key KeyOf(const CourseRecord& c) {
  constexpr size_t base = offsetof(CourseRecord, Section);
  Key k{};
  PutText(k, c.Section, offsetof(CourseRecord, Section) - base);
  // Whatever Float48IsZero accepts leaves six zero bytes, so zeros stored with different bits give
  // equal keys.
  if (!Float48IsZero(c.CourseNumber))
    std::memcpy(k.Bytes + offsetof(CourseRecord, CourseNumber) - base, c.CourseNumber.Bytes, 6);
  PutText(k, c.Teacher, offsetof(CourseRecord, Teacher) - base);
  PutText(k, c.Credits, offsetof(CourseRecord, Credits) - base);
  PutText(k, c.Grade, offsetof(CourseRecord, Grade) - base);
  PutText(k, c.CourseName, offsetof(CourseRecord, CourseName) - base);
  PutText(k, c.Semester, offsetof(CourseRecord, Semester) - base);
  return k;
}
static_assert(KeyBytes <= sizeof(Key::Bytes));

uint64_t HashOf(const Key& k) {
  uint64_t h = 0x9E3779B97F4A7C15u;
  // Whole 8-byte words are read, so Bytes must stay a multiple of 8 long.
  for (size_t i = 0; i < sizeof k.Bytes; i += 8) {
    uint64_t w;
    std::memcpy(&w, k.Bytes + i, 8);
    h = (h ^ w) * 0xBF58476D1CE4E5B9u;
    h ^= h >> 31;
  }
  h *= 0x94D049BB133111EBu;
  return h ^ (h >> 29);
}

uint32_t Tag(uint64_t entry) {
  return static_cast<uint32_t>(entry >> 32);
}

// The entry's place, or the empty place where it would go.
size_t Find(const CourseSet& set, uint32_t tag, const Key& key) {
  const size_t mask = set.Entries.size() - 1;
  // The mask wraps the probe only because the size is a power of two, and the loop ends only
  // because some place is empty.
  for (size_t i = tag & mask;; i = (i + 1) & mask) {
    const uint64_t e = set.Entries[i];
    if (e == 0) return i;
    if (Tag(e) == tag) {
      const Key other = KeyOf(*CourseAtSlot(static_cast<uint32_t>(e) - 1));
      if (std::memcmp(other.Bytes, key.Bytes, sizeof key.Bytes) == 0) return i;
    }
  }
}

void Grow(CourseSet& set) {
  std::vector<uint64_t> old;
  old.swap(set.Entries);
  set.Entries.assign(old.empty() ? 1024 : old.size() * 2, 0);
  const size_t mask = set.Entries.size() - 1;
  for (const uint64_t e : old) {
    if (e == 0) continue;
    // The stored tag is enough to place an entry again, so no record is read here.
    size_t i = Tag(e) & mask;
    while (set.Entries[i] != 0) i = (i + 1) & mask;
    set.Entries[i] = e;
  }
}

}  // namespace

bool CourseSetHas(const CourseSet& Set, const CourseRecord& Course) {
  // A set never added to has no Entries at all, and Find would have no table to probe.
  if (Set.Count == 0) return false;
  const Key key = KeyOf(Course);
  return Set.Entries[Find(Set, static_cast<uint32_t>(HashOf(key)), key)] != 0;
}

void CourseSetAdd(CourseSet& Set, const CourseRecord* Course) {
  // Growing comes before Find because it moves the entries. With 1024 places the 512th course
  // still fits (2 * 512 = 1024), and the 513th doubles the table.
  if (2 * (Set.Count + 1) > Set.Entries.size()) Grow(Set);
  const Key key = KeyOf(*Course);
  const uint32_t tag = static_cast<uint32_t>(HashOf(key));
  const size_t at = Find(Set, tag, key);
  if (Set.Entries[at] != 0) return;
  Set.Entries[at] = (uint64_t{tag} << 32) | (uint64_t{CourseSlot(Course)} + 1);
  ++Set.Count;
}
