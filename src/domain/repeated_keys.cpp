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

// By hash, then place: first into 256 buckets by the top byte in place (each element
// swapped straight to its bucket), then each bucket, small enough for the cache, sorted.
void SortHashed(std::vector<HashedPlace>& all) {
  size_t count[256] = {}, next[256], end[256];
  for (const HashedPlace& h : all) ++count[h.High >> 24];
  size_t at = 0;
  for (int b = 0; b < 256; ++b) {
    next[b] = at;
    at += count[b];
    end[b] = at;
  }
  for (int b = 0; b < 256; ++b)
    while (next[b] < end[b]) {
      HashedPlace h = all[next[b]];
      size_t to = h.High >> 24;
      while (to != static_cast<size_t>(b)) {
        std::swap(h, all[next[to]++]);
        to = h.High >> 24;
      }
      all[next[b]++] = h;
    }
  auto less = [](const HashedPlace& a, const HashedPlace& b) {
    const uint64_t x = uint64_t{a.High} << 32 | a.Low, y = uint64_t{b.High} << 32 | b.Low;
    return x != y ? x < y : a.Place < b.Place;
  };
  size_t from = 0;
  for (int b = 0; b < 256; ++b) {
    std::sort(all.begin() + static_cast<std::ptrdiff_t>(from),
              all.begin() + static_cast<std::ptrdiff_t>(end[b]), less);
    from = end[b];
  }
}

bool Taken(bool (*takes)(const CourseRecord&, void*), void* context, const CourseRecord& rec) {
  return takes == nullptr || takes(rec, context);
}

// The exact way: the keys whole, sorted with their places.
std::vector<RepeatedKey> ByWholeKeys(bool (*takes)(const CourseRecord&, void*), void* context) {
  struct KeyPlace {
    SectionNumberKey Key;
    uint32_t Place;
  };
  std::vector<KeyPlace> all;
  uint32_t place = 0;
  for (const CourseRecord* rec = Head(); rec != nullptr; rec = NextCourse(rec), ++place)
    if (Taken(takes, context, *rec)) all.push_back({SectionNumberKeyOf(*rec), place});
  std::sort(all.begin(), all.end(), [](const KeyPlace& a, const KeyPlace& b) {
    if (a.Key.Lo != b.Key.Lo) return a.Key.Lo < b.Key.Lo;
    if (a.Key.Hi != b.Key.Hi) return a.Key.Hi < b.Key.Hi;
    return a.Place < b.Place;
  });
  std::vector<RepeatedKey> out;
  for (size_t i = 1, first = 0; i < all.size(); ++i) {
    if (!SameKey(all[i].Key, all[first].Key))
      first = i;
    else
      out.push_back({all[i].Place, all[first].Place});
  }
  std::sort(out.begin(), out.end(),
            [](const RepeatedKey& a, const RepeatedKey& b) { return a.Place < b.Place; });
  return out;
}

}  // namespace

SectionNumberKey SectionNumberKeyOf(const CourseRecord& Rec) {
  uint8_t b[12] = {};
  const std::string_view section = Rec.Section.View();
  b[0] = static_cast<uint8_t>(section.size());
  std::memcpy(b + 1, section.data(), section.size());
  if (!Float48IsZero(Rec.CourseNumber)) std::memcpy(b + 5, Rec.CourseNumber.Bytes, 6);
  SectionNumberKey k{};
  std::memcpy(&k.Lo, b, 8);
  std::memcpy(&k.Hi, b + 8, 4);
  return k;
}

std::vector<RepeatedKey> RepeatedKeys(bool (*Takes)(const CourseRecord&, void*), void* Context) {
  if (CourseListEmpty()) return {};
  std::vector<RepeatedKey> found;
  {
    std::vector<HashedPlace> all;
    all.reserve(CourseCount());
    uint32_t place = 0;
    for (const CourseRecord* rec = Head(); rec != nullptr; rec = NextCourse(rec), ++place) {
      if (!Taken(Takes, Context, *rec)) continue;
      const uint64_t h = HashOf(SectionNumberKeyOf(*rec));
      all.push_back({static_cast<uint32_t>(h >> 32), static_cast<uint32_t>(h), place});
    }
    SortHashed(all);
    for (size_t i = 1, first = 0; i < all.size(); ++i) {
      if (all[i].High != all[first].High || all[i].Low != all[first].Low)
        first = i;
      else
        found.push_back({all[i].Place, all[first].Place});
    }
  }
  if (found.empty()) return found;
  std::sort(found.begin(), found.end(),
            [](const RepeatedKey& a, const RepeatedKey& b) { return a.Place < b.Place; });
  // Each match against the records: the first classes' keys, kept as the walk passes them.
  std::vector<uint32_t> firsts;
  firsts.reserve(found.size());
  for (const RepeatedKey& r : found) firsts.push_back(r.First);
  std::sort(firsts.begin(), firsts.end());
  firsts.erase(std::unique(firsts.begin(), firsts.end()), firsts.end());
  std::vector<SectionNumberKey> keys(firsts.size());
  size_t nextFirst = 0, nextFound = 0;
  uint32_t place = 0;
  for (const CourseRecord* rec = Head(); rec != nullptr && nextFound < found.size();
       rec = NextCourse(rec), ++place) {
    if (nextFirst < firsts.size() && firsts[nextFirst] == place)
      keys[nextFirst++] = SectionNumberKeyOf(*rec);
    if (found[nextFound].Place != place) continue;
    const size_t at = static_cast<size_t>(
        std::lower_bound(firsts.begin(), firsts.end(), found[nextFound].First) - firsts.begin());
    if (!SameKey(keys[at], SectionNumberKeyOf(*rec))) return ByWholeKeys(Takes, Context);
    ++nextFound;
  }
  return found;
}
