#include "interchange/course_set.h"

#include <cstring>
#include <new>

#include "base/pages.h"
#include "domain/course_list.h"

namespace {

constexpr size_t KeyBytes = offsetof(CourseRecord, Next) - offsetof(CourseRecord, Section);

using Key = CourseSetKey;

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
  if (!Float48IsZero(c.CourseNumber))
    std::memcpy(k.Bytes + offsetof(CourseRecord, CourseNumber) - base, c.CourseNumber.Bytes, 6);
  PutText(k, c.Teacher, offsetof(CourseRecord, Teacher) - base);
  PutText(k, c.Credits, offsetof(CourseRecord, Credits) - base);
  PutText(k, c.Grade, offsetof(CourseRecord, Grade) - base);
  PutText(k, c.CourseName, offsetof(CourseRecord, CourseName) - base);
  PutText(k, c.Semester, offsetof(CourseRecord, Semester) - base);
  return k;
}
static_assert(KeyBytes < sizeof(Key::Bytes));  // the rest a zero to fill the last word

uint64_t HashOf(const Key& k) {
  uint64_t h = 0x9E3779B97F4A7C15u;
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
  const size_t mask = set.Size - 1;
  for (size_t i = tag & mask;; i = (i + 1) & mask) {
    const uint64_t e = set.Entries[i];
    if (e == 0) return i;
    if (Tag(e) == tag) {
      const Key other = KeyOf(*CourseAtSlot(static_cast<uint32_t>(e) - 1));
      if (std::memcmp(other.Bytes, key.Bytes, KeyBytes) == 0) return i;
    }
  }
}

// Zeroed entries, on huge pages where the system has them (asked for, not required).
uint64_t* NewEntries(size_t count) {
  uint8_t* p = MapZeroedPages(count * sizeof(uint64_t));
  if (p == nullptr) throw std::bad_alloc();
  return reinterpret_cast<uint64_t*>(p);
}

void Grow(CourseSet& set) {
  uint64_t* old = set.Entries;
  const size_t oldSize = set.Size;
  set.Size = oldSize == 0 ? 1024 : oldSize * 2;
  set.Entries = NewEntries(set.Size);
  const size_t mask = set.Size - 1;
  for (size_t k = 0; k < oldSize; ++k) {
    const uint64_t e = old[k];
    if (e == 0) continue;
    size_t i = Tag(e) & mask;
    while (set.Entries[i] != 0) i = (i + 1) & mask;
    set.Entries[i] = e;
  }
  if (old != nullptr) ReleasePages(reinterpret_cast<uint8_t*>(old), oldSize * sizeof(uint64_t));
}

}  // namespace

CourseSet::~CourseSet() {
  if (Entries != nullptr)
    ReleasePages(reinterpret_cast<uint8_t*>(Entries), Size * sizeof(uint64_t));
}

CourseSetKey CourseSetKeyOf(const CourseRecord& Course) {
  Key k = KeyOf(Course);
  k.Hash = HashOf(k);
  return k;
}

void CourseSetPrefetch(const CourseSet& Set, const CourseSetKey& Key) {
  if (Set.Size != 0)
    __builtin_prefetch(Set.Entries + (static_cast<uint32_t>(Key.Hash) & (Set.Size - 1)));
}

CourseSetPlace CourseSetFind(CourseSet& Set, const CourseSetKey& Key) {
  if (2 * (Set.Count + 1) > Set.Size) Grow(Set);
  const uint32_t tag = static_cast<uint32_t>(Key.Hash);
  const size_t at = Find(Set, tag, Key);
  return {at, tag, Set.Entries[at] != 0};
}

void CourseSetAddAt(CourseSet& Set, const CourseSetPlace& Place, const CourseRecord* Course) {
  Set.Entries[Place.Entry] = (uint64_t{Place.Tag} << 32) | (uint64_t{CourseSlot(Course)} + 1);
  ++Set.Count;
}

void CourseSetAdd(CourseSet& Set, const CourseRecord* Course) {
  const CourseSetPlace place = CourseSetFind(Set, CourseSetKeyOf(*Course));
  if (!place.Found) CourseSetAddAt(Set, place, Course);
}
