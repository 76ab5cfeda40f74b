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
#include <utility>

#include "domain/course_list.h"
#include "interchange/course_set.h"
#include "interchange/transfer.h"

inline constexpr size_t kBlock = 1 << 20;
inline constexpr std::string_view kJsonFormatName = "grades";
inline constexpr uint64_t kJsonVersion = 1;

struct Output {
  std::string Buffer;
  ByteSink Sink;
  void* Context;
  const CourseFilter* Filter = nullptr;  // the classes written; nullptr: every class

  bool Writes(const CourseRecord& Rec) const {
    return Filter == nullptr || PicksCourse(*Filter, Rec);
  }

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
  CourseSet* Seen;  // the classes met so far; nullptr when duplicates are kept
  ImportOutcome Outcome{0, 0, nullptr};
  CourseRecord Scratch{};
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

  void Problem(long line, long column, std::string field, std::string message) {
    if (++Outcome.Problems > kReportedProblems) return;
    Report(ImportProblem{line, column, std::move(field), std::move(message)}, Context);
  }
  void StartCourse() { std::memset(&Scratch, 0, sizeof Scratch); }
  // The class in Scratch (from Line) is checked; it joins the list while the input is
  // still clean, unless the list has it already.
  void AddScratchCourse(long Line);
  // The classes still waiting join the list (at the end of the input).
  void Flush();

 private:
  void Add(const CourseRecord& Course, const CourseSetKey* Key, long Line);
};

// The classes from First on, in list order.
void ExportCsv(const CourseRecord* First, const ExportStyle& Style, Output& Out);
void ExportJson(const CourseRecord* First, Output& Out);
// Every class of the input, checked and (while the input is clean) added to the list.
void ImportCsv(std::istream& In, Importer& Im);
void ImportJson(std::istream& In, Importer& Im);
