/*
 * Holds Cp437ToUnicode and UnicodeToCp437 to each other and to what a terminal can show. Chosen
 * bytes are pinned to their glyphs first; then loops over the byte values ask that glyphs do not
 * repeat, are no control characters and take one column. The last test maps glyphs back to bytes,
 * where -1 stands for a character that has none.
 */
#include "codec/cp437.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <set>
#include <string>

namespace {

TEST(Cp437Test, NamedGlyphs) {
  struct Case {
    uint8_t Byte;
    char32_t Glyph;
  };
  const Case cases[] = {
      {0x00, U' '}, {0x01, U'☺'}, {0x02, U'☻'}, {0x07, U'•'}, {0x0A, U'◙'}, {0x0D, U'♪'},
      {0x1B, U'←'}, {0x1F, U'▼'}, {0x20, U' '}, {'A', U'A'},  {0x7E, U'~'}, {0x7F, U'⌂'},
      {0x80, U'Ç'}, {0x82, U'é'}, {0x9E, U'₧'}, {0x9F, U'ƒ'}, {0xAB, U'½'}, {0xB0, U'░'},
      {0xB3, U'│'}, {0xBA, U'║'}, {0xC1, U'┴'}, {0xC4, U'─'}, {0xC5, U'┼'}, {0xCD, U'═'},
      {0xDB, U'█'}, {0xDF, U'▀'}, {0xE1, U'ß'}, {0xE6, U'µ'}, {0xF9, U'∙'}, {0xFA, U'·'},
      {0xFD, U'²'}, {0xFE, U'■'}, {0xFF, U' '},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp437ToUnicode(c.Byte), c.Glyph) << int(c.Byte);
}

// Every byte but the two blanks has a glyph of its own, and no glyph is a control
// character that a terminal would act on.
TEST(Cp437Test, GlyphsAreDistinctAndPrintable) {
  std::set<char32_t> seen;
  // Byte 0 stays out because it shows as a space, as 0x20 does, and would count as a repeat.
  for (int b = 1; b < 255; ++b) {
    const char32_t g = Cp437ToUnicode(static_cast<uint8_t>(b));
    EXPECT_TRUE(seen.insert(g).second) << "byte " << b << " repeats a glyph";
    EXPECT_FALSE(g < 0x20 || (g >= 0x7F && g < 0xA0)) << "byte " << b;
  }
}

TEST(Cp437Test, GlyphsTakeOneColumn) {
  // The name is copied because a later setlocale call may overwrite the string returned here;
  // wcwidth depends on LC_CTYPE.
  const std::string old = std::setlocale(LC_CTYPE, nullptr);
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  for (int b = 0; b < 256; ++b) {
    const auto g = static_cast<wchar_t>(Cp437ToUnicode(static_cast<uint8_t>(b)));
    EXPECT_EQ(wcwidth(g), 1) << "byte " << b;
  }
  std::setlocale(LC_CTYPE, old.c_str());
}

TEST(Cp437Test, ReverseMapping) {
  for (int b = 1; b < 255; ++b)
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(b))), b) << "byte " << b;
  struct Case {
    char32_t Ch;
    int Byte;
  };
  // U+0007 gives -1 although byte 0x07 has a glyph: that byte is reached through its bullet.
  const Case cases[] = {
      {U' ', 0x20},    {U'\u00A0', 0xFF}, {U'é', 0x82}, {U'─', 0xC4},    {U'€', -1},
      {U'\u0007', -1}, {U'\u009B', -1},   {U'ẞ', -1},   {U'\u0000', -1},
  };
  for (const Case& c : cases) EXPECT_EQ(UnicodeToCp437(c.Ch), c.Byte) << uint32_t(c.Ch);
}

}  // namespace
