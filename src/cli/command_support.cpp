/*
 * Gives the commands their common tools: looking up typed options, reading the data file,
 * reporting errors, turning stored values into text, and telling why a class does not count.
 * ReadRecord fills the course list that FindClass then searches, so it has to come first.
 * UsageError and DataError print and hand back the exit status, so a caller can return their
 * result directly. Finish belongs at the end of a command, because it flushes the output and may
 * replace the status. FiguresOf draws the grade and credit checks together for one class.
 */
#include <cerrno>
#include <charconv>
#include <cstring>
#include <new>

#include "base/program_end.h"
#include "cli/command.h"
#include "codec/csv.h"
#include "codec/locale_text.h"
#include "codec/text_codec.h"
#include "domain/course_list.h"
#include "domain/course_match.h"
#include "domain/float48_text.h"
#include "domain/grading.h"
#include "store/course_file.h"

bool CommandArgs::Has(std::string_view Name) const {
  for (const auto& v : Values)
    if (v.first == Name) return true;
  return false;
}

std::string CommandArgs::Get(std::string_view Name, std::string_view Default) const {
  std::string out(Default);
  // The loop runs to the end instead of stopping at the first match, which is what makes a later
  // value win over an earlier one.
  for (const auto& v : Values)
    if (v.first == Name) out = v.second;
  return out;
}

void Put(std::FILE* Out, std::string_view Text) {
  std::fwrite(Text.data(), 1, Text.size(), Out);
}

int UsageError(CommandIo& Io, std::string_view Reason) {
  Put(Io.Err, "grades: " + std::string(Reason) + "\n" + Io.Usage + "\n");
  return ExitUsage;
}

int DataError(CommandIo& Io, std::string_view Message) {
  Put(Io.Err, "grades: " + std::string(Message) + "\n");
  return ExitData;
}

std::string FileName() {
  return CourseFilePath();
}

std::string FailureWords(int Code, Wording Words) {
  // The writer's words stay short because the caller's text follows them. ENOENT has no case here,
  // since ReadRecord turns a missing file into an empty list for a writer.
  if (Words == Wording::Writer) {
    switch (Code) {
      case CodeFileShortWrite:
        return "the disk is full";
      case CodeFileShortRead:
        return "the file ends inside the list";
      case CodeOutOfMemory:
        return "not enough memory";
      default:
        return std::strerror(Code);
    }
  }
  switch (Code) {
    case ENOENT:
      return "no such file";
    case CodeFileShortRead:
      return "the file ends inside the list (its last whole record still says another "
             "follows); the screens refuse it too";
    case EISDIR:
      return "is a directory, not a data file";
    case EINVAL:
      return "not a regular file";
    case CodeOutOfMemory:
      return "not enough memory to read it";
    default:
      return std::strerror(Code);
  }
}

// Both ways of failing, a ProgramEnd from the read and a failed allocation, end up as one code,
// which FailureWords then puts into words.
bool ReadRecord(CommandIo& Io, Wording Words) {
  const bool writer = Words == Wording::Writer;
  int code = 0;
  try {
    CreatePlaceholderHead();
    ReadCourseFileOnly();
    return true;
  } catch (const ProgramEnd& end) {
    code = end.Code;
  } catch (const std::bad_alloc&) {
    // Passed on to the writer's own handler; a reader gets the message printed below instead.
    if (writer) throw;
    code = CodeOutOfMemory;
  }
  // The placeholder head is made afresh, so the writer starts from an empty list whatever the
  // failed read left behind.
  if (writer && code == ENOENT) {
    CreatePlaceholderHead();
    return true;
  }
  DataError(Io, FileName() + ": " + FailureWords(code, Words));
  return false;
}

// The flush brings out errors still waiting in the buffer, and ferror catches a write that failed
// earlier even when this flush succeeds. On failure the status passed in gives way to ExitData.
int Finish(CommandIo& Io, int Status) {
  if (std::fflush(Io.Out) != 0 || std::ferror(Io.Out)) {
    int err = errno;
    return DataError(Io, std::string("cannot write the output: ") + std::strerror(err));
  }
  return Status;
}

std::string Glyphs(std::string_view Cp437) {
  return GlyphsUtf8(Cp437);
}

bool ToCp437(std::string_view Text, std::string& Out) {
  Out.clear();
  return AppendBytesFromCharset(Out, Text);
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so "é", the bytes C3 A9,
// counts as 1.
size_t GlyphWidth(std::string_view Utf8) {
  size_t n = 0;
  for (char ch : Utf8)
    if ((static_cast<uint8_t>(ch) & 0xC0) != 0x80) ++n;
  return n;
}

// Pads by glyphs and not by bytes, so accented text still lines up. A text already at or over
// Width comes back uncut.
std::string PadRight(std::string_view Utf8, size_t Width) {
  std::string out(Utf8);
  size_t w = GlyphWidth(Utf8);
  if (w < Width) out.append(Width - w, ' ');
  return out;
}

std::string PadLeft(std::string_view Utf8, size_t Width) {
  size_t w = GlyphWidth(Utf8);
  return (w < Width ? std::string(Width - w, ' ') : std::string()) + std::string(Utf8);
}

std::string IntText(int64_t Value) {
  // The longest value, -9223372036854775808, takes 20 characters, so the conversion always fits.
  // No terminator is written; r.ptr marks the end.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, Value);
  return std::string(buf, r.ptr);
}

std::string ExactText(const Float48& Value) {
  char buf[40];
  auto r = std::to_chars(buf, buf + sizeof buf, Float48ToDouble(Value));
  return std::string(buf, r.ptr);
}

std::string CourseNumberText(const Float48& Number) {
  return Float48ToFixed(Number, 2);
}

bool ParseCourseNumber(std::string_view Text, Float48& Number, std::string& Reason) {
  while (!Text.empty() && Text.front() == ' ') Text.remove_prefix(1);
  while (!Text.empty() && Text.back() == ' ') Text.remove_suffix(1);
  RealParse r = ParseReal(Text);
  // The screens' field: above 1.0E-38 and six characters with two decimals at most.
  constexpr Float48 RealMin = MakeFloat48(0x02, 0x53, 0xED, 0xDC, 0xC7, 0x59);
  // ErrorPos is 0 when the whole text was read as a number. The empty text is tested on its own,
  // and this comes before r.Value is used.
  if (Text.empty() || r.ErrorPos != 0) {
    Reason = "'" + std::string(Text) + "' is not a course number";
    return false;
  }
  if (Float48IsZero(r.Value) || Float48IsNegative(r.Value) ||
      Float48Compare(r.Value, RealMin) < 0 || Float48ToFixed(r.Value, 2).size() > 6) {
    Reason = "course number " + std::string(Text) +
             " is out of range: the screens take numbers above 0 and below 1000";
    return false;
  }
  Number = r.Value;
  return true;
}

bool ParseClassKey(std::string_view Text, ClassKey& Key, std::string& Reason) {
  size_t colon = Text.rfind(':');
  if (colon == std::string_view::npos) {
    Reason = "'" + std::string(Text) + "' is not SECTION:NUMBER";
    return false;
  }
  std::string section;
  if (!ToCp437(Text.substr(0, colon), section)) {
    Reason =
        "section '" + std::string(Text.substr(0, colon)) + "' has a character code page 437 lacks";
    return false;
  }
  if (section.size() > 4) {
    Reason = "section '" + std::string(Text.substr(0, colon)) + "' is longer than 4 characters";
    return false;
  }
  // Key is changed only once the section has passed its checks, but a bad number still leaves the
  // new section in it. Callers should use Key only after true.
  Key.Section = {};
  Key.Section.Assign(section);
  return ParseCourseNumber(Text.substr(colon + 1), Key.Number, Reason);
}

std::string ClassKeyText(const ClassKey& Key) {
  return "section " + Glyphs(Key.Section.View()) + " number " + CourseNumberText(Key.Number);
}

CourseRecord* FindClass(const ClassKey& Key, CourseRecord** Before) {
  if (Before != nullptr) *Before = nullptr;
  // The empty list's placeholder is no class, though the screens compare it.
  if (CourseListEmpty()) return nullptr;
  // The key's section holds up to 4 characters and the search takes a string of up to 7, so it is
  // copied into the wider type.
  CountedString<7> section{};
  section.Assign(Key.Section.View());
  CourseMatch match = FindCourse(section, Key.Number);
  if (!match.Found) return nullptr;
  if (Before != nullptr) *Before = match.Before;
  return MatchedCourse(match);
}

std::string CsvLine(const std::vector<std::string>& Fields) {
  // The views point into Fields, which outlives this call, so no text is copied before the row is
  // written.
  std::vector<std::string_view> views(Fields.begin(), Fields.end());
  std::string out;
  CsvAppendRow(out, views.data(), views.size(), CsvStyle{true, false});
  return out;
}

Format FormatOf(const CommandArgs& Args) {
  std::string f = Args.Get("--format", "text");
  if (f == "csv") return Format::Csv;
  if (f == "json") return Format::Json;
  return Format::Text;
}

std::string GpaText(const GpaTotals& Totals) {
  Float48 average;
  return AverageOf(Totals, average) ? AverageText(average) : "-";
}

int64_t ShownHundredths(const GpaTotals& Totals) {
  Float48 average;
  if (!AverageOf(Totals, average)) return -1;
  // The digits of the shown text, so the figure is the screen's rounding exactly.
  int64_t v = 0;
  // Skips the point and gathers the digits: "3.67" becomes 3, 36, then 367.
  for (char c : AverageText(average))
    if (c >= '0' && c <= '9') v = v * 10 + (c - '0');
  return v;
}

std::string HundredthsText(int64_t Hundredths) {
  std::string sign = Hundredths < 0 ? "-" : "";
  // The sign is taken off before dividing, so it appears once and survives a zero whole part: -5
  // gives "-0.05".
  if (Hundredths < 0) Hundredths = -Hundredths;
  std::string cents = IntText(Hundredths % 100);
  return sign + IntText(Hundredths / 100) + "." + (cents.size() < 2 ? "0" : "") + cents;
}

// Only the space character is dropped; tabs and other bytes stay. " b +" becomes "B+".
std::string Normalised(std::string_view Text) {
  std::string out;
  for (char c : Text) {
    if (c == ' ') continue;
    out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return out;
}

namespace {

std::string Quoted(std::string_view cp437) {
  return "'" + Glyphs(cp437) + "'";
}

}  // namespace

// Goes from the nearest explanation to the most general: on the scale, on it once normalised, a
// known word, then the whole scale listed. With B on the scale, "b " gets the second answer.
std::string GradeProblem(std::string_view Grade) {
  if (ScaleIndex(Grade) >= 0) return "";
  std::string meant = Normalised(Grade);
  if (ScaleIndex(meant) >= 0)
    return "grade " + Quoted(Grade) + " is not on the scale; it differs from " + meant +
           " only in case or blanks";
  const char* word = meant.empty()  ? "no grade"
                     : meant == "P" ? "pass"
                     : meant == "W" ? "withdrawn"
                     : meant == "I" ? "incomplete"
                                    : nullptr;
  if (word != nullptr)
    return "grade " + Quoted(Grade) + " (" + word + ") is not a letter grade on the scale";
  return "grade " + Quoted(Grade) + " is not on the scale (" + ScaleText() + ")";
}

std::string CreditsProblem(const CountedString<1>& Credits) {
  if (CreditsAreDigit(Credits)) return "";
  std::string what = Credits.Size() == 0
                         ? "no credits are given"
                         : "credits " + Quoted(Credits.View()) + " are not a single digit";
  return what + ", so the class counts with 0 credits";
}

ClassFigures FiguresOf(const CourseRecord& Rec) {
  ClassFigures f{ScaleIndex(Rec.Grade.View()), CreditsOf(Rec.Credits),
                 GradeProblem(Rec.Grade.View())};
  // The grade's reason comes first; credits are explained only for a class whose grade is on the
  // scale.
  if (f.Reason.empty()) f.Reason = CreditsProblem(Rec.Credits);
  return f;
}
