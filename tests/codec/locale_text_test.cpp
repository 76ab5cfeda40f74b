// Text for a person in the locale's characters: the stand-ins of the manual, the
// conversion of a command's text, arguments typed in an 8-bit locale, and the commands
// under the C, an ISO-8859-1 and a UTF-8 locale (the file formats staying UTF-8).
#include "codec/locale_text.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/locale_streams.h"
#include "codec/cp437.h"
#include "support/command_run.h"
#include "support/fixture.h"

namespace {

// LC_CTYPE set for a scope, then given back as it was.
class CtypeScope {
 public:
  explicit CtypeScope(const char* Name) : old_(std::setlocale(LC_CTYPE, nullptr)) {
    ok_ = std::setlocale(LC_CTYPE, Name) != nullptr;
  }
  ~CtypeScope() { std::setlocale(LC_CTYPE, old_.c_str()); }
  // Made by .ci/run where it is missing.
  ::testing::AssertionResult Installed(const char* Name) const {
    if (ok_) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the locale " << Name << " is missing (localedef)";
  }

 private:
  std::string old_;
  bool ok_;
};

bool Ascii(const std::string& Text) {
  return std::all_of(Text.begin(), Text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The manual's table: lines, corners, blocks, arrows, letters without their accents, and
// every glyph some printable ASCII character.
TEST(LocaleText, StandIns) {
  const std::pair<char32_t, char> cases[] = {
      {U'─', '-'}, {U'═', '-'}, {U'│', '|'},      {U'║', '|'},      {U'┌', '+'},
      {U'╬', '+'}, {U'┤', '+'}, {U'█', '#'},      {U'░', '#'},      {U'▌', '#'},
      {U'■', '#'}, {U'→', '>'}, {U'◄', '<'},      {U'▲', '^'},      {U'↓', 'v'},
      {U'é', 'e'}, {U'Ä', 'A'}, {U'ñ', 'n'},      {U'ß', 's'},      {U'£', 'L'},
      {U'°', 'o'}, {U'±', '+'}, {U'☺', 'o'},      {U'\u2400', ' '}, {U'\u00A0', ' '},
      {U'A', 'A'}, {U'~', '~'}, {U'\u4E00', '?'}, {U'\x1b', '?'},
  };
  for (const auto& [ch, ascii] : cases) EXPECT_EQ(AsciiStandIn(ch), ascii) << int(ch);
  for (int b = 0; b < 256; ++b) {
    const char s = AsciiStandIn(Cp437ToUnicode(static_cast<uint8_t>(b)));
    EXPECT_TRUE(s >= 0x20 && s < 0x7F) << "byte " << b;
  }
}

TEST(LocaleText, TextInTheCharset) {
  struct Case {
    const char* Locale;
    std::string Utf8, Want;
  };
  const Case cases[] = {
      {"C", "CAFÉ ─│┼ ☺ 3.5", "CAFE -|+ o 3.5"},
      {"C", "cut \xC3 and \xFF", "cut ? and ?"},
      {"en_US.ISO-8859-1", "CAFÉ ─ ½ £ ☺", "CAF\xC9 - \xBD \xA3 o"},
      {"de_DE.ISO-8859-15", "5 € é ½", "5 \xA4 \xE9 /"},
      {"C.UTF-8", "CAFÉ ─ ☺", "CAFÉ ─ ☺"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Locale);
    CtypeScope scope(k.Locale);
    ASSERT_TRUE(scope.Installed(k.Locale));
    std::string out = "x";
    AppendInCharset(out, k.Utf8);
    EXPECT_EQ(out, "x" + k.Want);
  }
}

// A command's argument arrives in the locale's characters.
TEST(LocaleText, ArgumentsInTheCharset) {
  struct Case {
    const char* Locale;
    std::string Typed;
    bool Ok;
    std::string Bytes;
  };
  const Case cases[] = {
      {"en_US.ISO-8859-1", "\xC9t\xE9", true, "\x90t\x82"},
      {"en_US.ISO-8859-1", "\xA4", false, ""},  // the currency sign: no byte in code page 437
      {"C", "\xC9t", false, ""},
      {"C", "plain", true, "plain"},
      {"C.UTF-8", "Ét\xC3\xA9", true, "\x90t\x82"},
      {"C.UTF-8", "\xC9t", false, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.Locale) + " " + k.Typed);
    CtypeScope scope(k.Locale);
    ASSERT_TRUE(scope.Installed(k.Locale));
    std::string out;
    EXPECT_EQ(AppendBytesFromCharset(out, k.Typed), k.Ok);
    if (k.Ok) {
      EXPECT_EQ(out, k.Bytes);
    }
  }
}

// The unknown locale is the C locale, never UTF-8.
TEST(LocaleText, UnknownLocaleIsTheCLocale) {
  CtypeScope scope("C.UTF-8");
  for (const char* name : {"xx_NOWHERE.UTF-8", "en_US.UTF-8@broken", ""}) {
    ScopedEnv all("LC_ALL", name);
    ScopedEnv lang("LANG", nullptr);
    ScopedEnv ctype("LC_CTYPE", nullptr);
    EXPECT_FALSE(TakeEnvironmentCharset()) << name;
    std::string out;
    AppendInCharset(out, "é");
    EXPECT_EQ(out, "e") << name;
  }
}

class CommandsInTheLocale : public ::testing::Test {
 protected:
  TempDir dir;
  ScopedEnv file_{"GRADES_FILE", nullptr};
  void SetUp() override {
    // ÉTÉ─22 and CAFÉ ☺ in code page 437.
    WriteCourses(
        {MakeCourse("\x90T\x90\xC4"
                    "22",
                    "\x90"
                    "1",
                    "101", "CAF\x90 \x01", "A", "3")});
  }
};

TEST_F(CommandsInTheLocale, TextTakesTheLocaleFileFormatsStayUtf8) {
  struct Case {
    const char* Locale;
    std::string Semester;  // in the text report
  };
  const Case cases[] = {
      {"C", "ETE-22"},
      {"en_US.ISO-8859-1", "\xC9T\xC9-22"},
      {"C.UTF-8", "ÉTÉ─22"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Locale);
    ScopedEnv locale("LC_ALL", k.Locale);
    const std::string before = std::setlocale(LC_CTYPE, nullptr);
    CliRun text = Cli({"report", "--classes"});
    EXPECT_EQ(text.Status, 0) << text.Err;
    EXPECT_NE(text.Out.find("\n" + k.Semester + "  "), std::string::npos) << text.Out;
    EXPECT_TRUE(std::string(k.Locale) != "C" || Ascii(text.Out)) << text.Out;
    EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), before);  // given back after the command

    CliRun csv = Cli({"report", "--format", "csv"});
    EXPECT_NE(csv.Out.find("\nsemester,ÉTÉ─22,"), std::string::npos) << csv.Out;
    CliRun json = Cli({"export", "--format", "json"});
    EXPECT_NE(json.Out.find("\"CAFÉ ☺\""), std::string::npos) << json.Out;
    CliRun exported = Cli({"export"});
    EXPECT_NE(exported.Out.find("\nÉTÉ─22,É1,101,"), std::string::npos) << exported.Out;
  }
}

// Messages take the locale too.
TEST_F(CommandsInTheLocale, MessagesInTheCLocale) {
  ScopedEnv locale("LC_ALL", "C");
  CliRun missing = Cli({"whatif", "--drop", "ÉTÉ:102"});
  EXPECT_NE(missing.Status, 0);
  EXPECT_NE(missing.Err.find("ETE"), std::string::npos) << missing.Err;
  EXPECT_TRUE(Ascii(missing.Err)) << missing.Err;
}

// The converting stream takes whole characters however the writes cut them: one write
// longer than its buffer, and one byte at a time.
TEST(LocaleStreamsTest, CharactersCutBetweenWrites) {
  ScopedEnv locale("LC_ALL", "C");
  std::string text = "x";
  for (int i = 0; i < 30000; ++i) text += i % 2 ? "─" : "é";
  std::string want = "x";
  for (int i = 0; i < 30000; ++i) want += i % 2 ? '-' : 'e';
  for (const bool byByte : {false, true}) {
    SCOPED_TRACE(byByte ? "byte by byte" : "one write");
    char* buf = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&buf, &size);
    {
      LocaleStreams streams(out, stderr);
      std::FILE* to = streams.TextOut();
      if (byByte)
        for (const char c : text) std::fputc(c, to);
      else
        std::fwrite(text.data(), 1, text.size(), to);
    }
    std::fclose(out);
    const std::string got(buf, size);
    const auto differ = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
    EXPECT_TRUE(got == want) << "they differ from byte " << (differ.first - got.begin());
    std::free(buf);
  }
}

}  // namespace
