// The report of total credits and grade point average; the figures come from the
// grading module, which the commands share.
#include "views/gpa_report.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "domain/grading.h"
#include "domain/rules.h"
#include "runtime/console.h"
#include "toolkit/manners.h"

namespace {

Rules g_Rules{};

// The figures under the student's rules: the scale with its pass and neutral grades and
// the repeats; the filters and the credits to earn belong to the commands' reports. A time
// order that some semester text cannot follow falls back to the list's order, as auto does.
Rules ScreenRules() {
  Rules rule = g_Rules;
  rule.Semesters.clear();
  rule.From.clear();
  rule.To.clear();
  rule.Sections.clear();
  rule.Need = -1;
  return rule;
}

CreditFigures RulesFigures() {
  Rules rule = ScreenRules();
  RulesReport report = EvaluateRules(rule);
  if (report.Status != RulesStatus::Ok) {
    rule.Order = OrderRule::Auto;
    report = EvaluateRules(rule);
  }
  return report.Total;
}

std::string RulesLine() {
  const std::string text = RulesText(ScreenRules());
  if (text.empty()) return "";
  return ("RULES: " + text).substr(0, 80);
}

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

void SetGpaRules(const Rules& Rule) {
  g_Rules = Rule;
}

void ShowGpaReport() {
  const bool underRules = Manners().GpaUnderRules;
  // Under the rules the credits are those attempted: graded on the scale, or passed.
  const CreditFigures figures = underRules ? RulesFigures() : CreditFigures{};
  const GpaTotals totals = underRules ? figures.Gpa : ListTotals();
  const int64_t credits = underRules ? figures.Attempted : totals.Credits;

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
  WriteInt(credits, 14);
  CheckOutput();
  WriteChecked(RightAligned(std::string(" ") + VerticalBar, 26));
  WriteReal(average, 24, 2);
  CheckOutput();
  NewLine();
  WriteChecked(Rule(UpTee));
  NewLine();
  // The row between the figures and the prompt names the rules they were counted under.
  if (underRules) WriteChecked(RulesLine());
  NewLine();
  WriteChecked("PRESS ANY KEY");
  NewLine();
  // The key only ends the report; the menu's flush discards it.
  WaitForKey();
}
