// The commands over a million classes: report beside the G screen's own computation with
// the load, and the resident memory of report --format json beside the loaded list.
#include <cstdio>
#include <string>
#include <vector>

#include "base/system_calls.h"
#include "bench_support.h"
#include "cli/command_line.h"
#include "commands/command_table.h"
#include "domain/course_list.h"
#include "platform/posix_calls.h"
#include "runtime/console.h"
#include "store/course_file.h"
#include "support/scripted_console.h"
#include "views/gpa_report.h"

namespace {

// The first call creates the file, which takes far longer than the later ones, so the benchmarks
// call this before their timed part.
std::string DataFile() {
  return DataDirFor(Million) + "/GRDBK2";
}

void BM_CliReport(benchmark::State& state) {
  static bool added = false;
  if (!added) {
    added = true;
    AddFigure({"report over 1000000 classes", Key("cli-report", Million),
               Key("cli-report-floor", Million), 0, "the G screen's computation and the load", 2.0,
               "ms", 1e3});
  }
  const std::string file = DataFile();
  // Takes the place of the terminal for the G screen, feeding it keys and keeping what it shows.
  // It must be installed before gScreen first runs.
  ScriptedConsole console;
  InitConsole(console);
  SetSystemCalls(PosixSystemCalls());
  std::FILE* devnull = std::fopen("/dev/null", "w");
  // The floor does by hand what the command does for itself: set the path, start a list, load the
  // file and compute. The path is cleared at the end as RunCli clears its own.
  auto gScreen = [&] {
    console.Key(' ');  // a waiting key ends the report; a wait does not take it
    SetCourseFilePath(file.c_str());
    CreatePlaceholderHead();
    LoadCourseFile();
    ShowGpaReport();
    SetCourseFilePath(nullptr);
  };
  bool floorFirst = false;
  int status = 0;
  for (auto _ : state) {
    // Every timed part starts without a list. The releases stand outside TimeOnce, so freeing a
    // million records counts on neither side.
    ReleaseCourseList();
    double floor = 0, t = 0;
    // The order is swapped on every pass, so that caches and memory left by the first of the two
    // do not always favour the same side.
    floorFirst = !floorFirst;
    if (floorFirst) {
      floor = TimeOnce(gScreen);
      ReleaseCourseList();
    }
    t = TimeOnce([&] { status = RunCli({"-f", file, "report"}, devnull); });
    if (!floorFirst) {
      ReleaseCourseList();
      floor = TimeOnce(gScreen);
    }
    // The console keeps its shots from pass to pass, so they are dropped here before they pile up.
    console.Shots.clear();
    state.SetIterationTime(t);
    AddSample(Key("cli-report", Million), t);
    AddSample(Key("cli-report-floor", Million), floor);
  }
  ReleaseCourseList();
  std::fclose(devnull);
  if (status != 0) {
    // Both keys go, the floor's too, since a ratio needs both sides. The row then reads as not
    // measured, and a whole run counts it as missed.
    DiscardSamples({Key("cli-report", Million), Key("cli-report-floor", Million)});
    state.SkipWithError("report failed");
  }
}
BENCHMARK(BM_CliReport)->UseManualTime()->Unit(benchmark::kMillisecond);

// A student's own rules beside the plain report, the two taken in turn in the same passes.
// The file's sections are A1, B02, C and D104, so CS picks nothing: the repeats are still
// settled over the whole list first. A1 picks a quarter of the classes (reported).
const std::vector<std::string> RuleOptions = {"--scale", "standard", "--repeats",
                                              "latest",  "--order",  "time"};

// Puts the section last, after the shared options, so two calls differ only in the section they
// pick. The empty configuration keeps the machine's own rules out of the result.
std::vector<std::string> RulesReportArgs(const std::string& file, const char* section) {
  std::vector<std::string> args = {"-f", file, "report", "--config", EmptyConfig()};
  args.insert(args.end(), RuleOptions.begin(), RuleOptions.end());
  args.insert(args.end(), {"--section", section});
  return args;
}

void BM_CliRulesReport(benchmark::State& state) {
  static bool added = false;
  if (!added) {
    added = true;
    // Both rows divide by the same plain report. The first is held to 1.5 times that, while the
    // second has target 0 and is only reported.
    AddFigure(
        {"report --scale standard --repeats latest --order time --section CS, 1000000 "
         "classes",
         Key("cli-rules-report", Million), Key("cli-plain-report", Million), 0, "plain report", 1.5,
         "ms", 1e3});
    AddFigure({"the same with --section A1 (a quarter of the classes)",
               Key("cli-rules-report-a1", Million), Key("cli-plain-report", Million), 0,
               "plain report", 0, "ms", 1e3});
  }
  const std::string file = DataFile();
  SetSystemCalls(PosixSystemCalls());
  std::FILE* devnull = std::fopen("/dev/null", "w");
  const std::vector<std::string> plain = {"-f", file, "report", "--config", EmptyConfig()};
  const std::vector<std::string> cs = RulesReportArgs(file, "CS");
  const std::vector<std::string> a1 = RulesReportArgs(file, "A1");
  bool rulesFirst = false;
  int status = 0;
  for (auto _ : state) {
    rulesFirst = !rulesFirst;
    double t = 0, tA1 = 0, floor = 0;
    // Section CS picks no class of this file: the command then says so with status 1,
    // which is its answer here, not a failure.
    auto run = [&](const std::vector<std::string>& args, int expected = 0) {
      // Released before the clock starts, so each command loads its own list and none pays for
      // freeing the one before.
      ReleaseCourseList();
      // Compares with the expected status and collects the outcome as 0 or 1, so one wrong answer
      // in any pass or command is still seen after the loop.
      return TimeOnce([&] { status |= RunCli(args, devnull) != expected; });
    };
    // Only the CS report and the plain one trade places; A1 always runs last, and its row has no
    // target to meet.
    if (rulesFirst) t = run(cs, 1);
    floor = run(plain);
    if (!rulesFirst) t = run(cs, 1);
    tA1 = run(a1);
    state.SetIterationTime(t);
    AddSample(Key("cli-rules-report", Million), t);
    AddSample(Key("cli-rules-report-a1", Million), tA1);
    AddSample(Key("cli-plain-report", Million), floor);
  }
  ReleaseCourseList();
  std::fclose(devnull);
  // All three keys are dropped together because the plain report is the floor of both rows.
  if (status != 0) {
    DiscardSamples({Key("cli-rules-report", Million), Key("cli-rules-report-a1", Million),
                    Key("cli-plain-report", Million)});
    state.SkipWithError("report failed");
  }
}
BENCHMARK(BM_CliRulesReport)->UseManualTime()->Unit(benchmark::kMillisecond);

// Loads the list and does nothing more, so its growth is the floor the reports' memory is set
// against. The list is not released, since the child ends right after.
void LoadOnly() {
  SetCourseFilePath(DataFile().c_str());
  CreatePlaceholderHead();
  LoadCourseFileReadOnly();
}

void JsonReport() {
  std::FILE* devnull = std::fopen("/dev/null", "w");
  // A failed report must not pass for a small one, so the child leaves with status 1 and
  // ChildGrowth returns -1 for it.
  if (RunCli({"-f", DataFile(), "report", "--format", "json"}, devnull) != 0) _exit(1);
  std::fclose(devnull);
}

void RulesReport() {
  std::FILE* devnull = std::fopen("/dev/null", "w");
  if (RunCli(RulesReportArgs(DataFile(), "CS"), devnull) != 0) _exit(1);
  std::fclose(devnull);
}

void BM_CliJsonMemory(benchmark::State& state) {
  SetSystemCalls(PosixSystemCalls());
  DataFile();  // made before the children
  // A list still held here would be copied into each child's starting size, and memory reused from
  // it could hide part of the growth.
  ReleaseCourseList();
  double list = 0, json = 0, rules = 0;
  for (auto _ : state) {
    list = ChildGrowth(LoadOnly);
    json = ChildGrowth(JsonReport);
    rules = ChildGrowth(RulesReport);
    // One failed child ends the benchmark before any sample of that pass is added, so the medians
    // below are not asked for missing keys.
    if (list < 0 || json < 0 || rules < 0) {
      state.SkipWithError("a memory child failed");
      return;
    }
    AddSample(Key("cli-json-memory", Million), json);
    AddSample(Key("cli-list-memory", Million), list);
    AddSample(Key("cli-rules-memory", Million), rules);
  }
  static bool added = false;
  if (!added) {
    added = true;
    constexpr double MiB = 1024 * 1024;
    // Divided here because a fixed floor is printed without scaling. If the list takes 100 MiB,
    // the JSON report may reach 104 MiB, so it has little room to hold the output in memory.
    double floor = MedianOf(Key("cli-list-memory", Million)) / MiB;
    AddFigure({"report --format json over 1000000 classes: resident memory",
               Key("cli-json-memory", Million), "", floor,
               "the loaded list; target the list + 4 MiB", floor + 4, "MiB", 1 / MiB});
    AddFigure({"report with the rules above over 1000000 classes: resident memory",
               Key("cli-rules-memory", Million), "", floor,
               "the loaded list; target the list + 16 MiB", floor + 16, "MiB", 1 / MiB});
  }
  state.counters["list_MiB"] = list / (1024 * 1024);
  state.counters["json_MiB"] = json / (1024 * 1024);
}
BENCHMARK(BM_CliJsonMemory)->Iterations(3)->Unit(benchmark::kMillisecond);

// The transcript page beside the text report over a student's record of 200 classes, the
// two taken in turn.
void BM_CliReportPage(benchmark::State& state) {
  // Used for the file and for both sample keys, so the row and its data always speak of the same
  // number of classes.
  constexpr size_t Classes = 200;
  static bool added = false;
  if (!added) {
    added = true;
    // Over so few classes a run is mostly fixed cost, such as start-up of the command and opening
    // the file, which both formats share; the ratio of 3.0 covers the whole command and not the
    // formatting alone.
    AddFigure({"report --format html over 200 classes", Key("cli-page", Classes),
               Key("cli-page-text", Classes), 0, "report --format text", 3.0, "ms", 1e3});
  }
  const std::string file = DataDirFor(Classes) + "/GRDBK2";
  SetSystemCalls(PosixSystemCalls());
  std::FILE* devnull = std::fopen("/dev/null", "w");
  const std::vector<std::string> page = {"-f", file, "report", "--format", "html"};
  const std::vector<std::string> text = {"-f", file, "report"};
  bool pageFirst = false;
  int status = 0;
  for (auto _ : state) {
    pageFirst = !pageFirst;
    // Both formats go through the same steps, and the statuses are joined with |=, so a failure in
    // an early pass is not hidden by a later success.
    auto run = [&](const std::vector<std::string>& args) {
      ReleaseCourseList();
      return TimeOnce([&] { status |= RunCli(args, devnull); });
    };
    double t = 0, floor = 0;
    if (pageFirst) t = run(page);
    floor = run(text);
    if (!pageFirst) t = run(page);
    state.SetIterationTime(t);
    AddSample(Key("cli-page", Classes), t);
    AddSample(Key("cli-page-text", Classes), floor);
  }
  ReleaseCourseList();
  std::fclose(devnull);
  if (status != 0) state.SkipWithError("a report failed");
}
BENCHMARK(BM_CliReportPage)->UseManualTime()->Unit(benchmark::kMillisecond);

// Over 1,000,000 classes the page is refused (it holds at most MaxPageClasses): the
// refusal, which reads and counts the whole list, beside the CSV export of the same list.
void BM_CliReportPageRefused(benchmark::State& state) {
  static bool added = false;
  if (!added) {
    added = true;
    AddFigure({"report --format html over 1000000 classes (refused)", Key("cli-page", Million),
               Key("cli-page-csv", Million), 0, "export --format csv", 2.0, "ms", 1e3});
  }
  const std::string file = DataFile();
  SetSystemCalls(PosixSystemCalls());
  std::FILE* devnull = std::fopen("/dev/null", "w");
  int refused = 0, status = 0;
  for (auto _ : state) {
    // Each command's status goes into its own variable, because the two are expected to differ: 1
    // for the refusal and 0 for the export.
    auto run = [&](const std::vector<std::string>& args, int& into) {
      ReleaseCourseList();
      return TimeOnce([&] { into = RunCli(args, devnull); });
    };
    const double t = run({"-f", file, "report", "--format", "html"}, refused);
    const double csv = run({"-f", file, "export", "--format", "csv"}, status);
    state.SetIterationTime(t);
    AddSample(Key("cli-page", Million), t);
    AddSample(Key("cli-page-csv", Million), csv);
  }
  ReleaseCourseList();
  std::fclose(devnull);
  // The refusal has to be exactly 1. A status of 0 would mean that the page was written after all,
  // and the time would then describe something else.
  if (status != 0 || refused != 1) state.SkipWithError("the export or the refusal failed");
}
BENCHMARK(BM_CliReportPageRefused)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
