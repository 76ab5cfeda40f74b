/*
 * Checks six-byte floating-point numbers against exact byte patterns: comparison, arithmetic, and
 * conversion from integers and decimal text and to fixed decimals. Values are written as hex text
 * with byte 0 first. Byte 0 is the exponent, with 81 for values from 1 up to 2, and the top bit of
 * byte 5 is the sign. The other bits extend an implied leading one to 40 significant bits, and
 * exponent 0 means zero whatever the rest holds. Bytes turns such text into a value and Hex turns
 * it back, so most tests compare texts and a failure shows the differing bytes. Arithmetic and
 * decimal input truncate toward zero, and only the fixed output rounds.
 */
#include "domain/float48.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>

#include "base/program_end.h"
#include "domain/float48_text.h"

namespace {

// Writes the form that Bytes reads, in upper case, so results can be compared as text with the
// tables.
std::string Hex(const Float48& v) {
  std::string out;
  char buf[4];
  for (const uint8_t b : v.Bytes) {
    // The separating blank is left out for the first byte only. A blank, two digits and the
    // terminator fill the four characters of buf exactly.
    std::snprintf(buf, sizeof buf, out.empty() ? "%02X" : " %02X", b);
    out += buf;
  }
  return out;
}

// Parses "82 33 33 33 33 53", byte 0 first.
Float48 Bytes(const char* text) {
  // Starts from zero, and so does b, so a text with too few bytes fails the check but still gives
  // a defined value.
  Float48 v{};
  unsigned b[6] = {};
  // The %x conversion stores an unsigned int, so the numbers go through b and are narrowed
  // afterwards.
  EXPECT_EQ(std::sscanf(text, "%x %x %x %x %x %x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]), 6)
      << text;
  for (int i = 0; i < 6; ++i) v.Bytes[i] = static_cast<uint8_t>(b[i]);
  return v;
}

// The value is intDigits.fracDigits times ten to exp10, with the sign passed apart from the
// digits. Use it just for input that converts, as any status but Ok fails the test.
Float48 Decimal(const char* intDigits, const char* fracDigits = "", int exp10 = 0,
                bool negative = false) {
  // The filler makes a conversion visible that reports Ok without writing its result.
  Float48 out = Bytes("AA AA AA AA AA AA");
  EXPECT_EQ(DecimalToFloat48(negative, intDigits, fracDigits, exp10, out), DecimalStatus::Ok)
      << intDigits << "." << fracDigits << "E" << exp10;
  return out;
}

// Gives the code of the ProgramEnd that op throws, or -1 when op returns normally. The computed
// value is dropped.
int ProgramEndCode(Float48 (*op)(const Float48&, const Float48&), const Float48& a,
                   const Float48& b) {
  try {
    op(a, b);
  } catch (const ProgramEnd& end) {
    return end.Code;
  }
  return -1;
}

// The two grades are 3.8 and 3.3 cut to 40 bits, so both are stored slightly below their decimal
// value. That small deficit decides several of the rounded results further down.
const char* const kGradeAMinus = "82 33 33 33 33 73";
const char* const kGradeBPlus = "82 33 33 33 33 53";
// These are 1E-38 and 1E37, not the limits of the format: exponent 01 still holds smaller values,
// and FF larger ones.
const char* const kRealMin = "02 53 ED DC C7 59";
const char* const kRealMax = "FB BB 1A C2 BD 70";

// Known patterns, their exact values, and the decimal text that must produce them.
struct PatternCase {
  const char* Bytes;
  // Holds what the bytes stand for, not the decimal text: for 3.8 it is 0x1.e666666666p+1, a
  // little less than 3.8.
  double Value;
  const char* IntDigits;
  const char* FracDigits;
  int Exp10;
  // The sign is kept here because IntDigits carries none.
  bool Negative;
};

const PatternCase kPatterns[] = {
    {"81 00 00 00 00 00", 1.0, "1", "", 0, false},
    {"81 00 00 00 00 80", -1.0, "1", "", 0, true},
    {"82 00 00 00 00 40", 3.0, "3", "", 0, false},
    {"83 00 00 00 00 00", 4.0, "4", "", 0, false},
    {"85 00 00 00 00 A0", -20.0, "20", "", 0, true},
    {"82 33 33 33 33 73", 0x1.e666666666p+1, "3", "8", 0, false},
    {"82 33 33 33 33 53", 0x1.a666666666p+1, "3", "3", 0, false},
    {"82 CC CC CC CC 2C", 0x1.5999999998p+1, "2", "7", 0, false},
    {"82 33 33 33 33 13", 0x1.2666666666p+1, "2", "3", 0, false},
    {"81 99 99 99 99 59", 0x1.b333333332p+0, "1", "7", 0, false},
    {"81 66 66 66 66 26", 0x1.4ccccccccc000p+0, "1", "3", 0, false},
    {kRealMin, 0x1.b38fb9daa6p-127, "1", "0", -38, false},
    {kRealMax, 0x1.e17b843576p+122, "1", "0", 37, false},
};

TEST(Float48Patterns, BytesDecodeToTheirExactValues) {
  for (const PatternCase& c : kPatterns) {
    // An exact comparison is right here, because a double has 53 significant bits and room for
    // these exponents, so nothing is lost in the conversion.
    EXPECT_EQ(Float48ToDouble(Bytes(c.Bytes)), c.Value) << c.Bytes;
  }
}

TEST(Float48Patterns, DecimalTextProducesThePattern) {
  for (const PatternCase& c : kPatterns) {
    // The same table is read in the other direction, which ties the decimal reader to the decoder.
    EXPECT_EQ(Hex(Decimal(c.IntDigits, c.FracDigits, c.Exp10, c.Negative)), c.Bytes)
        << (c.Negative ? "-" : "") << c.IntDigits << "." << c.FracDigits << "E" << c.Exp10;
  }
}

TEST(Float48Patterns, FromIntIsExactUpTo40Bits) {
  EXPECT_EQ(Hex(Float48FromInt(1)), "81 00 00 00 00 00");
  EXPECT_EQ(Hex(Float48FromInt(-20)), "85 00 00 00 00 A0");
  EXPECT_EQ(Hex(Float48FromInt(0)), "00 00 00 00 00 00");
  // This number is 40 one-bits in a row, the longest that fits. The case after the next has 41 of
  // them, so its last one is dropped and 2^41 - 2 remains.
  EXPECT_EQ(Float48ToDouble(Float48FromInt((int64_t{1} << 40) - 1)), 0x1p40 - 1);
  EXPECT_EQ(Float48ToDouble(Float48FromInt(-((int64_t{1} << 40) - 1))), -(0x1p40 - 1));
  // Beyond 40 bits the low bits are cut toward zero.
  EXPECT_EQ(Float48ToDouble(Float48FromInt((int64_t{1} << 41) - 1)), 0x1p41 - 2);
  // INT64_MIN has no positive counterpart in int64_t, so its magnitude can't be taken by plain
  // negation. As a power of two it must come out exact.
  EXPECT_EQ(Float48ToDouble(Float48FromInt(INT64_MIN)), -0x1p63);
}

TEST(Float48Equality, EveryExponentZeroPatternIsZero) {
  // Sign and mantissa bits are set in some of these, and they must count for nothing once the
  // exponent is 0.
  const Float48 zeros[] = {Float48Zero, Bytes("00 00 00 00 00 80"), Bytes("00 FF FF FF FF FF"),
                           Bytes("00 12 34 56 78 9A")};
  for (const Float48& z : zeros) {
    EXPECT_TRUE(Float48IsZero(z)) << Hex(z);
    EXPECT_FALSE(Float48IsNegative(z)) << Hex(z);
    EXPECT_EQ(Float48ToDouble(z), 0.0) << Hex(z);
    // Each pattern is compared with each, itself included, so equality of zeros can't rest on
    // equal bytes.
    for (const Float48& other : zeros) {
      EXPECT_TRUE(Float48Equal(z, other)) << Hex(z) << " vs " << Hex(other);
    }
    // The smallest positive value, 2^-128, differs from zero in its exponent alone and must not be
    // taken for it.
    EXPECT_FALSE(Float48Equal(z, Bytes("01 00 00 00 00 00"))) << Hex(z);
  }
}

TEST(Float48Equality, NonZeroValuesDifferInAnyBit) {
  const Float48 base = Bytes("87 00 00 00 00 4A");  // 101
  EXPECT_TRUE(Float48Equal(base, Decimal("101")));
  // Flips one bit at a time through exponent, mantissa and sign. Equality has to notice the lowest
  // mantissa bit in byte 1 as well as the sign in byte 5.
  for (int byte = 0; byte < 6; ++byte) {
    for (int bit = 0; bit < 8; ++bit) {
      Float48 changed = base;
      changed.Bytes[byte] = static_cast<uint8_t>(changed.Bytes[byte] ^ (1 << bit));
      if (Float48IsZero(changed)) continue;
      EXPECT_FALSE(Float48Equal(base, changed)) << Hex(changed);
    }
  }
}

TEST(Float48Compare, OrdersSignedValues) {
  struct Case {
    const char* A;
    const char* B;
    // The result must be exactly -1, 0 or 1, since the loop compares it by value and not by sign.
    int Expected;
  };
  // Among negative values the larger magnitude is the smaller number, so exponent and mantissa
  // count in reverse there. Zeros have to be recognised before the bytes are compared, or "00 FF
  // FF FF FF FF" would differ from plain zero.
  const Case cases[] = {
      {"81 00 00 00 00 00", "81 00 00 00 00 00", 0},   // 1 = 1
      {"81 00 00 00 00 00", "82 00 00 00 00 00", -1},  // 1 < 2
      {"82 00 00 00 00 40", "82 00 00 00 00 00", 1},   // 3 > 2
      {"81 00 00 00 00 80", "81 00 00 00 00 00", -1},  // -1 < 1
      {"81 00 00 00 00 80", "82 00 00 00 00 80", 1},   // -1 > -2
      {"82 00 00 00 00 C0", "82 00 00 00 00 80", -1},  // -3 < -2
      {"00 00 00 00 00 80", "01 00 00 00 00 00", -1},  // 0 < 2^-128
      {"00 00 00 00 00 00", "01 00 00 00 00 80", 1},   // 0 > -2^-128
      {"00 FF FF FF FF FF", "00 00 00 00 00 00", 0},   // garbage zero = 0
      {kGradeAMinus, "82 33 33 33 33 72", 1},          // last bit decides
      {kRealMin, "01 FF FF FF FF 7F", 1},              // exponent before mantissa
      {"FF FF FF FF FF 7F", kRealMax, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Float48Compare(Bytes(c.A), Bytes(c.B)), c.Expected) << c.A << " vs " << c.B;
    // Swapping the operands must turn the sign of the answer around, which catches an order that
    // looks at one side only.
    EXPECT_EQ(Float48Compare(Bytes(c.B), Bytes(c.A)), -c.Expected) << c.B << " vs " << c.A;
    // Equality is a function of its own and has to agree with a comparison result of 0.
    EXPECT_EQ(Float48Equal(Bytes(c.A), Bytes(c.B)), c.Expected == 0) << c.A << " vs " << c.B;
  }
}

enum class Op { Add, Sub, Mul, Div };

// Maps the table's operation to its function, so one table can hold all four.
Float48 Apply(Op op, const Float48& a, const Float48& b) {
  switch (op) {
    case Op::Add:
      return Float48Add(a, b);
    case Op::Sub:
      return Float48Sub(a, b);
    case Op::Mul:
      return Float48Mul(a, b);
    case Op::Div:
      return Float48Div(a, b);
  }
  // Each enumerator returns inside the switch, and this line gives the function a result for any
  // other value.
  return Float48Zero;
}

TEST(Float48Arithmetic, TruncatesTheExactResultTo40Bits) {
  struct Case {
    // Why goes into the failure message, as the byte texts alone don't tell which calculation went
    // wrong.
    Op Operation;
    const char* A;
    const char* B;
    const char* Expected;
    const char* Why;
  };
  // The bits below the 40th are dropped, but they still matter in a subtraction. 1 - 2^-100 lies
  // just under 1, so cutting it gives 1 - 2^-40 and not 1, however small the second operand is.
  // The last bit of 1.0 is worth 2^-39, so adding 2^-39 changes it and adding 2^-40 does not.
  // Results too small for the format become plain zero without a sign.
  const Case cases[] = {
      {Op::Add, kGradeBPlus, "84 00 00 00 00 40", "84 CC CC CC CC 74", "B+ + 12"},
      {Op::Add, "84 00 00 00 00 40", kGradeBPlus, "84 CC CC CC CC 74", "12 + B+"},
      {Op::Mul, "82 00 00 00 00 40", kGradeAMinus, "84 66 66 66 66 36", "3 * A-"},
      {Op::Mul, "82 00 00 00 00 C0", kGradeAMinus, "84 66 66 66 66 B6", "-3 * A-"},
      {Op::Div, "81 00 00 00 00 00", "82 00 00 00 00 40", "7F AA AA AA AA 2A", "1/3"},
      {Op::Div, "82 00 00 00 00 00", "82 00 00 00 00 40", "80 AA AA AA AA 2A", "2/3, not ...AB"},
      {Op::Div, "82 00 00 00 00 80", "82 00 00 00 00 40", "80 AA AA AA AA AA", "-2/3"},
      {Op::Div, "85 00 00 00 00 48", "84 00 00 00 00 00", "82 00 00 00 00 48", "25/8"},
      {Op::Sub, kGradeAMinus, kGradeBPlus, "80 00 00 00 00 00", "A- - B+"},
      // A 2^-100 operand lies far below the last kept bit of 1.0.
      {Op::Add, "81 00 00 00 00 00", "1D 00 00 00 00 00", "81 00 00 00 00 00", "1 + 2^-100"},
      {Op::Sub, "81 00 00 00 00 00", "1D 00 00 00 00 00", "80 FF FF FF FF 7F", "1 - 2^-100"},
      {Op::Add, "81 00 00 00 00 80", "1D 00 00 00 00 00", "80 FF FF FF FF FF", "-1 + 2^-100"},
      {Op::Sub, "81 00 00 00 00 00", "41 00 00 00 00 00", "80 FF FF FF FF 7F", "1 - 2^-64"},
      {Op::Add, "81 00 00 00 00 00", "13 00 00 00 00 00", "81 00 00 00 00 00", "1 + 2^-110"},
      {Op::Sub, "81 00 00 00 00 00", "13 00 00 00 00 00", "80 FF FF FF FF 7F", "1 - 2^-110"},
      {Op::Sub, "81 00 00 00 00 00", "01 00 00 00 00 00", "80 FF FF FF FF 7F", "1 - 2^-128"},
      {Op::Add, "81 00 00 00 00 00", "5A 00 00 00 00 00", "81 01 00 00 00 00", "1 + 2^-39"},
      {Op::Add, "81 00 00 00 00 00", "59 00 00 00 00 00", "81 00 00 00 00 00", "1 + 2^-40"},
      {Op::Sub, "81 00 00 00 00 00", "59 00 00 00 00 00", "80 FF FF FF FF 7F", "1 - 2^-40"},
      {Op::Sub, "81 00 00 00 00 00", "58 00 00 00 00 00", "80 FF FF FF FF 7F", "1 - 2^-41"},
      {Op::Add, "82 00 00 00 00 00", "6B 00 00 00 00 40", "82 00 80 01 00 00", "2 + 3*2^-23"},
      {Op::Sub, "81 00 00 00 00 00", "80 FF FF FF FF 7F", "59 00 00 00 00 00", "1 - (1-2^-40)"},
      {Op::Add, "81 00 00 00 00 00", "81 00 00 00 00 80", "00 00 00 00 00 00", "1 + -1"},
      {Op::Sub, kRealMax, kRealMax, "00 00 00 00 00 00", "x - x"},
      {Op::Mul, "1D 00 00 00 00 00", "1D 00 00 00 00 00", "00 00 00 00 00 00", "underflow"},
      {Op::Mul, "1D 00 00 00 00 80", "1D 00 00 00 00 00", "00 00 00 00 00 00", "-underflow"},
      {Op::Div, "01 00 00 00 00 00", "82 00 00 00 00 00", "00 00 00 00 00 00", "2^-128 / 2"},
      {Op::Div, "01 00 00 00 00 80", "82 00 00 00 00 00", "00 00 00 00 00 00", "-2^-128 / 2"},
      {Op::Mul, "01 00 00 00 00 40", "80 00 00 00 00 00", "00 00 00 00 00 00", "1.5*2^-128 / 2"},
      {Op::Mul, "00 FF FF FF FF FF", kRealMax, "00 00 00 00 00 00", "garbage zero * x"},
      {Op::Add, "00 FF FF FF FF FF", "00 00 00 00 00 80", "00 00 00 00 00 00", "0 + 0"},
      {Op::Div, "00 12 00 00 00 80", kRealMin, "00 00 00 00 00 00", "0 / x"},
      {Op::Add, "FE 00 00 00 00 00", "FE 00 00 00 00 00", "FF 00 00 00 00 00", "2^125 * 2"},
      {Op::Mul, "FF FF FF FF FF 7F", "80 FF FF FF FF 7F", "FF FE FF FF FF 7F", "max * (1-2^-40)"},
  };
  for (const Case& c : cases) {
    // The comparison is by bytes, not by Float48Equal, so a zero result must be six zero bytes
    // even when an operand was a zero with other bits set.
    EXPECT_EQ(Hex(Apply(c.Operation, Bytes(c.A), Bytes(c.B))), c.Expected) << c.Why;
  }
}

TEST(Float48Arithmetic, OverflowAndDivisionByZeroEndTheProgram) {
  struct Case {
    // The functions themselves stand in the table here, because ProgramEndCode calls them inside
    // its try block.
    Float48 (*Operation)(const Float48&, const Float48&);
    const char* A;
    const char* B;
    const char* Why;
  };
  // The format ends just below 2^127, and the first two cases reach 1.5*2^127 in either direction.
  // Division by zero ends with the same code as overflow, also for 0 / 0 and for a zero with other
  // bits set.
  const Case cases[] = {
      {Float48Add, "FF 00 00 00 00 40", "FF 00 00 00 00 40", "1.5*2^126 twice"},
      {Float48Sub, "FF 00 00 00 00 C0", "FF 00 00 00 00 40", "-1.5*2^126 - 1.5*2^126"},
      {Float48Mul, kRealMax, kRealMax, "1E37 squared"},
      {Float48Div, kRealMax, kRealMin, "1E37 / 1E-38"},
      {Float48Div, "81 00 00 00 00 00", "00 00 00 00 00 00", "1 / 0"},
      {Float48Div, "00 00 00 00 00 00", "00 55 55 55 55 D5", "0 / garbage zero"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProgramEndCode(c.Operation, Bytes(c.A), Bytes(c.B)), CodeFloatOverflow) << c.Why;
  }
}

// The report's average: the sum of credits times points, divided by the credits.
struct GradedClass {
  int Credits;
  // Points are given as byte text, so the stored, truncated grade enters the sum and not a decimal
  // one.
  const char* Points;
};

// Each product and each sum is truncated before the next step. The credits must not add up to 0,
// because the division would then throw ProgramEnd, as it would for an empty list.
std::string Average(std::initializer_list<GradedClass> classes) {
  Float48 quality = Float48Zero;
  int credits = 0;
  for (const GradedClass& c : classes) {
    quality = Float48Add(quality, Float48Mul(Float48FromInt(c.Credits), Bytes(c.Points)));
    credits += c.Credits;
  }
  return Float48ToFixed(Float48Div(quality, Float48FromInt(credits)), 2);
}

TEST(Float48Arithmetic, GradeAveragesShowTheTruncation) {
  const char* const a = "83 00 00 00 00 00";
  const char* const b = "82 00 00 00 00 40";
  // In exact decimals this is 15.3 / 4 = 3.825, which would round to 3.83. The stored B+ is a
  // little under 3.3, so the quotient stays under 3.825 and shows as 3.82.
  EXPECT_EQ(Average({{1, kGradeBPlus}, {3, a}}), "3.82");
  EXPECT_EQ(Average({{3, a}, {1, kGradeBPlus}}), "3.82");
  // Here 25 / 8 = 3.125 is exact, so the half is rounded up to 3.13.
  EXPECT_EQ(Average({{1, a}, {3, b}, {4, b}}), "3.13");
  EXPECT_EQ(Average({{3, kGradeAMinus}}), "3.80");
  EXPECT_EQ(Average({{3, a}}), "4.00");
  // Grades worth zero still bring their credits, so the divisor is 6 and the result is a normal
  // zero.
  EXPECT_EQ(Average({{4, "00 00 00 00 00 00"}, {2, "00 00 00 00 00 00"}}), "0.00");
}

TEST(Float48Decimal, ConvertsToTheTruncatedValue) {
  struct Case {
    const char* IntDigits;
    const char* FracDigits;
    int Exp10;
    bool Negative;
    const char* Expected;
  };
  // With "2" in front and exponent -39 these digits are exactly 2^-128, the smallest positive
  // value.
  const char* const twoTo128Fraction =
      "93873587705571876992184134305561419454666389193021880377187926569604314863681793212890625";
  // One less in the last digit puts the number below 2^-128, and it must become zero. The reader
  // therefore has to take in all the digits, not just the leading ones.
  const char* const belowTwoTo128Fraction =
      "93873587705571876992184134305561419454666389193021880377187926569604314863681793212890624";
  // A number just under 1 must be cut to 1 - 2^-40, never rounded up to 1. The string outlives the
  // loop, so the pointer stored in the table stays valid.
  const std::string eightyNines(80, '9');
  // The first six rows write 101 in different ways, and leading zeros, trailing zeros or a shifted
  // point must not change a bit. The same is done with 1E38. The 39-digit integer is 2^127 - 1,
  // the last one before overflow, and gives the largest value.
  const Case cases[] = {
      {"101", "", 0, false, "87 00 00 00 00 4A"},
      {"101", "0", 0, false, "87 00 00 00 00 4A"},
      {"101", "00", 0, false, "87 00 00 00 00 4A"},
      {"00101", "", 0, false, "87 00 00 00 00 4A"},
      {"1", "01", 2, false, "87 00 00 00 00 4A"},
      {"10100", "", -2, false, "87 00 00 00 00 4A"},
      {"230", "5", 0, false, "88 00 00 00 80 66"},
      {"1", "5", 1, false, "84 00 00 00 00 70"},
      {"0", "1", 0, false, "7D CC CC CC CC 4C"},  // nearest would end in CD
      {"0", "", 0, false, "00 00 00 00 00 00"},
      {"000", "000", 5, false, "00 00 00 00 00 00"},
      {"0", "", 0, true, "00 00 00 00 00 00"},  // no negative zero
      {"1", "", 38, false, "FF B5 50 99 76 16"},
      {"0001", "", 38, false, "FF B5 50 99 76 16"},
      {"0", "001", 41, false, "FF B5 50 99 76 16"},
      {"170141183460469231731687303715884105727", "", 0, false, "FF FF FF FF FF 7F"},
      {"2", twoTo128Fraction, -39, false, "01 00 00 00 00 00"},
      {"2", belowTwoTo128Fraction, -39, false, "00 00 00 00 00 00"},
      {"3", "", -39, false, "01 FF 27 1E AB 02"},
      {"1", "", -39, false, "00 00 00 00 00 00"},
      {"1", "", -39, true, "00 00 00 00 00 00"},
      {"1", "", -63, false, "00 00 00 00 00 00"},
      {"0", eightyNines.c_str(), 0, false, "80 FF FF FF FF 7F"},
      {"1234567890123456789012345678901234567890", "1234567890123456789012345678901234567890", -10,
       false, "E1 61 FB 87 74 47"},
  };
  for (const Case& c : cases) {
    // Decimal also demands the status Ok, so the rows that end in zero show that a number too
    // small is no error.
    EXPECT_EQ(Hex(Decimal(c.IntDigits, c.FracDigits, c.Exp10, c.Negative)), c.Expected)
        << (c.Negative ? "-" : "") << c.IntDigits << "." << c.FracDigits << "E" << c.Exp10;
  }
}

TEST(Float48Decimal, TooLargeIsOverflowAndLeavesOutUntouched) {
  struct Case {
    const char* IntDigits;
    const char* FracDigits;
    int Exp10;
    bool Negative;
  };
  // The limit is 2^127 itself, one more than the largest integer accepted above. The fourth row is
  // the same number with its point moved, so the check can't go by the count of integer digits.
  const Case cases[] = {
      {"1", "", 39, false},
      {"1", "", 39, true},
      {"170141183460469231731687303715884105728", "", 0, false},  // 2^127
      {"17", "0141183460469231731687303715884105728", 37, false},
      {"99999999999999999999", "", 63, false},
      {"1", "", 2000000000, false},
  };
  for (const Case& c : cases) {
    // Starts at 1.0, a value no case could produce, so a write before the overflow is noticed
    // would show.
    Float48 out = Bytes("81 00 00 00 00 00");
    EXPECT_EQ(DecimalToFloat48(c.Negative, c.IntDigits, c.FracDigits, c.Exp10, out),
              DecimalStatus::Overflow)
        << c.IntDigits << "." << c.FracDigits << "E" << c.Exp10;
    EXPECT_EQ(Hex(out), "81 00 00 00 00 00");
  }
  Float48 out{};
  // A hugely negative exponent is handled like other numbers that are too small: the status is Ok
  // and the value zero.
  EXPECT_EQ(DecimalToFloat48(false, "1", "", -2000000000, out), DecimalStatus::Ok);
  EXPECT_EQ(Hex(out), "00 00 00 00 00 00");
}

// Half up refers to the magnitude: 2.5 gives 3, and -3.125 gives -3.13. The decision uses the
// exact binary value, so 3.125 - 2^-38 gives 3.12.
TEST(Float48Fixed, RoundsTheExactValueHalfUp) {
  struct Case {
    const char* Value;
    // With 0 decimals the text has no point. Large counts must give the true binary digits and
    // then zeros, as 3.8 with 45 decimals does.
    int Decimals;
    const char* Expected;
  };
  // A result whose digits are all zero loses its minus, so -0.004 shows as 0.00. Rounding can
  // carry through the nines into the integer part, as 9.999 becomes 10.00. The stored 0.1 still
  // shows as 0.100000000000 with 12 decimals, and the 13th reveals that it lies below. The largest
  // value needs 39 integer digits, more than a 64-bit integer can hold.
  const Case cases[] = {
      {"00 00 00 00 00 00", 2, "0.00"},
      {"00 FF FF FF FF FF", 2, "0.00"},
      {"80 00 00 00 00 00", 2, "0.50"},
      {"84 00 00 00 00 48", 2, "12.50"},
      {"8A 00 00 00 00 7A", 2, "1000.00"},
      {"87 00 00 00 00 4A", 2, "101.00"},
      {"82 00 00 00 00 48", 2, "3.13"},   // 3.125 exactly
      {"82 FF FF FF FF 47", 2, "3.12"},   // 3.125 - 2^-38
      {"82 00 00 00 00 C8", 2, "-3.13"},  // -3.125
      {"7E 00 00 00 00 80", 2, "-0.13"},  // -0.125
      {"79 70 3D 0A D7 A3", 2, "0.00"},   // just above -0.005: no sign
      {"79 8D 97 6E 12 83", 2, "0.00"},   // -0.004
      {"80 85 EB 51 B8 7E", 2, "0.99"},   // 0.995 stored just below
      {"84 8B 6C E7 FB 1F", 2, "10.00"},  // 9.999 carries into the integer
      {kGradeAMinus, 2, "3.80"},
      {kGradeAMinus, 15, "3.799999999999272"},
      {kGradeAMinus, 19, "3.7999999999992724042"},
      {kGradeAMinus, 20, "3.79999999999927240424"},
      {kGradeAMinus, 45, "3.799999999999272404238581657409667968750000000"},
      {"7D CC CC CC CC 4C", 12, "0.100000000000"},
      {"7D CC CC CC CC 4C", 13, "0.0999999999999"},
      {"63 00 00 00 00 00", 19, "0.0000000009313225746"},   // 2^-30
      {"63 00 00 00 00 00", 20, "0.00000000093132257462"},  // 2^-30
      {"63 00 00 00 00 00", 30, "0.000000000931322574615478515625"},
      {kRealMin, 20, "0.00000000000000000000"},
      {kRealMin, 60, "0.000000000000000000000000000000000000009999999999991683771180"},
      {"01 00 00 00 00 80", 40, "-0.0000000000000000000000000000000000000029"},
      {kRealMax, 2, "9999999999997247579694765916372860928.00"},
      {"FF FF FF FF FF 7F", 0, "170141183460314489226776631181521715200"},
      {"82 00 00 00 00 20", 0, "3"},  // 2.5
      {"7F CC CC CC CC 4C", 0, "0"},  // 0.4
      {"80 00 00 00 00 80", 0, "-1"},
      {"7F CC CC CC CC CC", 0, "0"},  // -0.4
      {"87 00 00 00 00 4A", 0, "101"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Float48ToFixed(Bytes(c.Value), c.Decimals), c.Expected)
        << c.Value << " with " << c.Decimals;
  }
}

}  // namespace
