#include "platform/key_decoder.h"

#include <iterator>
#include <optional>

#include "codec/cp437.h"

namespace {

KeyEvent Plain(uint8_t Code, bool Ctrl = false) {
  return {Code, 0, false, Ctrl};
}
KeyEvent Extended(uint8_t Scan, bool Ctrl = false) {
  return {0, Scan, true, Ctrl};
}

// The keys of the terminal description that are PC keys. Its other keys (Shift and Alt
// variants, F13 and up) are sequences nobody knows here, and are dropped.
const KeyCapability TerminfoKeys[] = {
    {"kcuu1", Extended(72)},        {"kcud1", Extended(80)},        {"kcub1", Extended(75)},
    {"kcuf1", Extended(77)},        {"khome", Extended(71)},        {"kend", Extended(79)},
    {"kpp", Extended(73)},          {"knp", Extended(81)},          {"kich1", Extended(82)},
    {"kdch1", Extended(83)},        {"kcbt", Extended(15)},         {"kf1", Extended(59)},
    {"kf2", Extended(60)},          {"kf3", Extended(61)},          {"kf4", Extended(62)},
    {"kf5", Extended(63)},          {"kf6", Extended(64)},          {"kf7", Extended(65)},
    {"kf8", Extended(66)},          {"kf9", Extended(67)},          {"kf10", Extended(68)},
    {"kf11", Extended(133)},        {"kf12", Extended(134)},        {"ka1", Extended(71)},
    {"ka3", Extended(73)},          {"kc1", Extended(79)},          {"kc3", Extended(81)},
    {"kfnd", Extended(71)},         {"kslt", Extended(79)},         {"kent", Plain(13)},
    {"kLFT5", Extended(115, true)}, {"kRIT5", Extended(116, true)},
};

// Both cursor-key modes, the VT220 and rxvt editing keys, the Linux console's F1..F5, and
// Ctrl+arrows, Ctrl+Tab and Ctrl+Enter in the xterm forms.
// clang-format off
const KeySequence CommonKeys[] = {
    {"\033[A", Extended(72)}, {"\033OA", Extended(72)},
    {"\033[B", Extended(80)}, {"\033OB", Extended(80)},
    {"\033[D", Extended(75)}, {"\033OD", Extended(75)},
    {"\033[C", Extended(77)}, {"\033OC", Extended(77)},
    {"\033[H", Extended(71)}, {"\033OH", Extended(71)},
    {"\033[1~", Extended(71)}, {"\033[7~", Extended(71)},
    {"\033[F", Extended(79)}, {"\033OF", Extended(79)},
    {"\033[4~", Extended(79)}, {"\033[8~", Extended(79)},
    {"\033[5~", Extended(73)}, {"\033[6~", Extended(81)},
    {"\033[2~", Extended(82)}, {"\033[3~", Extended(83)},
    {"\033OP", Extended(59)}, {"\033[11~", Extended(59)}, {"\033[[A", Extended(59)},
    {"\033OQ", Extended(60)}, {"\033[12~", Extended(60)}, {"\033[[B", Extended(60)},
    {"\033OR", Extended(61)}, {"\033[13~", Extended(61)}, {"\033[[C", Extended(61)},
    {"\033OS", Extended(62)}, {"\033[14~", Extended(62)}, {"\033[[D", Extended(62)},
    {"\033[15~", Extended(63)}, {"\033[[E", Extended(63)},
    {"\033[17~", Extended(64)}, {"\033[18~", Extended(65)}, {"\033[19~", Extended(66)},
    {"\033[20~", Extended(67)}, {"\033[21~", Extended(68)},
    {"\033[23~", Extended(133)}, {"\033[24~", Extended(134)},
    {"\033[Z", Extended(15)},
    {"\033OM", Plain(13)},
    {"\033[1;5D", Extended(115, true)}, {"\033[5D", Extended(115, true)},
    {"\033O5D", Extended(115, true)}, {"\033Od", Extended(115, true)},
    {"\033[1;5C", Extended(116, true)}, {"\033[5C", Extended(116, true)},
    {"\033O5C", Extended(116, true)}, {"\033Oc", Extended(116, true)},
    {"\033[27;5;9~", Plain(9, true)}, {"\033[9;5u", Plain(9, true)},
    {"\033[27;5;13~", Plain(10, true)}, {"\033[13;5u", Plain(10, true)},
};
// clang-format on

// The PC's scan codes for Alt with a letter or a digit.
std::optional<uint8_t> AltScan(int Ch) {
  static constexpr uint8_t Letters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                          49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  if (Ch >= 'a' && Ch <= 'z') return Letters[Ch - 'a'];
  if (Ch >= 'A' && Ch <= 'Z') return Letters[Ch - 'A'];
  if (Ch >= '1' && Ch <= '9') return static_cast<uint8_t>(120 + Ch - '1');
  if (Ch == '0') return 129;
  return std::nullopt;
}

// What a byte past the ones at hand reads as: not yet come, or never coming (the escape
// delay passed).
constexpr int More = -2;
constexpr int End = -1;

// The key at the front of the pending bytes.
struct Front {
  size_t Used = 0;        // bytes taken; 0: the key needs more bytes
  bool Skipping = false;  // the bytes ran out inside a sequence that is being dropped
};

class FrontDecoder {
 public:
  FrontDecoder(KeyDecoder& Decoder, std::string_view Bytes, bool Final)
      : d_(Decoder), b_(Bytes), final_(Final) {}

  Front Decode() {
    const int c = At(0);
    if (c == 0x1B) return Escape();
    if (c == 0) return Push(Extended(3, true), 1);  // Ctrl+@, as the PC gives it
    if (c == 127 || c == 8) return Push(Plain(8), 1);
    if (c == 9 || c == 13) return Push(Plain(static_cast<uint8_t>(c)), 1);
    if (c < 32) return Push(Plain(static_cast<uint8_t>(c), true), 1);  // Ctrl+letter, Ctrl+J
    if (c < 127) return Push(Plain(static_cast<uint8_t>(c)), 1);
    if (d_.EightBit) {
      if (const uint8_t key = d_.ByteKeys[c - 0x80]; key >= 128)
        d_.Keys.push_back(Plain(key));
      else if (d_.KeyForEveryCharacter)
        d_.Keys.push_back(NoCharacterKey);
      return {1, false};
    }
    return Utf8(c);
  }

  // Parameter and intermediate bytes from I up to a final byte; any other byte ends the
  // sequence and is input of its own.
  Front Skip(size_t I) {
    for (;; ++I) {
      const int b = At(I);
      if (b == More) return {I, true};
      if (b == End || b < 0x20 || b > 0x7E) return {I, false};
      if (b >= 0x40) return {I + 1, false};
    }
  }

 private:
  int At(size_t I) const {
    if (I < b_.size()) return static_cast<unsigned char>(b_[I]);
    return final_ ? End : More;
  }

  Front Push(KeyEvent Key, size_t Used) {
    d_.Keys.push_back(Key);
    return {Used, false};
  }

  // A typed character beyond ASCII: its code page 437 byte, if any. The glyph of a
  // control byte (a typed smiling face) is not taken, so it cannot act as Ctrl+A. A broken
  // sequence is dropped; the byte that broke it is input of its own.
  Front Utf8(int Lead) {
    const size_t length = Lead >= 0xF5   ? 0
                          : Lead >= 0xF0 ? 4
                          : Lead >= 0xE0 ? 3
                          : Lead >= 0xC2 ? 2
                                         : 0;
    if (length == 0) return {1, false};
    auto ch = static_cast<char32_t>(Lead & (0x7F >> (length + 1)));
    for (size_t k = 1; k < length; ++k) {
      const int b = At(k);
      if (b == More) return {};
      if (b == End || (b & 0xC0) != 0x80) return {k, false};
      ch = (ch << 6) | static_cast<char32_t>(b & 0x3F);
    }
    const int cp = UnicodeToCp437(ch);
    if (cp >= 128)
      d_.Keys.push_back(Plain(static_cast<uint8_t>(cp)));
    else if (d_.KeyForEveryCharacter)
      d_.Keys.push_back(NoCharacterKey);
    return {length, false};
  }

  // ESC: a key's sequence, a lone Esc, Alt with a letter or digit, or a sequence nobody
  // knows, which is dropped whole rather than delivered as keys.
  Front Escape() {
    size_t length = 1;
    for (;;) {
      const std::string_view seq = b_.substr(0, length);
      bool prefix = false;
      for (const KeySequence& k : d_.Sequences) {
        if (k.Bytes == seq) return Push(k.Event, length);
        if (k.Bytes.size() > length && k.Bytes.compare(0, length, seq) == 0) prefix = true;
      }
      if (!prefix) break;
      const int b = At(length);
      if (b == More) return {};
      if (b == End) break;
      ++length;
    }
    // No known sequence: the bytes after ESC are read again on their own.
    const int next = b_.size() > 1 ? At(1) : End;
    if (next == End) return Push(Plain(27), 1);
    if (next == '[' || next == 'O') {
      const int first = At(2);
      if (first == More) return {};
      if (first != End) return Skip(2);
      if (next == 'O') return Push(Extended(*AltScan('O')), 2);
      d_.Keys.push_back(Plain(27));
      return Push(Plain('['), 2);
    }
    if (auto scan = AltScan(next)) return Push(Extended(*scan), 2);
    return Push(Plain(27), 1);  // Esc, then another key typed at once
  }

  KeyDecoder& d_;
  std::string_view b_;
  bool final_;
};

// Decodes the pending bytes as far as they go; Final: no more will come for them.
void Run(KeyDecoder& D, bool Final) {
  size_t at = 0;
  while (at < D.Pending.size()) {
    FrontDecoder front(D, std::string_view(D.Pending).substr(at), Final);
    // A sequence dropped in an earlier read goes on here; it may end before the first byte.
    const bool resumed = D.Skipping;
    const Front f = resumed ? front.Skip(0) : front.Decode();
    if (f.Used == 0 && !resumed) break;
    at += f.Used;
    D.Skipping = f.Skipping;
  }
  D.Pending.erase(0, at);
}

}  // namespace

std::span<const KeyCapability> TerminfoKeyCapabilities() {
  return TerminfoKeys;
}

void AddKeySequence(KeyDecoder& Decoder, std::string_view Bytes, KeyEvent Event) {
  if (Bytes.size() < 2 || Bytes[0] != '\033') return;
  for (const KeySequence& k : Decoder.Sequences)
    if (k.Bytes == Bytes) return;
  Decoder.Sequences.push_back({std::string(Bytes), Event});
}

void AddCommonKeySequences(KeyDecoder& Decoder) {
  for (const KeySequence& k : CommonKeys) AddKeySequence(Decoder, k.Bytes, k.Event);
}

void DecodeBytes(KeyDecoder& Decoder, std::string_view Bytes, long long NowMs) {
  if (Bytes.empty()) return;
  Decoder.Pending.append(Bytes);
  Decoder.LastByteMs = NowMs;
  Run(Decoder, false);
}

void DecodeTimeout(KeyDecoder& Decoder, long long NowMs) {
  if (KeyWaitMs(Decoder, NowMs) != 0) return;
  Decoder.Skipping = false;
  Run(Decoder, true);
}

int KeyWaitMs(const KeyDecoder& Decoder, long long NowMs) {
  if (Decoder.Pending.empty() && !Decoder.Skipping) return -1;
  const long long left = Decoder.LastByteMs + EscDelayMs - NowMs;
  return left > 0 ? static_cast<int>(left) : 0;
}
