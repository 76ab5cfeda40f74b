// The one escaping of messages, with its cut (the escapes themselves are in the table of
// command_file_safety_test).
#include "base/escaped_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string Ellipsis = "\xE2\x80\xA6";

TEST(EscapedText, LongValuesAreCutByCharacters) {
  // Up to the limit nothing is cut; past it the first characters and an ellipsis.
  EXPECT_EQ(EscapeControls("abcdef", 6), "abcdef");
  EXPECT_EQ(EscapeControls("abcdefg", 6), "abcdef" + Ellipsis);
  // A character of several bytes is one; so is a byte that is no UTF-8 (shown as \xHH).
  EXPECT_EQ(EscapeControls("\xC3\xA9\xC3\xA9\xC3\xA9", 2), "\xC3\xA9\xC3\xA9" + Ellipsis);
  EXPECT_EQ(EscapeControls("\xFF\x07"
                           "abc",
                           2),
            "\\xff\\x07" + Ellipsis);
  // A cut never splits a character's bytes.
  EXPECT_EQ(CutForMessage("a\xE2\x82\xAC"
                          "b",
                          2),
            "a\xE2\x82\xAC" + Ellipsis);
  // The cut alone leaves controls for the one escaping where the message is written.
  EXPECT_EQ(CutForMessage("\x1B[2J", 2), "\x1B[" + Ellipsis);
  EXPECT_EQ(EscapeControls(CutForMessage("\x1B[2Jxyz", 3)), EscapeControls("\x1B[2Jxyz", 3));
  // A megabyte shows as the default limit's characters.
  EXPECT_EQ(CutForMessage(std::string(1 << 20, 'x')),
            std::string(MessageValueChars, 'x') + Ellipsis);
}

}  // namespace
