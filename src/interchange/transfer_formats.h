#pragma once
// What the exchange formats' readers and writers share, each in a file of its own: the
// output in blocks, the importer that checks each class and adds it to the list, and the
// entry points that transfer.cpp chooses between.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <istream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "codec/text_decoder.h"
#include "domain/class_query.h"
#include "domain/course_list.h"
#include "interchange/course_fields.h"
#include "interchange/course_set.h"
#include "interchange/transfer.h"

inline constexpr size_t kBlock = 1 << 20;
inline constexpr std::string_view kJsonFormatName = "grades";
inline constexpr uint64_t kJsonVersion = 1;

struct Output {
  std::string Buffer;
  ByteSink Sink;
  void* Context;
  const PreparedQuery* Filter = nullptr;  // the classes written; nullptr: every class

  bool Writes(const CourseRecord& Rec) const { return Filter == nullptr || Matches(*Filter, Rec); }

  void FlushIfFull() {
    if (Buffer.size() >= kBlock) Flush();
  }
  void Flush() {
    if (!Buffer.empty()) Sink(Buffer.data(), Buffer.size(), Context);
    Buffer.clear();
  }
};

struct Importer {
  ProblemReport Report;
  void* Context;
  CourseSet* Seen;   // the classes met so far; nullptr when duplicates are kept
  CourseSet* Named;  // --update: the classes by semester, section and number; else nullptr
  const ImportOptions* Options;
  ImportOutcome Outcome{0, 0, nullptr};
  size_t InputBytes = 0;  // the input's size where it says so (a file), else 0
  CourseRecord Scratch{};
  unsigned Given = 0;  // bit f: the input gives field f of Scratch
  // Checked classes wait here a few rows for their look-up, which was asked ahead into the
  // cache; they join the list in the order read.
  struct Waiting {
    CourseRecord Course;
    CourseSetKey Key;
    long Line;
  };
  static constexpr size_t kWaiting = 16;
  Waiting Queue[kWaiting] = {};
  size_t QueueFirst = 0;
  size_t QueueCount = 0;
  // The classes made, by their places in the list's arena, not yet in the list.
  std::vector<uint32_t> Added = {};
  // --update: the changes, made when the input is whole.
  struct Change {
    uint32_t Slot;
    CourseRecord Course;
    long Line;
  };
  std::vector<Change> Changes = {};
  // --update, by arena place: the line that named a class of the list, or minus the line
  // that added a class; 0 for neither.
  std::vector<long> NamedBy = {};
  // --update: the first of several classes of the list with one name, and their number.
  std::unordered_map<uint32_t, size_t> Ambiguous = {};

  void Problem(long line, long column, std::string field, std::string message,
               ImportHint hint = ImportHint::None) {
    if (++Outcome.Problems > kReportedProblems) return;
    Report(ImportProblem{line, column, std::move(field), std::move(message), false, false, hint},
           Context);
  }
  // A field's problem, with the option that would take the text where there is one.
  void FieldProblemAt(long line, long column, int f, const FieldProblem& p) {
    Problem(line, column, std::string(CourseFieldNames[f]), p.Message,
            p.Fault == FieldFault::InvalidUtf8 ? ImportHint::Encoding
            : p.Fault == FieldFault::NoGlyph   ? ImportHint::Transliterate
                                               : ImportHint::None);
  }
  void StartCourse() {
    std::memset(&Scratch, 0, sizeof Scratch);
    Given = 0;
  }
  // Sets field f of Scratch from the input's text (its nearest letters first with
  // --transliterate, told as a note of Line). False with the problem.
  bool SetField(int f, std::string_view text, FieldProblem& p, long line, bool tooLong = false);
  // The input holds about Rows more classes: room for them now rather than growing.
  void Expect(size_t Rows);
  // The class in Scratch (from Line) is checked; it joins the classes made while the
  // input is still clean, unless the list has it already.
  void AddScratchCourse(long Line);
  // The input is whole: without a problem the classes made join the list and the changes
  // are made; with one they are let go.
  void Finish();
  // The classes made are let go, the list untouched.
  void Discard();

 private:
  void Flush();
  void Add(const CourseRecord& Course, const CourseSetKey* Key, long Line);
  CourseRecord* Make(const CourseRecord& Course, long Line);
  void Update(long Line);
  void WarnOffScale(const CourseRecord& Course, long Line);
  void Mark(uint32_t Slot, long By);
};

// The classes from First on, in list order.
void ExportCsv(const CourseRecord* First, const ExportStyle& Style, Output& Out);
void ExportJson(const CourseRecord* First, Output& Out);
// Every class of the input, checked and (while the input is clean) made. Decoder: the
// input's converter to UTF-8, nullptr for UTF-8 itself.
void ImportCsv(std::istream& In, TextDecoder* Decoder, Importer& Im);
// A whole JSON document through nlohmann's parser, every fault told where it is.
void ImportJson(std::string_view Text, Importer& Im);
// The same document read quickly where it is as the export writes it (any blanks between
// its parts): false as soon as it is anything else or anything is wrong with it, to be
// read by ImportJson instead. What it told is then to be dropped, and its classes too.
bool ImportJsonQuickly(std::string_view Text, Importer& Im);
