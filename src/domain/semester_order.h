#pragma once
// Semester texts read as a term and a year, so semesters can be put in time order: "FALL
// 2021", "Fall '21", "F21", "2021 FALL", "SUMMER II 2022". Nothing here knows a screen.
#include <cstdint>
#include <string_view>

enum class Term : uint8_t { Winter, Spring, Summer, Fall };
inline constexpr int TermCount = 4;

// The place of each term within its year, 0 first: WINTER, SPRING, SUMMER, FALL unless a
// student's school counts its year from another term.
struct TermOrder {
  uint8_t Place[TermCount] = {0, 1, 2, 3};
};
bool TermOrderIsDefault(const TermOrder& Order);
// Makes an order from the four terms listed first to last; false unless each term is
// there exactly once.
bool MakeTermOrder(const Term (&Listed)[TermCount], TermOrder& Order);

struct SemesterTime {
  int Year;  // all four digits
  Term Season;
  int Part;  // 0, or 1 and 2 for a summer's first and second session
};

// Reads a term and a year in either order, in any letter case, with or without blanks,
// apostrophes and hyphens between them. Terms: WINTER WIN WI W, SPRING SPR SP, SUMMER SUM
// SU (with I, II, 1 or 2 after it for its sessions), FALL FA F AUTUMN AUT ("S" alone could
// be spring or summer, so it is not read). Years: four digits, or two (69 to 99 are the
// 1900s, 00 to 68 the 2000s, as POSIX reads them); or an academic year, the year and the
// next behind a hyphen ("2023-24 FALL", "SPRING 2023-2024"), which runs from the fall: its
// FALL is in the first year, its WINTER, SPRING and SUMMER in the second, so "2023-24
// SPRING" is SPRING 2024. False for anything else.
bool ReadSemester(std::string_view Text, SemesterTime& Time);
bool SameSemester(const SemesterTime& A, const SemesterTime& B);

// A number that grows with time under the order: year, then term, then session.
int32_t TimeKey(const SemesterTime& Time, const TermOrder& Order);

// A term by its full name in any letter case ("FALL", "autumn"); false for anything else.
bool TermNamed(std::string_view Name, Term& Out);
const char* TermName(Term Season);  // "WINTER", "SPRING", "SUMMER", "FALL"
