#include "domain/float48_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

namespace {

Float48 Parsed(const std::string& text) {
  const RealParse r = ParseReal(text);
  EXPECT_EQ(r.ErrorPos, 0) << text;
  return r.Value;
}

bool SameBytes(const Float48& a, const Float48& b) {
  for (int i = 0; i < 6; ++i)
    if (a.Bytes[i] != b.Bytes[i]) return false;
  return true;
}

TEST(DecimalTextTest, NamedValues) {
  struct Case {
    Float48 Value;
    const char* Text;
  };
  const Case cases[] = {
      {Float48Zero, "0"},
      {MakeFloat48(0, 1, 2, 3, 4, 5), "0"},  // exponent 0 is zero whatever follows
      {MakeFloat48(0x81, 0, 0, 0, 0, 0), "1"},
      {MakeFloat48(0x81, 0, 0, 0, 0, 0x80), "-1"},
      {Parsed("101"), "101"},
      {Parsed("230.5"), "230.5"},
      {Parsed("101.1"), "101.1"},  // not exact in binary, still its own shortest text
      {Parsed("999.99"), "999.99"},
      {Parsed("0.001"), "0.001"},
      {Parsed("0.000001"), "0.000001"},
      {Parsed("1E-7"), "1E-7"},
      {Parsed("2.5E-8"), "2.5E-8"},
      {Parsed("123456789012"), "123456789012"},
      {Parsed("1E20"), "100000000000000000000"},
      {Parsed("1E21"), "1E21"},
      {MakeFloat48(0xFB, 0xBB, 0x1A, 0xC2, 0xBD, 0x70), "1E37"},   // the R field's maximum
      {MakeFloat48(0x02, 0x53, 0xED, 0xDC, 0xC7, 0x59), "1E-38"},  // and its minimum
  };
  for (const Case& c : cases) EXPECT_EQ(Float48ToShortest(c.Value), c.Text) << c.Text;
}

// The exact decimal of |v|: its significant digits and the power of ten of the first.
void ExactDecimal(const Float48& v, std::string& digits, int& firstExp) {
  Float48 magnitude = v;
  magnitude.Bytes[5] &= 0x7F;
  const std::string fixed = Float48ToFixed(magnitude, 170);  // every Float48 in full
  const size_t dot = fixed.find('.');
  std::string all = fixed.substr(0, dot) + fixed.substr(dot + 1);
  const size_t first = all.find_first_not_of('0');
  digits = all.substr(first, all.find_last_not_of('0') + 1 - first);
  firstExp = static_cast<int>(dot) - 1 - static_cast<int>(first);
}

size_t SignificantDigits(const std::string& text) {
  std::string mantissa = text.substr(0, text.find('E'));
  std::string digits;
  for (const char c : mantissa)
    if (c >= '0' && c <= '9') digits.push_back(c);
  const size_t first = digits.find_first_not_of('0');
  return digits.find_last_not_of('0') + 1 - first;
}

// Converts back to the same six bytes, and no decimal with one significant digit fewer
// does: the only candidates are the stored value cut or raised at that many digits.
void ExpectShortest(const Float48& v) {
  const std::string text = Float48ToShortest(v);
  const RealParse back = ParseReal(text);
  ASSERT_EQ(back.ErrorPos, 0) << text;
  ASSERT_TRUE(SameBytes(back.Value, v)) << text;
  const size_t p = SignificantDigits(text);
  if (p < 2) return;
  std::string digits;
  int firstExp;
  ExactDecimal(v, digits, firstExp);
  const size_t q = p - 1;
  std::string down = digits.substr(0, q);
  down.resize(q, '0');
  std::string up = down;
  size_t i = q;
  while (i > 0 && up[i - 1] == '9') up[--i] = '0';
  if (i == 0) {
    up.insert(up.begin(), '1');
  } else {
    ++up[i - 1];
  }
  const int exp = firstExp - static_cast<int>(q) + 1;
  for (const std::string& d : {down, up}) {
    const std::string shorter = d + "E" + std::to_string(exp + static_cast<int>(d.size() - q));
    const RealParse r = ParseReal(shorter);
    EXPECT_FALSE(r.ErrorPos == 0 && SameBytes(r.Value, v)) << text << " vs " << shorter;
  }
}

TEST(DecimalTextTest, ShortestOverTheWholeFormat) {
  std::mt19937_64 rng(20240611);
  for (int n = 0; n < 20000; ++n) {
    const uint64_t bits = rng();
    Float48 v{};
    v.Bytes[0] = static_cast<uint8_t>(1 + bits % 255);
    for (int i = 1; i < 6; ++i) v.Bytes[i] = static_cast<uint8_t>(bits >> (8 * i + 8));
    ExpectShortest(v);
    if (HasFatalFailure()) return;
  }
}

// The R field's range, densest where course numbers live.
TEST(DecimalTextTest, ShortestOverTheRealFieldRange) {
  std::mt19937_64 rng(7);
  const Float48 lowest = Parsed("1E-38");
  const Float48 highest = Parsed("1E37");
  for (int n = 0; n < 20000; ++n) {
    Float48 v{};
    v.Bytes[0] =
        static_cast<uint8_t>(lowest.Bytes[0] + rng() % (highest.Bytes[0] - lowest.Bytes[0] + 1));
    const uint64_t bits = rng();
    for (int i = 1; i < 6; ++i) v.Bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
    v.Bytes[5] &= 0x7F;
    if (Float48Compare(v, lowest) < 0 || Float48Compare(v, highest) > 0) continue;
    ExpectShortest(v);
    if (HasFatalFailure()) return;
  }
  // Both ends and their neighbours.
  for (const Float48& edge : {lowest, highest}) {
    for (int delta = -2; delta <= 2; ++delta) {
      Float48 v = edge;
      v.Bytes[1] = static_cast<uint8_t>(v.Bytes[1] + delta);
      ExpectShortest(v);
    }
  }
}

// A number typed with a few decimals comes back as typed.
TEST(DecimalTextTest, TypedCourseNumbersComeBackAsTyped) {
  char text[32];
  for (int n = 1; n < 1000000; n += 7) {
    std::snprintf(text, sizeof text, "%d.%03d", n / 1000, n % 1000);
    std::string expected = text;
    expected.erase(expected.find_last_not_of('0') + 1);
    if (expected.back() == '.') expected.pop_back();
    if (expected == "0") continue;
    EXPECT_EQ(Float48ToShortest(Parsed(text)), expected);
  }
}

}  // namespace
