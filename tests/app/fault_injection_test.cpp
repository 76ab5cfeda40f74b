// Every file call of a load or a save failing, one at a time, in one harness: the code
// the run ends with, the data file as it was (or, where the failure loses nothing, as the
// save meant it), no descriptor left open and nothing left beside the file. The named
// cases give each operation its own errors; the sweeps fail the Nth call for every N.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "app/grades_app.h"
#include "platform/posix_calls.h"
#include "store/course_file.h"
#include "support/command_run.h"
#include "support/fault_sweep.h"
#include "support/faulty_files.h"
#include "support/fixture.h"

namespace {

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
  static const std::string image = [] {
    std::string s = FileImage(Courses(3));
    s[0] = 'R';  // Reserved bytes survive a save
    return s;
  }();
  return image;
}

enum class Start { Absent, Short, Present, Long };

std::string Before(Start s) {
  switch (s) {
    case Start::Absent:
      return "";
    case Start::Short:
      return "too short for a record";
    case Start::Present:
      return ShortImage();
    case Start::Long:
      return LongImage();
  }
  return "";
}

// What the file holds after a run that ended with code 0.
std::string AfterSuccess(Start s, const std::string& keys) {
  if (keys != "S") return Before(s);  // quit without saving: as start-up left it
  if (s == Start::Absent || s == Start::Short) return std::string(107, '\0');
  return Before(s);
}

struct FaultCase {
  const char* What;
  Start File;
  FileFault Fault;
  int Code;
  std::string Keys = "S";
};

struct Outcome {
  int Code;
  int Calls;  // calls of the fault's operation (Any: of every one)
};

Outcome RunFaultCase(const FaultCase& c) {
  SCOPED_TRACE(c.What);
  TempDir dir;
  const std::string before = Before(c.File);
  if (c.File != Start::Absent) WriteFile("GRDBK2", before);
  ScriptedConsole sc;
  sc.Keys(c.Keys);
  const size_t descriptors = OpenDescriptors();
  ArmFileFault(c.Fault);
  const int code = RunGrades(sc, FaultySystemCalls());
  const Outcome out{code, FileOpCalls(c.Fault.Op)};
  DisarmFileFault();
  EXPECT_EQ(OpenDescriptors(), descriptors) << "a descriptor was left open";
  if (code == 0) {
    EXPECT_TRUE(ReadFile("GRDBK2") == AfterSuccess(c.File, c.Keys)) << "not the list saved";
  } else if (c.File == Start::Absent) {
    // Start-up had not created it yet, or left it empty.
    EXPECT_TRUE(!FileExists("GRDBK2") || ReadFile("GRDBK2").empty());
  } else {
    EXPECT_TRUE(ReadFile("GRDBK2") == before) << "the data file changed";
  }
  const bool fileThere = FileExists("GRDBK2");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."),
                          std::filesystem::directory_iterator()),
            fileThere ? 1 : 0)
      << "something beside GRDBK2 was left";
  if (code != 0) ExpectFatalScreen(code);
  return out;
}

void RunNamed(const FaultCase& c) {
  Outcome o = RunFaultCase(c);
  EXPECT_GE(o.Calls, c.Fault.Nth) << c.What << ": the operation never came";
  EXPECT_EQ(o.Code, c.Code) << c.What;
}

// The calls a run makes: the file is found (its directory opened: Openat 1; the name
// looked at: Fstatat 1), opened (Openat 2), created when absent (Openat 3), counted
// (Fstat 1), read and closed (Close 1). A save opens its temporary file (Openat 3), writes,
// looks at the old file (Fstatat 2), sets the mode (Fchmod 1), syncs (Fsync 1), closes
// (Close 2), renames (Renameat 1) and syncs the directory (Fsync 2); the end closes the
// directory.
TEST(FaultInjection, LoadFailuresEndWithTheirCodeAndTouchNothing) {
  const FaultCase cases[] = {
      {"open refused", Start::Present, {FileOp::Openat, 2, EACCES}, EACCES},
      {"open fails with EIO", Start::Present, {FileOp::Openat, 2, EIO}, EIO},
      {"open of a present file says ENOENT: creating never truncates it",
       Start::Present,
       {FileOp::Openat, 2, ENOENT},
       EEXIST},
      {"open finds a directory", Start::Present, {FileOp::Openat, 2, EISDIR}, EISDIR},
      {"open finds the disk full", Start::Present, {FileOp::Openat, 2, ENOSPC}, ENOSPC},
      {"creating refused", Start::Absent, {FileOp::Openat, 3, EACCES}, EACCES},
      {"creating finds no space", Start::Absent, {FileOp::Openat, 3, ENOSPC}, ENOSPC},
      {"creating fails with EIO", Start::Absent, {FileOp::Openat, 3, EIO}, EIO},
      {"creating finds the directory gone", Start::Absent, {FileOp::Openat, 3, ENOENT}, ENOENT},
      {"creating finds a directory", Start::Absent, {FileOp::Openat, 3, EISDIR}, EISDIR},
      {"the directory cannot be found", Start::Present, {FileOp::Openat, 1, ENOENT}, ENOENT},
      {"the name cannot be looked at", Start::Present, {FileOp::Fstatat, 1, EIO}, EIO},
      {"counting fails", Start::Present, {FileOp::Fstat, 1, EIO}, EIO},
      {"counting is refused", Start::Present, {FileOp::Fstat, 1, EACCES}, EACCES},
      {"read fails", Start::Present, {FileOp::Read, 1, EIO}, EIO},
      {"short read", Start::Present, {FileOp::Read, 1, EIO, true}, 100},
      {"read of a directory", Start::Present, {FileOp::Read, 1, EISDIR}, EISDIR},
      {"read fails half-way through a long list", Start::Long, {FileOp::Read, 2, EIO}, EIO},
      {"the file ends half-way through a long list",
       Start::Long,
       {FileOp::Read, 2, EIO, true},
       100},
      {"close after load fails", Start::Present, {FileOp::Close, 1, EIO}, EIO},
      {"close after a long list fails", Start::Long, {FileOp::Close, 1, EIO}, EIO},
  };
  for (const FaultCase& c : cases) RunNamed(c);
}

TEST(FaultInjection, SaveFailuresEndWithTheirCodeAndKeepTheOldFile) {
  const FaultCase cases[] = {
      {"temporary file refused", Start::Present, {FileOp::Openat, 3, EACCES}, EACCES},
      {"temporary file: no space for it", Start::Present, {FileOp::Openat, 3, ENOSPC}, ENOSPC},
      {"temporary file: EIO", Start::Present, {FileOp::Openat, 3, EIO}, EIO},
      {"temporary file: the directory is gone",
       Start::Present,
       {FileOp::Openat, 3, ENOENT},
       ENOENT},
      {"temporary file: a directory", Start::Present, {FileOp::Openat, 3, EISDIR}, EISDIR},
      {"disk full", Start::Present, {FileOp::Write, 1, ENOSPC}, 101},
      {"short write, then full", Start::Present, {FileOp::Write, 1, ENOSPC, true}, 101},
      {"write fails with EIO", Start::Present, {FileOp::Write, 1, EIO}, EIO},
      {"a long list written in part, then EIO", Start::Long, {FileOp::Write, 1, EIO, true}, EIO},
      {"permissions refused", Start::Present, {FileOp::Fchmod, 1, EPERM}, EPERM},
      {"permissions fail with EIO", Start::Present, {FileOp::Fchmod, 1, EIO}, EIO},
      {"fsync fails", Start::Present, {FileOp::Fsync, 1, EIO}, EIO},
      {"fsync of a long list fails", Start::Long, {FileOp::Fsync, 1, EIO}, EIO},
      {"close of the new file fails", Start::Present, {FileOp::Close, 2, EIO}, EIO},
      {"close of the new file is refused", Start::Present, {FileOp::Close, 2, EACCES}, EACCES},
      {"rename crosses devices", Start::Present, {FileOp::Renameat, 1, EXDEV}, EXDEV},
      {"rename is refused", Start::Present, {FileOp::Renameat, 1, EACCES}, EACCES},
      {"rename fails with EIO", Start::Present, {FileOp::Renameat, 1, EIO}, EIO},
      {"rename finds no space in the directory",
       Start::Present,
       {FileOp::Renameat, 1, ENOSPC},
       ENOSPC},
      {"rename finds a directory in the way",
       Start::Present,
       {FileOp::Renameat, 1, EISDIR},
       EISDIR},
      {"rename finds the file gone", Start::Present, {FileOp::Renameat, 1, ENOENT}, ENOENT},
  };
  for (const FaultCase& c : cases) RunNamed(c);
}

// A full disk may first show at fsync or at close (delayed allocation, network file
// systems) rather than at a write: the records were not written whole, which is 101,
// as at a write.
TEST(FaultInjection, FullDiskAtFsyncOrCloseIs101) {
  const FaultCase cases[] = {
      {"fsync finds the disk full", Start::Present, {FileOp::Fsync, 1, ENOSPC}, 101},
      {"close finds the disk full", Start::Present, {FileOp::Close, 2, ENOSPC}, 101},
  };
  for (const FaultCase& c : cases) RunNamed(c);
}

// Once the new file is in place nothing can be lost: a failure to look up the old
// permissions or to sync or close the directory does not turn a finished save into a
// failure; a directory that may be searched but not read is held without reading.
TEST(FaultInjection, FailuresThatLoseNothingDoNotFailTheSave) {
  const FaultCase cases[] = {
      {"the old permissions cannot be read", Start::Present, {FileOp::Fstatat, 2, EACCES}, 0},
      {"the directory cannot be read", Start::Present, {FileOp::Openat, 1, EACCES}, 0},
      {"the directory's fsync fails", Start::Present, {FileOp::Fsync, 2, EIO}, 0},
      {"the directory's close fails", Start::Present, {FileOp::Close, 3, EIO}, 0},
  };
  for (const FaultCase& c : cases) RunNamed(c);
}

// Every call, failing in turn with EIO, for each kind of file and both ends of a run:
// the run either shrugs it off (a call that loses nothing) or ends with EIO, and the
// harness's checks hold every time.
TEST(FaultInjection, EveryCallOfALoadOrASaveFailingInTurn) {
  struct Sweep {
    Start File;
    const char* Keys;
    const char* What;
  } sweeps[] = {
      {Start::Absent, "S", "no file, saved"},        {Start::Absent, "QY", "no file, quit"},
      {Start::Short, "S", "short file, saved"},      {Start::Short, "QY", "short file, quit"},
      {Start::Present, "S", "three classes, saved"}, {Start::Present, "QY", "three classes, quit"},
      {Start::Long, "S", "a long list, saved"},      {Start::Long, "QY", "a long list, quit"},
  };
  for (const Sweep& s : sweeps) {
    SCOPED_TRACE(s.What);
    const Outcome all =
        RunFaultCase({"counting the calls", s.File, {FileOp::Any, INT_MAX, EIO}, 0, s.Keys});
    ASSERT_EQ(all.Code, 0);
    ASSERT_GT(all.Calls, 3);
    int failed = 0;
    for (int n = 1; n <= all.Calls; ++n) {
      SCOPED_TRACE("call " + std::to_string(n) + " of " + std::to_string(all.Calls));
      const Outcome o =
          RunFaultCase({"one call failing", s.File, {FileOp::Any, n, EIO}, 0, s.Keys});
      EXPECT_TRUE(o.Code == 0 || o.Code == EIO) << "code " << o.Code;
      failed += o.Code != 0;
    }
    EXPECT_GT(failed, all.Calls / 2) << "most calls matter";
  }
}

// Memory running out while the records go to the temporary file (the save gathers short
// runs in a block it allocates): 203, the old file whole, the temporary file gone.
TEST(FaultInjection, OutOfMemoryDuringASaveRemovesTheTemporaryFile) {
  static SystemCalls ops = PosixSystemCalls();
  ops.Write = [](int, const void*, size_t) -> ssize_t { throw std::bad_alloc(); };
  TempDir dir;
  WriteFile("GRDBK2", ShortImage());
  ScriptedConsole sc;
  sc.Keys("S");
  const size_t descriptors = OpenDescriptors();
  EXPECT_EQ(RunGrades(sc, ops), 203);
  EXPECT_EQ(OpenDescriptors(), descriptors) << "a descriptor was left open";
  EXPECT_TRUE(ReadFile("GRDBK2") == ShortImage()) << "the data file changed";
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."),
                          std::filesystem::directory_iterator()),
            1);
  ExpectFatalScreen(203);
}

// Things in the place of the data file that are no file the program may read or
// replace: each ends the run with its error and stays as it was.
TEST(FaultInjection, ForeignThingsNamedLikeTheFileAreLeftAlone) {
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

// ---------------------------------------------------------------------------------
// The other writers: the lock with the screens as the program runs them, an import's
// save (into a file there and into one that is not), and export -o. Every call fails in
// turn, once and for good: the code is one the writer may give, the file it writes holds
// the old contents or the whole new ones, and nothing else is left.

// What the directory holds. A temporary file that could not be removed because the
// removal failed too (a disk gone for good) is no fault of the writer's, and not counted.
std::vector<std::string> Names() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(".")) {
    const std::string name = e.path().filename().string();
    if (name[0] == '.' && FileOpFailed(FileOp::Unlinkat)) continue;
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// As main runs the screens: the lock first, the run, the lock let go.
int LockedRun(const char* keys) {
  SetSystemCalls(FaultySystemCalls());
  const LockResult lock = LockCourseFile();
  if (lock.State != LockState::Held) {
    ReleaseCourseFile();
    return lock.State == LockState::FileError ? lock.Error : 1;
  }
  ScriptedConsole sc;
  sc.Keys(keys);
  const int code = RunGrades(sc, FaultySystemCalls());
  ReleaseCourseFile();
  return code;
}

const char* const MoreCsv =
    "semester,section,course_number,teacher,credits,grade,course_name\n"
    "SPR 91,Z9,310,T,4,B,NEXT\n";

std::string WithTheImport() {
  std::vector<CourseRecord> list = Courses(3);
  list.push_back(MakeCourse("SPR 91", "Z9", "310", "NEXT", "B", "4", "T"));
  return FileImage(list);
}

bool OneOf(int code, std::initializer_list<int> codes) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// The lock's own calls failing: a file that cannot be opened or looked at ends as a
// failed load ends, with that call's errno; a lock the system will not take refuses (1).
TEST(FaultInjection, TheLocksFailuresKeepTheirOwnErrno) {
  const struct {
    const char* What;
    FileFault Fault;
    int Code;
  } cases[] = {
      {"the file cannot be opened", {FileOp::Openat, 2, EACCES}, EACCES},
      {"the open file cannot be looked at", {FileOp::Fstat, 1, EACCES}, EACCES},
      {"the name cannot be looked at again", {FileOp::Fstatat, 2, EIO}, EIO},
      {"the system takes no lock", {FileOp::Flock, 1, ENOLCK}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TempDir dir;
    WriteFile("GRDBK2", ShortImage());
    const size_t descriptors = OpenDescriptors();
    ArmFileFault(c.Fault);
    EXPECT_EQ(LockedRun("S"), c.Code);
    EXPECT_GE(FileOpCalls(c.Fault.Op), c.Fault.Nth);
    DisarmFileFault();
    EXPECT_EQ(OpenDescriptors(), descriptors);
    EXPECT_TRUE(ReadFile("GRDBK2") == ShortImage());
  }
}

TEST(FaultInjection, EveryCallOfTheOtherWritersFailingInTurn) {
  const FaultSweep sweeps[] = {
      {"the screens under their lock, saving", [] { WriteFile("GRDBK2", ShortImage()); },
       [] { return LockedRun("S"); },
       [](int code) {
         EXPECT_TRUE(OneOf(code, {0, EIO, 1})) << code;
         EXPECT_TRUE(ReadFile("GRDBK2") == ShortImage());
         EXPECT_EQ(Names(), std::vector<std::string>{"GRDBK2"});
       }},
      {"the screens under their lock, an absent file, quit", [] {}, [] { return LockedRun("QY"); },
       [](int code) {
         EXPECT_TRUE(OneOf(code, {0, EIO, 1})) << code;
         // The screens made the file when they ran; a run ended before they did leaves
         // nothing, or (a failing disk keeping it) the empty file made for the lock.
         EXPECT_TRUE(code != 0 || FileExists("GRDBK2"));
         EXPECT_TRUE(Names().empty() || Names() == std::vector<std::string>{"GRDBK2"});
         EXPECT_TRUE(!FileExists("GRDBK2") || ReadFile("GRDBK2").empty());
       }},
      {"import's save",
       [] {
         WriteFile("GRDBK2", FileImage(Courses(3)));
         WriteFile("more.csv", MoreCsv);
       },
       [] {
         return Cli({"import", "more.csv"}, FaultySystemCalls()).Status;
       },
       [](int code) {
         EXPECT_TRUE(OneOf(code, {0, 1})) << code;
         EXPECT_TRUE(ReadFile("GRDBK2") == (code == 0 ? WithTheImport() : FileImage(Courses(3))));
         EXPECT_EQ(Names(), (std::vector<std::string>{"GRDBK2", "more.csv"}));
       }},
      {"import into a file not there yet", [] { WriteFile("more.csv", MoreCsv); },
       [] {
         return Cli({"-f", "NEW", "import", "more.csv"}, FaultySystemCalls()).Status;
       },
       [](int code) {
         EXPECT_TRUE(OneOf(code, {0, 1})) << code;
         if (code == 0) {
           EXPECT_TRUE(ReadFile("NEW") ==
                       FileImage({MakeCourse("SPR 91", "Z9", "310", "NEXT", "B", "4", "T")}));
         } else {
           // A failing disk may keep the empty file made for the lock: never anything else.
           EXPECT_TRUE(!FileExists("NEW") || ReadFile("NEW").empty());
         }
         for (const std::string& name : Names()) EXPECT_TRUE(name == "NEW" || name == "more.csv");
       }},
      {"export -o",
       [] {
         WriteFile("GRDBK2", FileImage(Courses(3)));
         WriteFile("out.csv", "old\n");
       },
       [] {
         return Cli({"export", "-o", "out.csv"}, FaultySystemCalls()).Status;
       },
       [](int code) {
         EXPECT_TRUE(OneOf(code, {0, 1})) << code;
         const std::string csv = code == 0 ? Cli({"export"}).Out : "old\n";
         EXPECT_EQ(ReadFile("out.csv"), csv);
         EXPECT_EQ(Names(), (std::vector<std::string>{"GRDBK2", "out.csv"}));
       }},
  };
  for (const FaultSweep& s : sweeps) SweepEveryCall(s);
}

}  // namespace
