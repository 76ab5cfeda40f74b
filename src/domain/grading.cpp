// The grade scale and the report's arithmetic. All of it is Float48, each step truncated
// at 40 bits, so the figures match the format's own results to the last bit.
#include "domain/grading.h"

#include "domain/course_list.h"
#include "domain/float48_text.h"

namespace {

struct ScaleEntry {
  std::string_view Grade;
  Float48 Points;
};

// The fractional points are the Float48 values just below the decimal fractions.
constexpr ScaleEntry GradeScale[ScaleSize] = {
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

// What a search of the scale for an equal text finds, read off the grade's letter and
// what follows it.
constexpr int IndexOf(std::string_view grade) {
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

// Every grade of the scale finds its own entry, and each entry is found by one text only.
constexpr bool IndexAgrees() {
  for (size_t i = 0; i < ScaleSize; ++i)
    if (IndexOf(GradeScale[i].Grade) != static_cast<int>(i)) return false;
  return true;
}
static_assert(IndexAgrees());

struct ProductTable {
  Float48 Product[10][ScaleSize];
  ProductTable() {
    for (int credits = 0; credits < 10; ++credits)
      for (size_t g = 0; g < ScaleSize; ++g)
        Product[credits][g] = Float48Mul(Float48FromInt(credits), GradeScale[g].Points);
  }
};

}  // namespace

std::string_view ScaleGrade(size_t Index) {
  return GradeScale[Index].Grade;
}

Float48 ScalePoints(size_t Index) {
  return GradeScale[Index].Points;
}

std::string ScaleText() {
  std::string out;
  for (const ScaleEntry& e : GradeScale) {
    if (!out.empty()) out += ", ";
    out += e.Grade;
  }
  return out;
}

int ScaleIndex(std::string_view Grade) {
  return IndexOf(Grade);
}

Float48 GradePoints(const CountedString<2>& Grade) {
  // View() never yields more than the field's 2 characters.
  int index = IndexOf(Grade.View());
  return index < 0 ? NotAGrade : GradeScale[index].Points;
}

bool CreditsAreDigit(const CountedString<1>& Credits) {
  std::string_view text = Credits.View();
  return text.size() == 1 && text[0] >= '0' && text[0] <= '9';
}

int CreditsOf(const CountedString<1>& Credits) {
  return CreditsAreDigit(Credits) ? Credits.View()[0] - '0' : 0;
}

const Float48& QualityOf(int Credits, size_t ScaleIndex) {
  static const ProductTable table;
  return table.Product[Credits][ScaleIndex];
}

void CountGraded(GpaTotals& Totals, int Credits, size_t Index) {
  Totals.Credits += Credits;
  Totals.Quality = Float48Add(Totals.Quality, QualityOf(Credits, Index));
}

bool CountCourse(GpaTotals& Totals, const CourseRecord& Rec) {
  int grade = IndexOf(Rec.Grade.View());
  if (grade < 0) return false;
  CountGraded(Totals, CreditsOf(Rec.Credits), static_cast<size_t>(grade));
  return true;
}

GpaTotals ListTotals() {
  GpaTotals totals;
  if (CourseListEmpty()) return totals;
  for (const CourseRecord* rec = Head(); rec != nullptr; rec = NextCourse(rec))
    CountCourse(totals, *rec);
  return totals;
}

bool AverageOf(const GpaTotals& Totals, Float48& Average) {
  if (Totals.Credits == 0) return false;
  Average = Float48Div(Totals.Quality, Float48FromInt(Totals.Credits));
  return true;
}

std::string AverageText(const Float48& Average) {
  return Float48ToFixed(Average, 2);
}

int64_t AverageHundredths(const GpaTotals& Totals) {
  Float48 average;
  if (!AverageOf(Totals, average)) return -1;
  // The digits of the shown text, so the figure is the screen's rounding exactly.
  int64_t v = 0;
  for (char c : AverageText(average))
    if (c >= '0' && c <= '9') v = v * 10 + (c - '0');
  return v;
}
