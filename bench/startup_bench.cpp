// Start-up: from exec to the first complete main-menu frame on a pseudo-terminal of 80 x
// 25, beside a minimal C ncurses program that reads the same file and draws the same frame
// (startup_floor.c), the two started in turn in the same passes.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>

#include "app/grades_app.h"
#include "bench_support.h"
#include "codec/cp437.h"
#include "platform/posix_calls.h"
#include "runtime/console.h"
#include "support/scripted_console.h"

namespace {

using Clock = std::chrono::steady_clock;

// A start that is quiet this long has sent its whole frame; only the first start of each
// program and size waits for it, to learn the frame's length in bytes.
constexpr int QuietMs = 500;
constexpr int GiveUpMs = 10000;

// The frame file of the floor: the main menu as the program shows it, every cell as its
// code point and attribute.
struct FrameCell {
  uint32_t Ch;
  uint32_t Attr;
};

const std::string& FloorFrame() {
  static const std::string path = [] {
    if (chdir(DataDirFor(1).c_str()) != 0) throw std::runtime_error("chdir");
    ScriptedConsole console;
    console.Keys("QY");
    RunGrades(console, PosixSystemCalls());
    if (console.Shots.empty()) throw std::runtime_error("no menu shown");
    const ScreenModel& menu = console.Shots[0].Screen;
    FrameCell cells[ScreenRows][ScreenCols];
    for (int r = 0; r < ScreenRows; ++r)
      for (int c = 0; c < ScreenCols; ++c)
        cells[r][c] = {static_cast<uint32_t>(Cp437ToUnicode(menu.Cells[r][c].Ch)),
                       menu.Cells[r][c].Attr};
    std::string file = BenchDir() + "/menu-frame";
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f || std::fwrite(cells, sizeof cells, 1, f) != 1) throw std::runtime_error("frame");
    std::fclose(f);
    if (chdir(BenchDir().c_str()) != 0) throw std::runtime_error("chdir");
    return file;
  }();
  return path;
}

struct Start {
  double Seconds = 0;  // from the spawn to the last byte of the frame
  size_t Bytes = 0;
};

// Starts Program on a fresh pseudo-terminal in the current directory and reads what it
// sends until FrameBytes have come (or, with 0, until it has been quiet for QuietMs), then
// ends it with SIGTERM.
Start StartOnce(const char* Program, const char* Arg, size_t FrameBytes) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
    throw std::runtime_error("no pseudo-terminal");
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  if (slave < 0) throw std::runtime_error("no pseudo-terminal");
  winsize ws = {};
  ws.ws_row = ScreenRows;
  ws.ws_col = ScreenCols;
  ioctl(slave, TIOCSWINSZ, &ws);

  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  for (int fd = 0; fd < 3; ++fd) posix_spawn_file_actions_adddup2(&files, slave, fd);
  posix_spawn_file_actions_addclose(&files, master);
  posix_spawn_file_actions_addclose(&files, slave);
  char* argv[] = {const_cast<char*>(Program), const_cast<char*>(Arg), nullptr};
  char* envp[] = {const_cast<char*>("TERM=xterm-256color"), const_cast<char*>("LC_ALL=C.UTF-8"),
                  nullptr};

  Start s;
  pid_t pid = 0;
  const auto begin = Clock::now();
  auto last = begin;
  if (posix_spawn(&pid, Program, &files, nullptr, argv, envp) != 0)
    throw std::runtime_error(std::string("cannot start ") + Program);
  posix_spawn_file_actions_destroy(&files);
  close(slave);
  char buf[4096];
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, FrameBytes == 0 ? QuietMs : GiveUpMs) <= 0) break;
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    last = Clock::now();
    s.Bytes += static_cast<size_t>(n);
    if (FrameBytes != 0 && s.Bytes >= FrameBytes) break;
  }
  s.Seconds = std::chrono::duration<double>(last - begin).count();

  kill(pid, SIGTERM);
  int status = 0;
  for (int waited = 0; waitpid(pid, &status, WNOHANG) == 0; waited += 10) {
    if (waited == 2000) kill(pid, SIGKILL);
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 10) > 0 && read(master, buf, sizeof buf) <= 0) {
      waitpid(pid, &status, 0);
      break;
    }
  }
  close(master);
  return s;
}

struct Contender {
  const char* Name;
  const char* Program;
  std::string Arg;
};

// Args: the classes, and the pause before each start in milliseconds. After a pause of a
// few seconds the memory the last start gave back has been handed back to the host by the
// guest's free page reporting, and fresh memory costs a host fault per page at its first
// touch: the slow first run of a program that copies the file into fresh memory.
void BM_Startup(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  const auto pause = std::chrono::milliseconds(state.range(1));
  const std::string idle = pause.count() != 0 ? "-idle" : "";
  const Contender contenders[2] = {{"startup", GRADES_PROGRAM, ""},
                                   {"startup-floor", STARTUP_FLOOR_PROGRAM, FloorFrame()}};
  if (chdir(DataDirFor(n).c_str()) != 0) throw std::runtime_error("chdir");
  size_t frameBytes[2];
  for (int k = 0; k < 2; ++k) {
    const Contender& c = contenders[k];
    frameBytes[k] = StartOnce(c.Program, c.Arg.empty() ? nullptr : c.Arg.c_str(), 0).Bytes;
    if (frameBytes[k] == 0) {
      state.SkipWithError((std::string(c.Program) + " showed nothing").c_str());
      return;
    }
  }
  bool floorFirst = false;
  for (auto _ : state) {
    floorFirst = !floorFirst;
    double t = 0;
    for (int turn = 0; turn < 2; ++turn) {
      const int k = turn == (floorFirst ? 0 : 1) ? 1 : 0;
      const Contender& c = contenders[k];
      if (pause.count() != 0) std::this_thread::sleep_for(pause);
      const Start s = StartOnce(c.Program, c.Arg.empty() ? nullptr : c.Arg.c_str(), frameBytes[k]);
      if (s.Bytes < frameBytes[k]) {
        state.SkipWithError((std::string(c.Program) + " sent less than its frame").c_str());
        return;
      }
      AddSample(std::string(c.Name) + idle + "/" + std::to_string(n), s.Seconds);
      if (k == 0) t = s.Seconds;
    }
    state.SetIterationTime(t);
  }
  state.counters["frame_bytes"] = static_cast<double>(frameBytes[0]);
  state.counters["floor_frame_bytes"] = static_cast<double>(frameBytes[1]);
  if (chdir(BenchDir().c_str()) != 0) std::perror("chdir");
}
BENCHMARK(BM_Startup)
    ->Args({1000, 0})
    ->Args({100000, 0})
    ->Args({1000000, 0})
    ->Iterations(15)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Startup)
    ->Args({1000000, 3000})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

void AddStartupFigures() {
  const std::map<size_t, double> targets = {{1000, 1.25}, {100000, 1.5}, {1000000, 1.5}};
  for (const auto& [n, target] : targets) {
    const std::string count = std::to_string(n);
    AddFigure({"Start-up to the first menu frame, " + count + " classes", "startup/" + count,
               "startup-floor/" + count, 0, "minimal C ncurses program reading the file", target,
               "ms", 1e3});
  }
  AddFigure({"The same after 3 s idle before each start, 1000000 classes", "startup-idle/1000000",
             "startup-floor-idle/1000000", 0, "minimal C ncurses program reading the file", 1.5,
             "ms", 1e3});
}
