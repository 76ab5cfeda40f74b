#pragma once
// What a target GPA asks of the credits still to come, under a scale: the lowest single
// grade that gets there over a number of credits, and the fewest credits of the scale's
// top grade that do. Every answer is the truncating arithmetic itself on the figures with
// the credits added as the U screen adds them (classes of 9, then one of the rest), and it
// has two thresholds: what the G screen shows (two decimals, half up) and the value in
// fact (the Float48 average at or above the target read onto the Float48 grid, as a rule's
// threshold is read).
#include <cstddef>
#include <cstdint>

#include "domain/float48.h"
#include "domain/grading.h"
#include "domain/rules.h"

struct TargetQuestion {
  int TargetHundredths = 0;  // the GPA to reach, 0 to 1000 hundredths
  int64_t Credits = 0;       // the credits still to be taken; 0: none given
  int64_t Limit = 100000;    // the most credits the fewest are looked for in
};

enum class TargetStatus : uint8_t { Certain, Reachable, Unreachable };
const char* TargetStatusName(TargetStatus Status);  // "certain", "reachable", "unreachable"

struct TargetAnswer {
  Float48 Target = Float48Zero;  // the target on the Float48 grid
  size_t Top = 0, Bottom = 0;    // the scale's graded grades of the most and the fewest points
  // By what the G screen shows: over Credits when given, else of the fewest credits.
  TargetStatus Status = TargetStatus::Unreachable;

  // Over the credits given (Credits > 0; else -1 and unset).
  int64_t NeededHundredths = -1;  // the average needed, an estimate rounded up
  int LowestGrade = -1;           // the lowest grade that shows the target, or -1
  int64_t ShownWithLowest = -1;
  int LowestGradeInFact = -1;  // the lowest grade whose value in fact reaches it, or -1
  Float48 ValueWithLowestInFact = Float48Zero;
  int64_t ShownWithBottom = -1, ShownWithTop = -1;
  Float48 ValueWithTop = Float48Zero;  // what the top grade on all gives in fact

  // The fewest credits of the top grade: 0 when there already, -1 when not within Limit.
  int64_t ShownFrom = -1;                  // after which the G screen shows the target
  int64_t ShownFromGives = -1;             // what it then shows, in hundredths
  Float48 ValueAtShownFrom = Float48Zero;  // and the value in fact then
  int64_t InFactFrom = -1;                 // after which the value in fact reaches the target
  // The value can never reach the target: it is below it now, and the top grade's
  // points are no more than the target (the average only nears them, from below).
  bool InFactNever = false;
};

// Now: the figures under the rules (EvaluateRules' Total). The scale has a graded grade.
TargetAnswer SolveTarget(const GradingScale& Scale, const CreditFigures& Now,
                         const TargetQuestion& Question);
