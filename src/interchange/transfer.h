#pragma once
// The class list in and out as CSV or JSON: what the export and import commands do, on
// streams, without the files around them.
//
// CSV: the header row semester,section,course_number,teacher,credits,grade,course_name,
// then one row per class in list order. JSON: {"format":"grades","version":1,"classes":[
// one object per class with the same seven names ]}; the course number is a JSON number,
// every other value a string.
#include <cstddef>
#include <istream>
#include <string>

#include "domain/class_query.h"
#include "domain/course_record.h"
#include "domain/rules.h"
#include "interchange/byte_sink.h"

enum class TransferFormat { Csv, Json };

struct ExportStyle {
  TransferFormat Format = TransferFormat::Csv;
  bool Excel = false;  // CSV for spreadsheets: byte order mark, CRLF, formulas made inert
  const PreparedQuery* Filter = nullptr;  // only the classes it picks; nullptr: every class
};

// A ByteSink writing to the std::FILE* that is its Context; the stream holds any failure.
void StreamSink(const char* Bytes, size_t Size, void* Context);

// Writes the classes from First on (nullptr: none) in list order, in blocks of about 64 KiB.
void ExportCourses(const CourseRecord* First, const ExportStyle& Style, ByteSink Sink,
                   void* Context);
// The whole list (nothing for an empty one).
void ExportCourseList(const ExportStyle& Style, ByteSink Sink, void* Context);

// The option that would take what a problem refuses, for the command to name.
enum class ImportHint { None, Encoding, Transliterate };

// One fault of an import. Line 0: the input as a whole. Column 0: the field is named
// instead (or the fault is the row's).
struct ImportProblem {
  long Line;
  long Column;
  std::string Field;  // empty when the fault is not one field's
  std::string Message;
  bool Warning = false;  // the class is imported all the same
  bool Note = false;     // no fault: what the import did with a row (a change, a letter)
  ImportHint Hint = ImportHint::None;
};
using ProblemReport = void (*)(const ImportProblem& Problem, void* Context);

// Problems beyond this many are counted, not reported one by one.
inline constexpr size_t kReportedProblems = 100;

// Grades off the scale are warned of one by one up to this many, then only counted (the
// command says how many more).
inline constexpr size_t OffScaleWarnings = 10;

struct ImportOutcome {
  size_t Classes;           // checked, good and added
  size_t Problems;          // reported (warnings not counted)
  CourseRecord* First;      // the first class added to the list, nullptr when none
  size_t Duplicates = 0;    // equal in all seven fields to a class met before, left out
  size_t OffScale = 0;      // added with a grade off the scale (each warned of, up to a few)
  size_t Changed = 0;       // --update: classes of the list given other fields
  size_t Unchanged = 0;     // --update: rows naming a class of the list that has their fields
  size_t EmptyRows = 0;     // CSV rows without a value, skipped
  size_t EmptyColumns = 0;  // CSV columns at the end without a name, skipped
};

struct ImportOptions {
  // Add a class equal in all seven fields to one in the list or earlier in the input;
  // without it such a class is left out and counted.
  bool KeepDuplicates = false;
  // A row whose semester, section and course number name one class of the list changes
  // that class's fields the input gives (the others stay); other rows are added.
  bool Update = false;
  // A character without a code page 437 glyph becomes its nearest letter (each change
  // told as a note) instead of being refused.
  bool Transliterate = false;
  char Separator = 0;         // of CSV fields; 0: chosen from the header
  std::string Encoding = "";  // of the input, as the C library's converters name it; "": UTF-8
};

// Reads every class and checks it, reporting each problem as it is found. The classes are
// made as the entry screen makes a record (zero-filled, then its fields) and held apart;
// only when the whole input is read without a problem do they join the end of the course
// list (and do the changes of --update take effect), so on any problem the list is as it
// was. A class already there (or earlier in the input) is left out unless Options say
// otherwise; a grade off the scale is warned of.
ImportOutcome ImportCourses(std::istream& In, TransferFormat Format, ProblemReport Report,
                            void* Context, const ImportOptions& Options = {});

// Why the encoding cannot be read ("" when it can), for the option's check.
std::string EncodingProblem(const std::string& Encoding);

// One line for a problem: "line 3, column 12 (teacher): longer than 25 characters".
std::string DescribeProblem(const ImportProblem& Problem);
