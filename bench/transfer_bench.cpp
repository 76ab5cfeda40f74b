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

// Samples are gathered under string keys by the benchmarks, and the figures registered here pair
// each key with the one it is measured against, so a key must be spelled the same in both places.
// The course list, the console and the data file's path are state of the whole process; benchmarks
// that work on files therefore enter their directory through InDir, which resets that state on the
// way in and out. Within a pass the list is released, a placeholder head is made, and only then is
// a file loaded or imported. Where a floor saves a list, it saves the one the import has just
// left, so it has to run second.
void Figures() {
  // Every benchmark calls this first, and the library may call a benchmark more than once; only
  // the first call adds anything.
  static bool added = false;
  if (added) return;
  added = true;
  AddFigure({"Export 1000000 classes to CSV", Key("export", Million), Key("export-floor", Million),
             0, "load plus one write() of the output", 2.0, "ms", 1e3});
  AddFigure({"Import 1000000 CSV rows and save, duplicates looked for", Key("import", Million),
             Key("import-floor", Million), 0, "one read() of the CSV plus the save", 2.0, "ms",
             1e3});
  // The floor here saves the list while the repeated import does not, so the two sides do
  // different work and the target is passed as 0.
  AddFigure(
      {"Import the same 1000000 rows again: every one found already there, nothing "
       "written",
       Key("import-again", Million), Key("import-again-floor", Million), 0,
       "one read() of the CSV plus the save", 0, "ms", 1e3});
  AddFigure({"Import 1000000 classes from JSON and save", Key("import-json", Million),
             Key("import-json-floor", Million), 0, "one read() of the JSON plus the save", 3.0,
             "ms", 1e3});
  // The second key is no floor but another full import, so the ratio shows what the separator and
  // the encoding add.
  AddFigure({"Import 1000000 rows sniffed as ; in Windows-1252", Key("import-1252", Million),
             Key("import-utf8", Million), 0, "the same rows in UTF-8 with commas", 1.2, "ms", 1e3});
  // The size in these keys, 1048576, must equal the size used in BM_ImportHostileNumber, or the
  // figure would find no samples.
  AddFigure({"Import refusing a 1 MB course number in CSV", Key("hostile-csv", 1 << 20),
             Key("valid-csv", 1 << 20), 0, "import of a valid CSV of the same size", 2.0, "ms",
             1e3});
  AddFigure({"Import refusing a 1 MB course number in JSON", Key("hostile-json", 1 << 20),
             Key("valid-json", 1 << 20), 0, "import of a valid JSON of the same size", 2.0, "ms",
             1e3});
  // With no second key, the constant 8 << 20 (8388608 bytes) stands as the floor and again as the
  // target; the samples are already bytes, hence the scale of 1.
  AddFigure({"Export 1000000 classes: memory beyond the list", Key("export-memory", Million), "",
             8 << 20, "8 MiB", 8.0 * (1 << 20), "bytes", 1});
  AddFigure({"Import 1000000 rows: memory beyond the list", Key("import-memory", Million), "",
             32 << 20, "32 MiB", 32.0 * (1 << 20), "bytes", 1});
}

struct FdSink {
  int Fd;
};
// write() may take fewer bytes than it is given, so the rest is offered again: if 6 of 10 are
// taken, the pointer moves on by 6 and 4 remain. A result of 0 or less throws, and a size of 0
// writes nothing.
void WriteAll(int fd, const char* bytes, size_t size) {
  while (size > 0) {
    const ssize_t w = write(fd, bytes, size);
    if (w <= 0) throw std::runtime_error("write");
    bytes += w;
    size -= static_cast<size_t>(w);
  }
}
// Passes each piece straight on as the exporter delivers it, so the output is never gathered in
// memory and does not count towards the export's memory sample.
void ToFd(const char* bytes, size_t size, void* context) {
  WriteAll(static_cast<FdSink*>(context)->Fd, bytes, size);
}
// The context must point to a std::string. The whole output collects there, so this sink serves
// only the preparation, outside the timed spans.
void ToString(const char* bytes, size_t size, void* context) {
  static_cast<std::string*>(context)->append(bytes, size);
}

struct InDir {
  ScriptedConsole Console;
  explicit InDir(const std::string& dir) {
    // If this throws, the destructor does not run, as the object was never completed; nothing has
    // been changed by then that would need undoing.
    if (chdir(dir.c_str()) != 0) throw std::runtime_error("chdir");
    InitConsole(Console);
    SetSystemCalls(PosixSystemCalls());
    // The data file is found once and remembered with what was read of it: found anew in
    // this directory, not saved into the one before.
    SetCourseFilePath(nullptr);
  }
  // The path is forgotten and the list dropped before the directory changes, so neither carries
  // over to the next user. A failed chdir is only printed, because an exception leaving a
  // destructor would end the program.
  ~InDir() {
    SetCourseFilePath(nullptr);
    ReleaseCourseList();
    if (chdir(BenchDir().c_str()) != 0) std::perror("chdir");
  }
  // A copy would run the destructor's release and chdir a second time.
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
  // An untimed export supplies the exact bytes the floor will write. The string is filled before
  // ResidentBytes is first read, so it is part of the baseline and not charged to the export.
  ExportCourseList({}, ToString, &output);
  bool floorFirst = false;
  for (auto _ : state) {
    ReleaseCourseList();
    const size_t before = ResidentBytes();
    auto subject = [&] {
      // Reset inside the subject, so that a floor run earlier in the same pass cannot leave its
      // own peak behind.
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
    // Read before a floor that comes second in the pass can raise the peak.
    const size_t peak = PeakResidentBytes();
    // The list is needed whatever the export does, so its size is taken off the growth: from 20
    // MiB before to a peak of 130 MiB with a list of 105 MiB leaves a sample of 5 MiB.
    const double list = static_cast<double>(CourseCount() * sizeof(CourseRecord));
    if (!floorFirst) f = TimeOnce(floor);
    // Only the subject's time is reported as the iteration's; the floor goes into the samples
    // alone.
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
    // Numbers 1 to n make the classes distinct. The change stays in memory, as nothing here saves
    // the list before it is released, and the data file keeps its repeats.
    for (CourseRecord* rec = Head(); rec != nullptr; rec = NextCourse(rec))
      rec->CourseNumber = Float48FromInt(++number);
    ExportCourseList({}, ToString, &csv);
  }
  const std::string path = BenchDir() + "/import-" + std::to_string(n);
  mkdir(path.c_str(), 0755);
  // Made only after the block above has closed: the destructor of data changes to BenchDir and
  // releases the list, which would pull the directory away from under this one.
  InDir dir(path);
  {
    const int fd = open("classes.csv", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    WriteAll(fd, csv.data(), csv.size());
    close(fd);
  }
  // Swapping with an empty string gives the memory back, where clear() would keep the capacity
  // through all the passes.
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
      // Saving belongs to the timed work because the floor saves too; what remains between them is
      // parsing, looking for duplicates and building the list.
      SaveCourseFile();
    };
    // The list stays from the import: the floor saves the same list again.
    auto floor = [&] {
      const int fd = open("classes.csv", O_RDONLY);
      struct stat st {};
      fstat(fd, &st);
      // resize() also fills the new bytes with zeros, so the floor pays for first touching the
      // buffer as well as for the read.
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
    // The order is fixed here, unlike in the export: the floor needs the list that the subject
    // builds.
    const double t = TimeOnce(subject);
    // Taken before the floor fills its buffer with the whole CSV, which would otherwise count as
    // memory of the import.
    const size_t peak = PeakResidentBytes();
    const double list = static_cast<double>(CourseCount() * sizeof(CourseRecord));
    const double f = TimeOnce(floor);
    std::string().swap(buffer);
    // All rows are distinct, so a count below n means some were refused or wrongly taken for
    // duplicates.
    if (classes != n) state.SkipWithError("the import lost classes");
    state.SetIterationTime(t);
    AddSample(Key("import", n), t);
    AddSample(Key("import-floor", n), f);
    AddSample(Key("import-memory", n), static_cast<double>(peak - before) - list);
    // The same rows onto the list they made: each one found, nothing added, and (as the
    // command does then) nothing saved.
    size_t again = 0;
    const double a = TimeOnce([&] {
      std::ifstream in("classes.csv", std::ios::binary);
      again = ImportCourses(in, TransferFormat::Csv, nullptr, nullptr).Duplicates;
    });
    if (again != n) state.SkipWithError("the second import did not find every class");
    AddSample(Key("import-again", n), a);
    // The floor is run afresh rather than reusing f, giving the second import a sample taken next
    // to it.
    AddSample(Key("import-again-floor", n), TimeOnce(floor));
  }
  unlink("classes.csv");
  // SaveCourseFile left this file in the benchmark's own directory; the shared data directory is
  // not touched.
  unlink(CourseFileName);
}
BENCHMARK(BM_ImportCsv)
    ->Arg(Million)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The whole of a file, as the floors read it: one read() into a buffer of its size.
void ReadWhole(const char* name, std::string& buffer) {
  const int fd = open(name, O_RDONLY);
  struct stat st {};
  fstat(fd, &st);
  buffer.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  while (got < buffer.size()) {
    const ssize_t r = read(fd, buffer.data() + got, buffer.size() - got);
    // End of file or an error stops the loop; the buffer keeps its full length, with zeros behind
    // what was read.
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  close(fd);
}

void WriteWhole(const char* name, const std::string& bytes) {
  const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  WriteAll(fd, bytes.data(), bytes.size());
  close(fd);
}

// Follows the same course as the CSV import, with distinct classes and the floor after the
// subject, but takes no memory samples and imports only once per pass.
void BM_ImportJson(benchmark::State& state) {
  Figures();
  const size_t n = static_cast<size_t>(state.range(0));
  std::string json;
  {
    InDir data(DataDirFor(n));
    CreatePlaceholderHead();
    LoadCourseFile();
    int64_t number = 0;
    for (CourseRecord* rec = Head(); rec != nullptr; rec = NextCourse(rec))
      rec->CourseNumber = Float48FromInt(++number);
    // The format is the first field of the options; the CSV exports leave it at its default with
    // {}.
    ExportCourseList({TransferFormat::Json}, ToString, &json);
  }
  const std::string path = BenchDir() + "/import-json-" + std::to_string(n);
  mkdir(path.c_str(), 0755);
  InDir dir(path);
  WriteWhole("classes.json", json);
  std::string().swap(json);
  std::string buffer;
  for (auto _ : state) {
    ReleaseCourseList();
    size_t classes = 0;
    const double t = TimeOnce([&] {
      CreatePlaceholderHead();
      std::ifstream in("classes.json", std::ios::binary);
      classes = ImportCourses(in, TransferFormat::Json, nullptr, nullptr).Classes;
      SaveCourseFile();
    });
    // Runs without a release in between, since SaveCourseFile must write the list just imported.
    const double f = TimeOnce([&] {
      ReadWhole("classes.json", buffer);
      SaveCourseFile();
    });
    std::string().swap(buffer);
    if (classes != n) state.SkipWithError("the import lost classes");
    state.SetIterationTime(t);
    AddSample(Key("import-json", n), t);
    AddSample(Key("import-json-floor", n), f);
  }
  unlink("classes.json");
  unlink(CourseFileName);
}
BENCHMARK(BM_ImportJson)
    ->Arg(Million)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A spreadsheet's file from a European locale (semicolons, Windows-1252, names with
// accents), the separator left to the sniffer, beside the same rows in UTF-8 with commas.
void BM_ImportSheet(benchmark::State& state) {
  Figures();
  const size_t n = static_cast<size_t>(state.range(0));
  const std::string path = BenchDir() + "/import-sheet-" + std::to_string(n);
  mkdir(path.c_str(), 0755);
  InDir dir(path);
  {
    std::string utf8 = "Term,Subject,Catalog,Instructor,Units,Grade,Title\n";
    std::string cp1252 = "Term;Subject;Catalog;Instructor;Units;Grade;Title\n";
    for (size_t i = 1; i <= n; ++i) {
      // Course numbers run from 1 to 999, the year moves on every 999 rows, and after 999 * 30 =
      // 29970 rows the number in the title goes up. Row 1000 is INF 2 of 1991; rows 1 and 29971
      // are both INF 2 of HERBST 1990 and differ only in the title's 0 and 1.
      const std::string number = std::to_string(i % 999 + 1);
      // A hex escape runs on for as long as hex digits follow; H is not one, so \xDC ends where it
      // should. The byte is the capital U with umlaut in Windows-1252.
      const std::string term = i % 2 ? "HERBST " : "FR\xDCH ";
      const std::string year = std::to_string(1990 + i / 999 % 30);
      const std::string row = "{0}" + year + "{1}INF{1}" + number + "{1}PROF. M{2}LLER{1}3{1}" +
                              (i % 3 ? "A" : "B") + "{1}EINF{2}HRUNG IN DIE THEORIE " +
                              std::to_string(i / 29970) + "\n";
      // Replaces {0} with the term, {1} with the separator and {2} with the accented letter, so
      // both files get the same row: "{1}INF" becomes ";INF" in one and ",INF" in the other. The k
      // += 2 together with the loop's ++k steps over the three characters of a marker.
      auto fill = [&](const std::string& first, char sep, const char* u) {
        std::string out;
        for (size_t k = 0; k < row.size(); ++k) {
          if (row.compare(k, 3, "{0}") == 0)
            out += first, k += 2;
          else if (row.compare(k, 3, "{1}") == 0)
            out += sep, k += 2;
          else if (row.compare(k, 3, "{2}") == 0)
            out += u, k += 2;
          else
            out += row[k];
        }
        return out;
      };
      std::string t8 = term;
      // Only even rows have the accented term; HERBST is plain ASCII and the same bytes in both
      // encodings.
      if (!(i % 2)) t8 = "FR\xC3\x9CH ";
      utf8 += fill(t8, ',', "\xC3\x9C");
      cp1252 += fill(term, ';', "\xDC");
    }
    // Both texts are freed at the end of this block, so the timed imports read from the files
    // without a second copy held here.
    WriteWhole("utf8.csv", utf8);
    WriteWhole("cp1252.csv", cp1252);
  }
  bool sheetFirst = false;
  for (auto _ : state) {
    size_t a = 0, b = 0;
    auto sheet = [&] {
      return TimeOnce([&] {
        CreatePlaceholderHead();
        std::ifstream in("cp1252.csv", std::ios::binary);
        ImportOptions options;
        options.Encoding = "windows-1252";
        a = ImportCourses(in, TransferFormat::Csv, nullptr, nullptr, options).Classes;
      });
    };
    auto plain = [&] {
      return TimeOnce([&] {
        CreatePlaceholderHead();
        std::ifstream in("utf8.csv", std::ios::binary);
        b = ImportCourses(in, TransferFormat::Csv, nullptr, nullptr).Classes;
      });
    };
    // Taken in turn, so that neither is always the one after the other's release.
    sheetFirst = !sheetFirst;
    double t = 0, f = 0;
    if (sheetFirst) {
      t = sheet();
      // Without this the second import would meet the first one's list and find its rows already
      // there, instead of adding them.
      ReleaseCourseList();
      f = plain();
    } else {
      f = plain();
      ReleaseCourseList();
      t = sheet();
    }
    ReleaseCourseList();
    // Neither side saves its list, so the clean-up below has only the two source files to remove.
    if (a != n || b != n) state.SkipWithError("the sheets did not import whole");
    state.SetIterationTime(t);
    AddSample(Key("import-1252", n), t);
    AddSample(Key("import-utf8", n), f);
  }
  unlink("utf8.csv");
  unlink("cp1252.csv");
}
BENCHMARK(BM_ImportSheet)
    ->Arg(Million)
    ->Iterations(6)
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
  // The run of sevens fills whatever head and tail leave, making the text exactly size bytes. For
  // CSV that is 49 bytes of head and 5 of tail, so 1048576 - 54 = 1048522 digits.
  const std::string hostile = head + std::string(size - head.size() - tail.size(), '7') + tail;
  std::string valid = json ? R"({"format":"grades","version":1,"classes":[)"
                             "\n"
                           : "semester,section,course_number,credits,grade\n";
  // Stopping 200 bytes early leaves room for the last whole row and the JSON closing, so the valid
  // text never outgrows the hostile one. The counter makes every row a different class, and in
  // JSON the comma goes before each row but the first.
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
      // The stream copies the text, and that copy falls inside the timed span on both sides, so it
      // does not favour either.
      std::istringstream in(hostile);
      problems = ImportCourses(in, format, nullptr, nullptr).Problems;
    });
    const double v = TimeOnce([&] {
      CreatePlaceholderHead();
      std::istringstream in(valid);
      classes = ImportCourses(in, format, nullptr, nullptr).Classes;
    });
    ReleaseCourseList();
    // The hostile text must raise at least one problem and the valid one yield at least one class;
    // otherwise the times would compare something other than a refusal and an import.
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
