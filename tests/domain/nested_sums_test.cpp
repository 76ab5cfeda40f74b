// The nested sums against the plain loop they stand for: for each level, Float48Add over
// the values that reach it, in the order added, compared byte for byte.
#include "domain/nested_sums.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "domain/rules.h"

namespace {

struct Added {
  size_t From;
  Float48 Value;
};

std::vector<Float48> PlainSums(const std::vector<Added>& adds, size_t levels) {
  std::vector<Float48> out(levels, Float48Zero);
  for (size_t k = 0; k < levels; ++k)
    for (const Added& a : adds)
      if (a.From <= k) out[k] = Float48Add(out[k], a.Value);
  return out;
}

std::string Hex(const Float48& v) {
  char buf[20];
  std::snprintf(buf, sizeof buf, "%02x%02x%02x%02x%02x%02x", v.Bytes[0], v.Bytes[1], v.Bytes[2],
                v.Bytes[3], v.Bytes[4], v.Bytes[5]);
  return buf;
}

// Credits 0 to 9 times every grade of every built-in scale: the values the rules add.
std::vector<Float48> ScaleProducts() {
  std::vector<Float48> out;
  for (const char* name : {"screen", "standard", "plus", "thirds"})
    for (const ScaleGradePoints& g : BuiltInScale(name)->Graded)
      for (int c = 0; c < 10; ++c) out.push_back(Float48Mul(Float48FromInt(c), g.Points));
  return out;
}

// Any positive value with an exponent byte from Low to Top, the bits below its leading 1
// at random or at their ends (all ones, none).
Float48 AnyValue(std::mt19937_64& rng, int low, int top) {
  const auto e =
      static_cast<uint8_t>(low + static_cast<int>(rng() % static_cast<unsigned>(top - low + 1)));
  uint64_t fraction = rng();
  if (rng() % 4 == 0) fraction = rng() % 2 ? ~uint64_t{0} : 0;
  auto b = [&](int i) { return static_cast<uint8_t>(fraction >> (8 * i)); };
  return MakeFloat48(e, b(0), b(1), b(2), b(3), static_cast<uint8_t>(b(4) & 0x7F));
}

TEST(NestedSumsTest, EveryLevelIsThePlainLoopToTheBit) {
  const std::vector<Float48> products = ScaleProducts();
  std::mt19937_64 rng(2718);
  for (int round = 0; round < 300; ++round) {
    const size_t levels = 1 + rng() % (round % 5 == 0 ? 3 : 120);
    const size_t count = rng() % (round % 7 == 0 ? 20 : 1500);
    // Kinds of values: the scales' products (with 0), any value near them, any value at
    // all (a few adds from the top of the range), and a mix of tiny and huge.
    const int kind = round % 4;
    std::vector<Added> adds;
    for (size_t i = 0; i < count; ++i) {
      Float48 v;
      if (kind == 0 || rng() % 3 == 0)
        v = products[rng() % products.size()];
      else if (kind == 1)
        v = AnyValue(rng, 120, 140);
      else if (kind == 2)
        v = AnyValue(rng, 1, 240);
      else
        v = rng() % 2 ? AnyValue(rng, 1, 10) : AnyValue(rng, 200, 240);
      if (rng() % 10 == 0) v = Float48Zero;
      // Levels interleaved at random, in runs, or mostly in order with a few out of place.
      size_t from = rng() % levels;
      if (round % 3 == 1) from = std::min(levels - 1, i * levels / (count + 1));
      if (round % 3 == 2 && rng() % 50 != 0) from = i * levels / (count + 1);
      adds.push_back({from, v});
    }
    NestedSums sums;
    StartNestedSums(sums, levels);
    for (const Added& a : adds) AddFromLevel(sums, a.From, a.Value);
    const std::vector<Float48> fast = NestedTotals(sums);
    const std::vector<Float48> plain = PlainSums(adds, levels);
    ASSERT_EQ(fast.size(), levels);
    for (size_t k = 0; k < levels; ++k)
      ASSERT_EQ(Hex(fast[k]), Hex(plain[k])) << "round " << round << " level " << k;
  }
}

TEST(NestedSumsTest, NoLevelsOrNothingAdded) {
  NestedSums sums;
  StartNestedSums(sums, 0);
  AddFromLevel(sums, 0, Float48FromInt(3));
  EXPECT_TRUE(NestedTotals(sums).empty());
  StartNestedSums(sums, 3);
  AddFromLevel(sums, 1, Float48Zero);
  for (const Float48& v : NestedTotals(sums)) EXPECT_EQ(Hex(v), Hex(Float48Zero));
}

}  // namespace
