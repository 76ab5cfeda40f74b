// The key decoder on its own: bytes with the times they came, keys out, no terminal.
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/key_events.h"

namespace {

std::vector<std::string> Describe(const std::vector<KeyEvent>& keys) {
  std::vector<std::string> out;
  for (const KeyEvent& k : keys) out.push_back(Describe(k));
  return out;
}

KeyDecoder Common() {
  KeyDecoder d;
  AddCommonKeySequences(d);
  return d;
}

std::vector<KeyEvent> Take(KeyDecoder& d) {
  std::vector<KeyEvent> out(d.Keys.begin(), d.Keys.end());
  d.Keys.clear();
  return out;
}

// Bytes that come at a time; before them the reader noticed whatever silence there was.
struct Burst {
  long long Ms;
  std::string Bytes;
};

// The keys of the bursts, then of the silence after the last.
std::vector<KeyEvent> Decode(KeyDecoder& d, const std::vector<Burst>& bursts) {
  long long now = 0;
  for (const Burst& b : bursts) {
    now = b.Ms;
    DecodeTimeout(d, now);
    DecodeBytes(d, b.Bytes, now);
  }
  DecodeTimeout(d, now + 1000);
  return Take(d);
}

struct Case {
  const char* Name;
  std::vector<Burst> Bursts;
  std::vector<KeyEvent> Keys;
};

void ExpectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    KeyDecoder d = Common();
    EXPECT_EQ(Describe(Decode(d, c.Bursts)), Describe(c.Keys));
    EXPECT_EQ(KeyWaitMs(d, 1000000), -1) << "something left unfinished";
    EXPECT_TRUE(d.Pending.empty());
  }
}

// Every terminal key the program knows, its bytes arriving together.
TEST(KeyDecoderTest, EveryKeyOfTheTable) {
  std::vector<Case> cases = {
      {"printable ASCII", {{0, " a~Z0"}}, {Key(' '), Key('a'), Key('~'), Key('Z'), Key('0')}},
      {"Enter", {{0, "\r"}}, {Key(13)}},
      {"Enter, keypad", {{0, "\033OM"}}, {Key(13)}},
      {"Ctrl+J", {{0, "\n"}}, {Key(10, true)}},
      {"Ctrl+Enter", {{0, "\033[27;5;13~"}}, {Key(10, true)}},
      {"Ctrl+Enter, CSI u", {{0, "\033[13;5u"}}, {Key(10, true)}},
      {"Tab", {{0, "\t"}}, {Key(9)}},
      {"Ctrl+Tab", {{0, "\033[27;5;9~"}}, {Key(9, true)}},
      {"Ctrl+Tab, CSI u", {{0, "\033[9;5u"}}, {Key(9, true)}},
      {"Shift+Tab", {{0, "\033[Z"}}, {Ext(15)}},
      {"Backspace 127, Backspace 8 (Ctrl+H)", {{0, "\x7f\b"}}, {Key(8), Key(8)}},
      {"Up, Down, Left, Right",
       {{0, "\033[A\033[B\033[D\033[C"}},
       {Ext(72), Ext(80), Ext(75), Ext(77)}},
      {"the arrows, application mode",
       {{0, "\033OA\033OB\033OD\033OC"}},
       {Ext(72), Ext(80), Ext(75), Ext(77)}},
      {"Ctrl+Left, Ctrl+Right", {{0, "\033[1;5D\033[1;5C"}}, {Ext(115, true), Ext(116, true)}},
      {"Ctrl+arrows, rxvt and older xterm",
       {{0, "\033Od\033Oc\033[5D\033[5C\033O5D\033O5C"}},
       {Ext(115, true), Ext(116, true), Ext(115, true), Ext(116, true), Ext(115, true),
        Ext(116, true)}},
      {"Home, End, PgUp, PgDn",
       {{0, "\033[H\033[F\033[5~\033[6~"}},
       {Ext(71), Ext(79), Ext(73), Ext(81)}},
      {"Home and End, VT220 and rxvt",
       {{0, "\033[1~\033[4~\033[7~\033[8~\033OH\033OF"}},
       {Ext(71), Ext(79), Ext(71), Ext(79), Ext(71), Ext(79)}},
      {"Insert, Delete", {{0, "\033[2~\033[3~"}}, {Ext(82), Ext(83)}},
      {"F1 to F4", {{0, "\033OP\033OQ\033OR\033OS"}}, {Ext(59), Ext(60), Ext(61), Ext(62)}},
      {"F1 to F5, VT220",
       {{0, "\033[11~\033[12~\033[13~\033[14~\033[15~"}},
       {Ext(59), Ext(60), Ext(61), Ext(62), Ext(63)}},
      {"F1 to F5, Linux console",
       {{0, "\033[[A\033[[B\033[[C\033[[D\033[[E"}},
       {Ext(59), Ext(60), Ext(61), Ext(62), Ext(63)}},
      {"F6 to F10",
       {{0, "\033[17~\033[18~\033[19~\033[20~\033[21~"}},
       {Ext(64), Ext(65), Ext(66), Ext(67), Ext(68)}},
      {"F11, F12", {{0, "\033[23~\033[24~"}}, {Ext(133), Ext(134)}},
      {"Esc", {{0, "\033"}}, {Key(27)}},
      {"Alt+letter, either case",
       {{0, "\033x\033Q\033a\033Z"}},
       {Ext(45), Ext(16), Ext(30), Ext(44)}},
      {"Alt+O", {{0, "\033O"}}, {Ext(24)}},
      {"Alt+digit", {{0, "\0331\0339\0330"}}, {Ext(120), Ext(128), Ext(129)}},
      {"non-ASCII with a code page 437 code",
       {{0, "é½─\u00a0"}},
       {Key(130), Key(0xAB), Key(0xC4), Key(0xFF)}},
      {"non-ASCII without one", {{0, "€😀q"}}, {Key('q')}},
      {"the glyph of a control byte is no control key", {{0, "☺♥q"}}, {Key('q')}},
  };
  // Ctrl+A to Ctrl+Z, Ctrl+H, I, J and M aside (Backspace, Tab, Ctrl+J, Enter).
  for (uint8_t c = 1; c <= 26; ++c) {
    if (c == 8 || c == 9 || c == 13) continue;
    cases.push_back({"Ctrl+letter", {{0, std::string(1, static_cast<char>(c))}}, {Key(c, true)}});
  }
  cases.push_back(
      {"Ctrl+backslash, Ctrl+@", {{0, std::string("\x1c\0", 2)}}, {Key(28, true), Ext(3, true)}});
  ExpectCases(cases);
}

// Bytes of one key that come apart, but within the escape delay of each other, are one
// key (a slow connection); a pause longer than the delay ends what came before it.
TEST(KeyDecoderTest, KeysWhoseBytesComeApart) {
  ExpectCases({
      {"Up, a byte every 10 ms", {{0, "\033"}, {10, "["}, {20, "A"}}, {Ext(72)}},
      {"F10, a byte every 20 ms",
       {{0, "\033"}, {20, "["}, {40, "2"}, {60, "1"}, {80, "~"}},
       {Ext(68)}},
      {"Ctrl+Tab in two pieces", {{0, "\033[27;"}, {24, "5;9~"}}, {Key(9, true)}},
      {"Alt+X in two pieces", {{0, "\033"}, {15, "x"}}, {Ext(45)}},
      {"e acute in two pieces", {{0, "\xc3"}, {15, "\xa9"}}, {Key(130)}},
      {"a box line in three pieces", {{0, "\xe2"}, {10, "\x94"}, {20, "\x80"}}, {Key(0xC4)}},
      {"lone Esc, then a key after the delay", {{0, "\033"}, {30, "x"}}, {Key(27), Key('x')}},
      {"lone Esc, then an arrow after the delay",
       {{0, "\033"}, {100, "\033[A"}},
       {Key(27), Ext(72)}},
      {"Esc [ and then nothing", {{0, "\033["}, {30, "A"}}, {Key(27), Key('['), Key('A')}},
      {"Esc O and then nothing is Alt+O", {{0, "\033O"}, {30, "A"}}, {Ext(24), Key('A')}},
      {"Esc twice", {{0, "\033\033"}}, {Key(27), Key(27)}},
      {"Esc, Enter", {{0, "\033\r"}}, {Key(27), Key(13)}},
      {"Esc, then a byte beyond ASCII", {{0, "\033é"}}, {Key(27), Key(130)}},
      {"keys in one burst", {{0, "ab\033OAc"}}, {Key('a'), Key('b'), Ext(72), Key('c')}},
      {"a cut UTF-8 character, then a letter", {{0, "\xe2\x94"}, {30, "q"}}, {Key('q')}},
      {"an unknown sequence cut short, then a digit", {{0, "\033[1"}, {30, "5"}}, {Key('5')}},
  });
}

// A sequence nobody knows is dropped whole and costs no other key; so is what is not UTF-8.
TEST(KeyDecoderTest, WhatIsNotAKeyCostsNoOtherKey) {
  ExpectCases({
      {"unknown CSI", {{0, "\033[99zq"}}, {Key('q')}},
      {"Alt+Up", {{0, "\033[1;3Aq"}}, {Key('q')}},
      {"Shift+F5", {{0, "\033[15;2~q"}}, {Key('q')}},
      {"Shift+F5 in pieces", {{0, "\033[15"}, {10, ";2"}, {20, "~q"}}, {Key('q')}},
      {"unknown SS3", {{0, "\033O2Pq"}}, {Key('q')}},
      {"a control byte ends a sequence and counts",
       {{0, "\033[1;\x01q"}},
       {Key(1, true), Key('q')}},
      {"a long parameter string", {{0, "\033[" + std::string(10000, '1') + "zq"}}, {Key('q')}},
      {"a byte that is no UTF-8", {{0, "\xffq\xfeq"}}, {Key('q'), Key('q')}},
      {"a lone continuation byte", {{0, "\x80q"}}, {Key('q')}},
      {"an overlong form", {{0, "\xc0\xafq"}}, {Key('q')}},
      {"a broken sequence: the breaking byte counts",
       {{0, "\xc3q\xe2\x94q"}},
       {Key('q'), Key('q')}},
      {"a surrogate", {{0, "\xed\xa0\x80q"}}, {Key('q')}},
  });
}

// The reader is told how long to wait for the rest of a key, and nothing is taken early.
TEST(KeyDecoderTest, AnUnfinishedKeyWaitsTheEscapeDelay) {
  KeyDecoder d = Common();
  EXPECT_EQ(KeyWaitMs(d, 0), -1);
  DecodeBytes(d, "\033", 100);
  EXPECT_EQ(KeyWaitMs(d, 100), EscDelayMs);
  EXPECT_EQ(KeyWaitMs(d, 100 + EscDelayMs - 5), 5);
  DecodeTimeout(d, 100 + EscDelayMs - 1);
  EXPECT_TRUE(d.Keys.empty()) << "taken before the delay passed";
  DecodeTimeout(d, 100 + EscDelayMs);
  EXPECT_EQ(Describe(Take(d)), Describe(std::vector<KeyEvent>{Key(27)}));
  EXPECT_EQ(KeyWaitMs(d, 200), -1);

  // Inside a dropped sequence too, so that a digit typed after the delay is a key.
  DecodeBytes(d, "\033[2;", 300);
  EXPECT_EQ(KeyWaitMs(d, 300), EscDelayMs);
  DecodeBytes(d, "5", 310);
  EXPECT_EQ(KeyWaitMs(d, 310), EscDelayMs);
  DecodeTimeout(d, 310 + EscDelayMs);
  EXPECT_EQ(KeyWaitMs(d, 400), -1);
  DecodeBytes(d, "7", 400);
  EXPECT_EQ(Describe(Take(d)), Describe(std::vector<KeyEvent>{Key('7')}));
}

// The terminal description's sequences go first and win; a one-byte sequence or one
// without ESC is never taken.
TEST(KeyDecoderTest, TheFirstSequenceForSomeBytesWins) {
  KeyDecoder d;
  AddKeySequence(d, "\033[1~", Ext(79));
  AddKeySequence(d, "\033", Ext(1));
  AddKeySequence(d, "x", Ext(2));
  AddCommonKeySequences(d);
  EXPECT_EQ(Describe(Decode(d, {{0, "\033[1~x"}, {100, "\033"}})),
            Describe(std::vector<KeyEvent>{Ext(79), Key('x'), Key(27)}));
}

}  // namespace
