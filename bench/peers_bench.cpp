// grades report beside its peers: the same figures (per semester and cumulative credits,
// quality points and GPA) from a pandas script and an sqlite3 query over the CSV that
// grades export writes of the real shape's million classes. Each is a process started the
// same way, standard output into a file, the four taken in turn in every pass and each
// pass starting with the next one. The peers' figures are held against the program's once
// before the passes, so a peer that computes something else is a failure, not a figure.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_support.h"

extern char** environ;

namespace {

// Runs Argv (the program looked up on PATH) with standard input from /dev/null and standard
// output into OutPath, standard error too when Quiet; its exit status, or -1 when it could
// not be started or did not exit.
int RunProcess(const std::vector<std::string>& Argv, const std::string& OutPath,
               bool Quiet = false) {
  std::vector<char*> argv;
  for (const std::string& a : Argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, OutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  if (Quiet) posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One row of figures: the semester (or TOTAL), then its numbers in the peers' order:
// classes, credits, quality points, GPA, cumulative credits, quality points and GPA.
struct FigureRow {
  std::string Semester;
  std::vector<double> Numbers;
};

std::vector<std::string> SplitCommas(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  std::string field;
  while (std::getline(in, field, ',')) fields.push_back(field);
  if (!line.empty() && line.back() == ',') fields.emplace_back();
  return fields;
}

double Number(const std::string& text) {
  return text.empty() ? NAN : std::strtod(text.c_str(), nullptr);
}

// The rows of `grades report --format csv`: the semester rows and the total.
std::vector<FigureRow> ProgramRows(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::vector<FigureRow> rows;
  std::getline(in, line);  // the header
  while (std::getline(in, line)) {
    const std::vector<std::string> f = SplitCommas(line);
    if (f.size() < 11) continue;
    if (f[0] == "semester")
      rows.push_back({f[1],
                      {Number(f[2]), Number(f[3]), Number(f[5]), Number(f[6]), Number(f[8]),
                       Number(f[9]), Number(f[10])}});
    else if (f[0] == "total")
      rows.push_back({"TOTAL", {Number(f[2]), Number(f[3]), Number(f[5]), Number(f[6])}});
  }
  return rows;
}

// A peer's rows: the semester, then its numbers, no header.
std::vector<FigureRow> PeerRows(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::vector<FigureRow> rows;
  while (std::getline(in, line)) {
    const std::vector<std::string> f = SplitCommas(line);
    if (f.empty()) continue;
    FigureRow row{f[0], {}};
    for (size_t i = 1; i < f.size() && row.Numbers.size() < 7; ++i)
      row.Numbers.push_back(Number(f[i]));
    rows.push_back(row);
  }
  return rows;
}

// Empty when the peer's rows are the program's: the same semesters in the same order, the
// same counts and credits, and the doubles' quality points and averages within a millionth
// of the program's truncating sums; otherwise what differs.
std::string Disagreement(const std::vector<FigureRow>& program,
                         const std::vector<FigureRow>& peer) {
  if (program.empty()) return "the program printed no figures";
  if (peer.size() != program.size())
    return std::to_string(peer.size()) + " rows, the program " + std::to_string(program.size());
  for (size_t r = 0; r < program.size(); ++r) {
    const FigureRow& want = program[r];
    const FigureRow& got = peer[r];
    if (got.Semester != want.Semester)
      return "row " + std::to_string(r + 1) + " is " + got.Semester + ", not " + want.Semester;
    if (got.Numbers.size() < want.Numbers.size()) return want.Semester + ": too few figures";
    for (size_t i = 0; i < want.Numbers.size(); ++i) {
      const double a = got.Numbers[i], b = want.Numbers[i];
      const bool whole = i == 0 || i == 1 || i == 4;  // classes and credits
      const bool same = whole ? a == b : std::fabs(a - b) <= 1e-6 * std::fmax(1, std::fabs(b));
      if (!same)
        return want.Semester + ", figure " + std::to_string(i + 1) + ": " + std::to_string(a) +
               ", the program " + std::to_string(b);
    }
  }
  return "";
}

struct Peer {
  const char* Name;    // of the samples
  const char* Figure;  // of the table
  const char* What;    // the floor's text
  std::vector<std::string> Argv;
  std::string Missing;  // why it cannot run here, or empty
};

struct PeerSetup {
  std::vector<std::string> Program;  // grades report, as a process
  std::vector<Peer> Peers;
  std::string Failure;  // why nothing can be compared, or empty
};

// The first python3 that imports pandas (a distribution's pandas belongs to its own
// python3, which need not be the first on PATH), or empty.
std::string PandasPython() {
  for (const char* python : {"python3", "/usr/bin/python3"})
    if (RunProcess({python, "-c", "import pandas"}, "/dev/null", true) == 0) return python;
  return "";
}

PeerSetup MakeSetup() {
  PeerSetup s;
  const std::string dir = DataDirFor(Million, DataShape::Real);
  const std::string file = dir + "/GRDBK2";
  const std::string config = dir + "/peers-config.toml";  // empty: no rules of a student's
  const std::string csv = dir + "/classes.csv";
  const std::string db = dir + "/classes.sqlite";
  const std::string sql = std::string(PEERS_DIR) + "/report_sqlite.sql";
  std::fclose(std::fopen(config.c_str(), "w"));
  s.Program = {GRADES_PROGRAM, "-f", file, "report", "--config", config};
  if (RunProcess({GRADES_PROGRAM, "-f", file, "export"}, csv) != 0) {
    s.Failure = "grades export failed";
    return s;
  }
  const std::string python = PandasPython();
  const bool sqlite = RunProcess({"sqlite3", "-version"}, "/dev/null", true) == 0;
  s.Peers = {
      {"pandas",
       "pandas script over the CSV (read_csv, groupby, cumsum)",
       "pandas",
       {python, std::string(PEERS_DIR) + "/report_pandas.py", csv},
       python.empty() ? "no python3 here imports pandas" : ""},
      {"sqlite",
       "sqlite3 query on a database built beforehand from the CSV",
       "sqlite3, prebuilt",
       {"sqlite3", "-batch", "-readonly", "-separator", ",", db, ".read '" + sql + "'"},
       sqlite ? "" : "no sqlite3 here"},
      {"sqlite-import",
       "sqlite3 importing the CSV into :memory:, then the query",
       "sqlite3, import and query",
       {"sqlite3", "-batch", "-separator", ",", ":memory:", ".import --csv '" + csv + "' classes",
        ".read '" + sql + "'"},
       sqlite ? "" : "no sqlite3 here"},
  };
  if (sqlite) {
    std::remove(db.c_str());
    const double built = TimeOnce([&] {
      if (RunProcess({"sqlite3", "-batch", db, ".import --csv '" + csv + "' classes"},
                     "/dev/null") != 0)
        s.Peers[1].Missing = "the database could not be built";
    });
    AddSample("peers-sqlite-build", built);
  }
  return s;
}

void BM_PeersReport(benchmark::State& state) {
  static const PeerSetup setup = MakeSetup();
  const std::string grades = "peers-grades-report";
  static bool added = false;
  if (!added) {
    added = true;
    for (const Peer& p : setup.Peers) {
      if (!p.Missing.empty()) {
        AddFigure({std::string("report (a process), real shape, beside a ") + p.Figure +
                       ": not installed (" + p.Missing + ")",
                   grades, "", 0, "", 0, "ms", 1e3});
        continue;
      }
      AddFigure({std::string("report (a process), real shape, beside a ") + p.Figure, grades,
                 std::string("peers-") + p.Name, 0, p.What, 0.1, "ms", 1e3});
    }
    AddFigure({"sqlite3 building its database from the CSV (once, outside the query's time)",
               "peers-sqlite-build", "", 0, "", 0, "ms", 1e3});
  }
  if (!setup.Failure.empty()) {
    state.SkipWithError(setup.Failure.c_str());
    return;
  }

  // The figures first: the program's own, then each peer's against them.
  const std::string out = BenchDir() + "/peers-out";
  std::vector<bool> agrees(setup.Peers.size(), false);
  std::vector<std::string> reportCsv = setup.Program;
  reportCsv.insert(reportCsv.end(), {"--format", "csv"});
  if (RunProcess(reportCsv, out) != 0) {
    state.SkipWithError("grades report failed");
    return;
  }
  const std::vector<FigureRow> program = ProgramRows(out);
  for (size_t i = 0; i < setup.Peers.size(); ++i) {
    const Peer& p = setup.Peers[i];
    if (!p.Missing.empty()) continue;
    std::string why =
        RunProcess(p.Argv, out) != 0 ? "it failed" : Disagreement(program, PeerRows(out));
    agrees[i] = why.empty();
    if (!why.empty()) std::fprintf(stderr, "peers: %s: %s\n", p.Name, why.c_str());
  }

  // Then the passes: the program and every peer that agrees, in turn.
  const size_t runs = setup.Peers.size() + 1;
  size_t first = 0;
  for (auto _ : state) {
    double own = 0;
    for (size_t k = 0; k < runs; ++k) {
      const size_t which = (first + k) % runs;
      if (which == 0) {
        int status = 0;
        own = TimeOnce([&] { status = RunProcess(setup.Program, "/dev/null"); });
        if (status != 0) {
          state.SkipWithError("grades report failed");
          return;
        }
        AddSample(grades, own);
        continue;
      }
      const Peer& p = setup.Peers[which - 1];
      if (!agrees[which - 1]) continue;
      int status = 0;
      const double t = TimeOnce([&] { status = RunProcess(p.Argv, "/dev/null"); });
      if (status == 0) AddSample(std::string("peers-") + p.Name, t);
    }
    first = (first + 1) % runs;
    state.SetIterationTime(own);
  }
}
BENCHMARK(BM_PeersReport)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
