#pragma once
// Truncating Float48 sums of nested sets: level k holds every value added from a level at
// or below k, summed in the order added, bit for bit what a Float48Add loop per level
// gives. Made for cumulative figures, where level k is a semester and everything before it
// and the values come in list order: the cost is one pass over the values, each touching
// the few groups of levels that share a binary exponent, not every level.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "domain/float48.h"

struct NestedSums {
  // Each level's sum as a 40-bit mantissa and, by the group it is in, an exponent byte.
  // Levels below Zeros hold 0; a sum only grows with its level, so the levels of one
  // exponent are one range, and within it the mantissas grow with the level too. A
  // group's additions wait in Pending (added to its levels from that one up) and in
  // Top, their total, which its highest level has; a level leaves the group at its top.
  struct Group {
    size_t Low = 0, High = 0;  // its levels, when Used
    uint64_t Top = 0;          // the sum of Pending over its levels
    bool Used = false;
  };
  std::vector<uint64_t> Mantissa;
  std::vector<uint64_t> Pending;
  Group Groups[256];  // by exponent byte
  int Least = 256, Most = 0;
  size_t Zeros = 0;
  bool Negative = false;  // a value below 0 was offered: the sums are not made
};

void StartNestedSums(NestedSums& Sums, size_t Levels);
// Adds Value to the sum of each level from From up. A value below 0 is not added; it sets
// Negative, and the caller sums the plain way.
void AddFromLevel(NestedSums& Sums, size_t From, const Float48& Value);
// The sums, by level.
std::vector<Float48> NestedTotals(const NestedSums& Sums);
