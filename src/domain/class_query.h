#pragma once
// What picks a class: one query for the rules' filters (semesters, a time range, sections)
// and for what a requirement adds (listed classes, course-number ranges, a lowest grade,
// pass grades allowed or not), decided by one Matches. A query with nothing set picks
// every class.
//
// How the parts combine: every part given must hold. The class itself is picked when it
// is one of Courses, or when sections or ranges are given and its section is one of
// Sections (any, when none is given) and its number lies in one of Numbers (any, when none
// is given); Courses alone pick only those classes. The semester parts are the rules'
// (MatchesSemester); the grade parts judge only a class that has a grade: one with none yet
// is planned, and whether it will count is not known.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "domain/course_record.h"
#include "domain/float48.h"
#include "domain/rules.h"
#include "domain/semester_order.h"

// Course numbers from Low to High, both included.
struct NumberRange {
  Float48 Low;
  Float48 High;
};

// A class named by its section (upper case, no blanks around it) and course number.
struct ListedClass {
  std::string Section;
  Float48 Number;
};

struct ClassQuery {
  // The rules' filters, as Rules holds them.
  std::vector<std::string> Semesters;
  std::string From, To;
  std::vector<std::string> Sections;
  // What a requirement adds.
  std::vector<ListedClass> Courses;
  std::vector<NumberRange> Numbers;
  std::string MinGrade;     // a graded grade of the scale (code page 437); "" for none
  bool PassAllowed = true;  // a pass grade satisfies the grade parts
};

// The query of the rules' filters: what report, check, export and the rules engine pick.
ClassQuery QueryOfRules(const Rules& Rule);

// A query made ready once for many classes, under a scale and a term order.
struct PreparedQuery {
  // The semester parts: each semester's text upper case without blanks, and its reading.
  std::vector<std::string> Folds;
  std::vector<SemesterTime> Times;
  std::vector<bool> TimeKnown;
  bool HasFrom = false, HasTo = false;
  int32_t From = 0, To = 0;  // time keys
  bool Readable = true;      // From and To are read as a term and a year
  TermOrder Terms;
  std::vector<std::string> Sections;
  std::vector<ListedClass> Courses;
  std::vector<NumberRange> Numbers;
  const GradingScale* Scale = nullptr;  // the caller keeps it alive
  bool GradeParts = false;              // MinGrade given or pass grades refused
  bool HasMin = false;
  Float48 Min = Float48Zero;  // the lowest grade's points
  bool PassAllowed = true;
};
PreparedQuery PrepareQuery(const ClassQuery& Query, const GradingScale& Scale,
                           const TermOrder& Terms);
// The rules' filters made ready, under the rules' scale and term order (Rule outlives it).
PreparedQuery PrepareRulesQuery(const Rules& Rule);
PreparedQuery PrepareRulesQuery(const Rules&& Rule) = delete;
// Whether the query picks anything less than every class.
bool FiltersAnything(const PreparedQuery& Query);

// The parts one by one (Matches is all of them), so a caller walking a long list can keep
// the semester part for a run of classes of one semester. The semester part with Known,
// Time and Key: the semester's reading, already made; the other form reads it.
bool MatchesSemester(const PreparedQuery& Query, std::string_view Semester);
bool MatchesSemester(const PreparedQuery& Query, std::string_view Semester, bool Known,
                     const SemesterTime& Time, int32_t Key);
bool MatchesClass(const PreparedQuery& Query, const CourseRecord& Rec);  // section, number
bool MatchesGrade(const PreparedQuery& Query, std::string_view Grade);
bool Matches(const PreparedQuery& Query, const CourseRecord& Rec);

// A class with no grade yet: the grade is empty or blanks.
bool IsPlanned(const CourseRecord& Rec);

// "100-199" (or one number, "101"): the numbers as the R field reads them, blanks around
// each allowed. False with the reason for a text that is not such a range.
bool ReadNumberRange(std::string_view Text, NumberRange& Range, std::string& Reason);
// Whether any course number a class can have (domain/course_number_rule) lies in it.
bool RangeCanHold(const NumberRange& Range);
