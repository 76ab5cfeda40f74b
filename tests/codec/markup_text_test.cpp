#include "codec/markup_text.h"

#include <gtest/gtest.h>

#include <string>

#include "codec/text_codec.h"

namespace {

TEST(MarkupText, EscapesRepairsAndDropsWhatXmlCannotHold) {
  struct Case {
    std::string In, Want;
  };
  const Case cases[] = {
      {"plain text", "plain text"},
      {"<b>&\"'x]]>", "&lt;b&gt;&amp;&quot;&#39;x]]&gt;"},
      {"caf\xC3\xA9 \xE2\x94\x80", "caf\xC3\xA9 \xE2\x94\x80"},  // UTF-8 kept
      {"caf\xE9.dat", "caf\xEF\xBF\xBD.dat"},                    // a Latin-1 byte repaired
      {"\xC3", "\xEF\xBF\xBD"},                                  // cut short at the end
      {"\xE0\x80\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong: each byte
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
      {std::string("a\0b\x01\x1B\x7F", 6),
       "a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"tab\tline\nreturn\r", "tab\tline\nreturn\r"},
      {"\xC2\x85\xC2\x9F", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // C1 controls
      {"\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // beyond the basic plane
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MarkupText(c.In), c.Want) << c.In;
    std::string appended = "x";
    AppendMarkupText(appended, c.In);
    EXPECT_EQ(appended, "x" + c.Want);
  }
}

// Every byte of code page 437 as its glyph comes out valid UTF-8 with nothing lost but the
// markup characters' references.
TEST(MarkupText, EveryGlyphOfTheCodePageIsText) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string glyphs = GlyphsUtf8(all);
  const std::string out = MarkupText(glyphs);
  EXPECT_EQ(InvalidUtf8Position(out), 0u);
  EXPECT_EQ(out.find("\xEF\xBF\xBD"), std::string::npos);
  for (const unsigned char c : out) EXPECT_FALSE(c < 0x20 || c == 0x7F);
}

}  // namespace
