#pragma once
// The record as a picture to send: a standalone SVG (or the same element inside a page)
// with a title saying whose record it is, a subtitle of its totals and rules wrapped to the
// picture's width, and per semester in order a bar of its GPA on the one axis of the grade
// scale's points, a point of the cumulative GPA on a line, their values in rows under the
// plot, and the earned credits in a band of their own below. Every label lies outside the
// plot, so none meets a bar, the line or another label. The width follows the number of
// semesters up to MaxChartWidth; past that the semesters' labels are turned, and when even
// turned ones would touch, only every so many is drawn. It holds no script, refers to
// nothing outside itself, and every text goes through the markup escaping.
#include <cstdint>
#include <string>
#include <vector>

struct ChartSemester {
  std::string Name;            // UTF-8, as the text report shows it
  int64_t Gpa = -1;            // hundredths, as shown; -1 when no credits count
  int64_t Earned = 0;          // the credits earned
  int64_t CumulativeGpa = -1;  // hundredths through this semester; -1 when none count
};

// One grade of the scale and its points in hundredths.
struct ChartGrade {
  std::string Grade;
  int64_t Points = 0;
};

struct Chart {
  std::string Title;                     // UTF-8: what and whose
  std::string Subtitle;                  // UTF-8, wrapped to the picture's width
  std::vector<ChartGrade> Scale;         // the grades whose points mark the GPA axis
  std::vector<ChartSemester> Semesters;  // in the order shown
  std::string Nothing;                   // what an empty picture says, "" for "No classes yet"
};

inline constexpr int MaxChartWidth = 1200;

enum class ChartForm {
  Document,  // a file of its own, with the XML declaration
  Inline,    // an element inside an HTML page
};

std::string ChartSvg(const Chart& Data, ChartForm Form = ChartForm::Document);
