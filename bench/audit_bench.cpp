// The degree audit: 20 requirements over a 200-class record against a fixed 50 ms, and
// over a million classes (each requirement picking a few hundred) against the rules
// engine's own walk, which a plain report makes; then the same through grades audit, from
// the data file and the configuration to the output, against a plain grades report, and
// its resident memory beside the loaded list.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "base/system_calls.h"
#include "bench_support.h"
#include "domain/course_list.h"
#include "domain/float48_text.h"
#include "domain/requirements.h"
#include "platform/posix_calls.h"
#include "store/course_file.h"

namespace {

// Takes only literal ranges such as "100-299". The reader's result and its reason are dropped, so
// a text it cannot read would go unnoticed here.
NumberRange Numbers(const char* text) {
  NumberRange r{};
  std::string why;
  ReadNumberRange(text, r, why);
  return r;
}

// Builds the global list the way a load would, the placeholder head first and then one copied
// record per class, in the order given. The benchmark that calls this releases the list when its
// passes are done.
void ListFrom(const std::vector<CourseRecord>& records) {
  CreatePlaceholderHead();
  for (const CourseRecord& r : records) {
    CourseRecord* rec = NewCourseRecord();
    std::memcpy(rec, &r, sizeof r);
    AddCourse(rec);
  }
}

// Credits must be 0 to 9, because the record holds them as text and only a single digit is made
// here. The fields not assigned, the teacher among them, stay as value-initialization leaves them.
CourseRecord Course(const char* semester, const char* section, int number, const char* grade,
                    int credits) {
  CourseRecord rec{};
  rec.Semester.Assign(semester);
  rec.Section.Assign(section);
  rec.CourseNumber = Float48FromInt(number);
  const char c = static_cast<char>('0' + credits);
  // The one character has no terminating null, so its length is passed with it.
  rec.Credits.Assign(std::string_view(&c, 1));
  rec.Grade.Assign(grade);
  rec.CourseName.Assign("A CLASS");
  return rec;
}

// A degree of 20 requirements over five sections whose ranges overlap: cores of listed
// classes, electives by ranges, distribution by sections, two shared ones.
DegreeRules TwentyRequirements() {
  // Five sections with three requirements each make 15, and the four added at the end make 20.
  // TwentyRequirementsToml spells out the same degree as text, so a change to one belongs in both.
  DegreeRules d;
  const char* sections[] = {"CS", "MATH", "PHYS", "ENG", "HIST"};
  for (int s = 0; s < 5; ++s) {
    Requirement core;
    core.Name = std::string(sections[s]) + " core";
    core.Classes = 3;
    // Each core lists the numbers 100, 110 and 120 of its section, and all three are needed to
    // fill it.
    for (int k = 0; k < 3; ++k)
      core.Which.Courses.push_back({sections[s], Float48FromInt(100 + 10 * k)});
    Requirement lower;
    lower.Name = std::string(sections[s]) + " lower";
    lower.Credits = 12;
    lower.Which.Sections = {sections[s]};
    // The lower range ends at 299 and the upper one starts at 200, so CS 250 fits both. Such
    // overlaps give the audit real choices to make about where a class goes.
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
  // Whole sections without a number range: any CS, MATH or PHYS class fits here as well as in its
  // section's own three requirements, which widens the choice further.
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

// Six sections, numbers across 100 to 499, every kind of grade and some planned classes.
std::vector<CourseRecord> TwoHundredClasses() {
  // No requirement names ART, so its classes can be picked only by the two that go by number
  // alone, Writing and Upper division.
  const char* sections[] = {"CS", "MATH", "PHYS", "ENG", "HIST", "ART"};
  const char* grades[] = {"A", "B+", "B", "C", "A-", "D", "F", "P", "W", "B-", ""};
  std::vector<CourseRecord> records;
  // Each field cycles with its own period, so the values mix without a random source and every run
  // sees the same record. 37 shares no factor with 400, so the 200 numbers are all different.
  // Class 11, for example, is FALL 2022, ART 107 (11 * 37 = 407, less 400), grade A, 4 credits.
  for (int i = 0; i < 200; ++i)
    records.push_back(Course(i % 3 == 0   ? "FALL 2021"
                             : i % 3 == 1 ? "SPRING 2022"
                                          : "FALL 2022",
                             sections[i % 6], 100 + (i * 37) % 400, grades[i % 11], 1 + i % 4));
  return records;
}

void BM_AuditTwentyOverTwoHundred(benchmark::State& state) {
  // The library may call a benchmark function several times while it settles on an iteration
  // count. The flag keeps the table to one row for this figure.
  static bool added = false;
  if (!added) {
    added = true;
    // No floor key and no floor value, so the 50 is a limit in milliseconds and not a ratio.
    // Samples are in seconds, and the scale of 1e3 turns them into the row's unit.
    AddFigure({"audit: 20 requirements over 200 classes", "audit-200", "", 0, "", 50.0, "ms", 1e3});
  }
  // The list and the degree are built once, outside the timed call, and every pass audits the same
  // ones.
  ListFrom(TwoHundredClasses());
  const DegreeRules degree = TwentyRequirements();
  Rules rule;
  rule.Repeats = RepeatRule::Latest;
  for (auto _ : state) {
    AuditReport a;
    // EvaluateRules is called inside the timed lambda, so the figure covers the rules engine's
    // walk as well as the audit that uses its report.
    const double t = TimeOnce([&] { a = AuditDegree(degree, rule, EvaluateRules(rule)); });
    benchmark::DoNotOptimize(a);
    // A search that gave up early would show a short time for an unfinished answer, so it is
    // reported as an error and not left to pass as a good result.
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
    // With a floor key the 2.0 is a ratio. The audit's time includes a walk of its own, so if the
    // plain walk takes 40 ms, the walk and the audit together may take 80 ms.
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
    // Records in the image lie back to back, each exactly the size of CourseRecord, so class i
    // starts at i times that size.
    std::memcpy(rec, image.data() + i * sizeof(CourseRecord), sizeof(CourseRecord));
    AddCourse(rec);
  }
  DegreeRules degree;
  const char* sections[] = {"A1", "B02", "C", "D104"};
  for (int r = 0; r < 20; ++r) {
    Requirement q;
    q.Name = "requirement " + std::to_string(r);
    q.Credits = 30 + r;
    // r = 0, 3, 6 and so on to 18 ask for 5 classes besides their credits. The others hold 0,
    // which MillionRequirementsToml expresses by leaving the line out.
    q.Classes = r % 3 == 0 ? 5 : 0;
    for (int k = 0; k < 2; ++k) {
      const int at = r + 17 * k;  // requirements r and r + 17 - ... share some classes
      // Requirement 5 lists B02 120 (at = 5) and C 108 (at = 22). 20 is a multiple of 4, so at =
      // 22 names the same class as at = 2, the first one of requirement 2. MillionRequirementsToml
      // repeats this arithmetic and must stay in step.
      q.Which.Courses.push_back({sections[at % 4], Float48FromInt(100 + 4 * (at % 20))});
    }
    degree.Requirements.push_back(q);
  }
  Rules rule;
  for (auto _ : state) {
    RulesReport plain;
    // The floor is taken in the same pass as the audit, over the same list, so a machine that
    // slows down for a while affects both sides of the ratio.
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
// The count is fixed because the set-up builds a million records and each pass walks them twice.
BENCHMARK(BM_AuditMillion)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// ---- through the command line

// The command, then the list it left released.
int RunAuditCli(const std::vector<std::string>& args, std::FILE* out) {
  // The status is kept before the release, and the next command starts without this one's list.
  // Callers time this whole function, so freeing the list counts in the audit and in the report
  // alike.
  const int status = RunCli(args, out);
  ReleaseCourseList();
  return status;
}

void WriteText(const std::string& path, const std::string& text) {
  // The stream is a temporary that closes at the end of the statement, so the text has been handed
  // to the system before a command opens the file.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Gives ["CS:100", "CS:110"] for two items and [] for none. Items are not escaped, so they must
// hold no quote or backslash.
std::string TomlList(const std::vector<std::string>& items) {
  std::string out = "[";
  // The text is longer than its opening bracket only after the first item, which is how the comma
  // is left out before that one.
  for (const std::string& i : items) out += (out.size() > 1 ? ", \"" : "\"") + i + "\"";
  return out + "]";
}

// TwentyRequirements as the configuration gives them.
std::string TwentyRequirementsToml() {
  // This key belongs to the whole file and must come before the first [[requirement]], since TOML
  // gives every key after a table header to that table.
  std::string t = "repeats = \"latest\"\n";
  // Starts a new table of the requirement array. The body must end with a line break, and the
  // blank line before the next header follows from that.
  auto req = [&](const std::string& name, const std::string& body) {
    t += "\n[[requirement]]\nname = \"" + name + "\"\n" + body;
  };
  for (const char* s : {"CS", "MATH", "PHYS", "ENG", "HIST"}) {
    const std::string sec = s;
    req(sec + " core",
        "classes = 3\ncourses = " + TomlList({sec + ":100", sec + ":110", sec + ":120"}) + "\n");
    req(sec + " lower", "credits = 12\nsections = [\"" + sec + "\"]\nnumbers = [\"100-299\"]\n");
    req(sec + " upper",
        "credits = 9\nsections = [\"" + sec + "\"]\nnumbers = [\"200-499\"]\nmin_grade = \"C\"\n");
  }
  req("Science", "credits = 16\nsections = [\"CS\", \"MATH\", \"PHYS\"]\n");
  req("Humanities", "credits = 12\nsections = [\"ENG\", \"HIST\"]\n");
  req("Writing", "classes = 2\nnumbers = [\"300-399\"]\nshared = true\n");
  req("Upper division", "credits = 36\nnumbers = [\"300-499\"]\nshared = true\n");
  return t;
}

// The million classes' requirements of BM_AuditMillion, as the configuration gives them.
std::string MillionRequirementsToml() {
  const char* sections[] = {"A1", "B02", "C", "D104"};
  std::string t;
  for (int r = 0; r < 20; ++r) {
    t += "\n[[requirement]]\nname = \"requirement " + std::to_string(r) +
         "\"\ncredits = " + std::to_string(30 + r) + "\n";
    if (r % 3 == 0) t += "classes = 5\n";
    std::vector<std::string> courses;
    for (int k = 0; k < 2; ++k) {
      const int at = r + 17 * k;
      // A class is written as section, colon, number: r = 5 gives "B02:120" and "C:108".
      courses.push_back(std::string(sections[at % 4]) + ":" + std::to_string(100 + 4 * (at % 20)));
    }
    t += "courses = " + TomlList(courses) + "\n";
  }
  return t;
}

void BM_CliAuditTwoHundred(benchmark::State& state) {
  static bool added = false;
  if (!added) {
    added = true;
    AddFigure({"grades audit: 20 requirements over 200 classes, the whole command", "cli-audit-200",
               "", 0, "", 50.0, "ms", 1e3});
  }
  SetSystemCalls(PosixSystemCalls());
  const std::string dir = BenchDir() + "/audit-200";
  WriteText(BenchDir() + "/audit-200.toml", TwentyRequirementsToml());
  std::string csv = "semester,section,course_number,teacher,credits,grade,course_name\n";
  // The fields are joined without quoting, which holds because none of these texts has a comma, a
  // quote or a line break. The empty place between two commas is the teacher.
  for (const CourseRecord& r : TwoHundredClasses())
    csv += std::string(r.Semester.View()) + "," + std::string(r.Section.View()) + "," +
           Float48ToShortest(r.CourseNumber) + ",," + std::string(r.Credits.View()) + "," +
           std::string(r.Grade.View()) + "," + std::string(r.CourseName.View()) + "\n";
  WriteText(BenchDir() + "/audit-200.csv", csv);
  const std::string file = BenchDir() + "/audit-200.dat";
  // Each call of this function imports anew. Without the removal, a second call would start from
  // the data file the first one left.
  std::remove(file.c_str());
  std::FILE* devnull = std::fopen("/dev/null", "w");
  // The import is not timed, but its status goes into the same variable that the audits add to
  // with |=, so one check after the loop covers them all.
  int status = RunAuditCli({"-f", file, "import", BenchDir() + "/audit-200.csv"}, devnull);
  const std::vector<std::string> args = {"-f", file, "audit", "--config",
                                         BenchDir() + "/audit-200.toml"};
  for (auto _ : state) {
    const double t = TimeOnce([&] { status |= RunAuditCli(args, devnull); });
    state.SetIterationTime(t);
    AddSample("cli-audit-200", t);
  }
  std::fclose(devnull);
  if (status != 0) state.SkipWithError("import or audit failed");
}
BENCHMARK(BM_CliAuditTwoHundred)->UseManualTime()->Unit(benchmark::kMillisecond);

// AuditMillion names this same path by itself, so the file must be written before that runs in a
// child.
std::string MillionConfig() {
  const std::string path = BenchDir() + "/audit-million.toml";
  WriteText(path, MillionRequirementsToml());
  return path;
}

void BM_CliAuditMillion(benchmark::State& state) {
  static bool added = false;
  if (!added) {
    added = true;
    AddFigure({"grades audit over 1000000 classes, 20 requirements", Key("cli-audit", Million),
               Key("cli-audit-floor", Million), 0, "plain grades report", 2.0, "ms", 1e3});
  }
  SetSystemCalls(PosixSystemCalls());
  // The first request for this size writes the file and reads it into the page cache, before any
  // timing starts.
  const std::string file = DataDirFor(Million) + "/GRDBK2";
  const std::string config = MillionConfig();
  std::FILE* devnull = std::fopen("/dev/null", "w");
  const std::vector<std::string> audit = {"-f", file, "audit", "--config", config};
  // An empty configuration: the plain rules, read from a file as the audit's are.
  const std::string empty = BenchDir() + "/empty.toml";
  WriteText(empty, "");
  const std::vector<std::string> plain = {"-f", file, "report", "--config", empty};
  bool auditFirst = false;
  int status = 0;
  for (auto _ : state) {
    // The two commands swap places on every pass, so neither always gains from what the other
    // leaves warm. Of the five passes, the audit goes first in the first, third and fifth.
    auditFirst = !auditFirst;
    double t = 0, floor = 0;
    if (auditFirst) t = TimeOnce([&] { status |= RunAuditCli(audit, devnull); });
    floor = TimeOnce([&] { status |= RunAuditCli(plain, devnull); });
    if (!auditFirst) t = TimeOnce([&] { status |= RunAuditCli(audit, devnull); });
    state.SetIterationTime(t);
    AddSample(Key("cli-audit", Million), t);
    AddSample(Key("cli-audit-floor", Million), floor);
  }
  std::fclose(devnull);
  if (status != 0) state.SkipWithError("audit or report failed");
}
BENCHMARK(BM_CliAuditMillion)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Runs in a child of ChildGrowth. The list is left loaded, and the child's exit gives its memory
// back.
void LoadMillion() {
  SetCourseFilePath((DataDirFor(Million) + "/GRDBK2").c_str());
  CreatePlaceholderHead();
  LoadCourseFileReadOnly();
}

void AuditMillion() {
  std::FILE* devnull = std::fopen("/dev/null", "w");
  if (RunAuditCli({"-f", DataDirFor(Million) + "/GRDBK2", "audit", "--config",
                   BenchDir() + "/audit-million.toml"},
                  devnull) != 0)
    _exit(1);
  std::fclose(devnull);
}

void BM_CliAuditMemory(benchmark::State& state) {
  SetSystemCalls(PosixSystemCalls());
  DataDirFor(Million);  // made before the children
  MillionConfig();
  double list = 0, audit = 0;
  for (auto _ : state) {
    list = ChildGrowth(LoadMillion);
    audit = ChildGrowth(AuditMillion);
    // Returning here also skips the row below, so MedianOf is not asked for a key that may have no
    // samples.
    if (list < 0 || audit < 0) {
      state.SkipWithError("a memory child failed");
      return;
    }
    AddSample(Key("cli-audit-list-memory", Million), list);
    AddSample(Key("cli-audit-memory", Million), audit);
  }
  // Unlike the timing rows, this one is added after the loop, because its floor and target come
  // from the samples just taken.
  static bool added = false;
  if (!added) {
    added = true;
    constexpr double MiB = 1024 * 1024;
    // A fixed floor is printed as it stands and only samples are scaled, so the division is done
    // here. A list of 100 MiB gives a floor of 100 and a target of at most 132 MiB.
    const double floor = MedianOf(Key("cli-audit-list-memory", Million)) / MiB;
    AddFigure({"grades audit over 1000000 classes: resident memory",
               Key("cli-audit-memory", Million), "", floor,
               "the loaded list; target the list + 32 MiB", floor + 32, "MiB", 1 / MiB});
  }
}
BENCHMARK(BM_CliAuditMemory)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
