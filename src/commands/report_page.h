#pragma once
// What report's forms share beyond the text: a class's figures under the rules, the
// record's chart, and the page to send (report --format html).
#include <cstdint>
#include <optional>
#include <string>

#include "cli/command_args.h"
#include "cli/command_io.h"
#include "cli/svg_chart.h"
#include "domain/float48.h"
#include "domain/rules.h"

// A class's verdict under the rules, its points and quality points on their scale, and the
// words for it.
struct CourseNumbers {
  CourseVerdict Verdict;
  bool Graded;
  Float48 Points, Quality;
  std::string Words;
};
CourseNumbers NumbersOf(const Rules& Rule, const RulesReport& Figures, const CoursePlace& Class);

// The picture of the record: whose it is (the [student] name, never the file), its totals
// and rules, each semester's shown GPA, earned credits and cumulative GPA; when nothing is
// picked, whether that is the filter's doing.
Chart RecordChart(const Rules& Rule, const RulesReport& Figures, const StudentInfo& Student);

// The most classes the page holds; above it the page is refused (ExitData), and the CSV
// export or a filter is named instead.
inline constexpr int64_t MaxPageClasses = 5000;

// The unofficial transcript as one self-contained HTML page, to standard output or -o FILE.
// Figures must hold each semester's classes.
int WritePage(CommandIo& Io, const CommandArgs& Args, const RulesReport& Figures);
