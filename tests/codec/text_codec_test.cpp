/*
 * Checks the conversion between code page 437 bytes and UTF-8 glyphs in both directions.
 * GlyphsUtf8 turns bytes into text and AppendBytesFromUtf8 turns text back, so most checks here
 * feed the output of one to the other or compare both with a fixed table. The refusal cases then
 * hold the decoder and InvalidUtf8Position to the same position for malformed input.
 */
#include "codec/text_codec.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Byte 0 comes first, so the result is usable only with its length, not as a C string.
std::string AllBytes() {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  return all;
}

TEST(TextCodecTest, EveryByteSurvivesTheRoundTrip) {
  const std::string all = AllBytes();
  const std::string utf8 = GlyphsUtf8(all);
  EXPECT_EQ(InvalidUtf8Position(utf8), 0u);
  std::string back;
  const GlyphDecode d = AppendBytesFromUtf8(back, utf8);
  EXPECT_EQ(d.Error, GlyphError::None);
  EXPECT_EQ(back, all);
}

TEST(TextCodecTest, EachByteHasAGlyphOfItsOwn) {
  std::set<std::string> seen;
  for (int b = 0; b < 256; ++b) {
    const std::string g = GlyphsUtf8(std::string(1, static_cast<char>(b)));
    // Two bytes sharing a glyph could not be told apart when decoding, so a failed insert is an
    // error.
    EXPECT_TRUE(seen.insert(g).second) << "byte " << b;
    // Nothing that a terminal, a CSV reader or a JSON writer would treat specially, but
    // the ASCII characters themselves.
    const auto first = static_cast<unsigned char>(g[0]);
    // The first byte is enough: in valid UTF-8 a longer sequence has no byte below 0x80.
    EXPECT_FALSE(first < 0x20 || first == 0x7F) << "byte " << b;
  }
}

TEST(TextCodecTest, TheBlanksAndSomeGlyphs) {
  struct Case {
    const char* Bytes;
    // The length is explicit because the row for byte 0 would otherwise read as empty.
    size_t Size;
    const char* Utf8;
  };
  const Case cases[] = {
      {"\x00", 1, "\u2400"},
      {"\xFF", 1, "\u00A0"},
      {" ", 1, " "},
      {"\xC4\xB3", 2, "─│"},
      {"\x01\x7F", 2, "☺⌂"},
      {"B+", 2, "B+"},
      {"\x82t\xE9", 3, "étΘ"},
      {"a,\"b", 4, "a,\"b"},
      {"\x0A\x0D\x09", 3, "◙♪○"},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    const std::string bytes(c.Bytes, c.Size);
    EXPECT_EQ(GlyphsUtf8(bytes), c.Utf8) << c.Utf8;
    std::string back;
    EXPECT_EQ(AppendBytesFromUtf8(back, c.Utf8).Error, GlyphError::None) << c.Utf8;
    EXPECT_EQ(back, bytes) << c.Utf8;
  }
}

TEST(TextCodecTest, RefusalsWithTheirPosition) {
  struct Case {
    const char* Utf8;
    GlyphError Error;
    size_t Position;
    char32_t Character;
  };
  const Case cases[] = {
      {"ab€", GlyphError::NoGlyph, 3, U'€'},
      {"a\tb", GlyphError::NoGlyph, 2, U'\t'},
      {"line\nbreak", GlyphError::NoGlyph, 5, U'\n'},
      {"\r", GlyphError::NoGlyph, 1, U'\r'},
      {"éé\u0085", GlyphError::NoGlyph, 3, U'\u0085'},
      {"x\U0001F600", GlyphError::NoGlyph, 2, U'\U0001F600'},
      {"a\xC3", GlyphError::InvalidUtf8, 2, 0},             // cut short at the end
      {"\xC3(", GlyphError::InvalidUtf8, 1, 0},             // no continuation byte
      {"\xC0\xAF", GlyphError::InvalidUtf8, 1, 0},          // overlong '/'
      {"\xE0\x80\xAF", GlyphError::InvalidUtf8, 1, 0},      // overlong, three bytes
      {"ab\xED\xA0\x80", GlyphError::InvalidUtf8, 3, 0},    // a surrogate
      {"\xF4\x90\x80\x80", GlyphError::InvalidUtf8, 1, 0},  // above U+10FFFF
      {"é\x80", GlyphError::InvalidUtf8, 2, 0},             // a stray continuation byte
      {"ok\xFF", GlyphError::InvalidUtf8, 3, 0},            // a Latin-1 byte
  };
  for (const Case& c : cases) {
    std::string out;
    const GlyphDecode d = AppendBytesFromUtf8(out, c.Utf8);
    EXPECT_EQ(d.Error, c.Error) << c.Utf8;
    EXPECT_EQ(d.Position, c.Position) << c.Utf8;
    // Rows with malformed UTF-8 have no character to compare; their 0 is a filler.
    if (c.Error == GlyphError::NoGlyph) {
      EXPECT_EQ(d.Character, c.Character) << c.Utf8;
    }
    // This function judges only the encoding, so a well-formed character without a glyph, such as
    // €, gives 0.
    EXPECT_EQ(InvalidUtf8Position(c.Utf8),
              c.Error == GlyphError::InvalidUtf8 ? c.Position : size_t{0})
        << c.Utf8;
  }
}

}  // namespace
