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

#include "domain/course_record.h"
#include "domain/rules.h"
#include "interchange/byte_sink.h"

enum class TransferFormat { Csv, Json };

struct ExportStyle {
  TransferFormat Format = TransferFormat::Csv;
  bool Excel = false;  // CSV for spreadsheets: byte order mark, CRLF, formulas made inert
  const CourseFilter* Filter = nullptr;  // only the classes it picks; nullptr: every class
};

// A ByteSink writing to the std::FILE* that is its Context; the stream holds any failure.
void StreamSink(const char* Bytes, size_t Size, void* Context);

// Writes the classes from First on (nullptr: none) in list order, in blocks of about 64 KiB.
void ExportCourses(const CourseRecord* First, const ExportStyle& Style, ByteSink Sink,
                   void* Context);
// The whole list (nothing for an empty one).
void ExportCourseList(const ExportStyle& Style, ByteSink Sink, void* Context);

// One fault of an import. Line 0: the input as a whole. Column 0: the field is named
// instead (or the fault is the row's).
struct ImportProblem {
  long Line;
  long Column;
  std::string Field;  // empty when the fault is not one field's
  std::string Message;
  bool Warning = false;  // the class is imported all the same
};
using ProblemReport = void (*)(const ImportProblem& Problem, void* Context);

// Problems beyond this many are counted, not reported one by one.
inline constexpr size_t kReportedProblems = 100;

struct ImportOutcome {
  size_t Classes;         // checked, good and added
  size_t Problems;        // reported (warnings not counted)
  CourseRecord* First;    // the first class added to the list, nullptr when none
  size_t Duplicates = 0;  // equal in all seven fields to a class met before, left out
  size_t OffScale = 0;    // added with a grade off the scale (each warned of, up to a few)
};

struct ImportOptions {
  // Add a class equal in all seven fields to one in the list or earlier in the input;
  // without it such a class is left out and counted.
  bool KeepDuplicates = false;
};

// Reads every class and checks it, reporting each problem as it is found. While none has
// been found each class is added to the end of the course list, made as the entry screen
// makes a record (zero-filled, then its fields); a class already there (or earlier in the
// input) is left out unless Options say otherwise; a grade off the scale is warned of. With any
// problem the list holds part of the input: the caller must then neither save nor show it.
ImportOutcome ImportCourses(std::istream& In, TransferFormat Format, ProblemReport Report,
                            void* Context, const ImportOptions& Options = {});

// One line for a problem: "line 3, column 12 (teacher): longer than 25 characters".
std::string DescribeProblem(const ImportProblem& Problem);
