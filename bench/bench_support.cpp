/*
 * Makes the data files, keeps the samples, prints the table and measures memory for all the
 * benchmarks. Everything shared lives in one state object: data directories are made on first
 * request and remembered, samples gather under string keys, and the figure rows name those keys.
 * The scratch directory has to be set before any data file or configuration is asked for. The two
 * sides of a row meet only in PrintFigures, which takes medians after the benchmarks have run.
 * Commands run inside this process, while memory growth is measured in a forked child that sends
 * one number back through a pipe.
 */
#include "bench_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>

#include "cli/command_line.h"
#include "commands/command_table.h"
#include "domain/course_record.h"
#include "domain/float48.h"
#include "store/course_file.h"

namespace {

struct SupportState {
  std::string Dir;
  std::map<std::string, std::string> DataDirs;  // by shape and count
  std::map<std::string, std::vector<double>> Samples;
  std::set<std::string> Failed;  // keys of runs that failed: never a figure
  std::vector<FigureSpec> Figures;
};

// Used without a lock, from one thread. A forked child has only a copy, so a sample added there
// would be lost to the table.
SupportState g;

void WriteWhole(const std::string& path, const std::vector<uint8_t>& bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + path);
  size_t done = 0;
  // write may take fewer bytes than asked, so the loop goes on from where it stopped. A result of
  // 0 counts as a failure too, or the loop could run forever.
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) throw std::runtime_error("cannot write " + path);
    done += static_cast<size_t>(n);
  }
  close(fd);
}

// Brings the file into the page cache.
void ReadWhole(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) throw std::runtime_error("cannot open " + path);
  std::vector<uint8_t> buf(1 << 20);
  while (read(fd, buf.data(), buf.size()) > 0) {
  }
  close(fd);
}

// Keeps about three significant digits: 132.4 gives "132", 12.34 gives "12.3", 1.234 gives "1.23"
// and 0.0123 gives "0.012".
std::string Format(double v) {
  char buf[32];
  if (v >= 100)
    std::snprintf(buf, sizeof buf, "%.0f", v);
  else if (v >= 10)
    std::snprintf(buf, sizeof buf, "%.1f", v);
  else if (v >= 0.1)
    std::snprintf(buf, sizeof buf, "%.2f", v);
  else
    std::snprintf(buf, sizeof buf, "%.2g", v);
  return buf;
}

}  // namespace

void SetBenchDir(const std::string& path) {
  g.Dir = path;
}
const std::string& BenchDir() {
  return g.Dir;
}

const std::string& EmptyConfig() {
  // Made at the first call and kept, so SetBenchDir must have been called by then; a later change
  // of directory would not move this path.
  static const std::string path = [] {
    const std::string p = BenchDir() + "/empty-config.toml";
    if (std::FILE* f = std::fopen(p.c_str(), "w")) std::fclose(f);
    return p;
  }();
  return path;
}

namespace {

// A fixed stream of numbers, the same in every run (SplitMix64).
uint64_t Mixed(uint64_t x) {
  // Unsigned arithmetic wraps by definition, so the stream is the same on every machine, and
  // different inputs give different outputs.
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

// The real shape's changes to a record of the ordered shape: its semester and its key.
void Reshape(CourseRecord& rec, size_t i) {
  const uint64_t h = Mixed(i);
  const unsigned semester = static_cast<unsigned>(h % 200);
  char text[16];
  // 200 values make 100 years of two semesters: 0 is SPRING 1900, 1 is FALL 1900 and 199 is FALL
  // 1999.
  std::snprintf(text, sizeof text, "%s %u", semester % 2 ? "FALL" : "SPRING", 1900 + semester / 2);
  rec.Semester.Assign(text);
  // One class in ten repeats the key of a class before it.
  const uint64_t key = i > 0 && (h >> 32) % 10 == 0 ? (h >> 40) % i : i;
  // The key is spelled in base 26 with the lowest letter first, then an X when key / 17576 is odd,
  // then the number. Key 20000 gives G, P, D and the X, so section GPDX with number 100. Keys stay
  // distinct up to 35152 * 900, far above a million.
  char section[4] = {'A', 'A', 'A', 'X'};
  for (uint64_t c = 0, k = key; c < 3; ++c, k /= 26) section[c] = static_cast<char>('A' + k % 26);
  rec.Section.Assign(std::string_view(section, 3 + key / 17576 % 2));
  rec.CourseNumber = Float48FromInt(static_cast<int64_t>(100 + key / 35152 % 900));
}

}  // namespace

std::vector<uint8_t> MakeFileImage(size_t Count, DataShape Shape) {
  static const char* const Grades[] = {"A",  "A-", "B+", "B", "B-", "C+", "C",
                                       "C-", "D+", "D",  "F", "E",  "b+"};
  static const char* const Sections[] = {"A1", "B02", "C", "D104"};
  std::vector<uint8_t> image(Count * sizeof(CourseRecord));
  for (size_t i = 0; i < Count; ++i) {
    CourseRecord rec{};
    rec.Section.Assign(Sections[i % 4]);
    // 900 is a multiple of 4, so a number always comes with the same section: 101 is always B02.
    // That leaves 900 different keys in the ordered shape.
    rec.CourseNumber = Float48FromInt(static_cast<int64_t>(100 + i % 900));
    rec.Teacher.Assign("PROFESSOR HILDEGARD MEIER");
    char credit = i % 17 == 16 ? 'X' : static_cast<char>('0' + i % 10);
    rec.Credits.Assign(std::string_view(&credit, 1));
    rec.Grade.Assign(Grades[i % 13]);
    rec.CourseName.Assign("INTRODUCTION TO THE THEORY OF COMPUTATION");
    rec.Semester.Assign(i % 2 ? "FALL 1989" : "SPRING 1990");
    // Comes after the ordered values because it overwrites the semester, section and number, and
    // leaves the other fields as they are.
    if (Shape == DataShape::Real) Reshape(rec, i);
    rec.Next[0] = i + 1 < Count ? 1 : 0;
    std::memcpy(image.data() + i * sizeof rec, &rec, sizeof rec);
  }
  return image;
}

const std::string& DataDirFor(size_t Count, DataShape Shape) {
  const std::string name = (Shape == DataShape::Real ? "real-" : "list-") + std::to_string(Count);
  auto found = g.DataDirs.find(name);
  // The reference stays good when more directories are added, since a std::map does not move its
  // elements.
  if (found != g.DataDirs.end()) return found->second;
  std::string dir = g.Dir + "/" + name;
  if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST)
    throw std::runtime_error("cannot make " + dir);
  WriteWhole(dir + "/GRDBK2", MakeFileImage(Count, Shape));
  ReadWhole(dir + "/GRDBK2");
  // Recorded only once the file is written and read back. If either throws, there is no entry and
  // the next request tries again, which is why an existing directory is accepted above.
  return g.DataDirs[name] = dir;
}

std::string Key(const char* What, size_t Count) {
  return std::string(What) + "/" + std::to_string(Count);
}

void AddSample(const std::string& Key, double Value) {
  if (g.Failed.count(Key) == 0) g.Samples[Key].push_back(Value);
}

void DiscardSamples(const std::vector<std::string>& Keys) {
  for (const std::string& k : Keys) {
    g.Samples.erase(k);
    g.Failed.insert(k);
  }
}

bool HasSamples(const std::string& Key) {
  auto found = g.Samples.find(Key);
  return found != g.Samples.end() && !found->second.empty();
}

// Sorts a copy, so the samples keep their order. An even count gives the mean of the middle two:
// 1, 2, 4 and 9 give 3. A key without samples makes at() throw, so callers check first or have
// just added some.
double MedianOf(const std::string& Key) {
  std::vector<double> v = g.Samples.at(Key);
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void AddFigure(const FigureSpec& Row) {
  g.Figures.push_back(Row);
}

int PrintFigures(std::FILE* Out, bool RequireAll) {
  int missed = 0;
  std::fprintf(Out, "\n| Figure | Value | Floor | Ratio | Target | Met |\n");
  std::fprintf(Out, "|---|---|---|---|---|---|\n");
  for (const FigureSpec& f : g.Figures) {
    if (!HasSamples(f.Subject) || (!f.Floor.empty() && !HasSamples(f.Floor))) {
      // A target with nothing measured is missed: a benchmark that failed guards nothing.
      if (f.Target > 0 && RequireAll) {
        std::fprintf(Out, "| %s | - | - | - | not measured | NO |\n", f.Figure.c_str());
        ++missed;
      }
      continue;
    }
    double value = MedianOf(f.Subject) * f.Scale;
    bool hasFloor = !f.Floor.empty() || f.FloorValue > 0;
    // A measured floor is scaled like the subject, but FloorValue must already be in the row's
    // unit.
    double floor = !f.Floor.empty() ? MedianOf(f.Floor) * f.Scale : f.FloorValue;
    double ratio = hasFloor && floor > 0 ? value / floor : 0;
    std::string target = "reported";
    std::string met = "";
    if (f.Target > 0) {
      bool ok;
      // Only a floor key makes the target a ratio: 150 ms against 100 ms is 1.50x and meets 2.00x.
      // With a fixed floor the ratio is still printed, but the value itself is compared with the
      // target.
      if (!f.Floor.empty()) {
        target = "at most " + Format(f.Target) + "x";
        ok = ratio <= f.Target;
      } else {
        target = "at most " + Format(f.Target) + " " + f.Unit;
        ok = value <= f.Target;
      }
      met = ok ? "yes" : "NO";
      if (!ok) ++missed;
    }
    std::string floorText = hasFloor ? Format(floor) + " " + f.Unit : "-";
    if (!f.FloorText.empty()) floorText += " (" + f.FloorText + ")";
    std::fprintf(Out, "| %s | %s %s | %s | %s | %s | %s |\n", f.Figure.c_str(),
                 Format(value).c_str(), f.Unit.c_str(), floorText.c_str(),
                 hasFloor ? (Format(ratio) + "x").c_str() : "-", target.c_str(), met.c_str());
  }
  std::fflush(Out);
  return missed;
}

namespace {

// A figure of /proc/self/status in kB ("VmRSS:"), in bytes.
size_t StatusBytes(const char* field) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  size_t kb = 0;
  const size_t length = std::strlen(field);
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, field, length) == 0) {
      // strtoull skips the blanks after the field name and stops before the unit, so a line with
      // 2048 kB gives 2048 here and 2097152 bytes in the end.
      kb = std::strtoull(line + length, nullptr, 10);
      break;
    }
  }
  std::fclose(f);
  return kb * 1024;
}

}  // namespace

size_t ResidentBytes() {
  return StatusBytes("VmRSS:");
}
size_t PeakResidentBytes() {
  return StatusBytes("VmHWM:");
}
bool ResetPeakResident() {
  const int fd = open("/proc/self/clear_refs", O_WRONLY);
  if (fd < 0) return false;
  const bool reset = write(fd, "5", 1) == 1;
  close(fd);
  return reset;
}

int RunCli(const std::vector<std::string>& Args, std::FILE* Out) {
  // The first argument stands for the program's name. The pointers lead into Args, which outlives
  // the call.
  std::vector<const char*> argv = {"grades"};
  for (const std::string& a : Args) argv.push_back(a.c_str());
  int status =
      RunCommandLine(CommandTable(), static_cast<int>(argv.size()), argv.data(), Out, stderr)
          .Status;
  // Clears the path a -f option may have set, so it does not carry over to the next command or
  // load in this process.
  SetCourseFilePath(nullptr);
  return status;
}

double ChildGrowth(void (*Work)()) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    // Where the peak cannot be reset, the current resident size is the starting point instead.
    size_t before = ResetPeakResident() ? PeakResidentBytes() : ResidentBytes();
    Work();
    size_t peak = PeakResidentBytes();
    double growth = peak > before ? static_cast<double>(peak - before) : 0;
    if (write(fds[1], &growth, sizeof growth) != sizeof growth) _exit(1);
    _exit(0);
  }
  // The parent must close its own write end. Otherwise a child that dies before writing would
  // leave the read below waiting forever, because the pipe would never report its end.
  close(fds[1]);
  double growth = -1;
  if (read(fds[0], &growth, sizeof growth) != sizeof growth) growth = -1;
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // The number counts only if the child also exited normally with status 0. A failed read has
  // already set it to -1.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? growth : -1;
}
