/*
 * Turns the fields of a CourseRecord into text and back, and works out which column of an imported
 * header holds which field. SetCourseField takes a value through spreadsheet credits, plain ASCII
 * and then decoding from UTF-8, and writes to the record once the checks have passed;
 * SetCourseFieldTyped joins the same path after converting from the locale. Header names are
 * folded by HeaderKey and looked up in CourseFieldNames and Aliases, which also feed the
 * suggestions and the help. kCapacity is indexed by CourseField, so its order must follow that
 * enum.
 */
#include "interchange/course_fields.h"

#include <cstdio>
#include <cstring>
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

// Calls f on the text member that Field selects. The members differ in capacity and so in type,
// which is why f has to be generic. For the course number or an index out of range f is not
// called.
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

// Fills the report and returns false, so that a setter can return the call itself. Fault is not
// touched here, which is why the decoding failures set theirs after the call.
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
  // ParseCourseNumber gives back only a reason in words, so the text is read a second time for the
  // kind of fault and its position.
  const CourseNumberReading reading = ReadCourseNumber(text);
  if (reading.Fault == CourseNumberFault::Zero) {
    r.CourseNumber = Float48Zero;
    return true;
  }
  return Problem(p, FieldCourseNumber, reading.Position, reason);
}

// Credits as a spreadsheet writes a whole number: digits, a point, zeros. Digit is the
// one it stands for; false with the reason when it is no single digit.
enum class CreditsForm { Other, Digit, Refused };
// Other leaves the text to the ordinary path: a single character, nothing before the point (".5"),
// or characters that are no digits ("A+"). "03" and "3." give the digit 3, while "3.5" and "12"
// are refused. digit is set only with Digit, reason only with Refused.
CreditsForm ReadCredits(std::string_view text, char& digit, std::string& reason) {
  const size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? "" : text.substr(point + 1);
  auto digits = [](std::string_view s) {
    return s.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (whole.empty() || !digits(whole) || !digits(fraction) || text.size() < 2)
    return CreditsForm::Other;
  // Leading zeros go before the size is judged: "03.00" leaves "3", and "00", where no other digit
  // is found, counts as "0".
  const size_t lead = whole.find_first_not_of('0');
  const std::string_view value = lead == std::string_view::npos ? "0" : whole.substr(lead);
  const std::string shown = CutForMessage(text);
  if (fraction.find_first_not_of('0') != std::string_view::npos) {
    reason = "credits " + shown + " are a fraction: the data file holds one digit (0 to 9)";
    return CreditsForm::Refused;
  }
  if (value.size() > 1) {
    reason = "credits " + shown + " are above 9: the data file holds one digit (0 to 9)";
    return CreditsForm::Refused;
  }
  digit = value[0];
  return CreditsForm::Digit;
}

std::string TooLongMessage(int field) {
  return "longer than " + std::to_string(kCapacity[field]) +
         (kCapacity[field] == 1 ? " character" : " characters");
}

// A header name as it is compared: lower case, without blanks, hyphens, dots and
// underscores.
std::string HeaderKey(std::string_view s) {
  // "Course Number" and "course_number" both become "coursenumber". Only ASCII letters are
  // lowered; other bytes pass unchanged.
  std::string out;
  for (char c : s) {
    if (c == ' ' || c == '\t' || c == '_' || c == '-' || c == '.') continue;
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return out;
}

// Other names for the fields, as spreadsheets and other programs call them.
struct HeaderAlias {
  const char* Name;
  int Field;
};
// HeaderField compares Name as it stands with a folded key, so an entry has to be written in lower
// case without separators or it would never match.
constexpr HeaderAlias Aliases[] = {
    {"term", FieldSemester},
    {"subject", FieldSection},
    {"dept", FieldSection},
    {"department", FieldSection},
    {"number", FieldCourseNumber},
    {"catalog", FieldCourseNumber},
    {"catalognumber", FieldCourseNumber},
    {"course", FieldCourseNumber},
    {"instructor", FieldTeacher},
    {"professor", FieldTeacher},
    {"units", FieldCredits},
    {"hours", FieldCredits},
    {"credithours", FieldCredits},
    {"title", FieldCourseName},
    {"name", FieldCourseName},
    {"coursetitle", FieldCourseName},
};
// The name that holds the section too when no other column does.
constexpr std::string_view kCourseKey = "course";

// The fields' own names come before the aliases and are folded too, since "course_number" holds an
// underscore that the key has lost.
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
  // The course number leaves first: its entry in kCapacity is 0 and WithText has no case for it,
  // so the text path below cannot store it.
  if (Field == FieldCourseNumber) {
    if (TooLong)
      return Problem(P, Field, 0,
                     "the course number is longer than " + std::to_string(MaxCourseNumberText) +
                         " characters");
    return SetCourseNumber(Record, Utf8, P);
  }
  if (Field < 0 || Field >= CourseFieldCount) return Problem(P, Field, 0, "no such field");
  if (TooLong) return Problem(P, Field, 0, TooLongMessage(Field));
  // Several bytes may still be one character: "ü" takes two in UTF-8, comes back as Other and goes
  // on to the decoding below.
  if (Field == FieldCredits && Utf8.size() > 1) {
    char digit;
    std::string reason;
    switch (ReadCredits(Utf8, digit, reason)) {
      case CreditsForm::Digit:
        Record.Credits.Assign(std::string_view(&digit, 1));
        return true;
      case CreditsForm::Refused:
        return Problem(P, Field, 0, reason);
      case CreditsForm::Other:
        break;
    }
  }
  // False here is no verdict, since the size is compared in bytes: a course name of 40 letters "é"
  // is 80 bytes of UTF-8 and still fits once decoded.
  if (SetPlainCourseText(Record, Field, Utf8)) return true;
  char bytes[sizeof(CourseRecord::CourseName.Chars)];  // the longest field
  size_t count = 0;
  const GlyphDecode d = BytesFromUtf8(Utf8, bytes, sizeof bytes, count);
  if (d.Error == GlyphError::InvalidUtf8) {
    Problem(P, Field, d.Position, "not valid UTF-8");
    P.Fault = FieldFault::InvalidUtf8;
    return false;
  }
  if (d.Error == GlyphError::NoGlyph) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(d.Character));
    Problem(P, Field, d.Position,
            std::string("the character ") + code + " has no code page 437 glyph");
    P.Fault = FieldFault::NoGlyph;
    return false;
  }
  // Measured after decoding, in code page 437 bytes. Passing it also keeps the view below within
  // bytes, which has room for the longest field.
  if (count > kCapacity[Field]) return Problem(P, Field, 0, TooLongMessage(Field));
  WithText(Record, Field, [&](auto& s) { s.Assign(std::string_view(bytes, count)); });
  return true;
}

bool SetCourseFieldTyped(CourseRecord& Record, int Field, std::string_view Typed, FieldProblem& P) {
  if (Field == FieldCourseNumber || CharsetIsUtf8()) return SetCourseField(Record, Field, Typed, P);
  // An 8-bit locale: its characters in code page 437, then the checks the import makes
  // of their glyphs.
  std::string bytes;
  // On a failure bytes is taken to hold one byte for each character converted so far, so its size
  // plus one is the 1-based place of the character at fault.
  if (!ToCp437(Typed, bytes))
    return Problem(P, Field, bytes.size() + 1,
                   "a character without a code page 437 glyph, or not of the locale");
  return SetCourseField(Record, Field, Glyphs(bytes), P);
}

// Bytes [0, n) of a field's text, n at most 48, in a few moves of fixed size (which
// overlap rather than go past either end), not a call for a copy of any length.
void CopyShort(uint8_t* to, const char* from, size_t n) {
  // Two overlapping moves cover the lengths between the fixed sizes: for n = 20, bytes 0 to 15 and
  // then 4 to 19. Above 32 a third fills the middle: for n = 40, bytes 0 to 15, 16 to 31 and 24 to
  // 39. Past 48 a gap would open before the last move.
  if (n >= 16) {
    std::memcpy(to, from, 16);
    if (n > 32) std::memcpy(to + 16, from + 16, 16);
    std::memcpy(to + n - 16, from + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else {
    for (size_t i = 0; i < n; ++i) to[i] = static_cast<uint8_t>(from[i]);
  }
}

bool SetPlainCourseText(CourseRecord& Record, int Field, std::string_view Text, bool Printable) {
  if (Field == FieldCourseNumber || Field < 0 || Field >= CourseFieldCount) return false;
  if (Text.size() > kCapacity[Field] || (!Printable && !IsPrintableAscii(Text))) return false;
  WithText(Record, Field, [&](auto& s) {
    // Writes just the new characters and the length. What a longer earlier value left behind that
    // length stays there, so records must be compared by length and not as whole blocks.
    CopyShort(s.Chars, Text.data(), Text.size());
    s.Length = static_cast<uint8_t>(Text.size());
  });
  return true;
}

bool KnownColumnName(std::string_view Name) {
  return HeaderField(Name) >= 0;
}

CourseCode SplitCourseCode(std::string_view Text) {
  size_t first = 0;
  while (first < Text.size() && Text[first] == ' ') ++first;
  size_t digit = first;
  while (digit < Text.size() && !(Text[digit] >= '0' && Text[digit] <= '9')) ++digit;
  // No digit, or a digit first: the whole text becomes the number, leading blanks included, and
  // reading it as a course number decides whether it is one.
  if (digit == Text.size() || digit == first) return {"", Text, 1};
  size_t sectionEnd = digit;
  // Takes off blanks and hyphens in any mix, so "CS - 101" gives "CS"; "-101" leaves an empty
  // section.
  while (sectionEnd > first && (Text[sectionEnd - 1] == ' ' || Text[sectionEnd - 1] == '-'))
    --sectionEnd;
  // The number's place in characters, for the messages.
  size_t at = 1;
  // Counts UTF-8 characters, not bytes: continuation bytes have the form 10xxxxxx and are passed
  // over. In "É 10" the first digit is the fourth byte but the third character.
  for (size_t i = 0; i < digit; ++i)
    if ((static_cast<unsigned char>(Text[i]) & 0xC0) != 0x80) ++at;
  return {Text.substr(first, sectionEnd - first), Text.substr(digit), at};
}

// Copies the stored value itself, without going through text or its checks; an index out of range
// changes nothing.
void CopyCourseField(CourseRecord& To, const CourseRecord& From, int Field) {
  switch (Field) {
    case FieldSemester:
      To.Semester = From.Semester;
      break;
    case FieldSection:
      To.Section = From.Section;
      break;
    case FieldCourseNumber:
      To.CourseNumber = From.CourseNumber;
      break;
    case FieldTeacher:
      To.Teacher = From.Teacher;
      break;
    case FieldCredits:
      To.Credits = From.Credits;
      break;
    case FieldGrade:
      To.Grade = From.Grade;
      break;
    case FieldCourseName:
      To.CourseName = From.CourseName;
      break;
    default:
      break;
  }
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
  // A "course" column is settled once the other columns are known.
  size_t courseColumn = Names.size();
  // Names.size() stands for no such column. Only the first "course" is kept; a second one is
  // looked up as a course number below and reported as a repeat.
  for (size_t i = 0; i < Names.size(); ++i)
    if (HeaderKey(Names[i]) == kCourseKey && courseColumn == Names.size()) courseColumn = i;
  // Settled before any column is assigned, because the section may stand to the right of "course".
  // An alias such as "dept" counts as well.
  bool sectionElsewhere = false;
  for (size_t i = 0; i < Names.size(); ++i)
    if (i != courseColumn && HeaderField(Names[i]) == FieldSection) sectionElsewhere = true;
  for (size_t i = 0; i < Names.size(); ++i) {
    const int f = HeaderField(Names[i]);
    if (i == courseColumn && !sectionElsewhere) {
      // A "course_number" further left has taken the number already. Neither field is set from
      // this column, so the missing section is reported below as well.
      if (Columns[FieldCourseNumber] >= 0) {
        Problems.push_back({i + 1, "column " + Quoted(Names[i]) +
                                       " is course_number again (first in column " +
                                       std::to_string(Columns[FieldCourseNumber] + 1) + ")"});
        continue;
      }
      // The same index in both fields marks a column whose values hold section and number
      // together. A "course_number" further right is then a repeat.
      Columns[FieldSection] = static_cast<int>(i);
      Columns[FieldCourseNumber] = static_cast<int>(i);
      continue;
    }
    if (f < 0) {
      std::string near = NearestName(HeaderKey(Names[i]), known);
      if (!near.empty()) {
        // The nearest name may be an alias, so it is looked up again and the message names the
        // field: for "professor" it suggests teacher.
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
  // A misspelt required column can give two problems, the unknown name above and the missing field
  // here, the latter with column 0.
  for (int f = 0; f < CourseFieldCount; ++f)
    if (Columns[f] < 0 && !CourseFieldOptional(f))
      Problems.push_back({0, "no column " + Quoted(CourseFieldNames[f])});
  return Problems.size() == before;
}

// The field lines are built from CourseFieldNames and Aliases, so a new alias shows up by itself;
// teacher gives "teacher (or instructor, professor), may be left out". The text after them is
// fixed and has to be kept in step by hand with SplitCourseCode and ReadCredits.
std::string ImportColumnsHelp() {
  std::string out =
      "CSV columns, in any order, named by a header row; names compare without regard to "
      "case, blanks, hyphens, dots and underscores:\n";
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
         "A course column without a section column holds both: CS 101, CS-101 or CS101.\n"
         "Credits 3.0 and 3.00 are 3. Separators: comma, semicolon or tab, chosen from the\n"
         "header (--delimiter chooses). Empty rows and empty columns at the end are skipped.\n"
         "JSON: {\"format\":\"grades\",\"version\":1,\"classes\":[...]} with the same names.\n";
}
