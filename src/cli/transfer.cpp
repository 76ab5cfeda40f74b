#include "cli/transfer.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "cli/class_fields.h"
#include "codec/csv.h"
#include "codec/text_codec.h"
#include "domain/course_list.h"
#include "domain/float48_text.h"

namespace {

constexpr size_t kBlock = 1 << 20;
constexpr std::string_view kJsonFormatName = "grades";
constexpr uint64_t kJsonVersion = 1;

struct Output {
  std::string Buffer;
  ByteSink Sink;
  void* Context;

  void FlushIfFull() {
    if (Buffer.size() >= kBlock) Flush();
  }
  void Flush() {
    if (!Buffer.empty()) Sink(Buffer.data(), Buffer.size(), Context);
    Buffer.clear();
  }
};

void AppendJsonString(std::string& out, std::string_view s) {
  out.push_back('"');
  for (const char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (u < 0x20) {
      static const char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out.push_back(kHex[u >> 4]);
      out.push_back(kHex[u & 15]);
    } else {
      out.push_back(c);
    }
  }
  out.push_back('"');
}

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
  if (PlainText(b, text) && !(b.Excel && !bytes.empty() && CsvFormulaStart(bytes[0]))) {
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
  const bool inert = b.Excel && p != start && CsvFormulaStart(*start);
  if (!quote && !inert) return p;
  char glyphs[N * MaxGlyphBytes];
  const auto size = static_cast<size_t>(p - start);
  std::memcpy(glyphs, start, size);
  return CsvWriteField(start, std::string_view(glyphs, size), quote, inert);
}

// Room for the longest row: every text character a glyph of 3 bytes and every byte a
// doubled quote, the course number, commas, line end.
constexpr size_t kRowRoom = 1024;

void ExportCsv(const CourseRecord* rec, const ExportStyle& style, Output& out) {
  const CsvStyle csv{style.Excel, style.Excel};
  if (style.Excel) out.Buffer.append(CsvByteOrderMark);
  CsvAppendRow(out.Buffer, ClassFieldNames, ClassFieldCount, csv);
  const CsvBlock b = MakeCsvBlock(style.Excel);
  std::vector<char> block(kBlock + kRowRoom);
  std::memcpy(block.data(), out.Buffer.data(), out.Buffer.size());
  char* p = block.data() + out.Buffer.size();
  out.Buffer.clear();
  const char* full = block.data() + kBlock;
  for (; rec != nullptr; rec = NextCourse(rec)) {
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

void ExportJson(const CourseRecord* rec, Output& out) {
  out.Buffer += "{\"format\":";
  AppendJsonString(out.Buffer, kJsonFormatName);
  out.Buffer += ",\"version\":" + std::to_string(kJsonVersion) + ",\"classes\":[";
  std::string text;
  for (bool first = true; rec != nullptr; rec = NextCourse(rec), first = false) {
    out.Buffer += first ? "\n{" : ",\n{";
    for (int f = 0; f < ClassFieldCount; ++f) {
      if (f > 0) out.Buffer.push_back(',');
      AppendJsonString(out.Buffer, ClassFieldNames[f]);
      out.Buffer.push_back(':');
      text.clear();
      AppendClassField(text, *rec, f);
      if (f == FieldCourseNumber) {
        out.Buffer += text;  // a JSON number as it stands
      } else {
        AppendJsonString(out.Buffer, text);
      }
    }
    out.Buffer.push_back('}');
    out.FlushIfFull();
  }
  out.Buffer += "\n]}\n";
}

// --- Import.

struct Importer {
  ProblemReport Report;
  void* Context;
  ImportOutcome Outcome{0, 0, nullptr};
  CourseRecord Scratch{};

  void Problem(long line, long column, std::string field, std::string message) {
    ++Outcome.Problems;
    Report(ImportProblem{line, column, std::move(field), std::move(message)}, Context);
  }
  void StartClass() { std::memset(&Scratch, 0, sizeof Scratch); }
  // The class in Scratch is checked; it joins the list while the input is still clean.
  void AddClass() {
    ++Outcome.Classes;
    if (Outcome.Problems != 0) return;
    CourseRecord* rec = NewCourseRecord();
    std::memcpy(rec, &Scratch, sizeof Scratch);
    AddCourse(rec);
    if (Outcome.First == nullptr) Outcome.First = rec;
  }
};

// The column of the Position-th character of a field's text in its line.
long ColumnOf(const CsvField& field, size_t position) {
  long column = field.Column + (field.Quoted ? 1 : 0);
  size_t i = 0;
  for (size_t n = 1; n < position && i < field.Text.size(); ++n) {
    char32_t c;
    const size_t len = DecodeUtf8(field.Text, i, c);
    column += field.Quoted && field.Text[i] == '"' ? 2 : 1;
    i += len == 0 ? 1 : len;
  }
  return column;
}

bool IsBlankLine(const CsvRow& row) {
  return row.Count == 1 && row.Fields[0].Text.empty() && !row.Fields[0].Quoted;
}

void ImportCsv(std::istream& in, Importer& im) {
  CsvReader reader;
  reader.MaxFieldBytes = 256;  // far beyond the longest field's UTF-8
  reader.MaxFields = 64;
  CsvOpen(reader, in);
  CsvRow row;
  CsvError error;
  CsvStatus st = CsvReadRow(reader, row, error);
  if (st == CsvStatus::End) return im.Problem(0, 0, "", "no header row");
  if (st == CsvStatus::Error) return im.Problem(error.Line, error.Column, "", error.Message);
  std::vector<std::string_view> names;
  for (size_t i = 0; i < row.Count && i < row.Fields.size(); ++i)
    names.push_back(row.Fields[i].Text);
  int columns[ClassFieldCount];
  std::vector<HeaderProblem> headerProblems;
  if (!MapClassHeader(names, columns, headerProblems)) {
    for (const HeaderProblem& p : headerProblems)
      im.Problem(row.Line, p.Column == 0 ? 0 : row.Fields[p.Column - 1].Column, "", p.Message);
    return;
  }
  const size_t width = names.size();
  for (;;) {
    st = CsvReadRow(reader, row, error);
    if (st == CsvStatus::End) return;
    if (st == CsvStatus::Error) {
      im.Problem(error.Line, error.Column, "", error.Message);
      continue;
    }
    if (IsBlankLine(row)) continue;
    if (row.Count != width) {
      im.Problem(row.Line, 0, "",
                 std::to_string(row.Count) + (row.Count == 1 ? " field" : " fields") +
                     " where the header has " + std::to_string(width));
      continue;
    }
    im.StartClass();
    bool good = true;
    for (int f = 0; f < ClassFieldCount; ++f) {
      const CsvField& field = row.Fields[static_cast<size_t>(columns[f])];
      FieldProblem p;
      if (!SetClassField(im.Scratch, f, field.Text, p, field.Cut)) {
        good = false;
        im.Problem(field.Line, p.Position == 0 ? field.Column : ColumnOf(field, p.Position),
                   std::string(ClassFieldNames[f]), p.Message);
      }
    }
    if (good) im.AddClass();
  }
}

// JSON input through nlohmann's SAX parser, from a stream in blocks, counting lines and
// columns for the messages.
struct JsonSource {
  std::istream* In;
  std::vector<char> Buffer = std::vector<char>(kBlock);
  size_t Pos = 0;
  size_t End = 0;
  bool AtEnd = false;
  long Line = 1;
  long Column = 0;  // of the last character handed out

  bool Ready() {
    if (Pos < End) return true;
    if (AtEnd) return false;
    In->read(Buffer.data(), static_cast<std::streamsize>(Buffer.size()));
    End = static_cast<size_t>(In->gcount());
    Pos = 0;
    if (End == 0) AtEnd = true;
    return End != 0;
  }
};

struct JsonIterator {
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  JsonSource* Source;  // null: the end

  reference operator*() const { return Source->Buffer[Source->Pos]; }
  JsonIterator& operator++() {
    JsonSource& s = *Source;
    const char c = s.Buffer[s.Pos++];
    if (c == '\n') {
      ++s.Line;
      s.Column = 0;
    } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      ++s.Column;
    }
    return *this;
  }
  friend bool operator==(const JsonIterator& a, const JsonIterator& b) {
    const bool aEnd = a.Source == nullptr || !a.Source->Ready();
    const bool bEnd = b.Source == nullptr || !b.Source->Ready();
    return aEnd == bEnd;
  }
};

struct JsonImport {
  Importer& Im;
  JsonSource& Source;
  enum class At { Start, Top, Classes, Class, Done } Where = At::Start;
  int Key = -1;          // the field whose value comes next, in a class
  std::string TopKey{};  // the key whose value comes next, at the top
  bool Seen[ClassFieldCount] = {};
  bool Good = true;
  bool HaveVersion = false;
  bool HaveClasses = false;

  bool Stop(const std::string& message) {
    Im.Problem(Source.Line, Source.Column, "", message);
    return false;
  }
  bool Value(std::string_view text, bool isString, const char* kind) {
    if (Where == At::Class) {
      if (!isString && Key != FieldCourseNumber)
        return Stop(std::string("\"") + std::string(ClassFieldNames[Key]) + "\" must be a string");
      FieldProblem p;
      if (!SetClassField(Im.Scratch, Key, text, p)) {
        Good = false;
        Im.Problem(Source.Line, 0, std::string(ClassFieldNames[Key]), p.Message);
      }
      return true;
    }
    if (Where == At::Top && TopKey == "format") {
      if (isString && text == kJsonFormatName) return true;
      return Stop("\"format\" is not \"grades\"");
    }
    if (Where == At::Top && TopKey == "version") {
      HaveVersion = true;
      if (!isString && text == std::to_string(kJsonVersion)) return true;
      return Stop("\"version\" " + PrintableForMessage(text) + " is not 1");
    }
    return Stop(std::string("unexpected ") + kind);
  }

  // nlohmann's SAX interface.
  bool null() { return Stop("unexpected null"); }
  bool boolean(bool) { return Stop("unexpected true or false"); }
  bool number_integer(nlohmann::json::number_integer_t v) {
    return Value(std::to_string(v), false, "number");
  }
  bool number_unsigned(nlohmann::json::number_unsigned_t v) {
    return Value(std::to_string(v), false, "number");
  }
  bool number_float(nlohmann::json::number_float_t, const std::string& text) {
    return Value(text, false, "number");
  }
  bool string(std::string& s) { return Value(s, true, "string"); }
  bool binary(nlohmann::json::binary_t&) { return Stop("unexpected binary value"); }
  bool start_object(std::size_t) {
    if (Where == At::Start) {
      Where = At::Top;
      return true;
    }
    if (Where == At::Classes) {
      Where = At::Class;
      Im.StartClass();
      for (bool& s : Seen) s = false;
      Good = true;
      return true;
    }
    return Stop("unexpected object");
  }
  bool key(std::string& k) {
    if (Where == At::Top) {
      if (k != "format" && k != "version" && k != "classes")
        return Stop("unknown key \"" + PrintableForMessage(k) + "\"");
      TopKey = k;
      return true;
    }
    Key = ClassFieldByName(k);
    if (Key < 0) return Stop("unknown key \"" + PrintableForMessage(k) + "\" in a class");
    if (Seen[Key]) return Stop("\"" + k + "\" appears twice in a class");
    Seen[Key] = true;
    return true;
  }
  bool end_object() {
    if (Where == At::Class) {
      Where = At::Classes;
      for (int f = 0; f < ClassFieldCount; ++f) {
        if (!Seen[f]) {
          Good = false;
          Im.Problem(Source.Line, 0, std::string(ClassFieldNames[f]), "missing from the class");
        }
      }
      if (Good) Im.AddClass();
      return true;
    }
    Where = At::Done;
    if (!HaveVersion) return Stop("no \"version\"");
    if (!HaveClasses) return Stop("no \"classes\"");
    return true;
  }
  bool start_array(std::size_t) {
    if (Where == At::Top && TopKey == "classes" && !HaveClasses) {
      HaveClasses = true;
      Where = At::Classes;
      return true;
    }
    return Stop("unexpected array");
  }
  bool end_array() {
    Where = At::Top;
    TopKey.clear();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception& e) {
    // nlohmann's text after its own position: "... column 5: syntax error ..."
    std::string_view what = e.what();
    const size_t colon = what.find(": ");
    if (colon != std::string_view::npos) what.remove_prefix(colon + 2);
    Im.Problem(Source.Line, Source.Column, "", PrintableForMessage(what, 200));
    return false;
  }
};

void ImportJson(std::istream& in, Importer& im) {
  JsonSource source{&in};
  JsonImport sax{im, source};
  nlohmann::json::sax_parse(JsonIterator{&source}, JsonIterator{nullptr}, &sax);
}

void NoProblemReport(const ImportProblem&, void*) {}

}  // namespace

void StreamSink(const char* Bytes, size_t Size, void* Context) {
  std::fwrite(Bytes, 1, Size, static_cast<std::FILE*>(Context));
}

void ExportClasses(const CourseRecord* First, const ExportStyle& Style, ByteSink Sink,
                   void* Context) {
  Output out{std::string(), Sink, Context};
  if (Style.Format == TransferFormat::Json) {
    out.Buffer.reserve(kBlock + 4096);
    ExportJson(First, out);
  } else {
    ExportCsv(First, Style, out);
  }
  out.Flush();
}

void ExportCourseList(const ExportStyle& Style, ByteSink Sink, void* Context) {
  ExportClasses(CourseListEmpty() ? nullptr : Head(), Style, Sink, Context);
}

ImportOutcome ImportClasses(std::istream& In, TransferFormat Format, ProblemReport Report,
                            void* Context) {
  Importer im{Report ? Report : NoProblemReport, Context};
  if (Format == TransferFormat::Json) {
    ImportJson(In, im);
  } else {
    ImportCsv(In, im);
  }
  if (In.bad()) im.Problem(0, 0, "", "the input could not be read");
  return im.Outcome;
}

std::string DescribeProblem(const ImportProblem& p) {
  std::string out;
  if (p.Line > 0) out = "line " + std::to_string(p.Line);
  if (p.Line > 0 && p.Column > 0) out += ", column " + std::to_string(p.Column);
  if (!p.Field.empty()) out += (out.empty() ? "(" : " (") + p.Field + ")";
  return (out.empty() ? "" : out + ": ") + p.Message;
}
