// Why the groups are exact: every value is 0 or more, so adding q to a sum m * 2^e whose
// result keeps the exponent e is m + floor(q / 2^e), and a result that moves up a binade
// truncates that once more; floors of floors by powers of two are one floor. So within
// a group all levels from the first one a value reaches take the same whole number, and
// only the levels that reach 2^40 need the truncation, which are the group's highest.
#include "domain/nested_sums.h"

#include <algorithm>

#include "domain/float48_bits.h"

using namespace float48_bits;

namespace {

constexpr uint64_t kCarry = uint64_t{1} << 40;

// Puts a level that just left its group (or was 0) at the bottom of the group of its new
// value: the levels above it hold as much at least, so that group starts right above.
void Place(NestedSums& s, size_t level, const Float48& value) {
  const Unpacked u = Unpack(value);
  const int e = value.Bytes[0];
  NestedSums::Group& g = s.Groups[e];
  if (g.Used) {
    g.Low = level;
  } else {
    g = {level, level, 0, true};
    s.Least = std::min(s.Least, e);
    s.Most = std::max(s.Most, e);
  }
  s.Mantissa[level] = u.Mantissa;
  s.Pending[level] = 0;
}

// Takes the highest level out of group E; returns its mantissa with what waits for it.
uint64_t TakeTop(NestedSums& s, int e) {
  NestedSums::Group& g = s.Groups[e];
  const size_t level = g.High;
  const uint64_t whole = s.Mantissa[level] + g.Top;
  g.Top -= s.Pending[level];
  if (level == g.Low) {
    g.Used = false;
    g.Top = 0;
    while (s.Least < s.Most && !s.Groups[s.Least].Used) ++s.Least;
    while (s.Most > s.Least && !s.Groups[s.Most].Used) --s.Most;
  } else {
    g.High = level - 1;
  }
  return whole;
}

}  // namespace

void StartNestedSums(NestedSums& Sums, size_t Levels) {
  Sums = NestedSums{};
  Sums.Mantissa.assign(Levels, 0);
  Sums.Pending.assign(Levels, 0);
  Sums.Zeros = Levels;
}

void AddFromLevel(NestedSums& Sums, size_t From, const Float48& Value) {
  NestedSums& s = Sums;
  if (Float48IsZero(Value) || From >= s.Mantissa.size()) return;
  const Unpacked q = Unpack(Value);
  if (q.Negative) {
    s.Negative = true;
    return;
  }
  const int qe = Value.Bytes[0];
  // From the highest group down, while a group has levels at From or above.
  for (int e = s.Most; e >= s.Least && e >= 1; --e) {
    NestedSums::Group& g = s.Groups[e];
    if (!g.Used) continue;
    if (g.High < From) break;
    const size_t start = std::max(g.Low, From);
    if (e < qe) {
      // The value outweighs the sum's whole mantissa: every level it reaches moves up.
      while (g.Used && g.High >= start) {
        const size_t level = g.High;
        const uint64_t m = TakeTop(s, e);
        Place(s, level, Float48Add(NormalizeTruncate(false, m, e - kExpOffset), Value));
      }
      continue;
    }
    const int shift = e - qe;
    if (shift >= 64) continue;
    const uint64_t add = q.Mantissa >> shift;
    if (add == 0) continue;
    s.Pending[start] += add;
    g.Top += add;
    // The levels that reach 2^40 are the highest; each moves up one binade.
    while (g.Used && s.Mantissa[g.High] + g.Top >= kCarry) {
      const size_t level = g.High;
      const uint64_t m = TakeTop(s, e);
      Place(s, level, NormalizeTruncate(false, m, e - kExpOffset));
    }
  }
  // Levels at 0 from From up take the value itself.
  if (From < s.Zeros) {
    for (size_t level = s.Zeros; level-- > From;) Place(s, level, Value);
    s.Zeros = From;
  }
}

std::vector<Float48> NestedTotals(const NestedSums& Sums) {
  std::vector<Float48> out(Sums.Mantissa.size(), Float48Zero);
  for (int e = Sums.Least; e <= Sums.Most; ++e) {
    const NestedSums::Group& g = Sums.Groups[e];
    if (!g.Used) continue;
    uint64_t waiting = 0;
    for (size_t level = g.Low; level <= g.High; ++level) {
      waiting += Sums.Pending[level];
      out[level] = NormalizeTruncate(false, Sums.Mantissa[level] + waiting, e - kExpOffset);
    }
  }
  return out;
}
