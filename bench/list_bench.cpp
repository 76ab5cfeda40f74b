// Big lists: loading, saving, memory, appending and the GPA report at up to a million
// classes, each timed beside the plain work a minimal program would have to do anyway.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "base/pages.h"
#include "base/system_calls.h"
#include "bench_support.h"
#include "domain/course_list.h"
#include "platform/posix_calls.h"
#include "runtime/console.h"
#include "store/course_file.h"
#include "support/scripted_console.h"
#include "views/gpa_report.h"

namespace {

// Every list benchmark works in the directory of its data file, over a scripted
// console (loading writes to the console only when it has to create the file).
struct ListBench {
  ScriptedConsole Console;
  explicit ListBench(size_t Count) {
    if (chdir(DataDirFor(Count).c_str()) != 0) throw std::runtime_error("chdir");
    InitConsole(Console);
    SetSystemCalls(PosixSystemCalls());
  }
  ~ListBench() {
    ReleaseCourseList();
    ReleaseCourseFile();
    SetSystemCalls(PosixSystemCalls());
    if (chdir(BenchDir().c_str()) != 0) std::perror("chdir");
  }
  ListBench(const ListBench&) = delete;
  ListBench& operator=(const ListBench&) = delete;
};

// Up to the list being usable: a file this program wrote is mapped, and its pages are
// made the list's own by a thread meanwhile (timed apart, as "load-own").
void LoadFresh() {
  ReleaseCourseFile();  // found afresh in this benchmark's directory
  CreatePlaceholderHead();
  LoadCourseFile();
}

void CheckCount(benchmark::State& state, size_t want) {
  if (CourseCount() != want)
    state.SkipWithError(("the list holds " + std::to_string(CourseCount())).c_str());
}

// ---- load

// The floor of a load: the same bytes with read() into one fresh buffer, got as cheaply as
// the system allows (huge pages, filled in ahead: a program that keeps the list needs
// fresh memory for it), every record's marker looked at to find the end of the list.
// Beside it, for the record, reading as cat does: one small buffer used again and again.
// Aligned to a huge page, where the system has them.
size_t HugeAlign() {
  return HugePageSize() != 0 ? HugePageSize() : PageSize();
}

struct MappedBuffer {
  void* Map = MAP_FAILED;
  size_t MapSize = 0;
  MappedBuffer() = default;
  MappedBuffer(const MappedBuffer&) = delete;
  MappedBuffer& operator=(const MappedBuffer&) = delete;
  ~MappedBuffer() { Reset(); }
  void Reset() {
    if (Map != MAP_FAILED) munmap(Map, MapSize);
    Map = MAP_FAILED;
  }
  uint8_t* Get(size_t size) {
    const size_t huge = HugeAlign();
    MapSize = size + huge;
    Map = mmap(nullptr, MapSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (Map == MAP_FAILED) throw std::runtime_error("mmap");
    auto at = (reinterpret_cast<uintptr_t>(Map) + huge - 1) / huge * huge;
    auto* data = reinterpret_cast<uint8_t*>(at);
    madvise(data, size, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
    madvise(data, size, MADV_POPULATE_WRITE);
#endif
    return data;
  }
};

size_t ReadInto(int fd, uint8_t* buf, size_t size) {
  size_t got = 0;
  while (got < size) {
    ssize_t n = read(fd, buf + got, size - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

// Records up to the one whose marker is 0, of the Size bytes at Buf; Done when it came.
size_t CountRecords(const uint8_t* buf, size_t size, bool& done) {
  size_t records = 0;
  for (size_t off = 0; off + sizeof(CourseRecord) <= size; off += sizeof(CourseRecord)) {
    ++records;
    uint32_t marker;
    std::memcpy(&marker, buf + off + offsetof(CourseRecord, Next), 4);
    if (marker == 0) {
      done = true;
      break;
    }
  }
  return records;
}

size_t PlainRead(MappedBuffer& buffer) {
  int fd = open("GRDBK2", O_RDONLY);
  struct stat st {};
  fstat(fd, &st);
  const auto size = static_cast<size_t>(st.st_size);
  uint8_t* buf = buffer.Get(size);
  const size_t got = ReadInto(fd, buf, size);
  close(fd);
  bool done = false;
  return CountRecords(buf, got, done);
}

size_t ReusedBufferRead() {
  static uint8_t buf[1224 * sizeof(CourseRecord)];  // about 128 KiB, whole records
  int fd = open("GRDBK2", O_RDONLY);
  size_t records = 0;
  bool done = false;
  for (;;) {
    const size_t got = ReadInto(fd, buf, sizeof buf);
    records += CountRecords(buf, got, done);
    if (done || got < sizeof buf) break;
  }
  close(fd);
  return records;
}

void BM_Load(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  ListBench bench(n);
  int turn = 0;
  for (auto _ : state) {
    ReleaseCourseList();  // the list of the last pass, outside the timing
    MappedBuffer buf;
    size_t records = 0, reread = 0;
    double floor = 0, t = 0, own = 0, cat = 0;
    // The three in turn, each first in every third pass.
    for (int k = 0; k < 3; ++k) {
      switch ((turn + k) % 3) {
        case 0:
          floor = TimeOnce([&] { records = PlainRead(buf); });
          break;
        case 1:
          t = TimeOnce(LoadFresh);  // the arena made afresh, as at start-up
          own = t + TimeOnce(WaitForOwnFilePages);
          break;
        default:
          cat = TimeOnce([&] { reread = ReusedBufferRead(); });
      }
    }
    turn = (turn + 1) % 3;
    benchmark::DoNotOptimize(records);
    benchmark::DoNotOptimize(reread);
    buf.Reset();
    state.SetIterationTime(t);
    AddSample(Key("load", n), t);
    AddSample(Key("load-own", n), own);
    AddSample(Key("load-floor", n), floor);
    AddSample(Key("load-reread", n), cat);
  }
  CheckCount(state, n);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n * sizeof(CourseRecord)));
}
BENCHMARK(BM_Load)->Arg(1000)->Arg(100000)->Arg(Million)->UseManualTime()->Unit(
    benchmark::kMillisecond);

// ---- save

int NoFsync(int) {
  return 0;
}
// The new file is kept under its temporary name, which the save makes fresh each time:
// here it gets a fixed one, so the pass after can remove it and the size be checked.
int NoRename(int fromDir, const char* from, int toDir, const char*) {
  return renameat(fromDir, from, toDir, "GRDBK2.tmp");
}

const SystemCalls& SaveWithoutSync() {
  static SystemCalls ops = [] {
    SystemCalls o = PosixSystemCalls();
    o.Fsync = NoFsync;
    o.Renameat = NoRename;
    return o;
  }();
  return ops;
}

// The floor of a save: the same bytes, already in one buffer, with write().
void PlainWrite(const std::vector<uint8_t>& image) {
  int fd = open("floor.out", O_WRONLY | O_CREAT | O_EXCL, 0644);
  size_t done = 0;
  while (done < image.size()) {
    ssize_t w = write(fd, image.data() + done, image.size() - done);
    if (w <= 0) break;
    done += static_cast<size_t>(w);
  }
  close(fd);
}

void BM_Save(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  ListBench bench(n);
  LoadFresh();
  const std::vector<uint8_t> image = MakeFileImage(n);
  SetSystemCalls(SaveWithoutSync());
  bool floorFirst = false;
  for (auto _ : state) {
    // Removing last pass's files is no part of either.
    unlink("GRDBK2.tmp");
    unlink("floor.out");
    double floor = 0, t = 0;
    floorFirst = !floorFirst;
    if (floorFirst) floor = TimeOnce([&] { PlainWrite(image); });
    t = TimeOnce(SaveCourseFile);
    if (!floorFirst) floor = TimeOnce([&] { PlainWrite(image); });
    state.SetIterationTime(t);
    AddSample(Key("save", n), t);
    AddSample(Key("save-floor", n), floor);
  }
  struct stat st {};
  if (stat("GRDBK2.tmp", &st) != 0 || static_cast<size_t>(st.st_size) != image.size())
    state.SkipWithError("the save wrote the wrong size");
  unlink("GRDBK2.tmp");
  unlink("floor.out");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image.size()));
}
BENCHMARK(BM_Save)->Arg(1000)->Arg(100000)->Arg(Million)->UseManualTime()->Unit(
    benchmark::kMillisecond);

// The whole save as the program does it, with the time of its fsync and rename calls
// taken apart.
double g_FsyncSeconds = 0;
double g_RenameSeconds = 0;

int TimedFsync(int fd) {
  int r = 0;
  g_FsyncSeconds += TimeOnce([&] { r = PosixSystemCalls().Fsync(fd); });
  return r;
}
int TimedRename(int fromDir, const char* from, int toDir, const char* to) {
  int r = 0;
  g_RenameSeconds += TimeOnce([&] { r = PosixSystemCalls().Renameat(fromDir, from, toDir, to); });
  return r;
}

const SystemCalls& SaveTimingSync() {
  static SystemCalls ops = [] {
    SystemCalls o = PosixSystemCalls();
    o.Fsync = TimedFsync;
    o.Renameat = TimedRename;
    return o;
  }();
  return ops;
}

void BM_SaveDurable(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  ListBench bench(n);
  LoadFresh();
  SetSystemCalls(SaveTimingSync());
  for (auto _ : state) {
    g_FsyncSeconds = g_RenameSeconds = 0;
    double t = TimeOnce(SaveCourseFile);
    state.SetIterationTime(t);
    AddSample(Key("save-durable", n), t);
    AddSample(Key("save-fsync", n), g_FsyncSeconds);
    AddSample(Key("save-rename", n), g_RenameSeconds);
  }
  state.counters["fsync_ms"] = MedianOf(Key("save-fsync", n)) * 1e3;
  state.counters["rename_ms"] = MedianOf(Key("save-rename", n)) * 1e3;
}
BENCHMARK(BM_SaveDurable)
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(Million)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// ---- appending

constexpr int AppendCount = 127;

void BM_Append(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  ListBench bench(n);
  LoadFresh();
  CourseRecord* last = Head();
  while (NextCourse(last) != nullptr) last = NextCourse(last);
  CourseRecord model = *Head();
  for (auto _ : state) {
    double t = TimeOnce([&] {
      for (int i = 0; i < AppendCount; ++i) {
        CourseRecord* rec = NewCourseRecord();
        std::memcpy(rec, &model, offsetof(CourseRecord, Next));
        AddCourse(rec);
      }
    });
    // Back to n classes for the next pass, outside the timing.
    for (int i = 0; i < AppendCount; ++i) RemoveCourseAfter(last);
    state.SetIterationTime(t);
    AddSample(Key("append", n), t);
  }
  CheckCount(state, n);
}
BENCHMARK(BM_Append)->Arg(1)->Arg(Million)->UseManualTime()->Unit(benchmark::kMicrosecond);

// ---- memory

// Runs this program afresh as the memory probe of the data directory, so that no other
// benchmark's memory is counted; returns resident bytes per class.
double ProbeMemory(size_t n) {
  char self[4096];
  ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
  if (len <= 0) return 0;
  self[len] = 0;
  int fds[2];
  if (pipe(fds) != 0) return 0;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    execl(self, self, "--memory-probe", DataDirFor(n).c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  char out[256] = {};
  size_t got = 0;
  ssize_t r;
  while (got < sizeof out - 1 && (r = read(fds[0], out + got, sizeof out - 1 - got)) > 0)
    got += static_cast<size_t>(r);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  unsigned long long bytes = 0, count = 0, peak = 0;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      std::sscanf(out, "%llu %llu %llu", &bytes, &count, &peak) != 3 || count != n)
    return 0;
  AddSample(Key("memory-peak", n), static_cast<double>(peak) / static_cast<double>(count));
  return static_cast<double>(bytes) / static_cast<double>(count);
}

void BM_Memory(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  double perClass = 0;
  for (auto _ : state) {
    perClass = ProbeMemory(n);
    if (perClass == 0) {
      state.SkipWithError("the memory probe failed");
      return;
    }
    AddSample(Key("memory", n), perClass);
  }
  state.counters["bytes_per_class"] = perClass;
}
BENCHMARK(BM_Memory)->Arg(Million)->Iterations(3)->Unit(benchmark::kMillisecond);

// ---- GPA report

// The floor of the report: the same walk, summing credits times points in double.
double PlainPoints(const CountedString<2>& g) {
  std::string_view s = g.View();
  if (s.size() == 1) {
    switch (s[0]) {
      case 'A':
        return 4.0;
      case 'B':
        return 3.0;
      case 'C':
        return 2.0;
      case 'D':
        return 1.0;
      case 'F':
        return 0.0;
      default:
        return -1.0;
    }
  }
  if (s == "A-") return 3.8;
  if (s == "B+") return 3.3;
  if (s == "B-") return 2.7;
  if (s == "C+") return 2.3;
  if (s == "C-") return 1.7;
  if (s == "D+") return 1.3;
  return -1.0;
}

double PlainAverage() {
  double quality = 0;
  long long credits = 0;
  for (const CourseRecord* rec = Head(); rec != nullptr; rec = NextCourse(rec)) {
    double points = PlainPoints(rec->Grade);
    if (points < 0) continue;
    std::string_view c = rec->Credits.View();
    int k = c.size() == 1 && c[0] >= '0' && c[0] <= '9' ? c[0] - '0' : 0;
    credits += k;
    quality += k * points;
  }
  return credits ? quality / static_cast<double>(credits) : 0;
}

void BM_GpaReport(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  ListBench bench(n);
  bench.Console.Key(' ');  // a waiting key ends every report; a wait does not take it
  LoadFresh();
  bool floorFirst = false;
  for (auto _ : state) {
    double floor = 0, t = 0, average = 0;
    floorFirst = !floorFirst;
    if (floorFirst) floor = TimeOnce([&] { average = PlainAverage(); });
    t = TimeOnce(ShowGpaReport);
    if (!floorFirst) floor = TimeOnce([&] { average = PlainAverage(); });
    benchmark::DoNotOptimize(average);
    bench.Console.Shots.clear();
    state.SetIterationTime(t);
    AddSample(Key("gpa", n), t);
    AddSample(Key("gpa-floor", n), floor);
  }
  if (RowText(Screen(), 1).rfind("TOTAL NUMBER OF CREDITS SO FAR:", 0) != 0)
    state.SkipWithError("the report did not show its figures");
  CheckCount(state, n);
}
BENCHMARK(BM_GpaReport)->Arg(Million)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int RunMemoryProbe(const char* dir) {
  ScriptedConsole console;
  InitConsole(console);
  SetSystemCalls(PosixSystemCalls());
  if (chdir(dir) != 0) return 1;
  size_t before = ResidentBytes();
  CreatePlaceholderHead();
  LoadCourseFile();
  WaitForOwnFilePages();  // the list's pages its own, no longer the file's
  size_t after = ResidentBytes();
  std::printf("%zu %zu %zu\n", after - before, CourseCount(), PeakResidentBytes() - before);
  return 0;
}

void AddListFigures() {
  for (size_t n : {size_t{1000}, size_t{100000}, Million}) {
    std::string count = std::to_string(n);
    AddFigure({"Load " + count + " classes", Key("load", n), Key("load-floor", n), 0,
               "read() into one fresh buffer, huge pages, filled in ahead", 1.5, "ms", 1e3});
  }
  for (size_t n : {size_t{1000}, size_t{100000}, Million}) {
    std::string count = std::to_string(n);
    AddFigure({"Load " + count + " classes, against reading alone", Key("load", n),
               Key("load-reread", n), 0, "read() into one reused 128 KiB buffer", 0, "ms", 1e3});
  }
  for (size_t n : {size_t{1000}, size_t{100000}, Million}) {
    std::string count = std::to_string(n);
    AddFigure({"Load " + count + " classes, until its pages are the list's own (a thread)",
               Key("load-own", n), Key("load-floor", n), 0,
               "read() into one fresh buffer, huge pages, filled in ahead", 0, "ms", 1e3});
  }
  for (size_t n : {size_t{1000}, size_t{100000}, Million}) {
    std::string count = std::to_string(n);
    AddFigure({"Save " + count + " classes, without fsync and rename", Key("save", n),
               Key("save-floor", n), 0, "write() of one buffer", 1.5, "ms", 1e3});
  }
  for (size_t n : {size_t{1000}, size_t{100000}, Million}) {
    std::string count = std::to_string(n);
    AddFigure({"Save " + count + " classes: its fsync calls", Key("save-fsync", n), "", 0, "", 0,
               "ms", 1e3});
    AddFigure(
        {"Save " + count + " classes: its rename", Key("save-rename", n), "", 0, "", 0, "ms", 1e3});
    AddFigure(
        {"Save " + count + " classes, whole", Key("save-durable", n), "", 0, "", 0, "ms", 1e3});
  }
  AddFigure({"Resident memory per class at 1000000 classes", Key("memory", Million), "",
             sizeof(CourseRecord), "the record itself", 120, "bytes", 1});
  AddFigure({"The same at its peak (VmHWM)", Key("memory-peak", Million), "", sizeof(CourseRecord),
             "the record itself", 0, "bytes", 1});
  AddFigure({"Append 127 classes behind 1000000", Key("append", Million), Key("append", 1), 0,
             "behind 1", 2.0, "us", 1e6});
  AddFigure({"GPA report over 1000000 classes", Key("gpa", Million), Key("gpa-floor", Million), 0,
             "double sum over the same records", 4.0, "ms", 1e3});
}
