/*
 * Reads a stream in blocks of raw bytes and hands them out as UTF-8, one bufferful per call.
 * OpenTextDecoder tries the bytes one by one and so settles the route: a table of 256 entries, or
 * the iconv descriptor kept for the decoder's life. ReadDecoded then follows that route; both
 * routes share Raw, where RawPos to RawEnd are the bytes still to convert. A result of 0 means the
 * end, so a call needs at least 8 bytes of room to make progress.
 */
#include "codec/text_decoder.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "codec/byte_words.h"

namespace {

constexpr size_t kRawBlock = 1 << 16;
constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

iconv_t Descriptor(void* p) {
  return static_cast<iconv_t>(p);
}

// Each byte alone through the converter: an encoding of one byte per character converts
// every byte alone to one character or refuses it; a byte that begins a longer sequence
// (or changes a state) is taken as incomplete, and then the table cannot serve.
bool BuildTable(iconv_t cd, std::vector<TextDecoder::Utf8Of>& table) {
  table.assign(256, TextDecoder::Utf8Of{});
  for (int b = 0; b < 256; ++b) {
    // Back to the initial state, so that one byte's result does not depend on the byte before.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char in = static_cast<char>(b);
    char out[16];
    char* ip = &in;
    char* op = out;
    size_t inLeft = 1, outLeft = sizeof out;
    const size_t r = iconv(cd, &ip, &inLeft, &op, &outLeft);
    if (r == static_cast<size_t>(-1) && errno == EINVAL) return false;
    const size_t n = sizeof out - outLeft;
    // In latin1 the byte 0xE9 gives C3 A9, so n is 2. A refused byte, one that yields nothing, or
    // one whose output exceeds the 4 bytes of an entry gets the replacement.
    if (r == static_cast<size_t>(-1) || n == 0 || n > 4) {
      std::memcpy(table[b].Bytes, kReplacement, 3);
      table[b].Size = 3;
      continue;
    }
    std::memcpy(table[b].Bytes, out, n);
    table[b].Size = static_cast<unsigned char>(n);
  }
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  return true;
}

// Keeps raw bytes ahead: false when none are left.
bool FillRaw(TextDecoder& d) {
  if (d.RawPos < d.RawEnd) return true;
  if (d.AtEnd) return false;
  d.In->read(d.Raw.data(), static_cast<std::streamsize>(d.Raw.size()));
  d.RawPos = 0;
  d.RawEnd = static_cast<size_t>(d.In->gcount());
  // A short last block is still converted; only a read that gives nothing marks the end. bad() is
  // asked because merely reaching the end sets the stream's fail bit too.
  if (d.RawEnd == 0) {
    d.AtEnd = true;
    d.Failed = d.In->bad();
  }
  return d.RawEnd != 0;
}

size_t ReadByTable(TextDecoder& d, char* out, size_t room) {
  size_t n = 0;
  while (room - n >= 8 && FillRaw(d)) {
    const char* p = d.Raw.data() + d.RawPos;
    const char* end = d.Raw.data() + d.RawEnd;
    // ASCII stands for itself in every such encoding the converters offer: 16 or 8 at a
    // time, up to the first byte above it.
#if defined(__SSE2__)
    while (p + 16 <= end && room - n >= 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const auto high = static_cast<unsigned>(_mm_movemask_epi8(v));
      // All 16 bytes are stored, but n moves only past the leading ASCII ones: with the first high
      // byte at index 5, ctz is 5 and later output overwrites the rest. Hence the 16 bytes of room
      // in the condition.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n), v);
      const unsigned plain = high == 0 ? 16 : static_cast<unsigned>(__builtin_ctz(high));
      p += plain;
      n += plain;
      if (high != 0) break;
    }
#endif
    while (p + 8 <= end && room - n >= 8 && (LoadWord(p) & kByteHighs) == 0) {
      std::memcpy(out + n, p, 8);
      p += 8;
      n += 8;
    }
    while (p < end && room - n >= 4) {
      const TextDecoder::Utf8Of& u = d.Table[static_cast<unsigned char>(*p++)];
      // The whole entry is copied and n advances by its Size, hence the 4 bytes of room.
      std::memcpy(out + n, u.Bytes, 4);
      n += u.Size;
      if (p < end && (static_cast<unsigned char>(*p) & 0x80) == 0) break;
    }
    d.RawPos = static_cast<size_t>(p - d.Raw.data());
  }
  return n;
}

size_t ReadByConverter(TextDecoder& d, char* out, size_t room) {
  const iconv_t cd = Descriptor(d.Converter);
  char* op = out;
  size_t outLeft = room;
  while (outLeft >= 8) {
    if (d.RawPos == d.RawEnd && d.AtEnd) break;
    if (d.RawEnd - d.RawPos < 8 && !d.AtEnd) {
      // A sequence may be cut at the block's end: the rest joins it before converting.
      std::memmove(d.Raw.data(), d.Raw.data() + d.RawPos, d.RawEnd - d.RawPos);
      d.RawEnd -= d.RawPos;
      d.RawPos = 0;
      d.In->read(d.Raw.data() + d.RawEnd, static_cast<std::streamsize>(d.Raw.size() - d.RawEnd));
      const auto got = static_cast<size_t>(d.In->gcount());
      if (got == 0) {
        d.AtEnd = true;
        d.Failed = d.In->bad();
      }
      d.RawEnd += got;
      if (d.RawPos == d.RawEnd) break;
    }
    char* ip = d.Raw.data() + d.RawPos;
    size_t inLeft = d.RawEnd - d.RawPos;
    const size_t r = iconv(cd, &ip, &inLeft, &op, &outLeft);
    // Saved before the error exits below, so the next call resumes at the first byte not yet
    // converted.
    d.RawPos = static_cast<size_t>(ip - d.Raw.data());
    if (r != static_cast<size_t>(-1)) continue;
    if (errno == E2BIG) break;
    if (errno == EINVAL && !d.AtEnd && d.RawEnd - d.RawPos < 8) continue;  // read more first
    // Not a character, or cut short at the very end: the replacement, and on.
    if (outLeft < 3) break;
    std::memcpy(op, kReplacement, 3);
    op += 3;
    outLeft -= 3;
    // An illegal sequence costs one byte and decoding tries again at the next; one cut short at
    // the end is dropped whole, so an odd last byte of UTF-16 gives a single U+FFFD.
    d.RawPos = errno == EINVAL ? d.RawEnd : d.RawPos + 1;
  }
  return static_cast<size_t>(op - out);
}

}  // namespace

TextDecoder::~TextDecoder() {
  if (Converter != nullptr) iconv_close(Descriptor(Converter));
}

bool IsUtf8Name(std::string_view e) {
  std::string k;
  for (const char c : e)
    if (c != '-' && c != '_') k += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return k == "utf8";
}

bool OpenTextDecoder(TextDecoder& d, std::string_view Encoding, std::istream& In,
                     std::string& Reason) {
  const std::string name(Encoding);
  const iconv_t cd = iconv_open("UTF-8", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    Reason = "the encoding '" + name + "' is not one this system converts (iconv -l lists them)";
    return false;
  }
  // Only the address is kept, so the stream must outlive the decoding. Positions and flags are not
  // reset here, so d must be newly constructed.
  d.In = &In;
  d.Raw.assign(kRawBlock, 0);
  d.OneByte = BuildTable(cd, d.Table);
  if (d.OneByte) {
    // The table replaces the descriptor, which is closed at once; otherwise d owns it and the
    // destructor closes it.
    iconv_close(cd);
  } else {
    d.Table.clear();
    d.Converter = cd;
  }
  return true;
}

size_t ReadDecoded(void* Context, char* Out, size_t Room, bool& Failed) {
  auto& d = *static_cast<TextDecoder*>(Context);
  const size_t n = d.OneByte ? ReadByTable(d, Out, Room) : ReadByConverter(d, Out, Room);
  Failed = d.Failed;
  return n;
}

bool ReadAllDecoded(TextDecoder* d, std::istream& In, std::string& Out) {
  for (;;) {
    const size_t start = Out.size();
    // Out grows by 256 KiB for each read and is trimmed to what arrived, so after a failure it
    // still holds the text read before. With a decoder the bytes come from the stream given to
    // OpenTextDecoder, not from In.
    Out.resize(start + kRawBlock * 4);
    size_t got;
    bool failed = false;
    if (d != nullptr) {
      got = ReadDecoded(d, Out.data() + start, Out.size() - start, failed);
    } else {
      In.read(Out.data() + start, static_cast<std::streamsize>(Out.size() - start));
      got = static_cast<size_t>(In.gcount());
      failed = In.bad();
    }
    Out.resize(start + got);
    if (failed) return false;
    if (got == 0) return true;
  }
}
