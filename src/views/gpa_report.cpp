// The grade scale and the report of total credits and grade point average. All the
// arithmetic is Float48, each step truncated at 40 bits, so the figures match the
// format's own results to the last bit.
#include "views/gpa_report.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "core/console.h"
#include "core/course_list.h"

namespace {

struct ScaleEntry {
  std::string_view Grade;
  Float48 Points;
};

// The fractional points are the Float48 values just below the decimal fractions.
constexpr ScaleEntry GradeScale[] = {
    {"A", MakeFloat48(0x83, 0x00, 0x00, 0x00, 0x00, 0x00)},
    {"A-", MakeFloat48(0x82, 0x33, 0x33, 0x33, 0x33, 0x73)},
    {"B+", MakeFloat48(0x82, 0x33, 0x33, 0x33, 0x33, 0x53)},
    {"B", MakeFloat48(0x82, 0x00, 0x00, 0x00, 0x00, 0x40)},
    {"B-", MakeFloat48(0x82, 0xCC, 0xCC, 0xCC, 0xCC, 0x2C)},
    {"C+", MakeFloat48(0x82, 0x33, 0x33, 0x33, 0x33, 0x13)},
    {"C", MakeFloat48(0x82, 0x00, 0x00, 0x00, 0x00, 0x00)},
    {"C-", MakeFloat48(0x81, 0x99, 0x99, 0x99, 0x99, 0x59)},
    {"D+", MakeFloat48(0x81, 0x66, 0x66, 0x66, 0x66, 0x26)},
    {"D", MakeFloat48(0x81, 0x00, 0x00, 0x00, 0x00, 0x00)},
    {"F", MakeFloat48(0x00, 0x00, 0x00, 0x00, 0x00, 0x00)},
};

constexpr Float48 NotAGrade = MakeFloat48(0x81, 0x00, 0x00, 0x00, 0x00, 0x80);  // -1.0

// A single decimal digit counts as that many credits; anything else as none.
int CreditsOf(const CountedString<1>& credits) {
  std::string_view text = credits.View();
  if (text.size() != 1 || text[0] < '0' || text[0] > '9') return 0;
  return text[0] - '0';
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

// The place of a grade on the scale, or -1: what a search of the scale for an equal text
// finds, read off the grade's letter and what follows it.
constexpr int ScaleIndex(std::string_view grade) {
  constexpr std::string_view Letters = "ABCDF";
  constexpr int Alone[] = {0, 3, 6, 9, 10};
  constexpr int Minus[] = {1, 4, 7, -1, -1};
  constexpr int Plus[] = {-1, 2, 5, 8, -1};
  if (grade.empty() || grade.size() > 2) return -1;
  size_t letter = Letters.find(grade[0]);
  if (letter == std::string_view::npos) return -1;
  if (grade.size() == 1) return Alone[letter];
  if (grade[1] == '-') return Minus[letter];
  if (grade[1] == '+') return Plus[letter];
  return -1;
}

constexpr size_t ScaleSize = sizeof GradeScale / sizeof GradeScale[0];

// Every grade of the scale finds its own entry, and each entry is found by one text only.
constexpr bool ScaleIndexAgrees() {
  for (size_t i = 0; i < ScaleSize; ++i)
    if (ScaleIndex(GradeScale[i].Grade) != static_cast<int>(i)) return false;
  return true;
}
static_assert(ScaleIndexAgrees());

}  // namespace

Float48 GradePoints(const CountedString<2>& Grade) {
  // View() never yields more than the field's 2 characters.
  int index = ScaleIndex(Grade.View());
  return index < 0 ? NotAGrade : GradeScale[index].Points;
}

void ShowGpaReport() {
  // 64 bits: the true sum for any list that fits in memory.
  int64_t totalCredits = 0;
  Float48 qualityPoints = Float48Zero;

  if (!CourseListEmpty()) {
    // Credits are one digit, so credits x points takes at most 10 x 11 values: each is
    // formed once, by the same Float48 product, and not again for every class.
    Float48 product[10][ScaleSize];
    for (int credits = 0; credits < 10; ++credits)
      for (size_t g = 0; g < ScaleSize; ++g)
        product[credits][g] = Float48Mul(Float48FromInt(credits), GradeScale[g].Points);
    for (const CourseRecord* rec = Head(); rec != nullptr; rec = NextCourse(rec)) {
      int grade = ScaleIndex(rec->Grade.View());
      if (grade < 0) continue;
      int credits = CreditsOf(rec->Credits);
      totalCredits += credits;
      qualityPoints = Float48Add(qualityPoints, product[credits][grade]);
    }
  }

  if (totalCredits == 0) {
    // Below whatever is on the screen: the caller's menu stays in view.
    WriteChecked("AN ATTEMPT AT CALCULATING THE G.P.A HAS FAILED!!");
    NewLine();
    WriteChecked("PRESS ANY KEY");
    WaitForKey();
    return;
  }

  Float48 average = Float48Div(qualityPoints, Float48FromInt(totalCredits));

  ClearScreen();
  CheckOutput();
  WriteChecked("TOTAL NUMBER OF CREDITS SO FAR:");
  WriteChecked(std::string("        ") + VerticalBar);
  WriteChecked(RightAligned(" GRADE POINT AVERAGE (G.P.A.)", 35));
  NewLine();
  WriteChecked(Rule(Cross));
  NewLine();
  WriteInt(totalCredits, 14);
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
