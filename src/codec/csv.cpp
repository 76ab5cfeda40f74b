#include "codec/csv.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <utility>

#include "codec/byte_words.h"
#include "codec/text_codec.h"

namespace {

constexpr size_t kBufferSize = 1 << 16;
constexpr int kEnd = -1;
constexpr size_t kReadRoom = 16;  // the least room a CsvRead is given

// Keeps at least Want bytes ahead of Pos when the input has them.
void Fill(CsvReader& r, size_t Want) {
  if (r.End - r.Pos >= Want || r.AtEnd) return;
  if (r.Buffer.size() < kBufferSize) r.Buffer.resize(kBufferSize);
  std::memmove(r.Buffer.data(), r.Buffer.data() + r.Pos, r.End - r.Pos);
  r.Before += r.Pos;
  r.End -= r.Pos;
  r.Pos = 0;
  while (r.End - r.Pos < Want && !r.AtEnd) {
    size_t got;
    bool failed = false;
    if (r.Read != nullptr) {
      // A converter needs room for a few characters; 0 from it means the end.
      if (r.Buffer.size() - r.End < kReadRoom) break;
      got = r.Read(r.ReadContext, r.Buffer.data() + r.End, r.Buffer.size() - r.End, failed);
    } else {
      r.In->read(r.Buffer.data() + r.End, static_cast<std::streamsize>(r.Buffer.size() - r.End));
      got = static_cast<size_t>(r.In->gcount());
      failed = r.In->bad();
    }
    r.End += got;
    if (got == 0) {
      r.AtEnd = true;
      r.Failed = failed;
    }
  }
}

int Peek(CsvReader& r) {
  if (r.Pos == r.End) Fill(r, 1);
  return r.Pos == r.End ? kEnd : static_cast<unsigned char>(r.Buffer[r.Pos]);
}

// Consumes a line break that starts at Pos (CR, LF or CRLF).
void TakeLineEnd(CsvReader& r, int c, std::string* Keep) {
  ++r.Pos;
  if (Keep) Keep->push_back(static_cast<char>(c));
  if (c == '\r' && Peek(r) == '\n') {
    ++r.Pos;
    if (Keep) Keep->push_back('\n');
  }
  ++r.Line;
  r.Column = 1;
}

struct RowState {
  CsvField* Field;  // null when the field is counted only
  bool Bad;         // an invalid UTF-8 sequence was met
  long BadLine;
  long BadColumn;
};

void Keep(CsvReader& r, RowState& s, const char* bytes, size_t n) {
  if (!s.Field) return;
  std::string& text = s.Field->Kept;
  if (text.size() + n > r.MaxFieldBytes) {
    s.Field->Cut = true;
    n = r.MaxFieldBytes - text.size();
  }
  text.append(bytes, n);
}

// Takes one character of field text at Pos (not a line break, not a quote).
void TakeChar(CsvReader& r, RowState& s) {
  const auto c = static_cast<unsigned char>(r.Buffer[r.Pos]);
  size_t len = 1;
  if (c >= 0x80) {
    Fill(r, 4);
    char32_t decoded;
    len = DecodeUtf8(std::string_view(r.Buffer.data() + r.Pos, r.End - r.Pos), 0, decoded);
    if (len == 0) {
      if (!s.Bad) {
        s.Bad = true;
        s.BadLine = r.Line;
        s.BadColumn = r.Column;
      }
      len = 1;
    }
  }
  Keep(r, s, r.Buffer.data() + r.Pos, len);
  r.Pos += len;
  ++r.Column;
}

// The bytes that end a run of plain characters: the start of a multi-byte character, a
// quote and a line break, and (outside quotes) the separator.
struct RunStops {
  bool Stop[256];
};
constexpr RunStops MakeRunStops() {
  RunStops t{};
  for (int c = 0; c < 256; ++c) t.Stop[c] = c >= 0x80 || c == '"' || c == '\r' || c == '\n';
  return t;
}
constexpr RunStops kRunStops = MakeRunStops();

bool StopsRun(char c, bool quoted, char separator) {
  return kRunStops.Stop[static_cast<unsigned char>(c)] || (!quoted && c == separator);
}

// Runs of plain characters are kept in one piece.
void TakeRun(CsvReader& r, RowState& s, bool Quoted) {
  const char* p = r.Buffer.data() + r.Pos;
  const char* end = r.Buffer.data() + r.End;
  const char* q = p;
  while (q < end && !StopsRun(*q, Quoted, r.Separator)) ++q;
  if (q == p) {
    TakeChar(r, s);
    return;
  }
  Keep(r, s, p, static_cast<size_t>(q - p));
  r.Column += q - p;
  r.Pos += static_cast<size_t>(q - p);
}

void SkipRestOfLine(CsvReader& r) {
  for (int c = Peek(r); c != kEnd; c = Peek(r)) {
    if (c == '\r' || c == '\n') {
      TakeLineEnd(r, c, nullptr);
      return;
    }
    ++r.Pos;
  }
}

CsvStatus Fail(CsvError& e, long line, long column, const char* message) {
  e.Line = line;
  e.Column = column;
  e.Message = message;
  return CsvStatus::Error;
}

// Reported once; the input then ends.
CsvStatus ReadFailure(CsvReader& r, CsvError& e) {
  r.Failed = false;
  r.Pos = r.End;
  return Fail(e, r.Line, r.Column, "the input could not be read");
}

// Where the run of plain characters from p (before stop) ends, eight bytes at a time.
const char* PlainRunEnd(const char* p, const char* stop, bool quoted, char separator) {
  for (; p + 8 <= stop; p += 8) {
    const uint64_t w = LoadWord(p);
    uint64_t marks =
        (w & kByteHighs) | BytesEqual(w, '"') | BytesEqual(w, '\r') | BytesEqual(w, '\n');
    if (!quoted) marks |= BytesEqual(w, separator);
    if (marks != 0) return p + FirstMarked(marks);
  }
  while (p < stop && !StopsRun(*p, quoted, separator)) ++p;
  return p;
}

#if defined(__SSE2__)
// The common line, sixteen bytes at a time: no quote, no CR but the one before its LF, all
// in the buffer, within the limits; its bytes above 0x7F (if any) valid UTF-8. Its fields
// run from separator to separator. Anything else is left to the readers below.
bool TakeSimpleLine(CsvReader& r, CsvRow& Row) {
  const char* start = r.Buffer.data() + r.Pos;
  const char* end = r.Buffer.data() + r.End;
  const __m128i sep = _mm_set1_epi8(r.Separator);
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i space = _mm_set1_epi8(' ');
  const __m128i del = _mm_set1_epi8(0x7F);
  size_t count = 0;
  bool wide = false;  // a byte above 0x7F: columns are counted in characters
  bool printable = true;
  const char* from = start;
  auto add = [&](const char* to) {
    if (Row.Fields.size() <= count) Row.Fields.emplace_back();
    CsvField& f = Row.Fields[count++];
    f.Text = std::string_view(from, static_cast<size_t>(to - from));
    f.Line = r.Line;
    f.Column = static_cast<long>(from - start);  // a byte count until the line is known
    f.Cut = false;
    f.Quoted = false;
  };
  for (const char* p = start;; p += 16) {
    if (end - p < 16) return false;
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const auto nl = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)));
    const unsigned before = nl == 0 ? 0xFFFFu : (nl & (0u - nl)) - 1;  // the bytes before it
    auto seps = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, sep))) & before;
    const auto crs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr))) & before;
    const auto quotes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, quote)));
    if ((quotes & before) != 0 || (crs & ~(nl >> 1)) != 0) return false;
    wide = wide || (static_cast<unsigned>(_mm_movemask_epi8(v)) & before) != 0;
    // Below a blank (and, compared as signed, above 0x7F) or DEL, not counting the
    // separators (a tab may be one) and the CR before the line's end, which no field holds.
    const auto odd = static_cast<unsigned>(_mm_movemask_epi8(
                         _mm_or_si128(_mm_cmplt_epi8(v, space), _mm_cmpeq_epi8(v, del)))) &
                     before & ~seps & ~crs;
    printable = printable && odd == 0;
    for (; seps != 0; seps &= seps - 1) {
      if (count + 1 >= r.MaxFields) return false;
      const char* at = p + __builtin_ctz(seps);
      if (static_cast<size_t>(at - from) > r.MaxFieldBytes) return false;
      add(at);
      from = at + 1;
    }
    if (nl == 0) continue;
    const char* line = p + __builtin_ctz(nl);
    const char* stop = crs != 0 ? line - 1 : line;
    if (static_cast<size_t>(stop - from) > r.MaxFieldBytes) return false;
    if (wide && InvalidUtf8Position(std::string_view(start, static_cast<size_t>(stop - start))))
      return false;
    add(stop);
    // Columns: bytes, or with wide characters the characters before each field.
    size_t chars = 0;
    const char* counted = start;
    for (size_t i = 0; i < count; ++i) {
      CsvField& f = Row.Fields[i];
      if (wide) {
        for (const char* q = counted; q < f.Text.data(); ++q)
          chars += (static_cast<unsigned char>(*q) & 0xC0) != 0x80;
        counted = f.Text.data();
        f.Column = r.Column + static_cast<long>(chars);
      } else {
        f.Column += r.Column;
      }
    }
    Row.Count = count;
    Row.Printable = printable;
    r.Pos += static_cast<size_t>(line + 1 - start);
    ++r.Line;
    r.Column = 1;
    return true;
  }
}
#else
bool TakeSimpleLine(CsvReader&, CsvRow&) {
  return false;
}
#endif

// A whole line already in the buffer whose fields are plain ASCII, each unquoted or quoted
// without quotes inside, is split in one pass; it reads as the byte-at-a-time reader would
// read it. Anything else (another byte, a doubled or stray quote, a line break inside
// quotes, a field past the limits, a line not yet all in the buffer) is left to that reader.
bool TakePlainLine(CsvReader& r, CsvRow& Row) {
  const char* start = r.Buffer.data() + r.Pos;
  const char* end = r.Buffer.data() + r.End;
  const auto* nl =
      static_cast<const char*>(std::memchr(start, '\n', static_cast<size_t>(end - start)));
  if (nl == nullptr) return false;
  const char* stop = nl > start && nl[-1] == '\r' ? nl - 1 : nl;
  size_t count = 0;
  for (const char* p = start;;) {
    if (count == r.MaxFields) return false;
    const bool quoted = p < stop && *p == '"';
    const char* from = quoted ? p + 1 : p;
    const char* q = PlainRunEnd(from, stop, quoted, r.Separator);
    if (quoted && (q == stop || *q != '"')) return false;
    const char* after = quoted ? q + 1 : q;
    if (after < stop && *after != r.Separator)
      return false;  // a quote, a CR, a byte above 0x7F, ...
    if (static_cast<size_t>(q - from) > r.MaxFieldBytes) return false;
    if (Row.Fields.size() <= count) Row.Fields.emplace_back();
    CsvField& f = Row.Fields[count++];
    f.Text = std::string_view(from, static_cast<size_t>(q - from));
    f.Line = r.Line;
    f.Column = r.Column + (p - start);
    f.Cut = false;
    f.Quoted = quoted;
    if (after == stop) break;
    p = after + 1;
  }
  Row.Count = count;
  r.Pos += static_cast<size_t>(nl + 1 - start);
  ++r.Line;
  r.Column = 1;
  return true;
}

bool NeedsQuotes(std::string_view f) {
  for (const char c : f)
    if (CsvByteNeedsQuotes(c)) return true;
  return false;
}

// The byte order mark, once, before the first row.
void Start(CsvReader& r) {
  if (r.Started) return;
  r.Started = true;
  Fill(r, CsvByteOrderMark.size());
  if (std::string_view(r.Buffer.data() + r.Pos, r.End - r.Pos).starts_with(CsvByteOrderMark)) {
    r.Pos += CsvByteOrderMark.size();
    r.HadByteOrderMark = true;
  }
}

}  // namespace

void CsvOpen(CsvReader& Reader, std::istream& In) {
  CsvReader fresh;
  fresh.In = &In;
  fresh.MaxFieldBytes = Reader.MaxFieldBytes;
  fresh.MaxFields = Reader.MaxFields;
  fresh.Separator = Reader.Separator;
  fresh.Read = Reader.Read;
  fresh.ReadContext = Reader.ReadContext;
  Reader = std::move(fresh);
}

std::string_view CsvFirstLine(CsvReader& r) {
  Start(r);
  Fill(r, kBufferSize);
  const std::string_view ahead(r.Buffer.data() + r.Pos, r.End - r.Pos);
  std::string_view line = ahead.substr(0, ahead.find('\n'));
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

char CsvSniffSeparator(std::string_view Line, bool (*Known)(std::string_view Name)) {
  char best = ',';
  size_t bestKnown = 0, bestFields = 0;
  for (const char sep : {',', ';', '\t'}) {
    size_t known = 0, fields = 0;
    std::string name;
    bool quoted = false;
    for (size_t i = 0; i <= Line.size(); ++i) {
      const char c = i < Line.size() ? Line[i] : sep;
      if (quoted) {
        if (c == '"' && i + 1 < Line.size() && Line[i + 1] == '"') {
          name += '"';
          ++i;
        } else if (c == '"') {
          quoted = false;
        } else {
          name += c;
        }
      } else if (c == '"') {
        quoted = true;
      } else if (c == sep) {
        ++fields;
        if (Known(name)) ++known;
        name.clear();
      } else {
        name += c;
      }
    }
    if (known > bestKnown || (known == bestKnown && fields > bestFields)) {
      best = sep;
      bestKnown = known;
      bestFields = fields;
    }
  }
  return best;
}

namespace {

bool IsSeparatorOrEnd(int c, char separator) {
  return c == separator || c == '\r' || c == '\n' || c == kEnd;
}

}  // namespace

CsvStatus CsvReadRow(CsvReader& r, CsvRow& Row, CsvError& Error) {
  Start(r);
  Row.Line = r.Line;
  Row.Count = 0;
  Row.Printable = false;
  if (Peek(r) == kEnd) return r.Failed ? ReadFailure(r, Error) : CsvStatus::End;
  if (!r.Failed && (TakeSimpleLine(r, Row) || TakePlainLine(r, Row))) return CsvStatus::Row;

  RowState s{nullptr, false, 0, 0};
  for (;;) {
    // One field.
    if (Row.Count < r.MaxFields) {
      if (Row.Fields.size() <= Row.Count) Row.Fields.emplace_back();
      s.Field = &Row.Fields[Row.Count];
      s.Field->Kept.clear();
      s.Field->Line = r.Line;
      s.Field->Column = r.Column;
      s.Field->Cut = false;
      s.Field->Quoted = false;
    } else {
      s.Field = nullptr;
    }
    ++Row.Count;
    int c = Peek(r);
    if (c == '"') {
      if (s.Field) s.Field->Quoted = true;
      const long openLine = r.Line;
      const long openColumn = r.Column;
      ++r.Pos;
      ++r.Column;
      for (;;) {
        c = Peek(r);
        if (c == kEnd) {
          if (r.Failed) return ReadFailure(r, Error);
          return Fail(Error, openLine, openColumn, "a quote is never closed");
        }
        if (c == '"') {
          ++r.Pos;
          ++r.Column;
          if (Peek(r) != '"') break;
          Keep(r, s, "\"", 1);
          ++r.Pos;
          ++r.Column;
        } else if (c == '\r' || c == '\n') {
          std::string lineEnd;
          TakeLineEnd(r, c, &lineEnd);
          Keep(r, s, lineEnd.data(), lineEnd.size());
        } else {
          TakeRun(r, s, true);
        }
      }
      c = Peek(r);
      if (!IsSeparatorOrEnd(c, r.Separator)) {
        const long line = r.Line;
        const long column = r.Column;
        SkipRestOfLine(r);
        return Fail(Error, line, column, "text after the closing quote of a field");
      }
    } else {
      for (c = Peek(r); !IsSeparatorOrEnd(c, r.Separator); c = Peek(r)) {
        if (c == '"') {
          const long line = r.Line;
          const long column = r.Column;
          SkipRestOfLine(r);
          return Fail(Error, line, column, "a quote inside a field that does not start with one");
        }
        TakeRun(r, s, false);
      }
    }
    if (c == r.Separator) {
      ++r.Pos;
      ++r.Column;
      continue;
    }
    if (c != kEnd) TakeLineEnd(r, c, nullptr);
    break;
  }
  if (r.Failed) return ReadFailure(r, Error);
  if (s.Bad) return Fail(Error, s.BadLine, s.BadColumn, "not valid UTF-8");
  // The fields are whole and the vector done growing: each text is what it kept.
  for (size_t i = 0; i < Row.Count && i < Row.Fields.size(); ++i)
    Row.Fields[i].Text = Row.Fields[i].Kept;
  return CsvStatus::Row;
}

char* CsvWriteField(char* p, std::string_view Text, bool Quote, bool Inert) {
  if (Quote) *p++ = '"';
  if (Inert) *p++ = '\'';
  if (Quote) {
    for (const char c : Text) {
      if (c == '"') *p++ = '"';
      *p++ = c;
    }
    *p++ = '"';
  } else {
    std::memcpy(p, Text.data(), Text.size());
    p += Text.size();
  }
  return p;
}

bool CsvNeedsGuard(std::string_view Text) {
  size_t i = 0;
  while (i < Text.size() && Text[i] == '\'') ++i;
  const size_t blanks = Text.find_first_not_of(' ', i);
  if (blanks == std::string_view::npos) return false;
  // Apostrophes in front count as guards of what follows them.
  return CsvFormulaStart(Text[blanks]);
}

std::string_view CsvUnguard(std::string_view Text) {
  if (!Text.empty() && Text[0] == '\'' && CsvNeedsGuard(Text.substr(1))) Text.remove_prefix(1);
  return Text;
}

char* CsvWriteLineEnd(char* p, const CsvStyle& Style) {
  if (Style.Crlf) *p++ = '\r';
  *p++ = '\n';
  return p;
}

void CsvAppendRow(std::string& Out, const std::string_view* Fields, size_t Count,
                  const CsvStyle& Style, uint64_t Numbers) {
  // Room for the worst case (every character a quote, doubled), then plain stores.
  size_t worst = Count + 2;
  for (size_t i = 0; i < Count; ++i) worst += 2 * Fields[i].size() + 3;
  const size_t start = Out.size();
  Out.resize(start + worst);
  char* p = Out.data() + start;
  for (size_t i = 0; i < Count; ++i) {
    if (i > 0) *p++ = ',';
    const std::string_view f = Fields[i];
    const bool number = i < 64 && ((Numbers >> i) & 1) != 0;
    p = CsvWriteField(p, f, NeedsQuotes(f), Style.Excel && !number && CsvNeedsGuard(f));
  }
  p = CsvWriteLineEnd(p, Style);
  Out.resize(static_cast<size_t>(p - Out.data()));
}
