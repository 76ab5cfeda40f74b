#pragma once
// Eight bytes at a time: tests on a machine word of text that stand for a test of each
// byte, for the scanners of long plain runs. Words are read little-endian (the first byte
// the lowest), so the lowest marked byte is the first in the text.
#include <cstdint>
#include <cstring>

inline constexpr uint64_t kByteOnes = 0x0101010101010101u;
inline constexpr uint64_t kByteHighs = 0x8080808080808080u;

inline uint64_t LoadWord(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// The high bit of each byte that is zero; exact up to the first such byte (a byte above
// it may be marked too), which is all a scanner asks.
inline uint64_t ZeroBytes(uint64_t w) {
  return (w - kByteOnes) & ~w & kByteHighs;
}

// The bytes equal to c, marked as ZeroBytes marks them.
inline uint64_t BytesEqual(uint64_t w, unsigned char c) {
  return ZeroBytes(w ^ (kByteOnes * c));
}

// True when all eight bytes are printable ASCII (0x20 to 0x7E). A carry or borrow only
// leaves a byte that is not printable itself, so the answer is exact.
inline bool AllPrintable(uint64_t w) {
  const uint64_t below = (w - kByteOnes * 0x20) & ~w & kByteHighs;
  const uint64_t above = ((w + kByteOnes) | w) & kByteHighs;
  return (below | above) == 0;
}

// The place (0 to 7) of the first marked byte of a non-zero mark.
inline unsigned FirstMarked(uint64_t marks) {
  return static_cast<unsigned>(__builtin_ctzll(marks)) / 8;
}
