#pragma once
// Degree requirements and the audit that places each class. A requirement needs credits,
// a number of classes, or both, of the classes its query picks; a class counts toward at
// most one requirement that is not shared, and toward every shared requirement that picks
// it as well.
//
// The placement is optimal, never greedy. A class is never split. Of all placements, the
// audit takes the one that, in this order:
//   1. meets the most requirements;
//   2. counts the most credits toward requirements, each requirement's credits counted up
//      to what it needs (what lies beyond a need is no progress);
//   3. counts the most classes toward requirements, each up to the number it needs;
//   4. moves the fewest classes: a class's home is the first requirement in the listed
//      order that picks it, and a class placed anywhere else (or nowhere) is moved.
// Classes that one requirement alone picks, or none, are settled first; the rest are
// placed by a branch-and-bound search over each group of requirements they tie together.
// The search is exact; it stops after MaxAuditSteps steps (then Proven is false and the
// best placement found stands).
//
// Classes with no grade yet are planned: they are placed after the graded ones, around
// those (which stay where they are), and counted apart. Which attempt of a repeated class
// counts, and which grades count at all, is the rules engine's verdict: a class counts
// toward a requirement when it earns its credits under the rules (graded above 0 points,
// or a pass grade), is not replaced, and the rules' filters pick it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "domain/class_query.h"
#include "domain/course_record.h"
#include "domain/float48.h"
#include "domain/grading.h"
#include "domain/rules.h"

inline constexpr size_t MaxRequirements = 64;
inline constexpr int64_t MaxAuditSteps = 4'000'000;

inline ClassQuery NoPassGrades() {
  ClassQuery q;
  q.PassAllowed = false;
  return q;
}

struct Requirement {
  std::string Name;     // code page 437
  int64_t Credits = 0;  // credits needed; 0 for none
  int64_t Classes = 0;  // classes needed; 0 for none
  // Which classes may count. A requirement takes no pass grades unless it says so.
  ClassQuery Which = NoPassGrades();
  bool Shared = false;  // a class counting here may count elsewhere too
};

struct DegreeRule {
  int64_t Credits = 0;  // total credits to earn; 0 for none
  bool HasGpa = false;
  Float48 Gpa = Float48Zero;       // the least cumulative GPA, on the Float48 grid
  std::vector<std::string> Major;  // names of requirements whose classes form the major
  bool HasMajorGpa = false;
  Float48 MajorGpa = Float48Zero;
};

struct DegreeRules {
  std::vector<Requirement> Requirements;
  DegreeRule Degree;
};

// ---- validation: requirements that can never be met

enum class RequirementPart : uint8_t { Name, Needs, Numbers, MinGrade, Major };
struct RequirementFault {
  size_t Requirement = 0;  // its place in Requirements (Major: the place in Degree.Major)
  RequirementPart Part = RequirementPart::Name;
  size_t Index = 0;  // Numbers: which range
  std::string Reason;
};
// False with the first fault: more than MaxRequirements, a name empty or used twice, a
// requirement needing nothing or a negative number, a range no course number can fall in,
// a lowest grade that is not a graded grade of the scale, a major naming no requirement.
bool ValidateDegreeRules(const DegreeRules& Rules, const GradingScale& Scale,
                         RequirementFault& Fault);

// ---- the audit

struct AuditClass {
  size_t Place;  // in the list, from 0
  const CourseRecord* Rec;
  int Credits;
  bool Planned;  // no grade yet
  bool Moved;    // placed away from its home (never for a shared requirement)
  std::string Why;
};

struct RequirementAudit {
  std::string Name;
  bool Shared = false;
  int64_t CreditsNeeded = 0, ClassesNeeded = 0;
  int64_t CreditsCounted = 0, ClassesCounted = 0;  // graded classes, every credit
  int64_t CreditsPlanned = 0, ClassesPlanned = 0;
  int64_t CreditsLeft = 0, ClassesLeft = 0;  // after the graded classes (never below 0)
  bool Met = false;                          // by the graded classes
  bool MetWithPlanned = false;               // when the planned classes count too
  std::vector<AuditClass> Classes;           // in list order
};

// Why a class counts toward no requirement.
enum class NowhereReason : uint8_t {
  FitsNone,      // no requirement picks it
  FilteredOut,   // the rules' filters leave it out
  Replaced,      // another attempt counts instead
  NoCredit,      // its grade earns nothing (0 points, neutral, not on the scale)
  GradeRefused,  // Requirement picks it but for its grade (below the lowest, or a pass)
};
struct UncountedClass {
  const CourseRecord* Rec;
  uint32_t Place;  // in the list, from 0
  NowhereReason Reason;
  bool Planned;
  int16_t Requirement;  // GradeRefused: the requirement; else -1
};

struct GpaCheck {
  bool Asked = false;  // the degree sets a least GPA
  bool Known = false;  // some GPA credits count
  GpaTotals Totals;
  Float48 Value = Float48Zero;  // Float48 average (when Known)
  Float48 Needed = Float48Zero;
  bool Met = false;  // Value >= Needed, compared as Float48 (not as two-decimal text)
};

struct DegreeAudit {
  int64_t CreditsNeeded = 0, CreditsEarned = 0, CreditsLeft = 0;
  bool CreditsMet = true;
  GpaCheck Gpa;      // over the rules' figures
  GpaCheck Major;    // over the classes in the GPA that a major requirement picks but for
                     // grade (an F in a major class counts against it)
  bool Met = false;  // every requirement met, the credits, both GPAs
};

struct AuditReport {
  std::vector<RequirementAudit> Requirements;  // in the listed order
  // The classes some requirement picks that count nowhere, in list order. The classes no
  // requirement picks are most of a long list, so they are not listed one by one: their
  // number, and a bit for each place that some requirement picks.
  std::vector<UncountedClass> Nowhere;
  int64_t FitsNone = 0;
  std::vector<uint64_t> Picked;
  DegreeAudit Degree;
  int64_t RequirementsMet = 0, RequirementsMetWithPlanned = 0;
  int64_t Moved = 0;
  bool Proven = true;  // the search ran to its end
};

// The audit of the list under the rules. Figures: EvaluateRules(Rule) over the same list
// (the replaced attempts and the cumulative figures).
AuditReport AuditDegree(const DegreeRules& Degree, const Rules& Rule, const RulesReport& Figures);
// Whether a requirement picks the class at Place (else it fits none: NowhereReason::FitsNone).
bool PickedByAny(const AuditReport& Report, size_t Place);
// The words of an UncountedClass ("fits no requirement", "replaced by another attempt",
// "below CS core's lowest grade C"), code page 437.
std::string NowhereWords(const DegreeRules& Degree, const GradingScale& Scale,
                         const UncountedClass& Class);

// ---- the placement alone (the audit's core; tests and benchmarks hold it to exhaustive
// search)

struct PlacementNeed {
  int64_t Credits = 0, Classes = 0;          // needed
  int64_t HaveCredits = 0, HaveClasses = 0;  // already counted (settled classes)
};
struct PlacementClass {
  int Credits = 0;
  std::vector<uint16_t> Fits;  // requirements that pick it, ascending; Fits[0] is its home
};
struct PlacementScore {
  int64_t Met = 0, Credits = 0, Classes = 0, Moved = 0;
};
// Whether A is the better placement under the order above.
bool BetterPlacement(const PlacementScore& A, const PlacementScore& B);
// The score of a placement: for each class the requirement it goes to, or -1 for none.
PlacementScore ScorePlacement(const std::vector<PlacementNeed>& Needs,
                              const std::vector<PlacementClass>& Classes,
                              const std::vector<int>& Placement);
// The optimal placement. Steps: the search's budget (MaxAuditSteps); Proven is false when
// it ran out.
std::vector<int> PlaceOptimally(const std::vector<PlacementNeed>& Needs,
                                const std::vector<PlacementClass>& Classes, bool& Proven,
                                int64_t Steps = MaxAuditSteps);
