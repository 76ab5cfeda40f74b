// Export and import of a million classes, each timed beside the plain work that any
// program moving the same bytes must do: for the export, loading the file and one write()
// of the output; for the import, one read() of the CSV and the save of the list it gives.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

#include "base/system_calls.h"
#include "bench_support.h"
#include "cli/transfer.h"
#include "domain/course_list.h"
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
  AddFigure({"Import 1000000 CSV rows and save", Key("import", Million),
             Key("import-floor", Million), 0, "one read() of the CSV plus the save", 3.0, "ms",
             1e3});
  AddFigure({"Export 1000000 classes: memory beyond the list", Key("export-memory", Million), "",
             8 << 20, "8 MiB", 8.0 * (1 << 20), "bytes", 1});
  AddFigure({"Import 1000000 rows: memory beyond the list", Key("import-memory", Million), "",
             8 << 20, "8 MiB", 8.0 * (1 << 20), "bytes", 1});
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
    InDir data(DataDirFor(n));
    CreatePlaceholderHead();
    LoadCourseFile();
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
  }
  unlink("classes.csv");
  unlink(CourseFileName);
}
BENCHMARK(BM_ImportCsv)
    ->Arg(Million)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
