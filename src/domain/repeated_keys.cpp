#include "domain/repeated_keys.h"

#include <algorithm>
#include <cstring>

#include "domain/course_list.h"
#include "domain/float48.h"

namespace {

uint64_t HashOf(const SectionNumberKey& k) {
  uint64_t x = k.Lo ^ (uint64_t{k.Hi} << 29 | uint64_t{k.Hi} >> 3) * 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

// 12 bytes, so a million classes sort in 12 MB.
struct HashedPlace {
  uint32_t High, Low, Place;
};

// The elements of [First, Last) into 256 buckets by a byte of their hash, in place (each
// swapped straight to its bucket); End receives each bucket's end.
template <typename ByteOf>
void Partition(HashedPlace* First, HashedPlace* Last, ByteOf byteOf, HashedPlace* (&End)[256]) {
  size_t count[256] = {};
  for (const HashedPlace* h = First; h < Last; ++h) ++count[byteOf(*h)];
  HashedPlace* next[256];
  HashedPlace* at = First;
  for (int b = 0; b < 256; ++b) {
    next[b] = at;
    at += count[b];
    End[b] = at;
  }
  for (size_t b = 0; b < 256; ++b)
    while (next[b] < End[b]) {
      HashedPlace h = *next[b];
      size_t to = byteOf(h);
      while (to != b) {
        std::swap(h, *next[to]++);
        to = byteOf(h);
      }
      *next[b]++ = h;
    }
}

// By hash, then place: into 256 buckets by the byte below the top bit, each bucket (small
// enough for the cache) into 256 by the next byte, and those, a few elements long, by
// insertion.
void SortHashed(std::vector<HashedPlace>& all) {
  auto less = [](const HashedPlace& a, const HashedPlace& b) {
    const uint64_t x = uint64_t{a.High} << 32 | a.Low, y = uint64_t{b.High} << 32 | b.Low;
    return x != y ? x < y : a.Place < b.Place;
  };
  HashedPlace* end[256];
  Partition(
      all.data(), all.data() + all.size(),
      [](const HashedPlace& h) { return size_t{h.High >> 23 & 0xFF}; }, end);
  HashedPlace* from = all.data();
  for (int b = 0; b < 256; ++b) {
    HashedPlace* innerEnd[256];
    Partition(
        from, end[b], [](const HashedPlace& h) { return size_t{h.High >> 15 & 0xFF}; }, innerEnd);
    for (int c = 0; c < 256; ++c) {
      HashedPlace* const last = innerEnd[c];
      if (last - from > 32) {
        std::sort(from, last, less);
      } else if (from != last) {
        for (HashedPlace* i = from + 1; i < last; ++i) {
          const HashedPlace h = *i;
          HashedPlace* j = i;
          for (; j > from && less(h, j[-1]); --j) *j = j[-1];
          *j = h;
        }
      }
      from = last;
    }
  }
}

bool Taken(bool (*takes)(const CourseRecord&, void*), void* context, const CourseRecord& rec) {
  return takes == nullptr || takes(rec, context);
}

// Groups from runs of equal keys in All, sorted by key and then place.
// Groups from runs of equal keys in All, sorted by key and then place, added to Out.
template <typename Entry, typename Same>
void AddRuns(KeyGroups& out, const std::vector<Entry>& all, Same same) {
  for (size_t i = 0, end = 0; i < all.size(); i = end) {
    for (end = i + 1; end < all.size() && same(all[i], all[end]);) ++end;
    if (end - i < 2) continue;
    out.First.push_back(all[i].Place);
    for (size_t j = i; j < end; ++j)
      out.GroupOf[all[j].Place] = static_cast<uint32_t>(out.First.size());
  }
}

// A list of few keys (most records) in a small table of whole keys: exact, and in the
// cache. False, with Out to be dropped, once the keys are too many for it.
bool ByFewKeys(KeyGroups& out, bool (*takes)(const CourseRecord&, void*), void* context,
               const CourseRecord* stop) {
  struct Entry {
    uint64_t Lo = 0;
    uint32_t Hi = 0;
    uint32_t Id = 0;  // + 1; 0 empty
  };
  constexpr size_t Slots = size_t{1} << 16;  // 1 MiB, at most half of it used
  std::vector<Entry> table(Slots);
  std::vector<uint32_t> firstOf, countOf;  // by id, in the order the keys are met
  out.GroupOf.reserve(CourseCount());
  uint32_t place = 0;
  for (const CourseRecord* rec = Head(); rec != nullptr && rec != stop;
       rec = NextCourse(rec), ++place) {
    if (!Taken(takes, context, *rec)) {
      out.GroupOf.push_back(0);
      continue;
    }
    const SectionNumberKey k = SectionNumberKeyOf(*rec);
    size_t i = static_cast<size_t>(HashOf(k) >> 48);
    while (table[i].Id != 0 && (table[i].Lo != k.Lo || table[i].Hi != k.Hi))
      i = (i + 1) & (Slots - 1);
    if (table[i].Id == 0) {
      if (firstOf.size() == Slots / 2) return false;
      firstOf.push_back(place);
      countOf.push_back(0);
      table[i] = {k.Lo, k.Hi, static_cast<uint32_t>(firstOf.size())};
    }
    ++countOf[table[i].Id - 1];
    out.GroupOf.push_back(table[i].Id);
  }
  // Keys met once form no group; the others are numbered as they were met.
  std::vector<uint32_t> groupOfId(firstOf.size(), 0);
  for (size_t id = 0; id < firstOf.size(); ++id)
    if (countOf[id] > 1) {
      out.First.push_back(firstOf[id]);
      groupOfId[id] = static_cast<uint32_t>(out.First.size());
    }
  for (uint32_t& g : out.GroupOf)
    if (g != 0) g = groupOfId[g - 1];
  return true;
}

// The exact way: the keys whole, sorted with their places.
KeyGroups ByWholeKeys(bool (*takes)(const CourseRecord&, void*), void* context,
                      const CourseRecord* stop) {
  struct KeyPlace {
    SectionNumberKey Key;
    uint32_t Place;
  };
  std::vector<KeyPlace> all;
  uint32_t place = 0;
  for (const CourseRecord* rec = Head(); rec != nullptr && rec != stop;
       rec = NextCourse(rec), ++place)
    if (Taken(takes, context, *rec)) all.push_back({SectionNumberKeyOf(*rec), place});
  std::sort(all.begin(), all.end(), [](const KeyPlace& a, const KeyPlace& b) {
    if (a.Key.Lo != b.Key.Lo) return a.Key.Lo < b.Key.Lo;
    if (a.Key.Hi != b.Key.Hi) return a.Key.Hi < b.Key.Hi;
    return a.Place < b.Place;
  });
  KeyGroups out;
  out.GroupOf.assign(place, 0);
  AddRuns(out, all, [](const KeyPlace& a, const KeyPlace& b) { return SameKey(a.Key, b.Key); });
  return out;
}

}  // namespace

SectionNumberKey SectionNumberKeyOf(const CourseRecord& Rec) {
  // The length, the section's bytes (none past the length) and the number's six bytes
  // (none for a zero), put together in registers: byte i of the twelve is bits 8i of Lo,
  // then of Hi.
  const uint8_t n = Rec.Section.Size();
  const uint8_t* s = Rec.Section.Chars;
  uint64_t section =
      uint64_t{s[0]} | uint64_t{s[1]} << 8 | uint64_t{s[2]} << 16 | uint64_t{s[3]} << 24;
  section &= n >= 4 ? 0xFFFFFFFFu : (uint64_t{1} << (8 * n)) - 1;
  uint64_t number = 0;
  if (!Float48IsZero(Rec.CourseNumber))
    for (int i = 5; i >= 0; --i) number = number << 8 | Rec.CourseNumber.Bytes[i];
  SectionNumberKey k{};
  k.Lo = n | section << 8 | (number & 0xFFFFFF) << 40;
  k.Hi = static_cast<uint32_t>(number >> 24);
  return k;
}

KeyGroups GroupKeys(bool (*Takes)(const CourseRecord&, void*), void* Context,
                    const CourseRecord* Stop) {
  if (CourseListEmpty()) return {};
  KeyGroups out;
  if (ByFewKeys(out, Takes, Context, Stop)) return out;
  out = KeyGroups{};
  // Many keys: the hashes sorted, each half of them (by the top bit) on its own, so that
  // the hashes of only half the classes and the groups take memory at once.
  for (uint32_t half = 0; half < 2; ++half) {
    std::vector<HashedPlace> all;
    all.reserve(CourseCount() / 2 + CourseCount() / 16);
    uint32_t place = 0;
    for (const CourseRecord* rec = Head(); rec != nullptr && rec != Stop;
         rec = NextCourse(rec), ++place) {
      if (!Taken(Takes, Context, *rec)) continue;
      const uint64_t h = HashOf(SectionNumberKeyOf(*rec));
      if (h >> 63 == half)
        all.push_back({static_cast<uint32_t>(h >> 32), static_cast<uint32_t>(h), place});
    }
    if (half == 0) out.GroupOf.assign(place, 0);
    SortHashed(all);
    AddRuns(out, all, [](const HashedPlace& a, const HashedPlace& b) {
      return a.High == b.High && a.Low == b.Low;
    });
  }
  if (out.First.empty()) return out;
  // Each group against the records: its first class's key, met first, then the others.
  std::vector<SectionNumberKey> keys(out.First.size());
  uint32_t place = 0;
  for (const CourseRecord* rec = Head(); rec != nullptr && rec != Stop;
       rec = NextCourse(rec), ++place) {
    const uint32_t g = out.GroupOf[place];
    if (g == 0) continue;
    if (out.First[g - 1] == place)
      keys[g - 1] = SectionNumberKeyOf(*rec);
    else if (!SameKey(keys[g - 1], SectionNumberKeyOf(*rec)))
      return ByWholeKeys(Takes, Context, Stop);
  }
  return out;
}
