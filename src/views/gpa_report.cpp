// The report of total credits and grade point average; the figures come from the
// grading module, which the commands share.
#include "views/gpa_report.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "domain/grading.h"
#include "runtime/console.h"

namespace {

void NewLine() {
  LineBreak();
  CheckOutput();
}

std::string Rule(char joint) {
  constexpr char Line = static_cast<char>(0xC4);  // code page 437 single horizontal
  return std::string(39, Line) + joint + std::string(37, Line);
}

constexpr char VerticalBar = static_cast<char>(0xB3);
constexpr char Cross = static_cast<char>(0xC5);
constexpr char UpTee = static_cast<char>(0xC1);

std::string RightAligned(std::string_view text, size_t width) {
  std::string out;
  if (text.size() < width) out.assign(width - text.size(), ' ');
  out += text;
  return out;
}

}  // namespace

void ShowGpaReport() {
  GpaTotals totals = ListTotals();

  Float48 average;
  if (!AverageOf(totals, average)) {
    // Below whatever is on the screen: the caller's menu stays in view.
    WriteChecked("AN ATTEMPT AT CALCULATING THE G.P.A HAS FAILED!!");
    NewLine();
    WriteChecked("PRESS ANY KEY");
    WaitForKey();
    return;
  }

  ClearScreen();
  CheckOutput();
  WriteChecked("TOTAL NUMBER OF CREDITS SO FAR:");
  WriteChecked(std::string("        ") + VerticalBar);
  WriteChecked(RightAligned(" GRADE POINT AVERAGE (G.P.A.)", 35));
  NewLine();
  WriteChecked(Rule(Cross));
  NewLine();
  WriteInt(totals.Credits, 14);
  CheckOutput();
  WriteChecked(RightAligned(std::string(" ") + VerticalBar, 26));
  WriteReal(average, 24, 2);
  CheckOutput();
  NewLine();
  WriteChecked(Rule(UpTee));
  NewLine();
  NewLine();
  WriteChecked("PRESS ANY KEY");
  NewLine();
  // The key only ends the report; the menu's flush discards it.
  WaitForKey();
}
