// The data file's operations failing in the ways the table of course_file_test.cpp does
// not reach: the other errors of each operation, failures after part of a long list has
// moved, failures the save can shrug off, and files that are no data file at all.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "app/grades_app.h"
#include "platform/file_io.h"
#include "support/faulty_files.h"
#include "support/fixture.h"

namespace {

const std::string kMessage = "FATAL ERROR HAS OCCURED....TERMINATION CODE IS.........";

std::vector<CourseRecord> Courses(int n) {
  std::vector<CourseRecord> out;
  char name[24];
  for (int i = 0; i < n; ++i) {
    std::snprintf(name, sizeof name, "COURSE %d", i);
    out.push_back(MakeCourse("FALL 2025", i % 2 ? "B2" : "A1", "101", name, "A", "3", "SMITH"));
  }
  return out;
}

// Enough records that loading and saving take more than one read and one write.
const std::string& LongImage() {
  static const std::string image = FileImage(Courses(5000));
  return image;
}
const std::string& ShortImage() {
  static const std::string image = FileImage(Courses(3));
  return image;
}

void ExpectFatalScreen(int code) {
  const std::string row = RowText(Screen(), 2);
  const std::string want = kMessage + std::to_string(code);
  EXPECT_EQ(row.substr(0, want.size()), want);
  EXPECT_EQ(row.substr(want.size()), std::string(80 - want.size(), ' '));
}

// Descriptors this process holds: a failed run must give back every one it opened, since
// tests and fuzz targets run the program many times in one process.
long OpenDescriptors() {
  return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                       std::filesystem::directory_iterator());
}

enum class Start { Absent, Short, Present, Long };

struct FaultCase {
  const char* What;
  Start File;
  FileFault Fault;
  int Code;
};

void RunFaultCase(const FaultCase& c) {
  SCOPED_TRACE(c.What);
  TempDir dir;
  std::string before;
  if (c.File == Start::Short) before = "too short for a record";
  if (c.File == Start::Present) before = ShortImage();
  if (c.File == Start::Long) before = LongImage();
  if (c.File != Start::Absent) WriteFile("GRDBK2", before);
  ScriptedConsole sc;
  sc.Keys("S");
  const long descriptors = OpenDescriptors();
  ArmFileFault(c.Fault);
  const int code = RunGrades(sc, FaultyFileOps());
  const int calls = FileOpCalls(c.Fault.Op);
  DisarmFileFault();
  ASSERT_GE(calls, c.Fault.Nth) << "the operation never came";
  EXPECT_EQ(code, c.Code);
  EXPECT_EQ(OpenDescriptors(), descriptors) << "a descriptor was left open";
  if (c.File == Start::Absent) {
    // Start-up had not created it yet, or left it empty.
    EXPECT_TRUE(!FileExists("GRDBK2") || ReadFile("GRDBK2").empty());
  } else {
    EXPECT_TRUE(ReadFile("GRDBK2") == before) << "the data file changed";
  }
  EXPECT_FALSE(FileExists("GRDBK2.tmp"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."),
                          std::filesystem::directory_iterator()),
            c.File == Start::Absent && !FileExists("GRDBK2") ? 0 : 1)
      << "something beside GRDBK2 was left";
  ExpectFatalScreen(c.Code);
}

// Loading: every error of each operation, at start and half-way through a long list.
TEST(FaultInjection, LoadFailuresEndWithTheirCodeAndTouchNothing) {
  const FaultCase cases[] = {
      {"open of a present file says ENOENT: creating never truncates it",
       Start::Present,
       {FileOp::Open, 1, ENOENT},
       EEXIST},
      {"open finds a directory", Start::Present, {FileOp::Open, 1, EISDIR}, EISDIR},
      {"open finds the disk full", Start::Present, {FileOp::Open, 1, ENOSPC}, ENOSPC},
      {"creating fails with EIO", Start::Absent, {FileOp::Open, 2, EIO}, EIO},
      {"creating finds the directory gone", Start::Absent, {FileOp::Open, 2, ENOENT}, ENOENT},
      {"creating finds a directory", Start::Absent, {FileOp::Open, 2, EISDIR}, EISDIR},
      {"emptying a short file fails", Start::Short, {FileOp::Ftruncate, 1, EIO}, EIO},
      {"emptying a short file is refused", Start::Short, {FileOp::Ftruncate, 1, EPERM}, EPERM},
      {"counting is refused", Start::Present, {FileOp::Fstat, 1, EACCES}, EACCES},
      {"read of a directory", Start::Present, {FileOp::Read, 1, EISDIR}, EISDIR},
      {"read fails half-way through a long list", Start::Long, {FileOp::Read, 2, EIO}, EIO},
      {"the file ends half-way through a long list",
       Start::Long,
       {FileOp::Read, 2, EIO, true},
       100},
      {"close after a long list fails", Start::Long, {FileOp::Close, 1, EIO}, EIO},
  };
  for (const FaultCase& c : cases) RunFaultCase(c);
}

// Saving: every error of each step, the old file whole after each.
TEST(FaultInjection, SaveFailuresEndWithTheirCodeAndKeepTheOldFile) {
  const FaultCase cases[] = {
      {"temporary file: no space for it", Start::Present, {FileOp::Open, 2, ENOSPC}, ENOSPC},
      {"temporary file: EIO", Start::Present, {FileOp::Open, 2, EIO}, EIO},
      {"temporary file: the directory is gone", Start::Present, {FileOp::Open, 2, ENOENT}, ENOENT},
      {"temporary file: a directory", Start::Present, {FileOp::Open, 2, EISDIR}, EISDIR},
      {"a long list written in part, then EIO", Start::Long, {FileOp::Write, 1, EIO, true}, EIO},
      {"permissions fail with EIO", Start::Present, {FileOp::Fchmod, 1, EIO}, EIO},
      {"fsync of a long list fails", Start::Long, {FileOp::Fsync, 1, EIO}, EIO},
      {"close of the new file is refused", Start::Present, {FileOp::Close, 2, EACCES}, EACCES},
      {"rename is refused", Start::Present, {FileOp::Rename, 1, EACCES}, EACCES},
      {"rename fails with EIO", Start::Present, {FileOp::Rename, 1, EIO}, EIO},
      {"rename finds no space in the directory",
       Start::Present,
       {FileOp::Rename, 1, ENOSPC},
       ENOSPC},
      {"rename finds a directory in the way", Start::Present, {FileOp::Rename, 1, EISDIR}, EISDIR},
      {"rename finds the file gone", Start::Present, {FileOp::Rename, 1, ENOENT}, ENOENT},
  };
  for (const FaultCase& c : cases) RunFaultCase(c);
}

// A full disk may first show at fsync or at close (delayed allocation, network file
// systems) rather than at a write: the records were not written whole, which is 101,
// as at a write.
TEST(FaultInjection, FullDiskAtFsyncOrCloseIs101) {
  const FaultCase cases[] = {
      {"fsync finds the disk full", Start::Present, {FileOp::Fsync, 1, ENOSPC}, 101},
      {"close finds the disk full", Start::Present, {FileOp::Close, 2, ENOSPC}, 101},
  };
  for (const FaultCase& c : cases) RunFaultCase(c);
}

// Once the new file is in place nothing can be lost: a failure to look up the old
// permissions or to sync the directory does not turn a finished save into a failure.
TEST(FaultInjection, FailuresThatLoseNothingDoNotFailTheSave) {
  struct Case {
    const char* What;
    FileFault Fault;
  } cases[] = {
      {"the old permissions cannot be read", {FileOp::Stat, 1, EACCES}},
      {"the directory cannot be opened", {FileOp::Open, 3, EACCES}},
      {"the directory's fsync fails", {FileOp::Fsync, 2, EIO}},
      {"the directory's close fails", {FileOp::Close, 3, EIO}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TempDir dir;
    std::vector<CourseRecord> list = Courses(3);
    std::string before = FileImage(list);
    before[0] = 'R';  // Reserved bytes survive a save; the markers become 1
    WriteFile("GRDBK2", before);
    ScriptedConsole sc;
    sc.Keys("S");
    ArmFileFault(c.Fault);
    const int code = RunGrades(sc, FaultyFileOps());
    const int calls = FileOpCalls(c.Fault.Op);
    DisarmFileFault();
    ASSERT_GE(calls, c.Fault.Nth) << "the operation never came";
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadFile("GRDBK2"), before);
    EXPECT_FALSE(FileExists("GRDBK2.tmp"));
  }
}

// Memory running out while the records go to the temporary file (the save gathers short
// runs in a block it allocates): 203, the old file whole, the temporary file gone.
TEST(FaultInjection, OutOfMemoryDuringASaveRemovesTheTemporaryFile) {
  static FileOps ops = PosixFileOps();
  ops.Write = [](int, const void*, size_t) -> ssize_t { throw std::bad_alloc(); };
  TempDir dir;
  WriteFile("GRDBK2", ShortImage());
  ScriptedConsole sc;
  sc.Keys("S");
  const long descriptors = OpenDescriptors();
  EXPECT_EQ(RunGrades(sc, ops), 203);
  EXPECT_EQ(OpenDescriptors(), descriptors) << "a descriptor was left open";
  EXPECT_TRUE(ReadFile("GRDBK2") == ShortImage()) << "the data file changed";
  EXPECT_FALSE(FileExists("GRDBK2.tmp"));
  ExpectFatalScreen(203);
}

// Things in the place of the data file or of the temporary file that are no file the
// program may read or replace: each ends the run with its error and stays as it was.
TEST(FaultInjection, ForeignThingsNamedLikeTheFilesAreLeftAlone) {
  struct Case {
    const char* What;
    std::function<void()> Make;
    int Code;
    std::function<void()> Check;
  } cases[] = {
      {"a FIFO named GRDBK2 is neither read nor emptied",
       [] { ASSERT_EQ(mkfifo("GRDBK2", 0644), 0); }, EINVAL,
       [] {
         struct stat st {};
         ASSERT_EQ(lstat("GRDBK2", &st), 0);
         EXPECT_TRUE(S_ISFIFO(st.st_mode));
       }},
      {"a link to a directory",
       [] {
         std::filesystem::create_directory("data");
         std::filesystem::create_directory_symlink("data", "GRDBK2");
       },
       EISDIR, [] { EXPECT_TRUE(std::filesystem::is_symlink("GRDBK2")); }},
      {"a directory named GRDBK2.tmp is not removed, and the old file stays",
       [] {
         WriteFile("GRDBK2", ShortImage());
         std::filesystem::create_directory("GRDBK2.tmp");
         WriteFile("GRDBK2.tmp/keep", "x");
       },
       EEXIST,
       [] {
         EXPECT_TRUE(ReadFile("GRDBK2") == ShortImage());
         EXPECT_EQ(ReadFile("GRDBK2.tmp/keep"), "x");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TempDir dir;
    c.Make();
    ScriptedConsole sc;
    sc.Keys("S");
    EXPECT_EQ(RunGrades(sc), c.Code);
    c.Check();
    ExpectFatalScreen(c.Code);
  }
}

}  // namespace
