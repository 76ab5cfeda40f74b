#include "codec/text_decoder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

std::string Decode(const std::string& encoding, const std::string& bytes, size_t room = 4096) {
  std::istringstream in(bytes);
  TextDecoder d;
  std::string why;
  EXPECT_TRUE(OpenTextDecoder(d, encoding, in, why)) << why;
  std::string out;
  std::string buffer(room, '\0');
  bool failed = false;
  for (size_t n; (n = ReadDecoded(&d, buffer.data(), buffer.size(), failed)) > 0;)
    out.append(buffer, 0, n);
  EXPECT_FALSE(failed);
  return out;
}

TEST(TextDecoderTest, OneByteEncodingsByTheirTable) {
  EXPECT_EQ(Decode("windows-1252", "Th\xE9orie \x80 \x93q\x94 M\xFCller"), "Théorie € “q” Müller");
  EXPECT_EQ(Decode("latin1", "S\xF8ren"), "Søren");
  // A byte that is no character of the encoding becomes the replacement character.
  EXPECT_EQ(Decode("windows-1252", "a\x81z"), "a\xEF\xBF\xBDz");
  // Long ASCII runs and a small buffer: nothing lost at the edges.
  const std::string text = std::string(1000, 'x') + "\xE9" + std::string(77, 'y') + "\xE9";
  EXPECT_EQ(Decode("windows-1252", text, 9),
            std::string(1000, 'x') + "é" + std::string(77, 'y') + "é");
}

// A converter of several bytes per character, its sequences cut at the block's end.
TEST(TextDecoderTest, OtherEncodingsThroughTheConverter) {
  std::string utf16 = "\xFF\xFE";
  std::string want;
  for (int i = 0; i < 40000; ++i) {
    utf16 += i % 7 == 0 ? std::string("\xE9\x00", 2) : std::string("a\x00", 2);
    want += i % 7 == 0 ? "é" : "a";
  }
  EXPECT_EQ(Decode("UTF-16", utf16), want);
  EXPECT_EQ(Decode("UTF-16", utf16, 13), want);
  // Cut short at the very end: the replacement.
  EXPECT_EQ(Decode("UTF-16LE", std::string("a\x00"
                                           "b",
                                           3)),
            "a\xEF\xBF\xBD");
}

TEST(TextDecoderTest, UnknownEncodingsAndUtf8Names) {
  std::istringstream in;
  TextDecoder d;
  std::string why;
  EXPECT_FALSE(OpenTextDecoder(d, "no-such-encoding", in, why));
  EXPECT_EQ(why,
            "the encoding 'no-such-encoding' is not one this system converts (iconv -l "
            "lists them)");
  EXPECT_TRUE(IsUtf8Name("UTF-8"));
  EXPECT_TRUE(IsUtf8Name("utf8"));
  EXPECT_FALSE(IsUtf8Name("utf-16"));
}

}  // namespace
