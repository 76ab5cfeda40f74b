#include "interchange/course_fields.h"

#include <cstdio>
#include <utility>

#include "base/escaped_text.h"
#include "codec/locale_text.h"
#include "codec/nearest_name.h"
#include "codec/text_codec.h"
#include "codec/text_form.h"
#include "domain/float48.h"
#include "domain/float48_text.h"
#include "interchange/course_key.h"

namespace {

// Each text field's capacity, from the record's own types.
constexpr size_t kCapacity[CourseFieldCount] = {decltype(CourseRecord::Semester)::Cap,
                                                decltype(CourseRecord::Section)::Cap,
                                                0,
                                                decltype(CourseRecord::Teacher)::Cap,
                                                decltype(CourseRecord::Credits)::Cap,
                                                decltype(CourseRecord::Grade)::Cap,
                                                decltype(CourseRecord::CourseName)::Cap};

template <uint8_t N>
void AppendText(std::string& Out, const CountedString<N>& s) {
  AppendGlyphsUtf8(Out, s.View());
}

template <typename F>
void WithText(CourseRecord& r, int Field, F&& f) {
  switch (Field) {
    case FieldSemester:
      f(r.Semester);
      break;
    case FieldSection:
      f(r.Section);
      break;
    case FieldTeacher:
      f(r.Teacher);
      break;
    case FieldCredits:
      f(r.Credits);
      break;
    case FieldGrade:
      f(r.Grade);
      break;
    case FieldCourseName:
      f(r.CourseName);
      break;
    default:
      break;
  }
}

bool Problem(FieldProblem& p, int field, size_t position, std::string message) {
  p.Field = field;
  p.Position = position;
  p.Message = std::move(message);
  return false;
}

std::string Quoted(std::string_view text) {
  std::string out = "\"";
  out += CutForMessage(text);
  out += '"';
  return out;
}

// By the one course-number rule, the position of a fault kept for the message.
// A class numbered 0 is taken as the data file holds one (the export writes it); only a
// list of that class alone cannot be saved, and the import refuses that list.
bool SetCourseNumber(CourseRecord& r, std::string_view text, FieldProblem& p) {
  std::string reason;
  if (ParseCourseNumber(text, r.CourseNumber, reason)) return true;
  const CourseNumberReading reading = ReadCourseNumber(text);
  if (reading.Fault == CourseNumberFault::Zero) {
    r.CourseNumber = Float48Zero;
    return true;
  }
  return Problem(p, FieldCourseNumber, reading.Position, reason);
}

std::string TooLongMessage(int field) {
  return "longer than " + std::to_string(kCapacity[field]) +
         (kCapacity[field] == 1 ? " character" : " characters");
}

// A header name as it is compared: lower case, without blanks and underscores.
std::string HeaderKey(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == ' ' || c == '\t' || c == '_') continue;
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return out;
}

// Other names for the fields, as spreadsheets and other programs call them.
struct HeaderAlias {
  const char* Name;
  int Field;
};
constexpr HeaderAlias Aliases[] = {
    {"term", FieldSemester},      {"number", FieldCourseNumber}, {"course", FieldCourseNumber},
    {"instructor", FieldTeacher}, {"professor", FieldTeacher},   {"title", FieldCourseName},
    {"name", FieldCourseName},
};

int HeaderField(std::string_view name) {
  const std::string key = HeaderKey(name);
  for (int f = 0; f < CourseFieldCount; ++f)
    if (HeaderKey(CourseFieldNames[f]) == key) return f;
  for (const HeaderAlias& a : Aliases)
    if (a.Name == key) return a.Field;
  return -1;
}

}  // namespace

int CourseFieldByName(std::string_view Name) {
  for (int f = 0; f < CourseFieldCount; ++f)
    if (CourseFieldNames[f] == Name) return f;
  return -1;
}

size_t CourseFieldCapacity(int Field) {
  return Field >= 0 && Field < CourseFieldCount ? kCapacity[Field] : 0;
}

void AppendCourseField(std::string& Out, const CourseRecord& Record, int Field) {
  switch (Field) {
    case FieldSemester:
      AppendText(Out, Record.Semester);
      break;
    case FieldSection:
      AppendText(Out, Record.Section);
      break;
    case FieldCourseNumber:
      Out += Float48ToShortest(Record.CourseNumber);
      break;
    case FieldTeacher:
      AppendText(Out, Record.Teacher);
      break;
    case FieldCredits:
      AppendText(Out, Record.Credits);
      break;
    case FieldGrade:
      AppendText(Out, Record.Grade);
      break;
    case FieldCourseName:
      AppendText(Out, Record.CourseName);
      break;
    default:
      break;
  }
}

bool SetCourseField(CourseRecord& Record, int Field, std::string_view Utf8, FieldProblem& P,
                    bool TooLong) {
  if (Field == FieldCourseNumber) {
    if (TooLong)
      return Problem(P, Field, 0,
                     "the course number is longer than " + std::to_string(MaxCourseNumberText) +
                         " characters");
    return SetCourseNumber(Record, Utf8, P);
  }
  if (Field < 0 || Field >= CourseFieldCount) return Problem(P, Field, 0, "no such field");
  if (TooLong) return Problem(P, Field, 0, TooLongMessage(Field));
  // Most texts are printable ASCII that fits: stored as they stand.
  if (Utf8.size() <= kCapacity[Field] && IsPrintableAscii(Utf8)) {
    WithText(Record, Field, [&](auto& s) { s.Assign(Utf8); });
    return true;
  }
  char bytes[sizeof(CourseRecord::CourseName.Chars)];  // the longest field
  size_t count = 0;
  const GlyphDecode d = BytesFromUtf8(Utf8, bytes, sizeof bytes, count);
  if (d.Error == GlyphError::InvalidUtf8) return Problem(P, Field, d.Position, "not valid UTF-8");
  if (d.Error == GlyphError::NoGlyph) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(d.Character));
    return Problem(P, Field, d.Position,
                   std::string("the character ") + code + " has no code page 437 glyph");
  }
  if (count > kCapacity[Field]) return Problem(P, Field, 0, TooLongMessage(Field));
  WithText(Record, Field, [&](auto& s) { s.Assign(std::string_view(bytes, count)); });
  return true;
}

bool SetCourseFieldTyped(CourseRecord& Record, int Field, std::string_view Typed, FieldProblem& P) {
  if (Field == FieldCourseNumber || CharsetIsUtf8()) return SetCourseField(Record, Field, Typed, P);
  // An 8-bit locale: its characters in code page 437, then the checks the import makes
  // of their glyphs.
  std::string bytes;
  if (!ToCp437(Typed, bytes))
    return Problem(P, Field, bytes.size() + 1,
                   "a character without a code page 437 glyph, or not of the locale");
  return SetCourseField(Record, Field, Glyphs(bytes), P);
}

bool CourseFieldOptional(int Field) {
  return Field == FieldTeacher || Field == FieldCourseName;
}

bool MapCourseHeader(const std::vector<std::string_view>& Names, int (&Columns)[CourseFieldCount],
                     std::vector<HeaderProblem>& Problems) {
  const size_t before = Problems.size();
  for (int& c : Columns) c = -1;
  std::vector<std::string> known;
  for (std::string_view n : CourseFieldNames) known.emplace_back(n);
  for (const HeaderAlias& a : Aliases) known.emplace_back(a.Name);
  for (size_t i = 0; i < Names.size(); ++i) {
    const int f = HeaderField(Names[i]);
    if (f < 0) {
      std::string near = NearestName(HeaderKey(Names[i]), known);
      if (!near.empty()) {
        const int meant = HeaderField(near);
        near = "; did you mean " + std::string(CourseFieldNames[meant]) + "?";
      }
      Problems.push_back({i + 1, "unknown column " + Quoted(Names[i]) + near});
    } else if (Columns[f] >= 0) {
      Problems.push_back({i + 1, "column " + Quoted(Names[i]) + " is " +
                                     std::string(CourseFieldNames[f]) + " again (first in column " +
                                     std::to_string(Columns[f] + 1) + ")"});
    } else {
      Columns[f] = static_cast<int>(i);
    }
  }
  for (int f = 0; f < CourseFieldCount; ++f)
    if (Columns[f] < 0 && !CourseFieldOptional(f))
      Problems.push_back({0, "no column " + Quoted(CourseFieldNames[f])});
  return Problems.size() == before;
}

std::string ImportColumnsHelp() {
  std::string out =
      "CSV columns, in any order, named by a header row; names compare without regard to "
      "case, blanks and underscores:\n";
  for (int f = 0; f < CourseFieldCount; ++f) {
    std::string line = "  " + std::string(CourseFieldNames[f]);
    std::string others;
    for (const HeaderAlias& a : Aliases)
      if (a.Field == f) others += (others.empty() ? "" : ", ") + std::string(a.Name);
    if (!others.empty()) line += " (or " + others + ")";
    if (CourseFieldOptional(f)) line += ", may be left out";
    out += line + "\n";
  }
  return out +
         "JSON: {\"format\":\"grades\",\"version\":1,\"classes\":[...]} with the same names.\n";
}
