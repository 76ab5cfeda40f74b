#include "interchange/course_set.h"

#include <cstring>
#include <new>

#include "base/pages.h"
#include "domain/course_list.h"

namespace {

constexpr size_t KeyBytes = offsetof(CourseRecord, Next) - offsetof(CourseRecord, Section);

// The fields as one block, every length read as the field reads it and nothing behind it,
// so that equal fields give equal blocks: what is hashed.
struct Key {
  uint8_t Bytes[104];  // the 95 bytes from the section to the semester, then zeros
};

constexpr size_t kBase = offsetof(CourseRecord, Section);

// The bytes of the n first, all 8 when n is 8 or more.
uint64_t LowBytes(size_t n) {
  return n >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * n)) - 1;
}

// Clears the bytes of a text behind its length, a word at a time; the length byte becomes
// the length the field reads.
template <uint8_t N>
void ClearBehind(Key& k, size_t at, const CountedString<N>& s) {
  const size_t n = s.Size();
  k.Bytes[at] = static_cast<uint8_t>(n);
  for (size_t w = 0; w < N; w += 8) {
    uint64_t word;
    std::memcpy(&word, k.Bytes + at + 1 + w, 8);
    const size_t kept = n > w ? n - w : 0;
    word &= ~(LowBytes(N - w) & ~LowBytes(kept));
    std::memcpy(k.Bytes + at + 1 + w, &word, 8);
  }
}

template <uint8_t N>
void ClearText(Key& k, size_t at) {
  std::memset(k.Bytes + at, 0, N + 1);
}

// The record's bytes from the section to the semester in one copy, then what no field
// reads cleared: equal fields give equal keys.
Key KeyOf(const CourseRecord& c, bool byName) {
  Key k;
  std::memcpy(k.Bytes, &c.Section, KeyBytes);
  std::memset(k.Bytes + KeyBytes, 0, sizeof k.Bytes - KeyBytes);
  ClearBehind(k, offsetof(CourseRecord, Section) - kBase, c.Section);
  if (Float48IsZero(c.CourseNumber))
    std::memset(k.Bytes + offsetof(CourseRecord, CourseNumber) - kBase, 0, 6);
  if (byName) {
    ClearText<25>(k, offsetof(CourseRecord, Teacher) - kBase);
    ClearText<1>(k, offsetof(CourseRecord, Credits) - kBase);
    ClearText<2>(k, offsetof(CourseRecord, Grade) - kBase);
    ClearText<40>(k, offsetof(CourseRecord, CourseName) - kBase);
  } else {
    ClearBehind(k, offsetof(CourseRecord, Teacher) - kBase, c.Teacher);
    ClearBehind(k, offsetof(CourseRecord, Credits) - kBase, c.Credits);
    ClearBehind(k, offsetof(CourseRecord, Grade) - kBase, c.Grade);
    ClearBehind(k, offsetof(CourseRecord, CourseName) - kBase, c.CourseName);
  }
  ClearBehind(k, offsetof(CourseRecord, Semester) - kBase, c.Semester);
  return k;
}
// Room behind the last text for its last word, and zeros to fill the words hashed.
static_assert(offsetof(CourseRecord, Semester) - kBase + 1 + 16 <= sizeof(Key::Bytes));

uint64_t Mix(uint64_t h, uint64_t w) {
  h = (h ^ w) * 0xBF58476D1CE4E5B9u;
  return h ^ (h >> 31);
}

uint64_t Finish(uint64_t h) {
  h *= 0x94D049BB133111EBu;
  return h ^ (h >> 29);
}

constexpr size_t kWords = sizeof(Key::Bytes) / 8;

// The words in two lanes, even and odd, so that their chains of multiplications overlap.
uint64_t HashWords(const uint64_t (&w)[kWords]) {
  uint64_t even = 0x9E3779B97F4A7C15u;
  uint64_t odd = 0xC2B2AE3D27D4EB4Fu;
  for (size_t i = 0; i + 1 < kWords; i += 2) {
    even = Mix(even, w[i]);
    odd = Mix(odd, w[i + 1]);
  }
  if (kWords % 2 != 0) even = Mix(even, w[kWords - 1]);
  return Finish(Mix(even, odd));
}

uint64_t HashOf(const Key& k) {
  uint64_t w[kWords];
  std::memcpy(w, k.Bytes, sizeof w);
  return HashWords(w);
}

template <uint8_t A>
bool SameText(const CountedString<A>& a, const CountedString<A>& b) {
  return a.Size() == b.Size() && std::memcmp(a.Chars, b.Chars, a.Size()) == 0;
}

bool SameNumber(const Float48& a, const Float48& b) {
  const bool zero = Float48IsZero(a);
  return zero == Float48IsZero(b) && (zero || std::memcmp(a.Bytes, b.Bytes, 6) == 0);
}

bool SameFields(const CourseRecord& a, const CourseRecord& b, bool byName) {
  if (!SameText(a.Section, b.Section) || !SameNumber(a.CourseNumber, b.CourseNumber) ||
      !SameText(a.Semester, b.Semester))
    return false;
  return byName || (SameText(a.Teacher, b.Teacher) && SameText(a.Credits, b.Credits) &&
                    SameText(a.Grade, b.Grade) && SameText(a.CourseName, b.CourseName));
}

uint32_t Tag(uint64_t entry) {
  return static_cast<uint32_t>(entry >> 32);
}

// The entry's place, or the empty place where it would go.
size_t Find(const CourseSet& set, uint32_t tag, const CourseSetKey& key) {
  const size_t mask = set.Size - 1;
  for (size_t i = tag & mask;; i = (i + 1) & mask) {
    const uint64_t e = set.Entries[i];
    if (e == 0) return i;
    if (Tag(e) == tag &&
        SameFields(*CourseAtSlot(static_cast<uint32_t>(e) - 1), *key.Course, set.ByName))
      return i;
  }
}

// Zeroed entries, on huge pages where the system has them (asked for, not required).
uint64_t* NewEntries(size_t count) {
  uint8_t* p = MapZeroedPages(count * sizeof(uint64_t));
  if (p == nullptr) throw std::bad_alloc();
  return reinterpret_cast<uint64_t*>(p);
}

void Grow(CourseSet& set, size_t size) {
  uint64_t* old = set.Entries;
  const size_t oldSize = set.Size;
  set.Size = size;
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

CourseSetKey CourseSetKeyOf(const CourseRecord& Course, bool ByName) {
  return {&Course, HashOf(KeyOf(Course, ByName))};
}

CourseSetKey CourseSetKeyOfFresh(const CourseRecord& Course) {
  // Its bytes are the block KeyOf would make: read where they lie, the first byte of Next
  // (which follows the semester in the block's last word) left out.
  static_assert(KeyBytes / 8 + 2 == kWords);
  uint64_t w[kWords] = {};
  std::memcpy(w, reinterpret_cast<const uint8_t*>(&Course) + kBase, KeyBytes);
  return {&Course, HashWords(w)};
}

bool SameCourseFields(const CourseRecord& A, const CourseRecord& B) {
  return SameFields(A, B, false);
}

void CourseSetPrefetch(const CourseSet& Set, const CourseSetKey& Key) {
  if (Set.Size != 0)
    __builtin_prefetch(Set.Entries + (static_cast<uint32_t>(Key.Hash) & (Set.Size - 1)));
}

CourseSetPlace CourseSetFind(CourseSet& Set, const CourseSetKey& Key) {
  if (2 * (Set.Count + 1) > Set.Size) Grow(Set, Set.Size == 0 ? 1024 : Set.Size * 2);
  const uint32_t tag = static_cast<uint32_t>(Key.Hash);
  const size_t at = Find(Set, tag, Key);
  return {at, tag, Set.Entries[at] != 0};
}

void CourseSetAddAt(CourseSet& Set, const CourseSetPlace& Place, const CourseRecord* Course) {
  Set.Entries[Place.Entry] = (uint64_t{Place.Tag} << 32) | (uint64_t{CourseSlot(Course)} + 1);
  ++Set.Count;
}

void CourseSetReserve(CourseSet& Set, size_t Count) {
  size_t size = Set.Size == 0 ? 1024 : Set.Size;
  while (2 * (Count + 1) > size) size *= 2;
  if (size > Set.Size) Grow(Set, size);
}

CourseRecord* CourseSetCourse(const CourseSet& Set, const CourseSetPlace& Place) {
  return CourseAtSlot(static_cast<uint32_t>(Set.Entries[Place.Entry]) - 1);
}

void CourseSetAdd(CourseSet& Set, const CourseRecord* Course) {
  const CourseSetPlace place = CourseSetFind(Set, CourseSetKeyOf(*Course, Set.ByName));
  if (!place.Found) CourseSetAddAt(Set, place, Course);
}
