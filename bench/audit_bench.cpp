// The degree audit: 20 requirements over a 200-class record against a fixed 50 ms, and
// over a million classes (each requirement picking a few hundred) against the rules
// engine's own walk, which a plain report makes.
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"
#include "domain/course_list.h"
#include "domain/float48_text.h"
#include "domain/requirements.h"

namespace {

NumberRange Numbers(const char* text) {
  NumberRange r{};
  std::string why;
  ReadNumberRange(text, r, why);
  return r;
}

void ListFrom(const std::vector<CourseRecord>& records) {
  CreatePlaceholderHead();
  for (const CourseRecord& r : records) {
    CourseRecord* rec = NewCourseRecord();
    std::memcpy(rec, &r, sizeof r);
    AddCourse(rec);
  }
}

CourseRecord Course(const char* semester, const char* section, int number, const char* grade,
                    int credits) {
  CourseRecord rec{};
  rec.Semester.Assign(semester);
  rec.Section.Assign(section);
  rec.CourseNumber = Float48FromInt(number);
  const char c = static_cast<char>('0' + credits);
  rec.Credits.Assign(std::string_view(&c, 1));
  rec.Grade.Assign(grade);
  rec.CourseName.Assign("A CLASS");
  return rec;
}

// A degree of 20 requirements over five sections whose ranges overlap: cores of listed
// classes, electives by ranges, distribution by sections, two shared ones.
DegreeRules TwentyRequirements() {
  DegreeRules d;
  const char* sections[] = {"CS", "MATH", "PHYS", "ENG", "HIST"};
  for (int s = 0; s < 5; ++s) {
    Requirement core;
    core.Name = std::string(sections[s]) + " core";
    core.Classes = 3;
    for (int k = 0; k < 3; ++k)
      core.Which.Courses.push_back({sections[s], Float48FromInt(100 + 10 * k)});
    Requirement lower;
    lower.Name = std::string(sections[s]) + " lower";
    lower.Credits = 12;
    lower.Which.Sections = {sections[s]};
    lower.Which.Numbers = {Numbers("100-299")};
    Requirement upper;
    upper.Name = std::string(sections[s]) + " upper";
    upper.Credits = 9;
    upper.Which.Sections = {sections[s]};
    upper.Which.Numbers = {Numbers("200-499")};
    upper.Which.MinGrade = "C";
    d.Requirements.push_back(core);
    d.Requirements.push_back(lower);
    d.Requirements.push_back(upper);
  }
  Requirement science;
  science.Name = "Science";
  science.Credits = 16;
  science.Which.Sections = {"CS", "MATH", "PHYS"};
  Requirement humanities;
  humanities.Name = "Humanities";
  humanities.Credits = 12;
  humanities.Which.Sections = {"ENG", "HIST"};
  Requirement writing;
  writing.Name = "Writing";
  writing.Classes = 2;
  writing.Which.Numbers = {Numbers("300-399")};
  writing.Shared = true;
  Requirement any;
  any.Name = "Upper division";
  any.Credits = 36;
  any.Which.Numbers = {Numbers("300-499")};
  any.Shared = true;
  d.Requirements.insert(d.Requirements.end(), {science, humanities, writing, any});
  return d;
}

void BM_AuditTwentyOverTwoHundred(benchmark::State& state) {
  static bool added = false;
  if (!added) {
    added = true;
    AddFigure({"audit: 20 requirements over 200 classes", "audit-200", "", 0, "", 50.0, "ms", 1e3});
  }
  const char* sections[] = {"CS", "MATH", "PHYS", "ENG", "HIST", "ART"};
  const char* grades[] = {"A", "B+", "B", "C", "A-", "D", "F", "P", "W", "B-", ""};
  std::vector<CourseRecord> records;
  for (int i = 0; i < 200; ++i)
    records.push_back(Course(i % 3 == 0   ? "FALL 2021"
                             : i % 3 == 1 ? "SPRING 2022"
                                          : "FALL 2022",
                             sections[i % 6], 100 + (i * 37) % 400, grades[i % 11], 1 + i % 4));
  ListFrom(records);
  const DegreeRules degree = TwentyRequirements();
  Rules rule;
  rule.Repeats = RepeatRule::Latest;
  for (auto _ : state) {
    AuditReport a;
    const double t = TimeOnce([&] { a = AuditDegree(degree, rule, EvaluateRules(rule)); });
    benchmark::DoNotOptimize(a);
    if (!a.Proven) state.SkipWithError("the search was cut short");
    state.SetIterationTime(t);
    AddSample("audit-200", t);
  }
  ReleaseCourseList();
}
BENCHMARK(BM_AuditTwentyOverTwoHundred)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_AuditMillion(benchmark::State& state) {
  static bool added = false;
  if (!added) {
    added = true;
    AddFigure({"audit over 1000000 classes, 20 requirements", Key("audit", Million),
               Key("audit-floor", Million), 0, "the rules engine's walk (a plain report)", 2.0,
               "ms", 1e3});
  }
  // Sections A1 B02 C D104 and numbers 100 to 999 in turn: each listed class is one of
  // 3600, about 280 of a million; requirements list two or three, some in two of them.
  const std::vector<uint8_t> image = MakeFileImage(Million);
  CreatePlaceholderHead();
  for (size_t i = 0; i < Million; ++i) {
    CourseRecord* rec = NewCourseRecord();
    std::memcpy(rec, image.data() + i * sizeof(CourseRecord), sizeof(CourseRecord));
    AddCourse(rec);
  }
  DegreeRules degree;
  const char* sections[] = {"A1", "B02", "C", "D104"};
  for (int r = 0; r < 20; ++r) {
    Requirement q;
    q.Name = "requirement " + std::to_string(r);
    q.Credits = 30 + r;
    q.Classes = r % 3 == 0 ? 5 : 0;
    for (int k = 0; k < 2; ++k) {
      const int at = r + 17 * k;  // requirements r and r + 17 - ... share some classes
      q.Which.Courses.push_back({sections[at % 4], Float48FromInt(100 + 4 * (at % 20))});
    }
    degree.Requirements.push_back(q);
  }
  Rules rule;
  for (auto _ : state) {
    RulesReport plain;
    const double floor = TimeOnce([&] { plain = EvaluateRules(rule); });
    benchmark::DoNotOptimize(plain);
    AuditReport a;
    const double t = TimeOnce([&] { a = AuditDegree(degree, rule, EvaluateRules(rule)); });
    benchmark::DoNotOptimize(a);
    if (!a.Proven) state.SkipWithError("the search was cut short");
    state.SetIterationTime(t);
    AddSample(Key("audit", Million), t);
    AddSample(Key("audit-floor", Million), floor);
  }
  ReleaseCourseList();
}
BENCHMARK(BM_AuditMillion)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
