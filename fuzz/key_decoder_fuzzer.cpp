// The key decoder over arbitrary bytes, cut into arbitrary pieces. Every key it gives is
// well formed, a byte gives at most one key, what it holds back stays as short as the
// longest sequence, and after the escape delay nothing is left unfinished. Pieces that
// come within the delay of each other decode exactly as the bytes would in one piece.
//
// Input: bytes 0 and 1 seed the cuts (a piece of 1 to 8 bytes) and the pauses between
// pieces (longer than the delay, or shorter), the top bit of byte 1 the decoding of bytes
// from 0x80 up (UTF-8, or an 8-bit locale's); the rest are the terminal's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/key_decoder.h"

namespace {

[[noreturn]] void Finding(const char* what) {
  std::fprintf(stderr, "key_decoder_fuzzer: %s\n", what);
  std::abort();
}

void Expect(bool ok, const char* what) {
  if (!ok) Finding(what);
}

// EightBit: as in a locale that is not UTF-8, each byte from 0x80 up one character, some
// of them keys and some dropped.
KeyDecoder Fresh(bool EightBit) {
  KeyDecoder d;
  AddCommonKeySequences(d);
  d.EightBit = EightBit;
  for (size_t i = 0; i < d.ByteKeys.size(); ++i) d.ByteKeys[i] = static_cast<uint8_t>(i * 37 + 11);
  return d;
}

size_t Longest(const KeyDecoder& d) {
  size_t n = 4;  // a UTF-8 character
  for (const KeySequence& k : d.Sequences) n = k.Bytes.size() > n ? k.Bytes.size() : n;
  return n;
}

void CheckKeys(const KeyDecoder& d, size_t bytes) {
  Expect(d.Keys.size() <= bytes, "more keys than bytes");
  for (const KeyEvent& k : d.Keys) {
    if (k.Extended)
      Expect(k.Code == 0 && k.Scan != 0, "an extended key with a code or without a scan code");
    else
      Expect(k.Scan == 0 && k.Code != 0, "an ordinary key with a scan code, or code 0");
  }
}

bool Same(const KeyEvent& a, const KeyEvent& b) {
  return a.Code == b.Code && a.Scan == b.Scan && a.Extended == b.Extended && a.Ctrl == b.Ctrl;
}

struct Cuts {
  uint32_t State;
  uint32_t Next() {
    State = State * 1103515245u + 12345u;
    return State >> 16;
  }
};

// The bytes in pieces; Pauses: some pieces come after a silence longer than the delay.
KeyDecoder DecodeInPieces(std::string_view bytes, uint32_t seed, bool pauses, bool eightBit) {
  KeyDecoder d = Fresh(eightBit);
  const size_t longest = Longest(d);
  Cuts cuts{seed};
  long long now = 1000;
  size_t fed = 0;
  while (fed < bytes.size()) {
    const size_t n = 1 + cuts.Next() % 8;
    const std::string_view piece = bytes.substr(fed, n);
    fed += piece.size();
    const uint32_t r = cuts.Next();
    if (pauses && r % 4 == 0) {
      now += EscDelayMs + r % 50;
      const int wait = KeyWaitMs(d, now);
      Expect(wait == -1 || wait == 0, "the delay is over but a key still waits for bytes");
      DecodeTimeout(d, now);
      Expect(KeyWaitMs(d, now) == -1, "the delay is over but a key is unfinished");
    } else {
      now += r % EscDelayMs;
      DecodeTimeout(d, now);  // too early: must take nothing
    }
    DecodeBytes(d, piece, now);
    Expect(d.Pending.size() <= longest, "more bytes held back than the longest sequence");
    CheckKeys(d, fed);
  }
  now += EscDelayMs;
  DecodeTimeout(d, now);
  Expect(KeyWaitMs(d, now) == -1 && d.Pending.empty() && !d.Skipping,
         "something unfinished after the delay");
  CheckKeys(d, bytes.size());
  return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return -1;
  const uint32_t seed = data[0] | (data[1] << 8);
  const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);

  const bool eightBit = (data[1] & 0x80) != 0;
  KeyDecoder one = Fresh(eightBit);
  DecodeBytes(one, bytes, 0);
  DecodeTimeout(one, EscDelayMs);
  CheckKeys(one, bytes.size());

  const KeyDecoder cut = DecodeInPieces(bytes, seed, false, eightBit);
  Expect(cut.Keys.size() == one.Keys.size(), "pieces within the delay give other keys");
  for (size_t i = 0; i < one.Keys.size(); ++i)
    Expect(Same(one.Keys[i], cut.Keys[i]), "pieces within the delay give other keys");

  DecodeInPieces(bytes, seed, true, eightBit);
  return 0;
}
