// Export and import of a million classes, each timed beside the plain work that any
// program moving the same bytes must do: for the export, loading the file and one write()
// of the output; for the import, one read() of the CSV and the save of the list it gives.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "base/system_calls.h"
#include "bench_support.h"
#include "domain/course_list.h"
#include "domain/float48.h"
#include "interchange/transfer.h"
#include "platform/posix_calls.h"
#include "runtime/console.h"
#include "store/course_file.h"
#include "support/scripted_console.h"

namespace {

void Figures() {
  static bool added = false;
  if (added) return;
  added = true;
  AddFigure({"Export 1000000 classes to CSV", Key("export", Million), Key("export-floor", Million),
             0, "load plus one write() of the output", 2.0, "ms", 1e3});
  AddFigure({"Import 1000000 CSV rows and save, duplicates looked for", Key("import", Million),
             Key("import-floor", Million), 0, "one read() of the CSV plus the save", 3.0, "ms",
             1e3});
  AddFigure({"Import the same 1000000 rows again: every one found already there",
             Key("import-again", Million), Key("import-again-floor", Million), 0,
             "one read() of the CSV plus the save", 0, "ms", 1e3});
  AddFigure({"Import refusing a 1 MB course number in CSV", Key("hostile-csv", 1 << 20),
             Key("valid-csv", 1 << 20), 0, "import of a valid CSV of the same size", 2.0, "ms",
             1e3});
  AddFigure({"Import refusing a 1 MB course number in JSON", Key("hostile-json", 1 << 20),
             Key("valid-json", 1 << 20), 0, "import of a valid JSON of the same size", 2.0, "ms",
             1e3});
  AddFigure({"Export 1000000 classes: memory beyond the list", Key("export-memory", Million), "",
             8 << 20, "8 MiB", 8.0 * (1 << 20), "bytes", 1});
  AddFigure({"Import 1000000 rows: memory beyond the list", Key("import-memory", Million), "",
             32 << 20, "32 MiB", 32.0 * (1 << 20), "bytes", 1});
}

struct FdSink {
  int Fd;
};
void WriteAll(int fd, const char* bytes, size_t size) {
  while (size > 0) {
    const ssize_t w = write(fd, bytes, size);
    if (w <= 0) throw std::runtime_error("write");
    bytes += w;
    size -= static_cast<size_t>(w);
  }
}
void ToFd(const char* bytes, size_t size, void* context) {
  WriteAll(static_cast<FdSink*>(context)->Fd, bytes, size);
}
void ToString(const char* bytes, size_t size, void* context) {
  static_cast<std::string*>(context)->append(bytes, size);
}

struct InDir {
  ScriptedConsole Console;
  explicit InDir(const std::string& dir) {
    if (chdir(dir.c_str()) != 0) throw std::runtime_error("chdir");
    InitConsole(Console);
    SetSystemCalls(PosixSystemCalls());
  }
  ~InDir() {
    ReleaseCourseList();
    if (chdir(BenchDir().c_str()) != 0) std::perror("chdir");
  }
  InDir(const InDir&) = delete;
  InDir& operator=(const InDir&) = delete;
};

void BM_ExportCsv(benchmark::State& state) {
  Figures();
  const size_t n = static_cast<size_t>(state.range(0));
  InDir dir(DataDirFor(n));
  CreatePlaceholderHead();
  LoadCourseFile();
  std::string output;
  ExportCourseList({}, ToString, &output);
  bool floorFirst = false;
  for (auto _ : state) {
    ReleaseCourseList();
    const size_t before = ResidentBytes();
    auto subject = [&] {
      ResetPeakResident();
      CreatePlaceholderHead();
      LoadCourseFile();
      FdSink sink{open("export.csv", O_WRONLY | O_CREAT | O_TRUNC, 0644)};
      ExportCourseList({}, ToFd, &sink);
      close(sink.Fd);
    };
    auto floor = [&] {
      CreatePlaceholderHead();
      LoadCourseFile();
      const int fd = open("floor.csv", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      WriteAll(fd, output.data(), output.size());
      close(fd);
    };
    floorFirst = !floorFirst;
    double f = 0;
    if (floorFirst) f = TimeOnce(floor);
    const double t = TimeOnce(subject);
    const size_t peak = PeakResidentBytes();
    const double list = static_cast<double>(CourseCount() * sizeof(CourseRecord));
    if (!floorFirst) f = TimeOnce(floor);
    state.SetIterationTime(t);
    AddSample(Key("export", n), t);
    AddSample(Key("export-floor", n), f);
    AddSample(Key("export-memory", n), static_cast<double>(peak - before) - list);
  }
  struct stat st {};
  if (stat("export.csv", &st) != 0 || static_cast<size_t>(st.st_size) != output.size())
    state.SkipWithError("the export wrote the wrong size");
  unlink("export.csv");
  unlink("floor.csv");
}
BENCHMARK(BM_ExportCsv)
    ->Arg(Million)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_ImportCsv(benchmark::State& state) {
  Figures();
  const size_t n = static_cast<size_t>(state.range(0));
  std::string csv;
  {
    // Every row a class of its own (the data file repeats its classes), so that each is
    // looked for among all before it and added.
    InDir data(DataDirFor(n));
    CreatePlaceholderHead();
    LoadCourseFile();
    int64_t number = 0;
    for (CourseRecord* rec = Head(); rec != nullptr; rec = NextCourse(rec))
      rec->CourseNumber = Float48FromInt(++number);
    ExportCourseList({}, ToString, &csv);
  }
  const std::string path = BenchDir() + "/import-" + std::to_string(n);
  mkdir(path.c_str(), 0755);
  InDir dir(path);
  {
    const int fd = open("classes.csv", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    WriteAll(fd, csv.data(), csv.size());
    close(fd);
  }
  std::string().swap(csv);
  std::string buffer;
  for (auto _ : state) {
    ReleaseCourseList();
    const size_t before = ResidentBytes();
    size_t classes = 0;
    auto subject = [&] {
      ResetPeakResident();
      CreatePlaceholderHead();
      std::ifstream in("classes.csv", std::ios::binary);
      classes = ImportCourses(in, TransferFormat::Csv, nullptr, nullptr).Classes;
      SaveCourseFile();
    };
    // The list stays from the import: the floor saves the same list again.
    auto floor = [&] {
      const int fd = open("classes.csv", O_RDONLY);
      struct stat st {};
      fstat(fd, &st);
      buffer.resize(static_cast<size_t>(st.st_size));
      size_t got = 0;
      while (got < buffer.size()) {
        const ssize_t r = read(fd, buffer.data() + got, buffer.size() - got);
        if (r <= 0) break;
        got += static_cast<size_t>(r);
      }
      close(fd);
      SaveCourseFile();
    };
    const double t = TimeOnce(subject);
    const size_t peak = PeakResidentBytes();
    const double list = static_cast<double>(CourseCount() * sizeof(CourseRecord));
    const double f = TimeOnce(floor);
    std::string().swap(buffer);
    if (classes != n) state.SkipWithError("the import lost classes");
    state.SetIterationTime(t);
    AddSample(Key("import", n), t);
    AddSample(Key("import-floor", n), f);
    AddSample(Key("import-memory", n), static_cast<double>(peak - before) - list);
    // The same rows onto the list they made: each one found, nothing added.
    size_t again = 0;
    const double a = TimeOnce([&] {
      std::ifstream in("classes.csv", std::ios::binary);
      again = ImportCourses(in, TransferFormat::Csv, nullptr, nullptr).Duplicates;
      SaveCourseFile();
    });
    if (again != n) state.SkipWithError("the second import did not find every class");
    AddSample(Key("import-again", n), a);
    AddSample(Key("import-again-floor", n), TimeOnce(floor));
  }
  unlink("classes.csv");
  unlink(CourseFileName);
}
BENCHMARK(BM_ImportCsv)
    ->Arg(Million)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A file of about Size bytes holding one course number of nearly that many digits, beside
// a valid file of the same size: the refusal costs what reading costs, never more.
void BM_ImportHostileNumber(benchmark::State& state) {
  Figures();
  const bool json = state.range(0) != 0;
  const size_t size = 1 << 20;
  const std::string head =
      json
          ? R"({"format":"grades","version":1,"classes":[{"semester":"F","section":"A","course_number":)"
          : "semester,section,course_number,credits,grade\nF,A,";
  const std::string tail = json ? R"(,"credits":"3","grade":"A"}]})"
                                  "\n"
                                : ",3,A\n";
  const std::string hostile = head + std::string(size - head.size() - tail.size(), '7') + tail;
  std::string valid = json ? R"({"format":"grades","version":1,"classes":[)"
                             "\n"
                           : "semester,section,course_number,credits,grade\n";
  for (int i = 1; valid.size() < size - 200; ++i)
    valid += json ? std::string(i > 1 ? "," : "") +
                        R"({"semester":"F","section":"A","course_number":)" + std::to_string(i) +
                        R"(,"credits":"3","grade":"A"})" + "\n"
                  : "F,A," + std::to_string(i) + ",3,A\n";
  if (json) valid += "]}\n";
  const TransferFormat format = json ? TransferFormat::Json : TransferFormat::Csv;
  for (auto _ : state) {
    size_t problems = 0, classes = 0;
    const double h = TimeOnce([&] {
      CreatePlaceholderHead();
      std::istringstream in(hostile);
      problems = ImportCourses(in, format, nullptr, nullptr).Problems;
    });
    const double v = TimeOnce([&] {
      CreatePlaceholderHead();
      std::istringstream in(valid);
      classes = ImportCourses(in, format, nullptr, nullptr).Classes;
    });
    ReleaseCourseList();
    if (problems == 0 || classes == 0) state.SkipWithError("the files did not import as meant");
    state.SetIterationTime(h);
    AddSample(Key(json ? "hostile-json" : "hostile-csv", size), h);
    AddSample(Key(json ? "valid-json" : "valid-csv", size), v);
  }
}
BENCHMARK(BM_ImportHostileNumber)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
