// A save ended by SIGKILL at any of its steps leaves the data file holding the old list
// or the new one, never a mixture or a piece. The program runs in a child process whose
// file calls count the writes, fsyncs and renames of the save; the child kills itself
// just before or just after the Nth of them, for every N a save of a long list makes.
// Two saves that overlap (two processes past the lock) leave one list or the other.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/grades_app.h"
#include "base/program_end.h"
#include "platform/posix_calls.h"
#include "support/fixture.h"

namespace {

constexpr int kClasses = 100000;

// The counted steps of a save, and where the child ends itself.
struct KillPlan {
  int At = 0;          // the Nth counted call; 0: never
  bool After = false;  // after the call has been made, else just before it
  int Tell = -1;       // a pipe written when the save begins (the temporary is made)
};
KillPlan g_Plan;
int g_Steps = 0;
bool g_Saving = false;

void Step(bool after) {
  if (!after) ++g_Steps;
  if (g_Steps == g_Plan.At && after == g_Plan.After) raise(SIGKILL);
}

int CountedOpenat(int d, const char* name, int flags, mode_t mode) {
  int fd = PosixSystemCalls().Openat(d, name, flags, mode);
  if (fd >= 0 && (flags & O_CREAT) && std::strncmp(name, ".GRDBK2.", 8) == 0) {
    g_Saving = true;
    char b = 's';
    if (g_Plan.Tell >= 0) (void)!write(g_Plan.Tell, &b, 1);
  }
  return fd;
}
ssize_t CountedWrite(int fd, const void* b, size_t n) {
  if (!g_Saving) return PosixSystemCalls().Write(fd, b, n);
  Step(false);
  ssize_t r = PosixSystemCalls().Write(fd, b, n);
  Step(true);
  return r;
}
int CountedFsync(int fd) {
  if (!g_Saving) return PosixSystemCalls().Fsync(fd);
  Step(false);
  int r = PosixSystemCalls().Fsync(fd);
  Step(true);
  return r;
}
int CountedRenameat(int fd, const char* a, int td, const char* b) {
  Step(false);
  int r = PosixSystemCalls().Renameat(fd, a, td, b);
  Step(true);
  return r;
}

const SystemCalls& CountedSystemCalls() {
  static SystemCalls ops = [] {
    SystemCalls o = PosixSystemCalls();
    o.Openat = CountedOpenat;
    o.Write = CountedWrite;
    o.Fsync = CountedFsync;
    o.Renameat = CountedRenameat;
    return o;
  }();
  return ops;
}

std::vector<CourseRecord> LargeList() {
  std::vector<CourseRecord> list;
  list.reserve(kClasses + 1);
  CourseRecord base = MakeCourse("FALL 2025", "A1", "101", "INTRODUCTION", "B+", "3", "TEACHER");
  char text[32];
  for (int i = 0; i < kClasses; ++i) {
    CourseRecord r = base;
    std::snprintf(text, sizeof text, "%04d", i % 10000);
    r.Section.Assign(text);
    std::snprintf(text, sizeof text, "COURSE NUMBER %d", i);
    r.CourseName.Assign(text);
    std::memcpy(r.Reserved, &i, sizeof i);
    list.push_back(r);
  }
  return list;
}

// Adds one class through semester entry, then saves and quits; returns the code.
int SaveWithOneMore(const char* section) {
  g_Steps = 0;
  g_Saving = false;
  ScriptedConsole sc;
  sc.Keys("U").Keys("1").Enter().Keys("CRASH 2030").Enter();
  sc.Keys(section).Enter().Key(24).Keys("123").Enter().Keys("NEWTEACHER").Enter();
  sc.Keys("3").Keys("A").Enter().Keys("THE NEW CLASS").Enter();
  sc.Keys("S");
  return RunGrades(sc, CountedSystemCalls());
}

CourseRecord TheNewClass(const char* section) {
  return MakeCourse("CRASH 2030", section, "123", "THE NEW CLASS", "A", "3", "NEWTEACHER");
}

// Runs the save in a child with plan; returns its wait status.
int RunChild(const KillPlan& plan) {
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    g_Plan = plan;
    _exit(SaveWithOneMore("Z9") & 0xFF);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

// What a killed save leaves beside the file is its own business: removed before the next.
void RemoveTemporaries() {
  for (const auto& e : std::filesystem::directory_iterator("."))
    if (e.path().filename().string().rfind(".GRDBK2.", 0) == 0) std::filesystem::remove(e.path());
}

TEST(CrashSafety, AKillAtEveryStepOfASaveLeavesTheOldListOrTheNewOne) {
  TempDir dir;
  std::vector<CourseRecord> list = LargeList();
  const std::string oldImage = FileImage(list);
  list.push_back(TheNewClass("Z9"));
  const std::string newImage = FileImage(list);

  // An undisturbed save, in this process, counts the steps.
  WriteFile("GRDBK2", oldImage);
  g_Plan = KillPlan{};
  ASSERT_EQ(SaveWithOneMore("Z9"), 0);
  ASSERT_TRUE(ReadFile("GRDBK2") == newImage) << "an undisturbed save";
  const int steps = g_Steps;
  ASSERT_GE(steps, 5) << "writes of a long list, its fsync, the rename, the directory's fsync";

  int asOld = 0, asNew = 0;
  for (int n = 1; n <= steps; ++n) {
    for (bool after : {false, true}) {
      SCOPED_TRACE("step " + std::to_string(n) + (after ? ", after it" : ", before it"));
      WriteFile("GRDBK2", oldImage);
      const int status = RunChild({n, after, -1});
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
      const std::string now = ReadFile("GRDBK2");
      if (now == oldImage) {
        ++asOld;
      } else if (now == newImage) {
        ++asNew;
      } else {
        ADD_FAILURE() << now.size() << " bytes that are neither list";
      }
      RemoveTemporaries();
    }
  }
  // Every kill before the rename keeps the old list; from the rename on it is the new.
  EXPECT_GT(asOld, 0);
  EXPECT_GT(asNew, 0);
  EXPECT_EQ(asOld + asNew, 2 * steps);
}

// The seed of the random timing: GRADES_TEST_SEED when given, so that a failure can be
// run again with the same timing, else a fresh one; printed either way.
uint32_t TimingSeed() {
  const char* given = std::getenv("GRADES_TEST_SEED");
  uint32_t seed = 0;
  if (given != nullptr && *given != '\0') {
    char* end = nullptr;
    seed = static_cast<uint32_t>(std::strtoul(given, &end, 10));
    EXPECT_EQ(*end, '\0') << "GRADES_TEST_SEED=" << given << " is not a number";
  } else {
    seed = std::random_device{}();
  }
  std::printf("the random timing: GRADES_TEST_SEED=%u\n", seed);
  return seed;
}

// One kill at a random moment of a save: whenever it lands, before, during or after the
// save, the file holds one of the two lists.
TEST(CrashSafety, AKillAtARandomMomentLeavesTheOldListOrTheNewOne) {
  TempDir dir;
  std::vector<CourseRecord> list = LargeList();
  const std::string oldImage = FileImage(list);
  list.push_back(TheNewClass("Z9"));
  const std::string newImage = FileImage(list);
  WriteFile("GRDBK2", oldImage);

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    g_Plan = KillPlan{0, false, fds[1]};
    _exit(SaveWithOneMore("Z9") & 0xFF);
  }
  close(fds[1]);
  char b;
  const uint32_t seed = TimingSeed();
  std::mt19937 random(seed);
  if (read(fds[0], &b, 1) == 1)
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  close(fds[0]);
  const std::string now = ReadFile("GRDBK2");
  EXPECT_TRUE(now == oldImage || now == newImage)
      << "GRADES_TEST_SEED=" << seed << ": " << now.size();
}

// Two processes that both pass the lock by (the save called directly) and save at the
// same moment: each writes its own temporary file and renames it whole, so the file
// holds one list or the other. The two meet at their first write, so their saves overlap.
// A save that finds the file replaced by the other's before its rename refuses (103) and
// keeps its list in a rescue copy; the file then holds the other's list.
int g_MeetOut = -1, g_MeetIn = -1;
bool g_Met = false;
ssize_t MeetingWrite(int fd, const void* b, size_t n) {
  if (!g_Met) {
    g_Met = true;
    char c = 'm';
    (void)!write(g_MeetOut, &c, 1);
    (void)!read(g_MeetIn, &c, 1);
  }
  return PosixSystemCalls().Write(fd, b, n);
}

TEST(CrashSafety, OverlappingSavesLeaveOneWholeList) {
  static SystemCalls ops = [] {
    SystemCalls o = PosixSystemCalls();
    o.Write = MeetingWrite;
    return o;
  }();
  TempDir dir;
  const std::vector<CourseRecord> large = LargeList();
  const std::vector<CourseRecord> base(large.begin(), large.begin() + 20000);
  const std::string oldImage = FileImage(base);
  std::vector<CourseRecord> a = base, b = base;
  a.push_back(TheNewClass("AA"));
  b.push_back(TheNewClass("BB"));
  const std::string imageA = FileImage(a), imageB = FileImage(b);
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    WriteFile("GRDBK2", oldImage);
    int ab[2], ba[2];
    ASSERT_EQ(pipe(ab), 0);
    ASSERT_EQ(pipe(ba), 0);
    std::fflush(nullptr);
    pid_t pids[2];
    for (int k = 0; k < 2; ++k) {
      pids[k] = fork();
      if (pids[k] == 0) {
        g_MeetOut = k == 0 ? ab[1] : ba[1];
        g_MeetIn = k == 0 ? ba[0] : ab[0];
        ScriptedConsole sc;
        sc.Keys("U").Keys("1").Enter().Keys("CRASH 2030").Enter();
        sc.Keys(k == 0 ? "AA" : "BB").Enter().Key(24).Keys("123").Enter();
        sc.Keys("NEWTEACHER").Enter().Keys("3").Keys("A").Enter().Keys("THE NEW CLASS").Enter();
        sc.Keys("S");
        _exit(RunGrades(sc, ops) & 0xFF);
      }
    }
    for (int fd : {ab[0], ab[1], ba[0], ba[1]}) close(fd);
    int refused = -1, saved = 0;
    for (int k = 0; k < 2; ++k) {
      int status = 0;
      waitpid(pids[k], &status, 0);
      ASSERT_TRUE(WIFEXITED(status)) << status;
      if (WEXITSTATUS(status) == 0)
        ++saved;
      else if (WEXITSTATUS(status) == CodeFileChanged && refused < 0)
        refused = k;
      else
        ADD_FAILURE() << "status " << WEXITSTATUS(status);
    }
    EXPECT_GE(saved, 1);
    const std::string now = ReadFile("GRDBK2");
    EXPECT_TRUE(now == imageA || now == imageB) << now.size() << " bytes that are neither list";
    std::vector<std::string> left = DirectoryNames();
    if (refused >= 0) {
      EXPECT_TRUE(now == (refused == 0 ? imageB : imageA)) << "the refused save replaced the file";
      ASSERT_EQ(left.size(), 2u) << "a temporary file was left";
      EXPECT_EQ(left[1].rfind("GRDBK2.rescue-" + std::to_string(pids[refused]), 0), 0u) << left[1];
      EXPECT_TRUE(ReadFile(left[1]) == (refused == 0 ? imageA : imageB));
      std::filesystem::remove(left[1]);
    } else {
      EXPECT_EQ(left.size(), 1u) << "a temporary file was left";
    }
  }
}

}  // namespace
