#pragma once
// A student's own rules for the figures: the grade scale with its pass and neutral
// grades, which attempt of a repeated class counts, time order, and filters by semester
// and section. The default rules are the G screen's, to the bit: the same table, the same
// truncating Float48 sums in list order (grading.h); only the table may differ.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "domain/course_record.h"
#include "domain/float48.h"
#include "domain/grading.h"
#include "domain/semester_order.h"

// ---- grade scales

// At most this many graded grades in one scale.
inline constexpr size_t MaxScaleGrades = 100;

struct ScaleGradePoints {
  std::string Grade;  // code page 437, 1 or 2 characters
  Float48 Points;     // on the Float48 grid, 0 to 10
};

struct GradingScale {
  std::string Name;  // code page 437
  std::vector<ScaleGradePoints> Graded;
  std::vector<std::string> Pass;     // earn their credits, no points
  std::vector<std::string> Neutral;  // earn nothing, count nowhere
};

// The built-in scales by name: "screen" (the G screen's table, the default), "standard",
// "plus" (standard with A+ 4.3), "thirds"; nullptr for another name.
const GradingScale* BuiltInScale(std::string_view Name);
const GradingScale& ScreenScale();
// "screen, standard, plus, thirds", and the same names one by one.
std::string BuiltInScaleNames();
std::vector<std::string> BuiltInScaleNameList();
// The default pass grades (P S CR) and neutral grades (W I AU NR).
std::vector<std::string> DefaultPassGrades();
std::vector<std::string> DefaultNeutralGrades();
// A decimal text as the R field reads it ("3.67"), onto the Float48 grid; false when it is
// not a number.
bool PointsFromText(std::string_view Decimal, Float48& Points);

// ---- the rules

enum class RepeatRule : uint8_t { All, Latest, Highest };
enum class OrderRule : uint8_t { Auto, Time, List };
const char* RepeatRuleName(RepeatRule Rule);  // "all", "latest", "highest"
const char* OrderRuleName(OrderRule Rule);    // "auto", "time", "list"
// The rule of that name exactly; false for any other text.
bool RepeatRuleNamed(std::string_view Name, RepeatRule& Rule);
bool OrderRuleNamed(std::string_view Name, OrderRule& Rule);

struct Rules {
  GradingScale Scale = ScreenScale();
  RepeatRule Repeats = RepeatRule::All;
  OrderRule Order = OrderRule::Auto;
  TermOrder Terms;
  // Neutral grades whose credits count as attempted (W at some schools); none by default.
  std::vector<std::string> Attempted;
  // Filters. Semesters: texts as stored (code page 437), each picking the semesters equal
  // to it but for case and blanks, or of the same term and year. From and To: read as a
  // term and year ("" for none). Sections: upper case, no surrounding blanks.
  std::vector<std::string> Semesters;
  std::string From;
  std::string To;
  std::vector<std::string> Sections;
  int64_t Need = -1;  // credits to earn; -1 none
};

bool ScaleIsScreen(const GradingScale& Scale);
// A section as the filter compares it: ASCII upper case, no surrounding blanks.
std::string SectionKey(std::string_view Section);
// The rules that differ from the default, in words ("scale standard, repeats latest,
// order time, sections CS MATH"), code page 437; "" for the default rules.
std::string RulesText(const Rules& Rule);

// ---- the figures

// What a class is under a scale.
enum class GradeKind : uint8_t { Unknown, Graded, Pass, Neutral };

// Every figure a student compares with a transcript. Gpa holds the GPA credits and the
// quality points; with the default rules they are the G screen's figures.
struct CreditFigures {
  int64_t Attempted = 0;  // credits of the classes graded on the scale or with a pass grade,
                          // and of the neutral grades the rules name as attempted
  int64_t Earned = 0;     // of those graded above 0 points, or with a pass grade
  GpaTotals Gpa;
};

struct CoursePlace {
  size_t Place;  // in the list, from 0
  const CourseRecord* Rec;
};

struct SemesterFigures {
  std::string Text;    // as stored
  bool Added = false;  // the row of a what-if's added classes
  bool Known = false;  // read as a term and a year
  SemesterTime Time{};
  int64_t Classes = 0;               // the classes the filters pick
  int64_t NotCounted = 0;            // of those, the ones not in the GPA (replaced ones too)
  int64_t Replaced = 0;              // of those, the attempts another attempt replaced
  CreditFigures Own;                 // its classes, summed in list order
  CreditFigures Cumulative;          // the classes of it and the rows before it, in list order
  std::vector<CoursePlace> Members;  // its picked classes, when asked for
};

enum class RulesStatus {
  Ok,
  // Time order was asked for (--order time, --from, --to) and some semester text is not
  // read as a term and a year: Unread names them.
  Unreadable,
};

struct RulesReport {
  RulesStatus Status = RulesStatus::Ok;
  bool TimeOrdered = false;
  // Repeated classes were settled in list order (the attempt listed last is the latest),
  // since some semester text is not read as a term and a year.
  bool RepeatsInListOrder = false;
  std::vector<std::string> Unread;    // semester texts not read, in list order
  std::vector<SemesterFigures> Rows;  // the semesters with a picked class, in order
  CreditFigures Total;
  int64_t Classes = 0;  // picked
  int64_t NotCounted = 0;
  int64_t Replaced = 0;
  // Which places hold replaced attempts, one bit each (none when every attempt counts).
  std::vector<uint64_t> ReplacedPlaces;
};

struct EvaluateOptions {
  // Classes from this one on (a what-if's added classes; nullptr for none) are new
  // classes: in a semester of their own after every other, picked by every semester
  // filter, and never a repeat of another class.
  const CourseRecord* AddedFrom = nullptr;
  bool KeepClasses = false;  // fill each row's Members
  bool Cumulative = true;    // false: each row's Cumulative is left 0
  // Only Total and the counts of classes are wanted: with no filter, every attempt
  // counting and no time order asked for, the rows, their order and the texts not read
  // are left out.
  bool TotalOnly = false;
};

// Evaluates the rules over the course list.
RulesReport EvaluateRules(const Rules& Rule, const EvaluateOptions& Options = {});
bool IsReplaced(const RulesReport& Report, size_t Place);

// One class under the rules, for listing it.
struct CourseVerdict {
  GradeKind Kind;
  int GradeIndex;  // in Scale.Graded, or -1
  int Credits;
  bool Replaced;  // another attempt of the same class counts instead
  bool Picked;    // the filters pick it
  bool InGpa;     // graded, not replaced, picked
  bool Earns;     // earns its credits (graded above 0 or pass, not replaced, picked)
};
// Place: the class's place in the list, from 0; Picked: whether the filters pick it.
CourseVerdict VerdictOf(const Rules& Rule, const RulesReport& Report, const CourseRecord& Rec,
                        size_t Place, bool Picked);

// The scale's entry for a grade and what it is (GradeIndex -1 unless Graded).
GradeKind KindOf(const GradingScale& Scale, std::string_view Grade, int& GradeIndex);
// The figures of Credits more credits of one graded grade, added as classes of 9 credits
// and one of the rest, as the U screen would add them.
CreditFigures WithCredits(const GradingScale& Scale, CreditFigures Figures, int64_t Credits,
                          size_t GradeIndex);
// The graded grade with the most points (the first of equals).
size_t TopGrade(const GradingScale& Scale);
