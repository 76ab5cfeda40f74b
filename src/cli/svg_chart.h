#pragma once
// The record as a picture: a standalone SVG with, per semester in order, a bar of its GPA
// and a bar of its credits, a line of the cumulative GPA, an axis of the grade scale's
// values on the left and one of credits on the right. It holds no script and refers to
// nothing outside itself; every text is escaped. A record without semesters gives a
// picture that says there is nothing yet.
#include <cstdint>
#include <string>
#include <vector>

struct ChartSemester {
  std::string Name;            // UTF-8, as the text report shows it
  int64_t Gpa = -1;            // hundredths, as shown; -1 when no credits count
  int64_t Credits = 0;         // the credits that count
  int64_t CumulativeGpa = -1;  // hundredths through this semester; -1 when none count
};

// One grade of the scale and its points in hundredths.
struct ChartGrade {
  std::string Grade;
  int64_t Points = 0;
};

struct Chart {
  std::string Title;                     // UTF-8
  std::vector<ChartGrade> Scale;         // the grades whose points mark the GPA axis
  std::vector<ChartSemester> Semesters;  // in the order shown
};

std::string ChartSvg(const Chart& Data);
