#pragma once
// The program's figures in JSON: sums of classes, classes under the export's names, and
// arrays written element by element.
#include <cstdio>
#include <string>
#include <string_view>

#include "cli/command_io.h"
#include "codec/json_text.h"
#include "domain/grading.h"

// The figures of a sum of classes: credits, quality points (as a number and with two
// decimals, as the text output shows them), the average as a number
// (null when no credits count) and as the GPA screen (G) shows it. Prefix goes before
// each name ("cumulative_").
void AddTotals(JsonObject& Object, const GpaTotals& Totals, std::string_view Prefix = "");

// Writes "[" before the first element and "," before each later one.
struct JsonArray {
  std::FILE* Out;
  const char* Indent = "\n    ";
  bool First = true;
  // What goes in front of the next element, for one written by hand.
  void Separate() {
    Put(Out, First ? Indent : std::string(",") + Indent);
    First = false;
  }
  void Element(std::string_view Json) {
    Separate();
    Put(Out, Json);
  }
  // Closing, with the indent of the array's own line.
  void Close(const char* Before = "\n  ") { Put(Out, First ? "]" : std::string(Before) + "]"); }
};

struct CourseRecord;
// The seven fields of a class under the export's names: the texts as strings of their
// glyphs, the course number as a number.
void AddCourseFields(JsonObject& Object, const CourseRecord& Class);
