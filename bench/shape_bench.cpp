// The commands over a million classes of a real record's shape (200 semesters mixed in
// list order, a repeat in every ten classes) beside the C floor that reads the file and
// forms the same figures, each pass timing both; the same over the ordered file for
// comparison; and every command's resident memory beside the loaded list.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/system_calls.h"
#include "bench_support.h"
#include "domain/course_list.h"
#include "figures_floor.h"
#include "platform/posix_calls.h"
#include "store/course_file.h"

namespace {

// Each command runs inside this process with its output sent to /dev/null, and its time is kept as
// a sample under a key made of the shape and the command's name. The floor's samples go under one
// key per shape, which the commands of that shape share, and the figures name both keys so the
// ratio can be formed later. The memory half instead runs each load or command in a child, handing
// the choice over in g_memoryCommand because the child's function takes no arguments. The list is
// released before anything is measured, so every measured run loads the file itself.
std::string FileOf(DataShape shape);

struct ShapeCommand {
  const char* Name;  // of the samples: "report"
  const char* Figure;
  std::vector<std::string> Args;  // behind -f FILE
  double Target;                  // at most this ratio to the floor
};

// The position in this table is the benchmark's first argument, so a command added here also needs
// its index in ArgsProduct below. The table is built once and never changed, which keeps
// references and pointers to its entries valid.
const std::vector<ShapeCommand>& Commands() {
  static const std::vector<ShapeCommand> commands = {
      {"report", "report", {"report", "--config", EmptyConfig()}, 3},
      {"json",
       "report --format json",
       {"report", "--format", "json", "--config", EmptyConfig()},
       3},
      {"target",
       "target 3.5 --credits 30",
       {"target", "3.5", "--credits", "30", "--config", EmptyConfig()},
       3},
      {"whatif",
       "whatif --add 3:A --grade (the first class)=B",
       {"whatif", "--add", "3:A", "--grade", "KEY=B", "--config", EmptyConfig()},
       3},
      {"check", "check", {"check", "--config", EmptyConfig()}, 5},
  };
  return commands;
}

// The arguments behind -f FILE, KEY the first class's section and number.
std::vector<std::string> ArgsOf(const ShapeCommand& c, DataShape shape) {
  std::vector<std::string> args = {"-f", FileOf(shape)};
  for (std::string a : c.Args) {
    // Only the first three characters are replaced, so "KEY=B" becomes "AAA:100=B" for the real
    // shape and "A1:100=B" for the ordered one. The loop works on a copy, leaving the shared table
    // as it was.
    if (a.rfind("KEY", 0) == 0) a.replace(0, 3, shape == DataShape::Real ? "AAA:100" : "A1:100");
    args.push_back(a);
  }
  return args;
}

std::string FileOf(DataShape shape) {
  return DataDirFor(Million, shape) + "/GRDBK2";
}

const char* ShapeName(DataShape shape) {
  return shape == DataShape::Real ? "real" : "ordered";
}

void BM_ShapeCommand(benchmark::State& state) {
  const DataShape shape = state.range(1) != 0 ? DataShape::Real : DataShape::Ordered;
  const ShapeCommand& c = Commands()[static_cast<size_t>(state.range(0))];
  const std::string file = FileOf(shape);
  const std::string subject = std::string("shape-") + ShapeName(shape) + "-" + c.Name;
  const std::string floorKey = std::string("shape-") + ShapeName(shape) + "-floor";
  // The benchmark library may call this function several times for the same arguments while it
  // settles the number of iterations; remembering the subjects keeps each figure from being added
  // twice.
  static std::vector<std::string> added;
  if (std::find(added.begin(), added.end(), subject) == added.end()) {
    added.push_back(subject);
    const bool real = shape == DataShape::Real;
    AddFigure({std::string(c.Figure) + ", 1000000 classes, " +
                   (real ? "200 semesters mixed, repeats" : "ordered (2 semesters)"),
               Key(subject.c_str(), Million), Key(floorKey.c_str(), Million), 0,
               "C floor: read and sum", real ? c.Target : 0, "ms", 1e3});
  }
  SetSystemCalls(PosixSystemCalls());
  const std::vector<std::string> args = ArgsOf(c, shape);
  std::FILE* devnull = std::fopen("/dev/null", "w");
  bool floorFirst = false;
  int status = 0;
  FloorFigures figures{};
  for (auto _ : state) {
    // The order flips on every pass, floor first on the first one, so that neither side always
    // gains from the file pages and caches the other has just warmed.
    floorFirst = !floorFirst;
    double floor = 0;
    auto timeFloor = [&] {
      floor = TimeOnce([&] {
        // All bits of -1 are set, so the |= of a later command cannot turn the failure back into
        // 0.
        if (SumFloorFigures(file.c_str(), &figures) != 0) status = -1;
      });
    };
    if (floorFirst) timeFloor();
    // Released outside the timed span on both sides of the command: it must load the file itself,
    // and neither the freeing nor a list still held weighs on the floor.
    ReleaseCourseList();
    // Masking bit 0 turns status 1 into 0 and leaves 2 as 2; the |= keeps a failure from an
    // earlier pass.
    const double t = TimeOnce([&] { status |= RunCli(args, devnull) & ~1; });
    ReleaseCourseList();
    if (!floorFirst) timeFloor();
    benchmark::DoNotOptimize(figures);
    state.SetIterationTime(t);
    AddSample(Key(subject.c_str(), Million), t);
    AddSample(Key(floorKey.c_str(), Million), floor);
  }
  std::fclose(devnull);
  // check's findings are status 1; anything else (a usage error, 2) is a failure.
  if (status != 0) {
    DiscardSamples({Key(subject.c_str(), Million), Key(floorKey.c_str(), Million)});
    state.SkipWithError("the command failed");
  }
  state.counters["semesters"] = static_cast<double>(figures.Semesters);
}
BENCHMARK(BM_ShapeCommand)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {1, 0}})
    ->ArgNames({"command", "real"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// ---- memory

const ShapeCommand* g_memoryCommand = nullptr;

void LoadRealOnly() {
  SetCourseFilePath(FileOf(DataShape::Real).c_str());
  CreatePlaceholderHead();
  LoadCourseFileReadOnly();
}

void RunMemoryCommand() {
  std::FILE* devnull = std::fopen("/dev/null", "w");
  // Leaves the child at once, without running exit handlers or flushing stdio buffers taken over
  // from the parent.
  if ((RunCli(ArgsOf(*g_memoryCommand, DataShape::Real), devnull) & ~1) != 0) _exit(1);
  std::fclose(devnull);
}

// The rules' repeats table too: report --repeats latest over the real shape.
const ShapeCommand RepeatsCommand = {"repeats",
                                     "report --repeats latest",
                                     {"report", "--repeats", "latest", "--config", EmptyConfig()},
                                     0};

void BM_ShapeMemory(benchmark::State& state) {
  SetSystemCalls(PosixSystemCalls());
  FileOf(DataShape::Real);  // made before the children
  ReleaseCourseList();
  std::vector<const ShapeCommand*> all;
  for (const ShapeCommand& c : Commands()) all.push_back(&c);
  all.push_back(&RepeatsCommand);
  for (auto _ : state) {
    const double list = ChildGrowth(LoadRealOnly);
    if (list < 0) {
      state.SkipWithError("the list's memory child failed");
      return;
    }
    AddSample(Key("shape-real-list-memory", Million), list);
    for (const ShapeCommand* c : all) {
      // Must be set before ChildGrowth, since RunMemoryCommand reads it in the child.
      g_memoryCommand = c;
      const double growth = ChildGrowth(RunMemoryCommand);
      if (growth < 0) {
        state.SkipWithError("a memory child failed");
        return;
      }
      AddSample(Key((std::string("shape-real-memory-") + c->Name).c_str(), Million), growth);
    }
  }
  static bool added = false;
  if (!added) {
    added = true;
    constexpr double MiB = 1024 * 1024;
    // The figures wait until the loop is done because their floor is the median of its samples.
    // That median is turned into MiB here, while the command samples stay in bytes and are scaled
    // by 1 / MiB: a list of 104857600 bytes gives a floor of 100 and a target of 116.
    const double floor = MedianOf(Key("shape-real-list-memory", Million)) / MiB;
    for (const ShapeCommand* c : all)
      AddFigure({std::string(c->Figure) + ", real shape: resident memory",
                 Key((std::string("shape-real-memory-") + c->Name).c_str(), Million), "", floor,
                 "the loaded list; target the list + 16 MiB", floor + 16, "MiB", 1 / MiB});
  }
}
BENCHMARK(BM_ShapeMemory)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
