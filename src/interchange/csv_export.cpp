// The class list as CSV: RFC 4180 rows written straight into blocks.
#include <bit>
#include <cstring>
#include <vector>

#include "codec/csv.h"
#include "codec/text_codec.h"
#include "domain/float48_text.h"
#include "interchange/course_fields.h"
#include "interchange/transfer_formats.h"

namespace {

// The CSV rows go straight into one block: each text's glyphs are stored where the field
// goes, and only a field that must be quoted or made inert (rare) is written again through
// the CSV writer.
struct CsvBlock {
  const GlyphUtf8* Glyph;
  bool Quote[256];  // the stored byte's glyph makes a field quoted
  bool Plain[256];  // the stored byte is its own one-byte glyph and needs no quotes
  bool Excel;
};

CsvBlock MakeCsvBlock(bool excel) {
  CsvBlock b{GlyphUtf8Table(), {}, {}, excel};
  for (int i = 0; i < 256; ++i) {
    const GlyphUtf8& g = b.Glyph[i];
    for (uint8_t k = 0; k < g.Size; ++k) b.Quote[i] = b.Quote[i] || CsvByteNeedsQuotes(g.Bytes[k]);
    b.Plain[i] = !b.Quote[i] && g.Size == 1 && static_cast<uint8_t>(g.Bytes[0]) == i;
  }
  return b;
}

constexpr uint64_t kOnes = 0x0101010101010101;
constexpr uint64_t kHighs = 0x8080808080808080;
// A byte of X below N (N at most 128), and a byte equal to N: the classic word tests.
constexpr uint64_t ByteBelow(uint64_t x, uint8_t n) {
  return (x - kOnes * n) & ~x & kHighs;
}
constexpr uint64_t ByteIs(uint64_t x, uint8_t n) {
  return ByteBelow(x ^ (kOnes * n), 1);
}

uint64_t NotPlain(uint64_t x) {
  return (x & kHighs) | ByteBelow(x, 0x20) | ByteIs(x, 0x7F) | ByteIs(x, ',') | ByteIs(x, '"');
}

// Every byte of the text is in Plain: printable ASCII other than the comma and the quote.
// Words are loaded straight from the text (never through a copy, which would stall the
// load behind the stores); the last one may overlap the one before it.
template <uint8_t N>
bool PlainText(const CsvBlock& b, const CountedString<N>& text) {
  const size_t size = text.Size();
  if constexpr (std::endian::native == std::endian::little) {
    const unsigned char* c = text.Chars;
    uint64_t x = 0;
    if (size < 8) {  // the bytes behind the text count as plain
      std::memcpy(&x, c, N < 8 ? N : 8);
      const uint64_t keep = (uint64_t{1} << (8 * size)) - 1;
      return NotPlain((x & keep) | (kOnes * 'A' & ~keep)) == 0;
    }
    uint64_t bad = 0;
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
      std::memcpy(&x, c + i, 8);
      bad |= NotPlain(x);
    }
    if (i < size) {
      std::memcpy(&x, c + size - 8, 8);
      bad |= NotPlain(x);
    }
    return bad == 0;
  } else {
    bool plain = true;
    for (const char ch : text.View()) plain &= b.Plain[static_cast<uint8_t>(ch)];
    return plain;
  }
}

template <uint8_t N>
char* WriteCsvText(char* p, const CsvBlock& b, const CountedString<N>& text) {
  char* start = p;
  const std::string_view bytes = text.View();
  // Most texts are plain ASCII: tested eight bytes at a time, then copied whole (the full
  // array, cheaper than a copy of varying length; the block has room).
  if (PlainText(b, text) && !(b.Excel && CsvNeedsGuard(bytes))) {
    std::memcpy(p, text.Chars, N);
    return p + bytes.size();
  }
  bool quote = false;
  for (const char ch : bytes) {
    const auto byte = static_cast<uint8_t>(ch);
    const GlyphUtf8& g = b.Glyph[byte];
    std::memcpy(p, g.Bytes, 3);
    p += g.Size;
    quote |= b.Quote[byte];
  }
  const bool inert =
      b.Excel && CsvNeedsGuard(std::string_view(start, static_cast<size_t>(p - start)));
  if (!quote && !inert) return p;
  char glyphs[N * MaxGlyphBytes];
  const auto size = static_cast<size_t>(p - start);
  std::memcpy(glyphs, start, size);
  return CsvWriteField(start, std::string_view(glyphs, size), quote, inert);
}

// Room for the longest row: every text character a glyph of 3 bytes and every byte a
// doubled quote, the course number, commas, line end.
constexpr size_t kRowRoom = 1024;

}  // namespace

void ExportCsv(const CourseRecord* rec, const ExportStyle& style, Output& out) {
  const CsvStyle csv{style.Excel, style.Excel};
  if (style.Excel) out.Buffer.append(CsvByteOrderMark);
  CsvAppendRow(out.Buffer, CourseFieldNames, CourseFieldCount, csv);
  const CsvBlock b = MakeCsvBlock(style.Excel);
  std::vector<char> block(kBlock + kRowRoom);
  std::memcpy(block.data(), out.Buffer.data(), out.Buffer.size());
  char* p = block.data() + out.Buffer.size();
  out.Buffer.clear();
  const char* full = block.data() + kBlock;
  for (; rec != nullptr; rec = NextCourse(rec)) {
    if (!out.Writes(*rec)) continue;
    p = WriteCsvText(p, b, rec->Semester);
    *p++ = ',';
    p = WriteCsvText(p, b, rec->Section);
    *p++ = ',';
    // The shortest decimal holds only digits, a point, a sign and E: never quoted.
    p = WriteFloat48Shortest(p, rec->CourseNumber);
    *p++ = ',';
    p = WriteCsvText(p, b, rec->Teacher);
    *p++ = ',';
    p = WriteCsvText(p, b, rec->Credits);
    *p++ = ',';
    p = WriteCsvText(p, b, rec->Grade);
    *p++ = ',';
    p = WriteCsvText(p, b, rec->CourseName);
    p = CsvWriteLineEnd(p, csv);
    if (p >= full) {
      out.Sink(block.data(), static_cast<size_t>(p - block.data()), out.Context);
      p = block.data();
    }
  }
  out.Buffer.assign(block.data(), static_cast<size_t>(p - block.data()));
}
