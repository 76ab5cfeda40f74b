// Classes read from JSON in the export's form, through nlohmann's SAX parser.
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/course_fields.h"
#include "cli/transfer_formats.h"
#include "codec/text_codec.h"

namespace {

// JSON input through nlohmann's SAX parser, from a stream in blocks, counting lines and
// columns for the messages.
struct JsonSource {
  // Not owned; the stream must stay open for the whole parse.
  std::istream* In;
  std::vector<char> Buffer = std::vector<char>(kBlock);
  size_t Pos = 0;
  size_t End = 0;
  bool AtEnd = false;
  long Line = 1;
  long Column = 0;  // of the last character handed out

  // Reads the next block only once the current one is used up, so bytes not yet handed out are
  // never overwritten. A read that brings nothing sets AtEnd, and the stream is not asked again.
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

// Copies share one JsonSource, so advancing any of them advances all. That also lets the handler
// read the current line and column while the parser holds the iterator.
struct JsonIterator {
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  JsonSource* Source;  // null: the end

  // Valid only after Ready has returned true; the comparison with the end iterator is what calls
  // it and fills the buffer.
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
  // Tells only whether both sides are at the end or both are not, which is enough for a loop
  // against the end iterator. It does not compare positions.
  friend bool operator==(const JsonIterator& a, const JsonIterator& b) {
    const bool aEnd = a.Source == nullptr || !a.Source->Ready();
    const bool bEnd = b.Source == nullptr || !b.Source->Ready();
    return aEnd == bEnd;
  }
};

// Receives the parser's events and tracks the nesting in Where: Start, Top, Classes, Class, back
// to Classes for each class, then Top and Done. A handler that returns false ends the parse.
// Faults of form stop it that way, while a bad field only spoils its own class, so that one run
// can report several.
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
    if (Where == At::Class) {
      // The course number alone may come as a bare number; the other fields must be quoted.
      if (!isString && Key != FieldCourseNumber)
        return Stop(std::string("\"") + std::string(CourseFieldNames[Key]) + "\" must be a string");
      FieldProblem p;
      if (!SetCourseField(Im.Scratch, Key, text, p)) {
        // Returning true below lets the remaining fields be checked too; clearing Good keeps the
        // class from being added when it closes.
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
      // The text is compared, so a quoted "1" is refused, and so is 1.0.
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
  // Passes on the number as written in the file, so a course number is not first rounded to a
  // double.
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
      // The scratch course, Seen and Good are all reset for each class; otherwise a field of the
      // class before could hide a missing one.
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
        return Stop("unknown key \"" + PrintableForMessage(k) + "\"");
      TopKey = k;
      return true;
    }
    // Only a class can be open here, since start_object accepts no object but the top one and
    // those in the array.
    Key = CourseFieldByName(k);
    if (Key < 0) return Stop("unknown key \"" + PrintableForMessage(k) + "\" in a class");
    if (Seen[Key]) return Stop("\"" + k + "\" appears twice in a class");
    Seen[Key] = true;
    return true;
  }
  bool end_object() {
    if (Where == At::Class) {
      Where = At::Classes;
      // Each missing field gets its own message before the class is given up.
      for (int f = 0; f < CourseFieldCount; ++f) {
        if (!Seen[f]) {
          Good = false;
          Im.Problem(Source.Line, 0, std::string(CourseFieldNames[f]), "missing from the class");
        }
      }
      if (Good) Im.AddScratchCourse(Source.Line);
      return true;
    }
    Where = At::Done;
    // Checked at the closing brace, because the top keys may come in any order.
    if (!HaveVersion) return Stop("no \"version\"");
    if (!HaveClasses) return Stop("no \"classes\"");
    return true;
  }
  bool start_array(std::size_t) {
    // HaveClasses makes a second "classes" array an error. No array is accepted anywhere else, so
    // end_array can go straight back to Top.
    if (Where == At::Top && TopKey == "classes" && !HaveClasses) {
      HaveClasses = true;
      Where = At::Classes;
      return true;
    }
    return Stop("unexpected array");
  }
  bool end_array() {
    Where = At::Top;
    // With the key cleared, a value cannot be taken for one that belongs to an earlier key.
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

}  // namespace

void ImportJson(std::istream& in, Importer& im) {
  JsonSource source{&in};
  JsonImport sax{im, source};
  // The result is not needed: whatever stopped the parse has been reported to im. Classes closed
  // before that point have already been passed to it.
  nlohmann::json::sax_parse(JsonIterator{&source}, JsonIterator{nullptr}, &sax);
}
