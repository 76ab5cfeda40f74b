// Classes read from JSON in the export's form, through nlohmann's SAX parser.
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

// JSON input through nlohmann's SAX parser, from a stream in blocks, counting lines and
// columns for the messages. Each character is looked at as it is handed out, so a NUL
// byte (which the parser would take for the end, ignoring what follows), a number longer
// than any course number and a text longer than any field end the input at once: what
// the parser and the conversion of numbers hold and cost stays small whatever the input.
struct JsonSource {
  std::istream* In;
  std::vector<char> Buffer = std::vector<char>(kBlock);
  size_t Pos = 0;
  size_t End = 0;
  bool AtEnd = false;
  long Line = 1;
  long Column = 0;  // of the last character handed out
  bool InText = false;
  bool Escape = false;
  size_t Run = 0;  // characters of the number or text being read
  JsonFault Fault = JsonFault::None;
  long FaultLine = 0;
  long FaultColumn = 0;

  bool Ready() {
    if (Fault != JsonFault::None) return false;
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
    Look(s, c);
    return *this;
  }
  static void Look(JsonSource& s, char c) {
    auto fail = [&](JsonFault f) {
      s.Fault = f;
      s.FaultLine = s.Line;
      s.FaultColumn = s.Column;
    };
    if (c == '\0') return fail(JsonFault::Nul);
    if (s.InText) {
      if (s.Escape)
        s.Escape = false;
      else if (c == '\\')
        s.Escape = true;
      else if (c == '"')
        s.InText = false;
      if (++s.Run > kMaxTextBytes) fail(JsonFault::LongText);
      return;
    }
    if (c == '"') {
      s.InText = true;
      s.Run = 0;
    } else if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E') {
      if (++s.Run > MaxCourseNumberText) fail(JsonFault::LongNumber);
    } else {
      s.Run = 0;
    }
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
  bool Seen[CourseFieldCount] = {};
  bool Good = true;
  bool HaveVersion = false;
  bool HaveClasses = false;

  bool Stop(const std::string& message) {
    Im.Problem(Source.Line, Source.Column, "", message);
    return false;
  }
  bool Value(std::string_view text, bool isString, const char* kind) {
    // The source cut the value short; the reason is its own.
    if (Source.Fault != JsonFault::None) return false;
    if (Where == At::Class) {
      if (!isString && Key != FieldCourseNumber)
        return Stop(std::string("\"") + std::string(CourseFieldNames[Key]) + "\" must be a string");
      FieldProblem p;
      if (!SetCourseField(Im.Scratch, Key, text, p)) {
        Good = false;
        Im.Problem(Source.Line, 0, std::string(CourseFieldNames[Key]), p.Message);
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
          Im.Problem(Source.Line, 0, std::string(CourseFieldNames[f]), "missing from the class");
        }
      }
      if (Good) Im.AddScratchCourse(Source.Line);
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
    if (Source.Fault != JsonFault::None) return false;  // told once the parse has ended
    Im.Problem(Source.Line, Source.Column,
               Where == At::Class && Key >= 0 ? std::string(CourseFieldNames[Key]) : "",
               ParseErrorWords(token, e));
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

void ImportJson(std::istream& in, Importer& im) {
  JsonSource source{&in};
  JsonImport sax{im, source};
  nlohmann::json::sax_parse(JsonIterator{&source}, JsonIterator{nullptr}, &sax);
  // Told after the parse, which the source ended (or which took a NUL for the end).
  if (source.Fault != JsonFault::None)
    im.Problem(source.FaultLine, source.FaultColumn, "", JsonImport::FaultWords(source.Fault));
}
