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

#include "cli/course_set.h"
#include "cli/transfer.h"
#include "domain/course_list.h"

inline constexpr size_t kBlock = 1 << 20;
inline constexpr std::string_view kJsonFormatName = "grades";
inline constexpr uint64_t kJsonVersion = 1;

struct Output {
  std::string Buffer;
  ByteSink Sink;
  void* Context;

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

  void Problem(long line, long column, std::string field, std::string message) {
    if (++Outcome.Problems > kReportedProblems) return;
    Report(ImportProblem{line, column, std::move(field), std::move(message)}, Context);
  }
  void StartCourse() { std::memset(&Scratch, 0, sizeof Scratch); }
  // The class in Scratch (from Line) is checked; it joins the list while the input is
  // still clean, unless the list has it already.
  void AddScratchCourse(long Line);
};

// The classes from First on, in list order.
void ExportCsv(const CourseRecord* First, const ExportStyle& Style, Output& Out);
void ExportJson(const CourseRecord* First, Output& Out);
// Every class of the input, checked and (while the input is clean) added to the list.
void ImportCsv(std::istream& In, Importer& Im);
void ImportJson(std::istream& In, Importer& Im);
