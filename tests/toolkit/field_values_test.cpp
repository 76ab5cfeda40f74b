// Field values: the starting text of each field type, and the conversion and range check
// of numeric texts, including every refusal and its error position.
#include "toolkit/field_values.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <variant>

#include "domain/float48.h"
#include "domain/float48_text.h"

namespace {

// Builds an expected value from decimal digits, so "12" and "5" give 12.5. The status check is
// non-fatal: after a failed conversion the caller still gets whatever v holds, and the test is
// marked as failed.
Float48 Real(bool negative, std::string_view intDigits, std::string_view fracDigits,
             int exponent10 = 0) {
  Float48 v = Float48Zero;
  EXPECT_EQ(DecimalToFloat48(negative, intDigits, fracDigits, exponent10, v), DecimalStatus::Ok);
  return v;
}

// One variable of every numeric kind, pre-set to a sentinel so an unwanted write shows.
struct NumericVars {
  // No Stored row of the table expects 99, so a conversion that reports success without writing
  // fails as well.
  uint8_t B = 99;
  int16_t I = 99;
  int32_t O = 99;
  Float48 R = Float48FromInt(99);

  FieldTarget For(char type) {
    switch (type) {
      case 'B':
        return &B;
      case 'I':
        return &I;
      case 'O':
        return &O;
      default:
        return &R;
    }
  }
  // Widens to double so that one comparison serves the four kinds; all values of the three integer
  // types fit a double exactly.
  double Value(char type) const {
    switch (type) {
      case 'B':
        return B;
      case 'I':
        return I;
      case 'O':
        return O;
      default:
        return Float48ToDouble(R);
    }
  }
};

// Error is a text that cannot be read as a number, OutOfRange one that reads but fails the limits.
// For type I, "2147483648" is the first and "2147483647" the second.
enum class Want { Stored, Error, OutOfRange };

struct ConversionCase {
  char Type;
  uint8_t Width;
  const char* Text;
  Want Outcome;
  double Value;       // Stored
  // Counts from 1 in the trimmed text: "  7-" fails at 2, not 4. A text that ends too early fails
  // one past its end, as "5." does at 3.
  int ErrorPos;       // Error
  // The trimmed text as typed, right-aligned to Width and not reformatted: "007" keeps its zeros,
  // and " 12 " in width 4 becomes "  12".
  const char* Shown;  // Stored: the display text
};

const ConversionCase ConversionCases[] = {
    // B: whole values are compared, so nothing wraps into the byte.
    {'B', 3, "255", Want::Stored, 255, 0, "255"},
    {'B', 3, "0", Want::Stored, 0, 0, "  0"},
    {'B', 3, "256", Want::OutOfRange, 0, 0, ""},
    {'B', 5, "65536", Want::OutOfRange, 0, 0, ""},
    {'B', 2, "-1", Want::OutOfRange, 0, 0, ""},
    {'B', 3, "007", Want::Stored, 7, 0, "007"},
    {'B', 4, "+5", Want::Stored, 5, 0, "  +5"},
    {'B', 4, " 12 ", Want::Stored, 12, 0, "  12"},
    {'B', 3, "", Want::Error, 0, 2, ""},
    {'B', 3, "   ", Want::Error, 0, 2, ""},
    {'B', 3, "1 2", Want::Error, 0, 2, ""},
    {'B', 3, "+", Want::Error, 0, 2, ""},
    {'B', 3, "--1", Want::Error, 0, 2, ""},
    // I: IntMin is -32767.
    {'I', 6, "-32767", Want::Stored, -32767, 0, "-32767"},
    {'I', 6, "32767", Want::Stored, 32767, 0, " 32767"},
    {'I', 6, "-32768", Want::OutOfRange, 0, 0, ""},
    {'I', 6, "32768", Want::OutOfRange, 0, 0, ""},
    {'I', 10, "2147483648", Want::Error, 0, 10, ""},
    {'I', 10, "2147483647", Want::OutOfRange, 0, 0, ""},
    {'I', 4, "  7-", Want::Error, 0, 2, ""},
    {'I', 4, "-", Want::Error, 0, 2, ""},
    {'I', 4, "7+", Want::Error, 0, 2, ""},
    // O: no limits, the magnitude stops at 2^31.
    {'O', 11, "2147483647", Want::Stored, 2147483647, 0, " 2147483647"},
    {'O', 11, "-2147483647", Want::Stored, -2147483647, 0, "-2147483647"},
    {'O', 11, "2147483648", Want::Error, 0, 10, ""},
    {'O', 11, "-2147483648", Want::Error, 0, 11, ""},
    {'O', 20, "00000000002147483647", Want::Stored, 2147483647, 0, "00000000002147483647"},
    // R: syntax.
    {'R', 6, "0.00", Want::Stored, 0, 0, "  0.00"},
    {'R', 6, "12.5", Want::Stored, 12.5, 0, "  12.5"},
    {'R', 6, "1.5E+1", Want::Stored, 15, 0, "1.5E+1"},
    {'R', 6, "25E-1", Want::Stored, 2.5, 0, " 25E-1"},
    {'R', 6, "1e2", Want::Stored, 100, 0, "   1e2"},
    {'R', 6, "+101", Want::Stored, 101, 0, "  +101"},
    {'R', 6, "-0", Want::Stored, 0, 0, "    -0"},
    {'R', 6, "5.", Want::Error, 0, 3, ""},
    {'R', 6, ".5", Want::Error, 0, 1, ""},
    {'R', 6, "1.2.3", Want::Error, 0, 4, ""},
    {'R', 6, "1E", Want::Error, 0, 3, ""},
    {'R', 6, "1E+", Want::Error, 0, 4, ""},
    {'R', 6, "1E2.5", Want::Error, 0, 4, ""},
    {'R', 6, "-", Want::Error, 0, 2, ""},
    {'R', 6, "", Want::Error, 0, 2, ""},
    {'R', 6, "1 5", Want::Error, 0, 2, ""},
    // R: the exponent stops at the digit that passes 63, before any value is formed.
    {'R', 6, "1E64", Want::Error, 0, 4, ""},
    {'R', 6, "1E-64", Want::Error, 0, 5, ""},
    {'R', 6, "1E100", Want::Error, 0, 5, ""},
    {'R', 6, "1E0063", Want::Error, 0, 1, ""},  // exponent 63 reads, the value overflows
    // R: too large for Float48 fails at position 1; too small becomes 0 and is accepted.
    {'R', 6, "1E38", Want::OutOfRange, 0, 0, ""},
    {'R', 6, "1E39", Want::Error, 0, 1, ""},
    {'R', 6, "2E38", Want::Error, 0, 1, ""},
    {'R', 6, "1E-63", Want::Stored, 0, 0, " 1E-63"},
    {'R', 6, "1E-39", Want::Stored, 0, 0, " 1E-39"},
    // R: the range on the signed value.
    {'R', 6, "5E-39", Want::OutOfRange, 0, 0, ""},
    {'R', 6, "-20", Want::OutOfRange, 0, 0, ""},
    {'R', 6, "-1E-38", Want::OutOfRange, 0, 0, ""},
};

TEST(FieldValuesTest, NumericEndConvertsChecksAndStores) {
  // Each test that calls NumericEnd sets the limits itself, so it can run alone or in any order.
  InitFieldLimits();
  for (const ConversionCase& c : ConversionCases) {
    SCOPED_TRACE(std::string(1, c.Type) + " '" + c.Text + "'");
    // Fresh variables for each row, so a value stored by one row cannot hide a missing or unwanted
    // write in the next.
    NumericVars vars;
    const NumericVars before = vars;
    NumericOutcome out = NumericEnd(c.Text, vars.For(c.Type), c.Type, c.Width);
    switch (c.Outcome) {
      case Want::Stored:
        // A wrong status ends the whole test here, leaving the later rows untried; the checks
        // below it only record a failure and go on.
        ASSERT_EQ(out.Status, NumericStatus::Stored);
        EXPECT_EQ(out.DisplayText, c.Shown);
        EXPECT_EQ(vars.Value(c.Type), c.Value);
        break;
      case Want::Error:
        ASSERT_EQ(out.Status, NumericStatus::ConversionError);
        EXPECT_EQ(out.ErrorPos, c.ErrorPos);
        EXPECT_EQ(vars.Value(c.Type), before.Value(c.Type));
        break;
      case Want::OutOfRange:
        ASSERT_EQ(out.Status, NumericStatus::OutOfRange);
        EXPECT_EQ(vars.Value(c.Type), before.Value(c.Type));
        break;
    }
  }
}

TEST(FieldValuesTest, LimitsAfterStartUp) {
  InitFieldLimits();
  EXPECT_EQ(Limits().ByteMin, 0);
  EXPECT_EQ(Limits().ByteMax, 255);
  EXPECT_EQ(Limits().IntMin, -32767);
  EXPECT_EQ(Limits().IntMax, 32767);
  // With a lower limit that is not negative, negative reals such as -20 are refused.
  EXPECT_FALSE(Float48IsNegative(Limits().RealMin));
}

TEST(FieldValuesTest, TheRealLimitsThemselvesAreAccepted) {
  InitFieldLimits();
  Float48 v = Float48Zero;
  ASSERT_EQ(NumericEnd("1E37", &v, 'R', 6).Status, NumericStatus::Stored);
  // Both limits are inclusive. Comparing the six bytes demands the exact same number, where a
  // comparison with a tolerance could miss a last-bit difference.
  EXPECT_EQ(std::memcmp(v.Bytes, Limits().RealMax.Bytes, 6), 0);
  ASSERT_EQ(NumericEnd("1E-38", &v, 'R', 6).Status, NumericStatus::Stored);
  EXPECT_EQ(std::memcmp(v.Bytes, Limits().RealMin.Bytes, 6), 0);
}

TEST(FieldValuesTest, NumericEndWritesOnlyTheTypesBytes) {
  InitFieldLimits();
  // All members are single bytes, so no padding separates After from Byte and a write wider than
  // one byte lands in the guard. The 0xAA filling also exposes a stray zero, such as the high byte
  // of 200 stored as 16 bits.
  struct {
    uint8_t Byte;
    uint8_t After[7];
  } guarded{};
  std::memset(guarded.After, 0xAA, sizeof guarded.After);
  ASSERT_EQ(NumericEnd("200", &guarded.Byte, 'B', 3).Status, NumericStatus::Stored);
  EXPECT_EQ(guarded.Byte, 200);
  for (uint8_t b : guarded.After) EXPECT_EQ(b, 0xAA);
}

TEST(FieldValuesTest, RealsMeetTheSharedConversion) {
  // A typed number and one converted elsewhere are the same bytes.
  InitFieldLimits();
  struct {
    const char* Text;
    Float48 Same;
  } cases[] = {
      {"101", Real(false, "101", "")},
      {"101.0", Real(false, "101", "")},
      {"101.00", Real(false, "101", "")},
      {"230.5", Real(false, "230", "5")},
      {"101.1", Real(false, "101", "1")},
      {"1011E-1", Real(false, "101", "1")},
      // Zero is six zero bytes, whatever the sign or an underflow.
      {"-0", Float48Zero},
      {"-1E-60", Float48Zero},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    // Starts from 7, which no row expects, so the zero rows pass only if zero is really written.
    Float48 v = Float48FromInt(7);
    ASSERT_EQ(NumericEnd(c.Text, &v, 'R', 8).Status, NumericStatus::Stored);
    EXPECT_EQ(std::memcmp(v.Bytes, c.Same.Bytes, 6), 0);
  }
  // 230.5 has an exact binary form, so plain equality is sound here.
  EXPECT_EQ(Float48ToDouble(Real(false, "230", "5")), 230.5);
}

TEST(FieldValuesTest, LoadFieldGivesTheStartingText) {
  uint8_t b0 = 0, b255 = 255;
  // -32768 lies below IntMin, and NumericEnd refuses "-2147483648", yet LoadField must show both:
  // the typing limits do not apply to a value already stored.
  int16_t iMin = -32768, iNeg = -5;
  int32_t oMin = INT32_MIN;
  // Halves round away from zero: 12.5 without decimals gives "13", and -1.25 with one decimal
  // gives "-1.3".
  Float48 r0 = Float48Zero, r125 = Real(false, "12", "5"), r1000 = Float48FromInt(1000);
  Float48 rNeg = Real(true, "1", "25"), r99999 = Real(false, "99999", "5");
  // -0.001 with two decimals is "-0.00", five characters with its sign, so it fits width 6 but not
  // 4.
  Float48 rNegTiny = Real(true, "0", "001");
  struct Case {
    const char* Name;
    char Type;
    FieldTarget Target;
    // The width is checked against the rounded text: 99999.5 without decimals becomes "100000",
    // which fails in 5 and fits in 6.
    uint8_t Width, Decimals;
    const char* Text;  // nullptr: the call fails
  } cases[] = {
      {"byte 0", 'B', &b0, 3, 0, "0"},
      {"byte 255", 'B', &b255, 3, 0, "255"},
      {"byte too wide", 'B', &b255, 2, 0, nullptr},
      {"int -32768", 'I', &iMin, 6, 0, "-32768"},
      {"int -5", 'I', &iNeg, 6, 0, "-5"},
      {"long minimum", 'O', &oMin, 11, 0, "-2147483648"},
      {"real 0", 'R', &r0, 6, 2, "0.00"},
      {"real 12.5", 'R', &r125, 6, 2, "12.50"},
      {"real half up", 'R', &r125, 6, 0, "13"},
      {"real negative", 'R', &rNeg, 6, 1, "-1.3"},
      {"real negative rounding to zero keeps its sign", 'R', &rNegTiny, 6, 2, "-0.00"},
      {"real negative rounding to zero is wider", 'R', &rNegTiny, 4, 2, nullptr},
      {"real 1000 too wide", 'R', &r1000, 6, 2, nullptr},
      {"real 1000 fits 7", 'R', &r1000, 7, 2, "1000.00"},
      {"real rounds past the width", 'R', &r99999, 5, 0, nullptr},
      {"real rounded fits", 'R', &r99999, 6, 0, "100000"},
      {"wrong kind", 'I', &b0, 6, 0, nullptr},
      {"text for a number", 'B', TextTarget{&b0, &b255, 1}, 6, 0, nullptr},
      {"null target", 'B', static_cast<uint8_t*>(nullptr), 6, 0, nullptr},
      {"unknown letter", 'X', &b0, 6, 0, nullptr},
      {"number for a text", 'S', &b0, 6, 0, nullptr},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The text comes back without padding, "0" for a byte in width 3, unlike the aligned
    // DisplayText of NumericEnd.
    std::optional<std::string> text = LoadField(c.Target, c.Type, c.Width, c.Decimals);
    if (c.Text == nullptr) {
      EXPECT_FALSE(text.has_value());
    } else {
      // Must be fatal, since the next line dereferences the optional.
      ASSERT_TRUE(text.has_value());
      EXPECT_EQ(*text, c.Text);
    }
  }
}

TEST(FieldValuesTest, LoadFieldTakesTextsAsStored) {
  CountedString<4> s{};
  s.Assign("ABCD");
  // Text types are not held to the width.
  EXPECT_EQ(LoadField(TextOf(s), 'S', 2, 0), "ABCD");
  // A damaged length byte reads as the capacity.
  s.Length = 200;
  // Taking the length of 200 literally would read far past the four characters.
  EXPECT_EQ(LoadField(TextOf(s), 'U', 4, 0), "ABCD");
  CountedString<100> big{};
  big.Assign(std::string(100, 'x'));
  // 100 stored characters come back as 80. They are all alike, so this checks the count and not
  // which ones are kept.
  EXPECT_EQ(LoadField(TextOf(big), 'A', 80, 0), std::string(80, 'x'));
  CountedString<4> empty{};
  // An empty text is a successful load: an optional without a value would not compare equal to "".
  EXPECT_EQ(LoadField(TextOf(empty), 'N', 4, 0), "");
}

TEST(FieldValuesTest, TrimAndAlign) {
  EXPECT_EQ(TrimSpaces("  7- "), "7-");
  EXPECT_EQ(TrimSpaces("1 2"), "1 2");
  // Blank and empty texts both become one space, which is why they fail conversion at position 2,
  // just behind it.
  EXPECT_EQ(TrimSpaces("   "), " ");
  EXPECT_EQ(TrimSpaces(""), " ");
  EXPECT_EQ(AlignNumber("12", 5), "   12");
  // Alignment only pads; a text longer than the width is returned uncut.
  EXPECT_EQ(AlignNumber("12345", 3), "12345");
  EXPECT_EQ(AlignNumber("", 0), "");
}

}  // namespace
