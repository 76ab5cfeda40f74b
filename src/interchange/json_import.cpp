// Classes read from JSON in the export's form, through nlohmann's SAX parser.
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/escaped_text.h"
#include "codec/text_codec.h"
#include "domain/course_number_rule.h"
#include "interchange/course_fields.h"
#include "interchange/course_key.h"
#include "interchange/transfer_formats.h"

namespace {

// The longest text a valid document holds is a course name of 40 glyphs, each at most an
// escape of 6 characters; a longer one is refused as it is read.
constexpr size_t kMaxTextBytes = 1024;

// What the source stops the input for, before the parser would hold it: the parser then
// meets the end of its input, and the message is the source's.
enum class JsonFault { None, Nul, LongNumber, LongText };

// JSON input through nlohmann's SAX parser from one contiguous buffer, the whole input.
// Before the parse one scan finds what must stop the input before the parser holds it: a
// NUL byte (which the parser would take for a character of its own), a number longer than
// any course number and a text longer than any field; the parser then meets the end of
// its input just behind it, and the message is the source's. So what the parser and the
// conversion of numbers hold and cost stays small whatever the input. Lines and columns
// are worked out from the place only when a message needs them.
struct JsonSource {
  const char* Begin;
  const char* Pos;
  const char* End;  // the input's end, or just behind its first fault
  JsonFault Fault = JsonFault::None;
  // The place up to which lines were counted last, and the line there.
  const char* Counted;
  long CountedLine = 1;

  // The line of the last character handed out.
  long Line() {
    if (Pos < Counted) {
      Counted = Begin;
      CountedLine = 1;
    }
    for (const char* p = Counted;;) {
      p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(Pos - p)));
      if (p == nullptr) break;
      ++CountedLine;
      ++p;
    }
    Counted = Pos;
    return CountedLine;
  }
  // Its column, in characters; 0 just behind a line break.
  long Column() const {
    const char* p = Pos;
    long column = 0;
    while (p > Begin && p[-1] != '\n') {
      --p;
      if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80) ++column;
    }
    return column;
  }
  // True when the parse has reached the place of the fault.
  bool AtFault() const { return Fault != JsonFault::None && Pos == End; }
};

// The first fault of the text, or None; At is just behind the character that makes it.
JsonFault FindFault(const char* begin, const char* end, const char*& at) {
  const auto* nul =
      static_cast<const char*>(std::memchr(begin, 0, static_cast<size_t>(end - begin)));
  const char* stop = nul != nullptr ? nul : end;
  size_t run = 0;  // characters of the number being read
  for (const char* p = begin; p < stop;) {
    const char c = *p;
    if (c == '"') {
      // A text: to its closing quote, which no odd number of backslashes stands before.
      const char* q = p + 1;
      for (;;) {
        q = static_cast<const char*>(std::memchr(q, '"', static_cast<size_t>(stop - q)));
        if (q == nullptr) break;
        size_t slashes = 0;
        while (q - slashes > p + 1 && q[-1 - static_cast<long>(slashes)] == '\\') ++slashes;
        if (slashes % 2 == 0) break;
        ++q;
      }
      // The characters behind the opening quote, the closing one included.
      const size_t length = static_cast<size_t>((q == nullptr ? stop - 1 : q) - p);
      if (length > kMaxTextBytes) {
        at = p + kMaxTextBytes + 2;
        return JsonFault::LongText;
      }
      if (q == nullptr) break;
      p = q + 1;
      run = 0;
      continue;
    }
    if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E') {
      if (++run > MaxCourseNumberText) {
        at = p + 1;
        return JsonFault::LongNumber;
      }
    } else {
      run = 0;
    }
    ++p;
  }
  if (nul != nullptr) {
    at = nul + 1;
    return JsonFault::Nul;
  }
  return JsonFault::None;
}

struct JsonIterator {
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  JsonSource* Source;
  bool IsEnd;

  reference operator*() const { return *Source->Pos; }
  JsonIterator& operator++() {
    ++Source->Pos;
    return *this;
  }
  friend bool operator==(const JsonIterator& a, const JsonIterator& b) {
    if (a.IsEnd == b.IsEnd) return true;
    const JsonSource& s = *(a.IsEnd ? b.Source : a.Source);
    return s.Pos == s.End;
  }
};

struct JsonImport {
  Importer& Im;
  JsonSource& Source;
  enum class At { Start, Top, Classes, Class, Done } Where = At::Start;
  int Key = -1;          // the field whose value comes next, in a class
  std::string TopKey{};  // the key whose value comes next, at the top
  bool Seen[CourseFieldCount] = {};
  bool Good = true;
  bool HaveVersion = false;
  bool HaveClasses = false;

  bool Stop(const std::string& message) {
    Im.Problem(Source.Line(), Source.Column(), "", message);
    return false;
  }
  bool Value(std::string_view text, bool isString, const char* kind) {
    // The source cut the value short; the reason is its own.
    if (Source.AtFault()) return false;
    if (Where == At::Class) {
      if (!isString && Key != FieldCourseNumber)
        return Stop(std::string("\"") + std::string(CourseFieldNames[Key]) + "\" must be a string");
      if (SetPlainCourseText(Im.Scratch, Key, text)) {
        Im.Given |= 1u << Key;
        return true;
      }
      FieldProblem p;
      const long line = Source.Line();  // for a note or a problem
      if (!Im.SetField(Key, text, p, line)) {
        Good = false;
        Im.FieldProblemAt(line, 0, Key, p);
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
      return Stop("\"version\" must be the number 1, not " +
                  (isString ? "the text \"" + CutForMessage(text) + "\"" : CutForMessage(text)) +
                  (isString ? "" : " (this program reads version 1)"));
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
      Im.StartCourse();
      for (bool& s : Seen) s = false;
      Good = true;
      return true;
    }
    return Stop("unexpected object");
  }
  bool key(std::string& k) {
    if (Where == At::Top) {
      if (k != "format" && k != "version" && k != "classes")
        return Stop("unknown key \"" + CutForMessage(k) + "\"");
      TopKey = k;
      return true;
    }
    Key = CourseFieldByName(k);
    if (Key < 0) return Stop("unknown key \"" + CutForMessage(k) + "\" in a class");
    if (Seen[Key]) return Stop("\"" + k + "\" appears twice in a class");
    Seen[Key] = true;
    return true;
  }
  bool end_object() {
    if (Where == At::Class) {
      Where = At::Classes;
      for (int f = 0; f < CourseFieldCount; ++f) {
        if (!Seen[f] && !CourseFieldOptional(f)) {
          Good = false;
          Im.Problem(Source.Line(), 0, std::string(CourseFieldNames[f]), "missing from the class");
        }
      }
      if (Good) Im.AddScratchCourse(Source.Line());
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
  bool parse_error(std::size_t, const std::string& token, const nlohmann::json::exception& e) {
    if (Source.AtFault()) return false;  // told once the parse has ended
    const std::string words = ParseErrorWords(token, e);
    Im.Problem(Source.Line(), Source.Column(),
               Where == At::Class && Key >= 0 ? std::string(CourseFieldNames[Key]) : "", words,
               words == "not valid UTF-8" ? ImportHint::Encoding : ImportHint::None);
    return false;
  }

  static std::string FaultWords(JsonFault f) {
    switch (f) {
      case JsonFault::Nul:
        return "a NUL byte, which JSON never holds (written as \\u0000 inside a text)";
      case JsonFault::LongNumber:
        return "a number longer than " + std::to_string(MaxCourseNumberText) +
               " characters, longer than any course number";
      case JsonFault::LongText:
        return "a text longer than " + std::to_string(kMaxTextBytes) +
               " bytes, longer than any field holds";
      case JsonFault::None:
        break;
    }
    return "";
  }

  // The parser's refusal in this program's words: what was read, and what it is not.
  std::string ParseErrorWords(const std::string& token, const nlohmann::json::exception& e) const {
    const std::string_view what = e.what();
    // The parser's token runs from the last thing it understood: what follows that.
    std::string_view last = token;
    if (last.size() > 1 && std::string_view(":,[]{}").find(last.back()) != std::string_view::npos)
      last.remove_suffix(1);
    const size_t cut = last.find_last_of(":,[]{}");
    if (cut != std::string_view::npos && cut + 1 < last.size()) last.remove_prefix(cut + 1);
    while (!last.empty() && (last.front() == ' ' || last.front() == '\n')) last.remove_prefix(1);
    const std::string read = "\"" + CutForMessage(last) + "\"";
    auto has = [&](const char* words) { return what.find(words) != std::string_view::npos; };
    if (e.id == 406 || has("number overflow")) {
      if (Where == At::Class && Key == FieldCourseNumber) {
        std::string reason;
        Float48 ignored;
        ParseCourseNumber(last, ignored, reason);
        return reason;
      }
      return "the number " + read + " is too large";
    }
    if (has("unexpected end of input") || token.empty())
      return "the document ends before it is complete";
    if (has("expected end of input")) return "more follows the end of the document: " + read;
    if (has("control character")) return "a control character inside a text must be escaped";
    if (has("ill-formed UTF-8") || has("invalid UTF-8")) return "not valid UTF-8";
    if (has("surrogate")) return "a \\u escape of half a character without its other half";
    if (has("invalid number")) return read + " is not a number as JSON writes one";
    if (has("invalid string")) return read + " is not a text as JSON writes one";
    if (has("invalid literal")) return read + " is not JSON (a text needs its quotes)";
    return read + " is not JSON here";
  }
};

}  // namespace

void ImportJson(std::string_view text, Importer& im) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  const char* faultAt = end;
  const JsonFault fault = FindFault(begin, end, faultAt);
  JsonSource source{begin, begin, faultAt, fault, begin};
  JsonImport sax{im, source};
  nlohmann::json::sax_parse(JsonIterator{&source, false}, JsonIterator{&source, true}, &sax);
  // Told after the parse, which met the end the source put at the fault.
  if (source.AtFault())
    im.Problem(source.Line(), source.Column(), "", JsonImport::FaultWords(fault));
}

namespace {

// The quick reader: the document as the export writes it, blanks anywhere between its
// parts. Every step either reads what it expects or gives up (false).
struct QuickJson {
  const char* P;
  const char* End;
  long Line = 1;
  std::string Unescaped{};

  void Blanks() {
    for (; P < End; ++P) {
      const char c = *P;
      if (c == '\n') {
        ++Line;
      } else if (c != ' ' && c != '\t' && c != '\r') {
        return;
      }
    }
  }
  bool Take(char c) {
    Blanks();
    if (P == End || *P != c) return false;
    ++P;
    return true;
  }
  // A text, its escapes undone (\u escapes are left to the full reader); valid UTF-8, no
  // control character, no longer than any field's text.
  bool Text(std::string_view& out) {
    if (!Take('"')) return false;
    const char* from = P;
#if defined(__SSE2__)
    // The usual text, plain ASCII to its closing quote, sixteen bytes at a time.
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i space = _mm_set1_epi8(' ');
    for (const char* p = from; End - p >= 16 && p - from <= static_cast<long>(kMaxTextBytes);
         p += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      // A quote, a backslash, or (compared as signed) a control byte or one above 0x7F.
      const auto marks = static_cast<unsigned>(_mm_movemask_epi8(
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                       _mm_cmplt_epi8(v, space))));
      if (marks == 0) continue;
      const char* at = p + __builtin_ctz(marks);
      if (*at != '"' || static_cast<size_t>(at - from) > kMaxTextBytes) break;
      out = std::string_view(from, static_cast<size_t>(at - from));
      P = at + 1;
      return true;
    }
#endif
    const char* q = P;
    bool escaped = false;
    for (;; ++q) {
      if (q == End || static_cast<size_t>(q - from) > kMaxTextBytes) return false;
      const auto c = static_cast<unsigned char>(*q);
      if (c == '"') break;
      if (c < 0x20) return false;
      if (c == '\\') {
        escaped = true;
        if (++q == End) return false;
      }
    }
    const std::string_view raw(from, static_cast<size_t>(q - from));
    P = q + 1;
    if (InvalidUtf8Position(raw) != 0) return false;
    if (!escaped) {
      out = raw;
      return true;
    }
    Unescaped.clear();
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] != '\\') {
        Unescaped += raw[i];
        continue;
      }
      switch (raw[++i]) {
        case '"':
        case '\\':
        case '/':
          Unescaped += raw[i];
          break;
        case 'b':
          Unescaped += '\b';
          break;
        case 'f':
          Unescaped += '\f';
          break;
        case 'n':
          Unescaped += '\n';
          break;
        case 'r':
          Unescaped += '\r';
          break;
        case 't':
          Unescaped += '\t';
          break;
        default:
          return false;
      }
    }
    out = Unescaped;
    return true;
  }
  // A number as the full reader hands it on: its text as written (an integer without a
  // leading zero, whose digits are the text the full reader makes of its value, or a
  // number with a fraction or an exponent).
  bool Number(std::string_view& out) {
    Blanks();
    const char* from = P;
    auto digits = [&] {
      const char* d = P;
      while (P < End && *P >= '0' && *P <= '9') ++P;
      return static_cast<size_t>(P - d);
    };
    const size_t whole = digits();
    if (whole == 0 || (whole > 1 && *from == '0')) return false;
    if (P < End && *P == '.') {
      ++P;
      if (digits() == 0) return false;
    }
    if (P < End && (*P == 'e' || *P == 'E')) {
      ++P;
      if (P < End && (*P == '+' || *P == '-')) ++P;
      if (digits() == 0) return false;
    }
    const size_t size = static_cast<size_t>(P - from);
    if (size > MaxCourseNumberText) return false;  // longer than any course number
    out = std::string_view(from, size);
    return true;
  }

  bool Class(Importer& im) {
    if (!Take('{')) return false;
    im.StartCourse();
    bool seen[CourseFieldCount] = {};
    if (Take('}')) return false;  // no field: the full reader says which are missing
    for (int next = 0;; ++next) {
      std::string_view name, value;
      if (!Text(name) || !Take(':')) return false;
      // The export's order first.
      const int f = next < CourseFieldCount && CourseFieldNames[next] == name
                        ? next
                        : CourseFieldByName(name);
      if (f < 0 || seen[f]) return false;
      seen[f] = true;
      if (f == FieldCourseNumber ? !Number(value) : !Text(value)) return false;
      FieldProblem p;
      if (!SetPlainCourseText(im.Scratch, f, value)) {
        if (!im.SetField(f, value, p, Line)) return false;
      } else {
        im.Given |= 1u << f;
      }
      if (Take('}')) break;
      if (!Take(',')) return false;
    }
    for (int f = 0; f < CourseFieldCount; ++f)
      if (!seen[f] && !CourseFieldOptional(f)) return false;
    im.AddScratchCourse(Line);
    return im.Outcome.Problems == 0;
  }
};

}  // namespace

bool ImportJsonQuickly(std::string_view text, Importer& im) {
  QuickJson q{text.data(), text.data() + text.size()};
  if (!q.Take('{')) return false;
  bool format = false, version = false, classes = false;
  for (;;) {
    std::string_view key, value;
    if (!q.Text(key) || !q.Take(':')) return false;
    if (key == "format" && !format) {
      if (!q.Text(value) || value != kJsonFormatName) return false;
      format = true;
    } else if (key == "version" && !version) {
      if (!q.Number(value) || value != std::to_string(kJsonVersion)) return false;
      version = true;
    } else if (key == "classes" && !classes) {
      if (!q.Take('[')) return false;
      if (!q.Take(']')) {
        do {
          if (!q.Class(im)) return false;
        } while (q.Take(','));
        if (!q.Take(']')) return false;
      }
      classes = true;
    } else {
      return false;
    }
    if (q.Take('}')) break;
    if (!q.Take(',')) return false;
  }
  q.Blanks();
  return version && classes && q.P == q.End;
}
