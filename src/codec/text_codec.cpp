/*
 * Translates between stored bytes and UTF-8 through a pair of tables built together on first use:
 * Glyph holds the UTF-8 of each byte, ByteOf the byte of each character. Both are filled from
 * GlyphOf, so the two directions agree. Writing out copies table entries; reading back decodes
 * strictly with DecodeUtf8 and looks the character up. Text that is all printable ASCII skips the
 * tables in both directions.
 */
#include "codec/text_codec.h"

#include <array>
#include <cstring>

#include "codec/byte_words.h"
#include "codec/cp437.h"

namespace {

constexpr char32_t kNullGlyph = U'\u2400';
constexpr char32_t kByte255Glyph = U'\u00A0';

char32_t GlyphOf(uint8_t b) {
  if (b == 0x00) return kNullGlyph;
  if (b == 0xFF) return kByte255Glyph;
  return Cp437ToUnicode(b);
}

void EncodeUtf8(char32_t c, GlyphUtf8& g) {
  if (c < 0x80) {
    g.Bytes[0] = static_cast<char>(c);
    g.Size = 1;
  } else if (c < 0x800) {
    g.Bytes[0] = static_cast<char>(0xC0 | (c >> 6));
    g.Bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
    g.Size = 2;
  } else {  // every glyph of the table lies below U+10000
    g.Bytes[0] = static_cast<char>(0xE0 | (c >> 12));
    g.Bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    g.Bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
    g.Size = 3;
  }
}

struct Tables {
  std::array<GlyphUtf8, 256> Glyph;
  // The way back by direct look-up: for each character below U+10000 its byte plus one,
  // 0 where it has none (the control characters among them).
  std::array<uint16_t, 0x10000> ByteOf;
};

void Build(Tables& t) {
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<uint8_t>(b);
    const char32_t c = GlyphOf(byte);
    EncodeUtf8(c, t.Glyph[byte]);
    // The byte is stored plus one, which leaves 0 free to mean no byte; 255 becomes 256 and so
    // needs the 16-bit element.
    t.ByteOf[c] = static_cast<uint16_t>(b + 1);
  }
}

const Tables& TheTables() {
  static Tables tables;  // zero until built: the unused part of ByteOf is never touched
  // The initialiser of a local static runs once, even when several threads arrive together, so
  // callers get the tables only after Build has finished.
  static const bool built = (Build(tables), true);
  (void)built;
  return tables;
}

int ByteOfGlyph(const Tables& t, char32_t c) {
  // An entry of 0 comes out as -1, the same answer as for a character beyond the table.
  return c < t.ByteOf.size() ? t.ByteOf[c] - 1 : -1;
}

bool IsContinuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

}  // namespace

// i must lie inside Text, and Out is written only on success. For E2 82 AC, c is 2 after the lead
// byte, then 0x82, then 0x20AC.
size_t DecodeUtf8(std::string_view Text, size_t i, char32_t& Out) {
  const auto c0 = static_cast<unsigned char>(Text[i]);
  if (c0 < 0x80) {
    Out = c0;
    return 1;
  }
  size_t len;
  char32_t c;
  char32_t min;
  if (c0 >= 0xC2 && c0 <= 0xDF) {
    len = 2, c = c0 & 0x1F, min = 0x80;
  } else if (c0 >= 0xE0 && c0 <= 0xEF) {
    len = 3, c = c0 & 0x0F, min = 0x800;
  } else if (c0 >= 0xF0 && c0 <= 0xF4) {
    len = 4, c = c0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (Text.size() - i < len) return 0;
  for (size_t k = 1; k < len; ++k) {
    const auto ck = static_cast<unsigned char>(Text[i + k]);
    if (!IsContinuation(ck)) return 0;
    c = (c << 6) | (ck & 0x3F);
  }
  // The lead byte alone does not rule these out: E0 80 80 gives 0, below min for three bytes, and
  // F4 90 80 80 gives 0x110000.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  Out = c;
  return len;
}

const GlyphUtf8* GlyphUtf8Table() {
  return TheTables().Glyph.data();
}

char* WriteGlyphsUtf8(char* Out, std::string_view Bytes) {
  const GlyphUtf8* glyph = TheTables().Glyph.data();
  for (const char ch : Bytes) {
    const GlyphUtf8& g = glyph[static_cast<uint8_t>(ch)];
    // Three bytes are copied whatever the glyph's size, and the next glyph overwrites the surplus;
    // the buffer therefore needs 3 bytes of room even for a last glyph of one byte.
    std::memcpy(Out, g.Bytes, 3);
    Out += g.Size;
  }
  return Out;
}

void AppendGlyphsUtf8(std::string& Out, std::string_view Bytes) {
  // Printable ASCII, most stored text, is its own glyph.
  bool ascii = true;
  for (const char ch : Bytes) ascii &= ch >= 0x20 && ch < 0x7F;
  if (ascii) {
    Out += Bytes;
    return;
  }
  const size_t start = Out.size();
  Out.resize(start + 3 * Bytes.size());
  char* end = WriteGlyphsUtf8(Out.data() + start, Bytes);
  Out.resize(static_cast<size_t>(end - Out.data()));
}

std::string GlyphsUtf8(std::string_view Bytes) {
  std::string out;
  out.reserve(Bytes.size());
  AppendGlyphsUtf8(out, Bytes);
  return out;
}

bool IsPrintableAscii(std::string_view Text) {
  // The second loop takes the tail that the 8-byte steps leave. Its subtraction wraps, so one
  // comparison tests both ends: 0x1F gives 0xFF and 0x7F gives 0x5F, both refused, while 0x7E
  // gives 0x5E.
  size_t plain = 0;
  while (plain + 8 <= Text.size() && AllPrintable(LoadWord(Text.data() + plain))) plain += 8;
  while (plain < Text.size() && static_cast<unsigned char>(Text[plain] - 0x20) < 0x5F) ++plain;
  return plain == Text.size();
}

GlyphDecode BytesFromUtf8(std::string_view Utf8, char* Out, size_t Room, size_t& Count) {
  // Most texts are printable ASCII, each byte its own glyph: copied as they stand.
  if (IsPrintableAscii(Utf8)) {
    std::memcpy(Out, Utf8.data(), Utf8.size() < Room ? Utf8.size() : Room);
    Count = Utf8.size();
    return GlyphDecode{GlyphError::None, 0, 0};
  }
  const Tables& t = TheTables();
  size_t n = 0;
  GlyphDecode result{GlyphError::None, 0, 0};
  // position is the 1-based number of the current character and n the count of bytes produced; a
  // break skips both increments, so n then counts just the characters before the bad one.
  for (size_t i = 0, position = 1; i < Utf8.size(); ++position, ++n) {
    const auto c0 = static_cast<unsigned char>(Utf8[i]);
    int b = c0;
    if (c0 >= 0x20 && c0 < 0x7F) {  // printable ASCII is itself
      ++i;
    } else {
      char32_t c;
      const size_t len = DecodeUtf8(Utf8, i, c);
      if (len == 0) {
        result = GlyphDecode{GlyphError::InvalidUtf8, position, 0};
        break;
      }
      b = ByteOfGlyph(t, c);
      if (b < 0) {
        result = GlyphDecode{GlyphError::NoGlyph, position, c};
        break;
      }
      i += len;
    }
    // Past Room the bytes are only counted, and the loop still looks for errors.
    if (n < Room) Out[n] = static_cast<char>(b);
  }
  Count = n;
  return result;
}

GlyphDecode AppendBytesFromUtf8(std::string& Out, std::string_view Utf8) {
  const size_t start = Out.size();
  Out.resize(start + Utf8.size());  // never more bytes than UTF-8 bytes
  size_t count = 0;
  const GlyphDecode d = BytesFromUtf8(Utf8, Out.data() + start, Utf8.size(), count);
  Out.resize(start + count);
  return d;
}

int StoredByteOf(char32_t C) {
  return ByteOfGlyph(TheTables(), C);
}

size_t InvalidUtf8Position(std::string_view Utf8) {
  size_t position = 1;
  for (size_t i = 0; i < Utf8.size(); ++position) {
    char32_t c;
    const size_t len = DecodeUtf8(Utf8, i, c);
    if (len == 0) return position;
    i += len;
  }
  return 0;
}
