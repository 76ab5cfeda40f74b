#pragma once
// The terminal's bytes to PC keys, as a state machine of its own: bytes go in with the
// time they came, keys come out, and a key whose bytes stop short (a lone Esc, a sequence
// cut off) is taken as it stands once the escape delay has passed without a byte. It
// reads nothing itself: the terminal's read loop feeds it and asks how long to wait.
#include <array>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/console.h"

// How long the bytes of one key may lie apart.
inline constexpr int EscDelayMs = 25;

struct KeySequence {
  std::string Bytes;  // ESC and at least one more byte
  KeyEvent Event;
};

// A terminal description's key and what it is on the PC.
struct KeyCapability {
  const char* Name;  // the terminfo capability, "kcuu1"
  KeyEvent Event;
};

struct KeyDecoder {
  std::vector<KeySequence> Sequences;
  std::string Pending;        // bytes of a key still to be completed
  bool Skipping = false;      // inside a sequence nobody knows, which is dropped
  long long LastByteMs = 0;   // when the last byte came
  std::deque<KeyEvent> Keys;  // decoded, not yet taken
  // A terminal in a locale that is not UTF-8 sends each character beyond ASCII as one
  // byte of its own set: then EightBit is set and a byte from 0x80 up is the code page 437
  // byte of ByteKeys[byte - 0x80]; below 0x80 (a character code page 437 lacks, or the
  // glyph of a control byte) it is dropped.
  bool EightBit = false;
  std::array<uint8_t, 128> ByteKeys = {};
  // A character typed beyond ASCII that has no code page 437 byte (or only a control
  // byte's glyph) is dropped; with this set it comes as NoCharacterKey, which every field
  // refuses with a beep.
  bool KeyForEveryCharacter = false;
};

// An extended key no PC key has: fields beep at it, menus redraw.
inline constexpr KeyEvent NoCharacterKey = {0, 0, true, false};

// The terminal description's keys that are PC keys; its others are dropped.
std::span<const KeyCapability> TerminfoKeyCapabilities();

// Adds an escape sequence; the first one added for some bytes wins. One-byte keys are
// decoded from the byte itself, so a sequence not starting with ESC is ignored.
void AddKeySequence(KeyDecoder& Decoder, std::string_view Bytes, KeyEvent Event);
// The sequences terminals send whatever their description says; added after the
// description's own, so that the description wins where the two disagree.
void AddCommonKeySequences(KeyDecoder& Decoder);

// Bytes that came at NowMs (a steady clock in milliseconds): the keys they complete join
// Decoder.Keys.
void DecodeBytes(KeyDecoder& Decoder, std::string_view Bytes, long long NowMs);
// No byte came until NowMs: once the escape delay has passed since the last one, what is
// pending is taken as it stands (ESC alone is Esc).
void DecodeTimeout(KeyDecoder& Decoder, long long NowMs);
// How long from NowMs the reader may wait for the rest of a key before it calls
// DecodeTimeout; -1 when no key is unfinished.
int KeyWaitMs(const KeyDecoder& Decoder, long long NowMs);
