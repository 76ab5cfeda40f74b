#include "codec/transliteration.h"

#include <gtest/gtest.h>

#include <string>

#include "codec/text_codec.h"

namespace {

TEST(TransliterationTest, NearestLettersForWhatTheCodePageLacks) {
  struct Case {
    std::string In;
    std::string Out;
    bool Changed;
  };
  const Case cases[] = {
      {"Søren Ørsted", "Soren Orsted", true},
      {"Nguyễn Thị Bích Ngọc", "Nguyen Thi Bích Ngoc", true},  // í has a glyph: kept
      {"Łukasz Żółć", "Lukasz Zólc", true},
      {"Ștefan Țară", "Stefan Tara", true},
      {"Œuvre – “quoted” …", "OEuvre - \"quoted\" ...", true},
      {"fee €5", "fee EUR5", true},
      {"e\xCC\x81t\xC3\xA9", "et\xC3\xA9", true},  // a combining mark dropped, é kept
      {"a\tb", "a b", true},
      {"Müller café Ångström ß", "Müller café Ångström ß", false},  // all have glyphs
      {"plain", "plain", false},
      {"日本", "日本", false},  // nothing near: left for the check to refuse
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(TransliterateUtf8(c.In, out), c.Changed) << c.In;
    EXPECT_EQ(out, c.Out);
  }
}

// Every letter the table gives for the Latin blocks is one the code page stores.
TEST(TransliterationTest, EveryReplacementIsStored) {
  for (char32_t c = 0x80; c < 0x2200; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::string utf8;
    if (c < 0x800) {
      utf8 = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    } else {
      utf8 = {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
              static_cast<char>(0x80 | (c & 0x3F))};
    }
    std::string out;
    if (!TransliterateUtf8(utf8, out)) continue;
    std::string stored;
    EXPECT_EQ(AppendBytesFromUtf8(stored, out).Error, GlyphError::None)
        << std::hex << static_cast<unsigned>(c);
  }
}

}  // namespace
