// A save killed with SIGKILL at any moment leaves the data file exactly as it was or
// exactly as the save meant it, never a mixture or a piece. The program runs in a child
// process that tells the parent when the save begins; the parent kills it a random time
// later, over a window a little longer than a whole save, and reads the file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/grades_app.h"
#include "platform/file_io.h"
#include "support/fixture.h"

namespace {

constexpr int kClasses = 100000;
constexpr int kKills = 200;

// The child writes one byte here as it creates the temporary file of the save.
int g_SaveStarted = -1;

int OpenAndTell(const char* path, int flags, mode_t mode) {
  size_t n = std::strlen(path);
  if ((flags & O_CREAT) && n > 4 && std::strcmp(path + n - 4, ".tmp") == 0) {
    char b = 's';
    (void)!write(g_SaveStarted, &b, 1);
  }
  return PosixFileOps().Open(path, flags, mode);
}

const FileOps& TellingFileOps() {
  static FileOps ops = [] {
    FileOps o = PosixFileOps();
    o.Open = OpenAndTell;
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

// The child: add one class through semester entry, then save and quit.
[[noreturn]] void SaveWithOneMore(int tell) {
  g_SaveStarted = tell;
  ScriptedConsole sc;
  sc.Keys("U").Keys("1").Enter().Keys("CRASH 2030").Enter();
  sc.Keys("Z9").Enter().Key(24).Keys("123").Enter().Keys("NEWTEACHER").Enter();
  sc.Keys("3").Keys("A").Enter().Keys("THE NEW CLASS").Enter();
  sc.Keys("S");
  _exit(RunGrades(sc, TellingFileOps()) & 0xFF);
}

struct Outcome {
  bool Finished;  // the child ended on its own before the kill
  int Status;     // its wait status
  double SaveMs;  // from the start of the save to the child's end or the kill
};

// Runs the child; kills it delayUs after the save began (never when delayUs < 0).
Outcome RunChild(long delayUs) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    SaveWithOneMore(fds[1]);
  }
  close(fds[1]);
  char b;
  ssize_t got = read(fds[0], &b, 1);  // 0 when the child ended before any save
  auto began = std::chrono::steady_clock::now();
  Outcome out{false, 0, 0};
  if (got == 1 && delayUs >= 0) {
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
    kill(pid, SIGKILL);
  }
  waitpid(pid, &out.Status, 0);
  out.SaveMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
  out.Finished = WIFEXITED(out.Status);
  close(fds[0]);
  return out;
}

TEST(CrashSafety, KilledSavesLeaveTheOldListOrTheNewOne) {
  TempDir dir;
  std::vector<CourseRecord> list = LargeList();
  const std::string oldImage = FileImage(list);
  list.push_back(MakeCourse("CRASH 2030", "Z9", "123", "THE NEW CLASS", "A", "3", "NEWTEACHER"));
  const std::string newImage = FileImage(list);

  // A whole save, a few times over, gives the window the kills are spread over.
  std::vector<double> wholeMs;
  for (int i = 0; i < 3; ++i) {
    WriteFile("GRDBK2", oldImage);
    Outcome whole = RunChild(-1);
    ASSERT_TRUE(whole.Finished && WEXITSTATUS(whole.Status) == 0) << whole.Status;
    ASSERT_TRUE(ReadFile("GRDBK2") == newImage) << "an undisturbed save";
    wholeMs.push_back(whole.SaveMs);
  }
  std::sort(wholeMs.begin(), wholeMs.end());
  const long windowUs = static_cast<long>(wholeMs[1] * 1100);

  std::random_device seedSource;
  const unsigned seed = seedSource();
  std::mt19937 random(seed);
  std::uniform_int_distribution<long> moment(0, windowUs);
  // Kills that come after the save has ended do not count; runs go on until kKills
  // processes have really been killed.
  int runs = 0, kills = 0, asOld = 0, asNew = 0, pieceLeft = 0, wholeLeft = 0;
  while (kills < kKills && runs < 3 * kKills) {
    ++runs;
    WriteFile("GRDBK2", oldImage);
    Outcome o = RunChild(moment(random));
    if (o.Finished) {
      EXPECT_EQ(WEXITSTATUS(o.Status), 0);
      EXPECT_TRUE(ReadFile("GRDBK2") == newImage) << "a save that ended on its own";
      continue;
    }
    ASSERT_EQ(WTERMSIG(o.Status), SIGKILL);
    ++kills;
    const std::string now = ReadFile("GRDBK2");
    if (now == oldImage) {
      ++asOld;
    } else if (now == newImage) {
      ++asNew;
    } else {
      ADD_FAILURE() << "kill " << kills << " (seed " << seed << ") left " << now.size()
                    << " bytes that are neither list";
    }
    if (FileExists("GRDBK2.tmp"))
      ++(ReadFile("GRDBK2.tmp").size() < newImage.size() ? pieceLeft : wholeLeft);
  }
  std::printf(
      "[ kills ] %d killed in %d runs, window %.1f ms, seed %u: %d left the old list, %d the "
      "new one; GRDBK2.tmp left partial %d times, whole %d times\n",
      kills, runs, static_cast<double>(windowUs) / 1000.0, seed, asOld, asNew, pieceLeft,
      wholeLeft);
  EXPECT_EQ(kills, kKills);
  EXPECT_EQ(asOld + asNew, kills);
  // Kills fell inside the save, not only before or after it.
  EXPECT_GT(pieceLeft, 0);

  // What a killed save leaves beside the file is replaced by the next save.
  WriteFile("GRDBK2", oldImage);
  WriteFile("GRDBK2.tmp", oldImage.substr(0, 5000));
  Outcome after = RunChild(-1);
  ASSERT_TRUE(after.Finished && WEXITSTATUS(after.Status) == 0);
  EXPECT_TRUE(ReadFile("GRDBK2") == newImage);
  EXPECT_FALSE(FileExists("GRDBK2.tmp"));
}

}  // namespace
