// The ncurses terminal, always on pipes, files and pseudo-terminals of its own: never
// on the terminal the tests run in. ncurses holds one screen at a time, so the tests
// open and close it in turn.
#include "platform/terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/grades_app.h"
#include "base/program_end.h"
#include "codec/cp437.h"
#include "codec/locale_text.h"
#include "platform/signals.h"
#include "support/fixture.h"
#include "support/key_events.h"
#include "support/terminal_output.h"

// ncurses loses the block it sets up for a terminal type it cannot find (newterm of an
// unknown type); nothing the backend could free.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:new_prescr\n";
}

namespace {

// ---------------------------------------------------------------------------------
// Fixture: the terminal on a pipe for input and a temporary file for output.

ScreenModel BlankModel() {
  ScreenModel m = {};
  for (auto& row : m.Cells)
    for (auto& cell : row) cell = {' ', 0x07};
  m.Col = m.Row = 1;
  return m;
}

void PutText(ScreenModel& m, int row, int col, const std::string& text, uint8_t attr) {
  for (size_t k = 0; k < text.size(); ++k)
    m.Cells[row][col + k] = {static_cast<uint8_t>(text[k]), attr};
}

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(keys_), 0);
    in_ = fdopen(keys_[0], "r");
    out_ = std::tmpfile();
    ASSERT_TRUE(in_ && out_);
    SetSize(25, 80);
  }

  void TearDown() override {
    CloseTerminal();
    ResetTerminationSignals();
    if (keys_[1] >= 0) close(keys_[1]);
    std::fclose(in_);
    std::fclose(out_);
    unsetenv("LINES");
    unsetenv("COLUMNS");
  }

  // ncurses takes the size of a terminal that is a file from the environment.
  static void SetSize(int rows, int cols) {
    setenv("LINES", std::to_string(rows).c_str(), 1);
    setenv("COLUMNS", std::to_string(cols).c_str(), 1);
  }

  ConsoleBackend& Open(const char* term, FILE* out = nullptr) {
    backend_ = OpenTerminal({in_, out ? out : out_, term});
    if (!backend_) throw std::runtime_error("no terminal");
    return *backend_;
  }

  void Type(const std::string& bytes) {
    ASSERT_EQ(write(keys_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // What the terminal received since the last call.
  std::string NewOutput() {
    std::fflush(out_);
    std::string all;
    char buf[4096];
    ssize_t n;
    off_t at = 0;
    while ((n = pread(fileno(out_), buf, sizeof buf, at)) > 0) {
      all.append(buf, n);
      at += n;
    }
    std::string fresh = all.substr(seen_);
    seen_ = all.size();
    return fresh;
  }

  // The locale and NO_COLOR as the tests set them, whatever the environment they run in.
  ScopedEnv locale_{"LC_ALL", "C.UTF-8"};
  ScopedEnv noColour_{"NO_COLOR", nullptr};
  int keys_[2] = {-1, -1};
  FILE* in_ = nullptr;
  FILE* out_ = nullptr;
  size_t seen_ = 0;
  ConsoleBackend* backend_ = nullptr;
};

// ---------------------------------------------------------------------------------
// Showing the model

// Every byte shows as its glyph, at the top-left of a larger terminal, and no byte of
// the data reaches the terminal raw: a raw ESC [31m would change the colour instead of
// showing, a raw newline would move the cursor, a raw DEL would show nothing.
TEST_F(TerminalTest, ShowDrawsEveryByteAsItsGlyph) {
  SetSize(30, 100);
  ConsoleBackend& t = Open("xterm-256color");
  ScreenModel m = BlankModel();
  for (int b = 0; b < 256; ++b) m.Cells[b / 32][b % 32] = {static_cast<uint8_t>(b), 0x1E};
  PutText(m, 10, 0, "A\x1b[31mB", 0x07);
  PutText(m, 24, 70, "LAST ROW..", 0x07);
  t.Show(m);

  TerminalEmulator emu(30, 100);
  emu.Feed(NewOutput());
  ASSERT_TRUE(emu.Faults.empty()) << emu.Faults.front();
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c)
      ASSERT_EQ(emu.At(r, c).Ch, Cp437ToUnicode(m.Cells[r][c].Ch)) << "row " << r << " col " << c;
  EXPECT_EQ(emu.Text(10, 0, 7), U"A←[31mB");
  EXPECT_EQ(emu.Text(0, 26, 6), U"→←∟↔▲▼");
  EXPECT_EQ(emu.Text(24, 70, 10), U"LAST ROW..");
  EXPECT_EQ(emu.Text(25, 0, 100), std::u32string(100, U' '));
  EXPECT_EQ(emu.Text(0, 80, 20), std::u32string(20, U' '));
}

// The PC colours in ANSI order, bright ones as 8-15 on a 256-colour terminal, as bold
// on an 8-colour one; blink (bit 7) is not shown.
TEST_F(TerminalTest, ShowMapsAttributesToColours) {
  struct Case {
    uint8_t Attr;
    int Fg, Bg;
    bool Bold;
  };
  struct Term {
    const char* Name;
    std::vector<Case> Cases;
  };
  const Term terms[] = {
      {"xterm-256color",
       {{0x07, 7, 0, false},
        {0x1C, 9, 4, false},
        {0x0E, 11, 0, false},
        {0x1A, 10, 4, false},
        {0x70, 0, 7, false},
        {0x4F, 15, 1, false},
        {0x8F, 15, 0, false},
        {0x06, 3, 0, false},
        {0x53, 6, 5, false},
        {0x21, 4, 2, false},
        {0x6D, 13, 3, false}}},
      {"xterm-color",
       {{0x07, 7, 0, false},
        {0x1C, 1, 4, true},
        {0x0E, 3, 0, true},
        {0x53, 6, 5, false},
        {0x6D, 5, 3, true}}},
  };
  for (const Term& term : terms) {
    SCOPED_TRACE(term.Name);
    ConsoleBackend& t = Open(term.Name);
    EXPECT_EQ(t.VideoMode(), 3);
    ScreenModel m = BlankModel();
    for (size_t k = 0; k < term.Cases.size(); ++k) m.Cells[3][k] = {'X', term.Cases[k].Attr};
    t.Show(m);
    TerminalEmulator emu(25, 80);
    emu.Feed(NewOutput());
    ASSERT_TRUE(emu.Faults.empty()) << emu.Faults.front();
    for (size_t k = 0; k < term.Cases.size(); ++k) {
      const Case& c = term.Cases[k];
      const TerminalCell& cell = emu.At(3, static_cast<int>(k));
      EXPECT_EQ(cell.Ch, U'X');
      EXPECT_EQ(cell.Fg, c.Fg) << "attr " << int(c.Attr);
      EXPECT_EQ(cell.Bg, c.Bg) << "attr " << int(c.Attr);
      EXPECT_EQ(cell.Bold, c.Bold) << "attr " << int(c.Attr);
    }
    CloseTerminal();
  }
}

// Without colours the field cells are underlined and the edit position reversed.
TEST_F(TerminalTest, MonochromeKeepsEditingVisible) {
  struct Case {
    uint8_t Attr;
    bool Underline, Reverse, Bold;
  };
  const Case cases[] = {{26, true, false, false},
                        {14, false, true, false},
                        {0x1C, false, false, true},
                        {0x07, false, false, false},
                        {0x70, false, false, false}};
  for (const char* term : {"vt100", "xterm-mono"}) {
    SCOPED_TRACE(term);
    ConsoleBackend& t = Open(term);
    EXPECT_EQ(t.VideoMode(), 7);
    ScreenModel m = BlankModel();
    for (size_t k = 0; k < std::size(cases); ++k) m.Cells[5][10 + k] = {0, cases[k].Attr};
    t.Show(m);
    TerminalEmulator emu(25, 80);
    emu.Feed(NewOutput());
    ASSERT_TRUE(emu.Faults.empty()) << emu.Faults.front();
    for (size_t k = 0; k < std::size(cases); ++k) {
      const TerminalCell& cell = emu.At(5, static_cast<int>(10 + k));
      EXPECT_EQ(cell.Underline, cases[k].Underline) << "attr " << int(cases[k].Attr);
      EXPECT_EQ(cell.Reverse, cases[k].Reverse) << "attr " << int(cases[k].Attr);
      EXPECT_EQ(cell.Bold, cases[k].Bold) << "attr " << int(cases[k].Attr);
      EXPECT_EQ(cell.Fg, -1);
    }
    CloseTerminal();
  }
}

// NO_COLOR set and not empty: the looks of a terminal without colours, on one that has them.
TEST_F(TerminalTest, NoColorGivesTheMonochromeLooks) {
  for (const char* value : {"1", ""}) {
    SCOPED_TRACE(std::string("NO_COLOR=") + value);
    setenv("NO_COLOR", value, 1);
    const bool mono = *value != 0;
    ConsoleBackend& t = Open("xterm-256color");
    EXPECT_EQ(t.VideoMode(), mono ? 7 : 3);
    ScreenModel m = BlankModel();
    m.Cells[5][10] = {'A', 26};
    m.Cells[5][11] = {'B', 14};
    m.Cells[5][12] = {'C', 0x1C};
    t.Show(m);
    TerminalEmulator emu(25, 80);
    emu.Feed(NewOutput());
    ASSERT_TRUE(emu.Faults.empty()) << emu.Faults.front();
    EXPECT_EQ(emu.At(5, 10).Underline, mono);
    EXPECT_EQ(emu.At(5, 11).Reverse, mono);
    EXPECT_EQ(emu.At(5, 12).Bold, mono);
    for (int c = 10; c < 13; ++c) EXPECT_EQ(emu.At(5, c).Fg == -1, mono) << "col " << c;
    CloseTerminal();
  }
}

// ---------------------------------------------------------------------------------
// Characters by locale

// Made by .ci/run where it is missing.
::testing::AssertionResult LocaleInstalled(const char* Name) {
  locale_t l = newlocale(LC_CTYPE_MASK, Name, nullptr);
  if (l == nullptr)
    return ::testing::AssertionFailure()
           << "the locale " << Name << " is missing (localedef -i en_US -f ISO-8859-1 " << Name
           << ")";
  freelocale(l);
  return ::testing::AssertionSuccess();
}

// Outside a UTF-8 locale nothing is sent that the locale's set cannot show: a glyph the
// set holds goes as itself, a box line or corner as the terminal's line-drawing character,
// and the rest as the ASCII stand-in of the manual. An unknown locale is the C locale.
TEST_F(TerminalTest, CharactersFollowTheLocale) {
  struct Shown {
    uint8_t Byte;
    char32_t Ch;
    bool LineDrawing;
  };
  struct Case {
    const char* Locale;
    const char* Term;
    EmulatorCharset Charset;
    std::vector<Shown> Cells;
  };
  // The single and double lines and corners, a block, an arrow, accented letters, a sign.
  const std::vector<Shown> boxesDrawn = {
      {0xC4, U'─', true}, {0xB3, U'│', true}, {0xDA, U'┌', true}, {0xBF, U'┐', true},
      {0xC0, U'└', true}, {0xD9, U'┘', true}, {0xC5, U'┼', true}, {0xC1, U'┴', true},
      {0xCD, U'─', true}, {0xBA, U'│', true}, {0xC9, U'┌', true}, {0xBC, U'┘', true}};
  auto with = [&](std::vector<Shown> more) {
    more.insert(more.begin(), boxesDrawn.begin(), boxesDrawn.end());
    return more;
  };
  const Case cases[] = {
      {"C", "vt100", EmulatorCharset::Utf8,
       with({{0xDB, U'#', false},
             {0x1A, U'>', false},
             {0x82, U'e', false},
             {0xF8, U'°', true},
             {0x01, U'o', false},
             {0xE3, U'π', true},
             {0xAB, U'/', false}})},
      {"C", "linux", EmulatorCharset::Utf8,
       with({{0xDB, U'█', true}, {0x1A, U'→', true}, {0x82, U'e', false}, {0xB1, U'▒', true}})},
      {"xx_NOWHERE.UTF-8", "vt100", EmulatorCharset::Utf8,
       with({{0x82, U'e', false}, {0x8E, U'A', false}})},
      {"C",
       "xterm-r5",
       EmulatorCharset::Utf8,
       {{0xC4, U'-', false},
        {0xB3, U'|', false},
        {0xDA, U'+', false},
        {0xDB, U'#', false},
        {0xCD, U'-', false},
        {0x82, U'e', false}}},
      {"en_US.ISO-8859-1", "xterm-256color", EmulatorCharset::Latin1,
       with({{0x82, U'é', false},
             {0x8E, U'Ä', false},
             {0x9C, U'£', false},
             {0xF8, U'°', false},
             {0xAB, U'½', false},
             {0xFF, U' ', false},
             {0xDB, U'#', false}})},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.Locale) + " " + k.Term);
    setenv("LC_ALL", k.Locale, 1);
    if (k.Charset == EmulatorCharset::Latin1) {
      ASSERT_TRUE(LocaleInstalled(k.Locale));
    }
    ConsoleBackend& t = Open(k.Term);
    ScreenModel m = BlankModel();
    for (int b = 0; b < 256; ++b) m.Cells[b / 32][b % 32] = {static_cast<uint8_t>(b), 0x07};
    t.Show(m);
    const std::string sent = NewOutput();
    CloseTerminal();
    TerminalEmulator emu(25, 80, k.Charset);
    emu.Feed(sent);
    ASSERT_TRUE(emu.Faults.empty()) << emu.Faults.front();
    if (k.Charset == EmulatorCharset::Utf8) {
      const auto high = std::find_if(sent.begin(), sent.end(),
                                     [](char c) { return static_cast<unsigned char>(c) > 0x7F; });
      EXPECT_EQ(high, sent.end()) << "a byte above 0x7F at " << (high - sent.begin());
    }
    for (const Shown& want : k.Cells) {
      const TerminalCell& cell = emu.At(want.Byte / 32, want.Byte % 32);
      EXPECT_EQ(cell.Ch, want.Ch) << "byte " << int(want.Byte);
      EXPECT_EQ(cell.LineDrawing, want.LineDrawing) << "byte " << int(want.Byte);
    }
    // Every other cell: its glyph, a character of the line-drawing set, or its stand-in.
    for (int b = 0; b < 256; ++b) {
      const TerminalCell& cell = emu.At(b / 32, b % 32);
      const char32_t glyph = Cp437ToUnicode(static_cast<uint8_t>(b));
      EXPECT_TRUE(cell.Ch == glyph || cell.LineDrawing ||
                  cell.Ch == static_cast<char32_t>(AsciiStandIn(glyph)))
          << "byte " << b;
    }
  }
}

// In an 8-bit locale the terminal sends a character beyond ASCII as one byte of that set:
// it is its code page 437 key where there is one; in the C locale such a byte is nothing.
TEST_F(TerminalTest, KeysFollowTheLocale) {
  struct Case {
    const char* Locale;
    std::string Typed;
    std::vector<uint8_t> Keys;
  };
  const Case cases[] = {
      {"en_US.ISO-8859-1", "\xE9\xC4x\xA7\xB5", {0x82, 0x8E, 'x', 0xE6}},
      {"C", "\xE9x\xC3\xA9", {'x'}},
      {"C.UTF-8", "\xC3\xA9x\xE9", {0x82, 'x'}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Locale);
    ASSERT_TRUE(LocaleInstalled(k.Locale));
    setenv("LC_ALL", k.Locale, 1);
    ConsoleBackend& t = Open("xterm-256color");
    Type(k.Typed + "!");
    std::vector<uint8_t> got;
    for (KeyEvent key = t.ReadKey(); key.Code != '!'; key = t.ReadKey()) got.push_back(key.Code);
    EXPECT_EQ(got, k.Keys);
    CloseTerminal();
  }
}

// ncurses sends only what changed, and an unchanged model costs nothing.
TEST_F(TerminalTest, ShowSendsOnlyChanges) {
  ConsoleBackend& t = Open("xterm-256color");
  ScreenModel m = BlankModel();
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) m.Cells[r][c] = {static_cast<uint8_t>('A' + (r + c) % 26), 0x1C};
  t.Show(m);
  TerminalEmulator emu(25, 80);
  const std::string first = NewOutput();
  emu.Feed(first);
  t.Show(m);
  EXPECT_EQ(NewOutput(), "");
  m.Cells[12][40] = {0xC5, 0x1C};
  t.Show(m);
  const std::string second = NewOutput();
  emu.Feed(second);
  EXPECT_GT(second.size(), 0u);
  EXPECT_LT(second.size() * 20, first.size());
  ASSERT_TRUE(emu.Faults.empty()) << emu.Faults.front();
  EXPECT_EQ(emu.Text(12, 39, 3), U"Z┼B");
}

// Smaller than 80 x 25: a notice instead of a cut screen; after the resize the model
// is drawn whole, and the resize is no key.
TEST_F(TerminalTest, SmallTerminalShowsNoticeUntilResized) {
  SetSize(24, 80);
  ConsoleBackend& t = Open("xterm-256color");
  ScreenModel m = BlankModel();
  PutText(m, 0, 0, "MAIN MENU", 0x1C);
  PutText(m, 23, 0, "ROW 24", 0x1C);
  t.Show(m);
  TerminalEmulator emu(25, 80);
  emu.Feed(NewOutput());
  EXPECT_EQ(emu.Text(0, 0, 31), U"ENLARGE THE TERMINAL TO 80 X 25");
  EXPECT_EQ(emu.Text(23, 0, 6), U"      ");

  resize_term(25, 80);  // what the terminal reports after the user enlarged it
  raise(SIGWINCH);
  EXPECT_FALSE(t.KeyWaiting());
  emu.Feed(NewOutput());
  ASSERT_TRUE(emu.Faults.empty()) << emu.Faults.front();
  EXPECT_EQ(emu.Text(0, 0, 31), U"MAIN MENU                      ");
  EXPECT_EQ(emu.Text(23, 0, 6), U"ROW 24");
  t.Show(m);
  EXPECT_EQ(NewOutput(), "");
}

// Keys typed while the notice stands instead of the screen are dropped; once the screen
// is back, keys count again.
TEST_F(TerminalTest, KeysWhileTheNoticeIsUpAreDropped) {
  SetSize(24, 80);
  ConsoleBackend& t = Open("xterm-256color");
  t.Show(BlankModel());
  Type("sQY\x1b[A\r\x1b");
  EXPECT_FALSE(t.KeyWaiting());
  resize_term(25, 80);
  raise(SIGWINCH);
  EXPECT_FALSE(t.KeyWaiting());
  Type("z");
  EXPECT_EQ(t.ReadKey().Code, 'z');
  EXPECT_FALSE(t.KeyWaiting());
}

// ---------------------------------------------------------------------------------
// Keys

TEST_F(TerminalTest, DecodesKeys) {
  struct Case {
    const char* Name;
    std::string Bytes;
    std::vector<KeyEvent> Keys;
  };
  const Case cases[] = {
      {"letter", "a", {Key('a')}},
      {"tilde", "~", {Key('~')}},
      {"Enter", "\r", {Key(13)}},
      {"Ctrl+J", "\n", {Key(10, true)}},
      {"Tab", "\t", {Key(9)}},
      {"Backspace 127", "\x7f", {Key(8)}},
      {"Backspace 8", "\b", {Key(8)}},
      {"Ctrl+C", "\x03", {Key(3, true)}},
      {"Ctrl+Z", "\x1a", {Key(26, true)}},
      {"Ctrl+S, Ctrl+Q", "\x13\x11", {Key(19, true), Key(17, true)}},
      {"Ctrl+backslash", "\x1c", {Key(28, true)}},
      {"Ctrl+@", std::string(1, '\0'), {Ext(3, true)}},
      {"Up", "\x1bOA", {Ext(72)}},
      {"Up, normal cursor mode", "\x1b[A", {Ext(72)}},
      {"Down", "\x1bOB", {Ext(80)}},
      {"Left", "\x1bOD", {Ext(75)}},
      {"Right", "\x1bOC", {Ext(77)}},
      {"Home", "\x1bOH", {Ext(71)}},
      {"End", "\x1bOF", {Ext(79)}},
      {"Home, VT220", "\x1b[1~", {Ext(71)}},
      {"PgUp", "\x1b[5~", {Ext(73)}},
      {"PgDn", "\x1b[6~", {Ext(81)}},
      {"Insert", "\x1b[2~", {Ext(82)}},
      {"Delete", "\x1b[3~", {Ext(83)}},
      {"F1", "\x1bOP", {Ext(59)}},
      {"F5", "\x1b[15~", {Ext(63)}},
      {"F10", "\x1b[21~", {Ext(68)}},
      {"F11", "\x1b[23~", {Ext(133)}},
      {"F12", "\x1b[24~", {Ext(134)}},
      {"Shift+Tab", "\x1b[Z", {Ext(15)}},
      {"Ctrl+Left", "\x1b[1;5D", {Ext(115, true)}},
      {"Ctrl+Right", "\x1b[1;5C", {Ext(116, true)}},
      {"Ctrl+Tab", "\x1b[27;5;9~", {Key(9, true)}},
      {"Ctrl+Tab, CSI u", "\x1b[9;5u", {Key(9, true)}},
      {"Ctrl+Enter", "\x1b[27;5;13~", {Key(10, true)}},
      {"Ctrl+Enter, CSI u", "\x1b[13;5u", {Key(10, true)}},
      {"Alt+X", "\x1bx", {Ext(45)}},
      {"Alt+Shift+Q", "\x1bQ", {Ext(16)}},
      {"Alt+O", "\x1bO", {Ext(24)}},
      {"Alt+1",
       "\x1b"
       "1",
       {Ext(120)}},
      {"Alt+0",
       "\x1b"
       "0",
       {Ext(129)}},
      {"lone Esc", "\x1b", {Key(27)}},
      {"Esc twice", "\x1b\x1b", {Key(27), Key(27)}},
      {"Esc, Enter", "\x1b\r", {Key(27), Key(13)}},
      {"e acute", "\xc3\xa9", {Key(130)}},
      {"one half, box line, no-break space", "½─\u00a0", {Key(0xAB), Key(0xC4), Key(0xFF)}},
      {"keys in one burst", "ab\x1bOAc", {Key('a'), Key('b'), Ext(72), Key('c')}},
      // Dropped whole, costing no other key.
      {"unknown CSI", "\x1b[99zq", {Key('q')}},
      {"Alt+Up", "\x1b[1;3Aq", {Key('q')}},
      {"Shift+F5", "\x1b[15;2~q", {Key('q')}},
      {"unknown SS3", "\x1bO2Pq", {Key('q')}},
      {"no code page 437 character", "€q", {Key('q')}},
      {"glyph of a control byte", "☺q", {Key('q')}},
      {"byte that is no UTF-8", "\xffq", {Key('q')}},
      {"broken UTF-8", "\xc3q", {Key('q')}},
  };
  ConsoleBackend& t = Open("xterm-256color");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Type(c.Bytes);
    for (const KeyEvent& want : c.Keys) {
      // The bytes are all there: a key that was dropped must fail, not block.
      if (!t.KeyWaiting()) {
        ADD_FAILURE() << "no key for " << Describe(want);
        break;
      }
      const KeyEvent got = t.ReadKey();
      EXPECT_EQ(Describe(got), Describe(want));
      EXPECT_EQ(got.Code, want.Code);
    }
    EXPECT_FALSE(t.KeyWaiting()) << "a key too many";
    while (t.KeyWaiting()) t.ReadKey();
  }
}

// The Linux console names its own F1 and Home; its description wins.
TEST_F(TerminalTest, DecodesKeysOfTheLinuxConsole) {
  ConsoleBackend& t = Open("linux");
  Type("\x1b[[A\x1b[1~\x1b[4~");
  EXPECT_EQ(Describe(t.ReadKey()), Describe(Ext(59)));
  EXPECT_EQ(Describe(t.ReadKey()), Describe(Ext(71)));
  EXPECT_EQ(Describe(t.ReadKey()), Describe(Ext(79)));
}

// Asking whether a key waits decodes it, but it stays until it is read.
TEST_F(TerminalTest, WaitingKeysAreKept) {
  ConsoleBackend& t = Open("xterm-256color");
  EXPECT_FALSE(t.KeyWaiting());
  Type("x\x1b[3~");
  t.WaitForKey();
  EXPECT_TRUE(t.KeyWaiting());
  EXPECT_TRUE(t.KeyWaiting());
  t.Delay(30);
  EXPECT_EQ(t.ReadKey().Code, 'x');
  EXPECT_TRUE(t.KeyWaiting());
  EXPECT_EQ(Describe(t.ReadKey()), Describe(Ext(83)));
  EXPECT_FALSE(t.KeyWaiting());
}

// ---------------------------------------------------------------------------------
// Ending

// The handler only sets the flag; a wait notices it, even one that blocks while the
// signal lands in another thread, and a waiting key does not hide it.
TEST_F(TerminalTest, TerminationSignalEndsEveryWait) {
  struct Case {
    const char* Name;
    int Signal;
    bool KeyWaits;  // a key waits and the signal came before the call
    void (*Wait)(ConsoleBackend&);
  };
  const Case cases[] = {
      {"ReadKey", SIGTERM, false, [](ConsoleBackend& t) { t.ReadKey(); }},
      {"WaitForKey", SIGHUP, false, [](ConsoleBackend& t) { t.WaitForKey(); }},
      {"Delay", SIGINT, false, [](ConsoleBackend& t) { t.Delay(60000); }},
      {"Tone", SIGTERM, false, [](ConsoleBackend& t) { t.Tone(800, 60000, true); }},
      {"ReadKey, key waiting", SIGINT, true, [](ConsoleBackend& t) { t.ReadKey(); }},
      {"KeyWaiting", SIGTERM, true, [](ConsoleBackend& t) { t.KeyWaiting(); }},
  };
  ConsoleBackend& t = Open("xterm-256color");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    InstallTerminationSignals();
    std::thread sender;
    if (c.KeyWaits) {
      Type("k");
      raise(c.Signal);
    } else {
      sender = std::thread([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        kill(getpid(), c.Signal);
      });
    }
    std::optional<int> code;
    try {
      c.Wait(t);
    } catch (const ProgramEnd& e) {
      code = e.Code;
    }
    if (sender.joinable()) sender.join();
    EXPECT_EQ(code, std::optional<int>(CodeSignal));
    EXPECT_TRUE(TerminationRequested());
    ResetTerminationSignals();
    while (t.KeyWaiting()) t.ReadKey();
  }
}

TEST_F(TerminalTest, HangupEndsTheRun) {
  ConsoleBackend& t = Open("xterm-256color");
  Type("z");
  close(keys_[1]);
  keys_[1] = -1;
  EXPECT_EQ(t.ReadKey().Code, 'z');
  try {
    t.ReadKey();
    ADD_FAILURE() << "no end";
  } catch (const ProgramEnd& e) {
    EXPECT_EQ(e.Code, CodeSignal);
  }
}

// Unknown, or unable to place the cursor: no backend, and nothing sent.
TEST_F(TerminalTest, TerminalThatCannotShowTheScreenGivesNoBackend) {
  for (const char* term : {"no-such-terminal", "dumb"}) {
    SCOPED_TRACE(term);
    EXPECT_EQ(OpenTerminal({in_, out_, term}), nullptr);
    EXPECT_EQ(NewOutput(), "");
    CloseTerminal();
  }
}

// A terminal write that fails is the console's output status, with the system's error
// number: the screens' checks end the program with it.
TEST_F(TerminalTest, FailedWriteIsTheOutputStatus) {
  struct sigaction ignore = {}, old = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &old);
  int gone[2];
  ASSERT_EQ(pipe(gone), 0);
  close(gone[0]);
  struct Case {
    const char* Name;
    FILE* Out;
    int Code;
  };
  const Case cases[] = {{"device full", std::fopen("/dev/full", "w"), ENOSPC},
                        {"reader gone", fdopen(gone[1], "w"), EPIPE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_NE(c.Out, nullptr);
    ConsoleBackend& t = Open("xterm-256color", c.Out);
    InitConsole(t);
    t.Show(BlankModel());
    EXPECT_EQ(IoResult(), c.Code);
    CloseTerminal();
    CloseTerminal();  // again, as every end path may
    std::fclose(c.Out);
  }
  sigaction(SIGPIPE, &old, nullptr);
}

// A terminal that fails only after the first drawing: whatever is written next, the
// cursor included, leaves the error number as the output status.
TEST_F(TerminalTest, WriteFailingLaterIsTheOutputStatus) {
  struct Case {
    const char* Name;
    bool Hidden;  // the cursor was hidden while the terminal still worked
    void (*Write)(ConsoleBackend&);
  };
  const Case cases[] = {
      {"cursor hidden", false, [](ConsoleBackend& t) { t.SetCursorVisible(false); }},
      {"cursor shown", true, [](ConsoleBackend& t) { t.SetCursorVisible(true); }},
      {"tone", false, [](ConsoleBackend& t) { t.Tone(800, 1, true); }},
      {"changed model", false,
       [](ConsoleBackend& t) {
         ScreenModel m = BlankModel();
         PutText(m, 3, 3, "CHANGED", 0x1C);
         t.Show(m);
       }},
  };
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    ConsoleBackend& t = Open("xterm-256color", out);
    InitConsole(t);
    t.Show(BlankModel());
    if (c.Hidden) t.SetCursorVisible(false);
    EXPECT_EQ(IoResult(), 0);
    ASSERT_GE(dup2(full, fileno(out)), 0);
    c.Write(t);
    EXPECT_EQ(IoResult(), ENOSPC);
    CloseTerminal();
    std::fclose(out);
  }
  close(full);
}

// The whole program on a terminal whose output fails: the screens' next check ends it
// with the error number, and the data file stays as it was. If the failure were lost,
// the program would read on until the keys' end (255) or end normally.
TEST_F(TerminalTest, ProgramOnAFailingTerminalEndsWithTheErrorNumber) {
  struct sigaction ignore = {}, old = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &old);
  const std::string image = FileImage(Classes(3));
  {
    SCOPED_TRACE("the terminal fills up once the main menu is on it");
    TempDir dir;
    WriteFile("GRDBK2", image);
    FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    ConsoleBackend& t = Open("xterm-256color", out);
    std::thread user([&] {
      std::string shown;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (shown.find("PLEASE SELECT") == std::string::npos &&
             std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        char buf[8192];
        const ssize_t n = pread(fileno(out), buf, sizeof buf, 0);
        if (n > 0) shown.assign(buf, static_cast<size_t>(n));
      }
      const int full = open("/dev/full", O_WRONLY);
      dup2(full, fileno(out));
      close(full);
      // A class's count, then what would save and end the program had it gone on.
      Type("U1\rQY");
      close(keys_[1]);
      keys_[1] = -1;
    });
    const int code = RunGrades(t);
    user.join();
    EXPECT_EQ(code, ENOSPC);
    EXPECT_EQ(ReadFile("GRDBK2"), image);
    CloseTerminal();
    std::fclose(out);
  }
  {
    SCOPED_TRACE("the reader of the output is gone from the start");
    TempDir dir;
    WriteFile("GRDBK2", image);
    int gone[2];
    ASSERT_EQ(pipe(gone), 0);
    close(gone[0]);
    FILE* out = fdopen(gone[1], "w");
    ConsoleBackend& t = Open("xterm-256color", out);
    EXPECT_EQ(RunGrades(t), EPIPE);
    EXPECT_EQ(ReadFile("GRDBK2"), image);
    CloseTerminal();
    std::fclose(out);
  }
  sigaction(SIGPIPE, &old, nullptr);
}

// ---------------------------------------------------------------------------------
// Tones and the cursor

TEST_F(TerminalTest, ToneRingsTheBell) {
  {
    ConsoleBackend& t = Open("linux");
    t.Tone(800, 50, true);
    t.Tone(800, 50, true);
    t.Tone(2000, 5, true);
    const std::string sent = NewOutput();
    // The pitch and the length go first, then the bell.
    const size_t low = sent.find("\x1b[10;800]\x1b[11;50]");
    const size_t high = sent.find("\x1b[10;2000]\x1b[11;5]");
    ASSERT_NE(low, std::string::npos);
    ASSERT_NE(high, std::string::npos);
    EXPECT_LT(sent.find('\a', low), high);
    EXPECT_NE(sent.find('\a', high), std::string::npos);
    EXPECT_EQ(sent.find("\x1b[10;800]"), sent.rfind("\x1b[10;800]")) << "pitch set twice";
    CloseTerminal();
    EXPECT_NE(NewOutput().find("\x1b[10]\x1b[11]"), std::string::npos);
  }
  {
    ConsoleBackend& t = Open("xterm-256color");
    t.Tone(800, 50, true);
    const std::string sent = NewOutput();
    EXPECT_NE(sent.find('\a'), std::string::npos);
    EXPECT_EQ(sent.find("\x1b[10;"), std::string::npos);
  }
}

// Every end gives the cursor back, also one that never showed it again.
TEST_F(TerminalTest, CursorVisibility) {
  ConsoleBackend& t = Open("xterm-256color");
  TerminalEmulator emu(25, 80);
  t.Show(BlankModel());
  for (bool visible : {false, true, false}) {
    t.SetCursorVisible(visible);
    emu.Feed(NewOutput());
    EXPECT_EQ(emu.CursorVisible(), visible);
  }
  CloseTerminal();
  emu.Feed(NewOutput());
  EXPECT_TRUE(emu.CursorVisible());
  EXPECT_TRUE(emu.Faults.empty()) << emu.Faults.front();
}

// A hidden cursor is never moved: it stays where the last change was written, whatever
// output position the model holds. Shown again, it goes to that position before it shows.
TEST_F(TerminalTest, HiddenCursorStaysWhereTheUpdateEnds) {
  for (const char* term : {"xterm-256color", "tmux-256color", "linux", "vt100"}) {
    SCOPED_TRACE(term);
    ConsoleBackend& t = Open(term);
    TerminalEmulator emu(25, 80);
    t.SetCursorVisible(false);
    ScreenModel m = BlankModel();
    PutText(m, 20, 10, "COURSE NAME", 0x1A);
    m.Row = 21;
    m.Col = 11;
    t.Show(m);
    emu.Feed(NewOutput());
    // A new output position alone sends nothing.
    m.Row = 3;
    m.Col = 7;
    t.Show(m);
    EXPECT_EQ(NewOutput(), "");
    m.Cells[12][40] = {'X', 0x1A};
    m.Row = 1;
    m.Col = 1;
    t.Show(m);
    emu.Feed(NewOutput());
    EXPECT_EQ(emu.Text(12, 40, 1), U"X");
    EXPECT_EQ(emu.CursorRow(), 12);
    EXPECT_EQ(emu.CursorCol(), 41);

    m.Row = 5;
    m.Col = 30;
    t.Show(m);
    t.SetCursorVisible(true);
    // vt100 has no way to hide or show it; the others show it last.
    const std::string shown = NewOutput();
    const size_t show = std::min(shown.find("\x1b[?25h"), shown.size());
    emu.Feed(shown.substr(0, show));
    EXPECT_EQ(emu.CursorRow(), 4);
    EXPECT_EQ(emu.CursorCol(), 29);
    emu.Feed(shown.substr(show));
    EXPECT_EQ(emu.CursorVisible(), show < shown.size() || std::string(term) == "vt100");
    EXPECT_TRUE(emu.Faults.empty()) << emu.Faults.front();
    CloseTerminal();
    NewOutput();
  }
}

// On a pseudo-terminal: raw mode, so the keys that would be signals or flow control
// arrive as keys, and the modes come back on close.
TEST(TerminalPtyTest, RawModeAndRestore) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  winsize ws = {};
  ws.ws_row = 25;
  ws.ws_col = 80;
  ioctl(slave, TIOCSWINSZ, &ws);
  // What ncurses sends goes to the master; keep it drained.
  std::atomic<bool> done{false};
  std::thread drain([&] {
    char buf[4096];
    while (!done) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 20) > 0 && read(master, buf, sizeof buf) <= 0) break;
    }
  });
  FILE* io = fdopen(slave, "r+");
  ConsoleBackend* t = OpenTerminal({io, io, "xterm-256color"});
  ASSERT_NE(t, nullptr);
  termios mode = {};
  ASSERT_EQ(tcgetattr(slave, &mode), 0);
  EXPECT_EQ(mode.c_lflag & (ISIG | ICANON | ECHO | IEXTEN), 0u);
  EXPECT_EQ(mode.c_iflag & (IXON | ICRNL), 0u);
  const char keys[] = "\x03\x1a\x13\x11\x1c\r";
  ASSERT_EQ(write(master, keys, sizeof keys - 1), static_cast<ssize_t>(sizeof keys - 1));
  for (int want : {3, 26, 19, 17, 28, 13}) EXPECT_EQ(t->ReadKey().Code, want);
  t->Show(BlankModel());
  CloseTerminal();
  ASSERT_EQ(tcgetattr(slave, &mode), 0);
  EXPECT_NE(mode.c_lflag & ICANON, 0u);
  EXPECT_NE(mode.c_lflag & ECHO, 0u);
  done = true;
  drain.join();
  std::fclose(io);
  close(master);
}

}  // namespace
