#pragma once
// What every command shares: its arguments as typed, its output streams, the record read
// read-only, and the text forms of its figures (locale-independent numbers, stored bytes as
// their code page 437 glyphs in UTF-8).
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "domain/course_record.h"
#include "domain/float48.h"
#include "domain/grading.h"

// A command's options in the order they were typed: the long name ("--add"), or the
// positional's name, with its value ("" for a flag).
struct CommandArgs {
  std::vector<std::pair<std::string, std::string>> Values;

  bool Has(std::string_view Name) const;
  // The last value given for Name, or Default.
  std::string Get(std::string_view Name, std::string_view Default = "") const;
};

struct CommandIo {
  std::FILE* Out;
  std::FILE* Err;
  std::string Usage;  // the command's usage line
  bool Utf8Locale;    // the terminal takes finer characters than plain ASCII
};

// Exit statuses.
inline constexpr int ExitOk = 0;
inline constexpr int ExitData = 1;
inline constexpr int ExitUsage = 2;

// "grades: Reason" and the usage line on Err; returns ExitUsage.
int UsageError(CommandIo& Io, std::string_view Reason);
// "grades: Message" on Err; returns ExitData.
int DataError(CommandIo& Io, std::string_view Message);

// A failure code (an errno or a code the screens end with) in words. A reader's words say
// what is wrong with the file; a writer's are short, its message going on to say what was
// left undone.
enum class Wording { Reader, Writer };
std::string FailureWords(int Code, Wording Words = Wording::Reader);

// Reads the data file into the list, read-only. False after a message naming the file
// and the reason in words (then the command returns ExitData). For a writer a file that
// does not exist yet reads as the empty list (its save makes the file), the reason is in
// the writer's words, and running out of memory is left to the writer's own message.
bool ReadRecord(CommandIo& Io, Wording Words = Wording::Reader);
// The data file's name as the user gave it, in UTF-8 as given.
std::string FileName();

void Put(std::FILE* Out, std::string_view Text);
// Ends a command: ExitData after a message when the output could not be written.
int Finish(CommandIo& Io, int Status);

// Stored bytes as their code page 437 glyphs in UTF-8 (the exports' codec: byte 0 as ␀,
// 255 as a no-break space): no byte leaves as a control byte.
std::string Glyphs(std::string_view Cp437);
// An argument, typed in the locale's characters, in code page 437; false when a character
// has no byte there.
bool ToCp437(std::string_view Text, std::string& Out);
// Columns a Glyphs text takes on a terminal: one per character.
size_t GlyphWidth(std::string_view Utf8);
std::string PadRight(std::string_view Utf8, size_t Width);
std::string PadLeft(std::string_view Utf8, size_t Width);

std::string IntText(int64_t Value);
// The exact value of a Float48 as the shortest decimal that reads back as it.
std::string ExactText(const Float48& Value);
// A course number as the listing shows it: two decimals, half up.
std::string CourseNumberText(const Float48& Number);

// A course number typed on the command line: the R field's reading, and the limits of the
// screens' course-number field (above 0, and at most six characters with two decimals,
// so below 1000). False with the reason.
bool ParseCourseNumber(std::string_view Text, Float48& Number, std::string& Reason);
// "SECTION:NUMBER": the section as typed (at most 4 characters) and the number.
struct ClassKey {
  CountedString<4> Section;
  Float48 Number;
};
bool ParseClassKey(std::string_view Text, ClassKey& Key, std::string& Reason);
std::string ClassKeyText(const ClassKey& Key);
// The first class of the list, in list order, with that section and course number, as
// the deletion and change screens find it; Before is the class in front of it (nullptr at
// the head). Nullptr when none matches or the list is empty.
CourseRecord* FindClass(const ClassKey& Key, CourseRecord** Before);

// One RFC 4180 record with CRLF, fields quoted where they hold a comma, a quote or a line
// break (the exports' writer).
std::string CsvLine(const std::vector<std::string>& Fields);

// Formats: "text", "csv", "json".
enum class Format { Text, Csv, Json };
Format FormatOf(const CommandArgs& Args);

// The average as the G screen shows it, or "-" when no credits count.
std::string GpaText(const GpaTotals& Totals);
// The same average in hundredths, or -1 when no credits count.
int64_t ShownHundredths(const GpaTotals& Totals);
// Hundredths as "d.dd" ("-d.dd" below zero).
std::string HundredthsText(int64_t Hundredths);

// ASCII upper case without blanks: what a text typed in the wrong case or with a blank was
// meant to be.
std::string Normalised(std::string_view Text);
// Why a class is not counted, in words ("" for a grade on the scale): the scale grade a
// grade differing only in case or blanks means, and a plain word for P, W, I and none.
std::string GradeProblem(std::string_view Grade);
// Why a class counts with 0 credits ("" for a single digit).
std::string CreditsProblem(const CountedString<1>& Credits);

// A class as the G screen counts it.
struct ClassFigures {
  int Index;  // on the scale, or -1
  int Credits;
  std::string Reason;  // GradeProblem when it does not count, else CreditsProblem
};
ClassFigures FiguresOf(const CourseRecord& Rec);
