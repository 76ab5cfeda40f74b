// The classes of a session that ends without its save: kept in a rescue copy, an
// ordinary data file of mode 0600, while GRDBK2 stays as it was; none after Q, Y, after
// a save, or when nothing changed.
#include "store/rescue_copy.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/grades_app.h"
#include "base/program_end.h"
#include "domain/course_list.h"
#include "platform/posix_calls.h"
#include "store/course_file.h"
#include "store/link_target.h"
#include "support/fault_sweep.h"
#include "support/faulty_files.h"
#include "support/fixture.h"

namespace {

const CourseRecord kTyped = MakeCourse("FALL 2025", "A1", "101", "INTRO", "A", "3", "SMITH");

void TypeOneClass(ScriptedConsole& sc) {
  sc.Keys("U").Keys("1").Enter().Keys("FALL 2025").Enter();
  sc.Keys("A1").Enter().Key(24).Keys("101").Enter().Keys("SMITH").Enter();
  sc.Keys("3").Keys("A").Enter().Keys("INTRO").Enter();
}

// Ends the run as a termination signal does (the key wait throws 255), or as memory
// running out does, once its keys are used up.
struct EndingConsole : ScriptedConsole {
  int Code = CodeSignal;
  bool NoMemory = false;
  void EndIfDone() {
    if (KeysLeft() > 0) return;
    if (NoMemory) throw std::bad_alloc();
    throw ProgramEnd{Code};
  }
  KeyEvent ReadKey() override {
    EndIfDone();
    return ScriptedConsole::ReadKey();
  }
  void WaitForKey() override {
    EndIfDone();
    ScriptedConsole::WaitForKey();
  }
};

std::string Expected(const std::string& path) {
  return "the classes of this session are kept in " + path;
}

void ExpectRescued(const std::string& where, const std::vector<CourseRecord>& list) {
  const char* path = RescueCopyPath();
  ASSERT_NE(path, nullptr) << "no rescue copy";
  EXPECT_EQ(RescueMessage(path), Expected(path));
  EXPECT_EQ(std::string(path).rfind(where, 0), 0u) << path;
  EXPECT_TRUE(ReadFile(path) == FileImage(list)) << "the copy is not the session's list";
  struct stat st {};
  ASSERT_EQ(stat(path, &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  // An ordinary data file: the program loads it and saves the same list.
  const std::string copy = path;
  SetCourseFilePath(copy.c_str());
  ScriptedConsole sc;
  sc.Keys("S");
  EXPECT_EQ(RunProgram(sc), 0);
  SetCourseFilePath(nullptr);
  EXPECT_TRUE(ReadFile(copy) == FileImage(list));
}

TEST(RescueCopy, ASignalOrAFailureWithUnsavedChangesKeepsThem) {
  struct Case {
    const char* What;
    int Code;
    bool NoMemory;
  } cases[] = {
      {"SIGHUP, SIGTERM or SIGINT", CodeSignal, false},
      {"a failed terminal write", EIO, false},
      {"memory running out", CodeOutOfMemory, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TempDir dir;
    WriteCourses(Classes(2));
    EndingConsole sc;
    sc.Code = c.Code;
    sc.NoMemory = c.NoMemory;
    TypeOneClass(sc);
    EXPECT_EQ(RunProgram(sc), c.Code);
    ExpectSaved(Classes(2), "the data file stays as it was");
    std::vector<CourseRecord> list = Classes(2);
    list.push_back(kTyped);
    ExpectRescued("GRDBK2.rescue-", list);
  }
}

// The terminal fails while the menu waits, as a vanished output does, and the S read
// blind still saves: the run then ends with the failure, not as a success, and leaves
// no rescue copy, since nothing is unsaved.
TEST(RescueCopy, ASaveBehindAFailedTerminalEndsWithItsErrorAndKeepsNothingElse) {
  struct FailingShow : ScriptedConsole {
    void Show(const ScreenModel& screen) override {
      ScriptedConsole::Show(screen);
      if (KeysLeft() == 1) ReportOutputFailure(EIO);  // the menu waiting for the S
    }
  };
  TempDir dir;
  WriteCourses(Classes(2));
  FailingShow sc;
  TypeOneClass(sc);
  sc.Keys("S");
  EXPECT_EQ(RunProgram(sc), EIO);
  std::vector<CourseRecord> list = Classes(2);
  list.push_back(kTyped);
  ExpectSaved(list, "the save was made");
  EXPECT_EQ(RescueCopyPath(), nullptr);
}

// Deleting a class and changing a field are changes too.
TEST(RescueCopy, DeletionsAndChangedFieldsAreKept) {
  {
    TempDir dir;
    WriteCourses(Classes(3));
    EndingConsole sc;
    // D, the key that ends the browse, then the course number and section of class 1.
    sc.Keys("D").Keys("D").Esc().Keys("102").Enter().Keys("S1").Enter();
    EXPECT_EQ(RunProgram(sc), CodeSignal);
    std::vector<CourseRecord> list = Classes(3);
    list.erase(list.begin() + 1);
    ExpectRescued("GRDBK2.rescue-", list);
  }
  {
    TempDir dir;
    WriteCourses(Classes(3));
    EndingConsole sc;
    // C, T (teacher): the browse listing, Esc, number and section, the new teacher.
    sc.Keys("C").Keys("T").Keys("C").Esc().Keys("102").Enter().Keys("S1").Enter();
    sc.Esc().Keys("NEW ONE").Enter();
    EXPECT_EQ(RunProgram(sc), CodeSignal);
    std::vector<CourseRecord> list = Classes(3);
    list[1].Teacher.Assign("NEW ONE");
    ExpectRescued("GRDBK2.rescue-", list);
  }
}

// A save that fails: the copy beside the data file, else in the state directory, else
// in $TMPDIR, whichever takes it.
int g_Refused = 0;
int RefuseRescueBeside(int d, const char* name, int flags, mode_t mode) {
  if (std::strstr(name, ".rescue-") != nullptr && g_Refused-- > 0) {
    errno = EACCES;
    return -1;
  }
  return PosixSystemCalls().Openat(d, name, flags, mode);
}

TEST(RescueCopy, AFailedSaveKeepsTheListWhereverItCan) {
  static SystemCalls ops = [] {
    SystemCalls o = PosixSystemCalls();
    o.Openat = RefuseRescueBeside;
    // The save's rename is refused; the copy's own rename goes through.
    o.Renameat = [](int fd, const char* from, int td, const char* to) {
      if (std::strstr(to, ".rescue-") != nullptr)
        return PosixSystemCalls().Renameat(fd, from, td, to);
      errno = EACCES;
      return -1;
    };
    return o;
  }();
  struct Case {
    const char* What;
    int Refusals;  // places that refuse the copy, in turn
    bool StateHome;
    std::string Where;
  } cases[] = {
      {"beside the data file", 0, true, "GRDBK2.rescue-"},
      {"$XDG_STATE_HOME/grades", 1, true, "state/grades/GRDBK2.rescue-"},
      {"~/.local/state/grades", 1, false, "home/.local/state/grades/GRDBK2.rescue-"},
      {"$TMPDIR", 2, true, "tmp/GRDBK2.rescue-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TempDir dir;
    std::filesystem::create_directory("data");
    std::filesystem::create_directory("home");
    std::filesystem::create_directory("tmp");
    const std::string root = dir.Path() + "/";
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    setenv("HOME", (root + "home").c_str(), 1);
    setenv("TMPDIR", (root + "tmp").c_str(), 1);
    if (c.StateHome)
      setenv("XDG_STATE_HOME", (root + "state").c_str(), 1);
    else
      unsetenv("XDG_STATE_HOME");
    WriteCourses(Classes(1));
    g_Refused = c.Refusals;
    ScriptedConsole sc;
    TypeOneClass(sc);
    sc.Keys("S");
    const int code = RunGrades(sc, ops);
    unsetenv("XDG_STATE_HOME");
    unsetenv("TMPDIR");
    setenv("HOME", savedHome.c_str(), 1);
    EXPECT_EQ(code, EACCES);
    ExpectSaved(Classes(1), "the data file stays as it was");
    std::vector<CourseRecord> list = Classes(1);
    list.push_back(kTyped);
    const std::string where = c.Refusals == 0 ? c.Where : root + c.Where;
    ExpectRescued(where, list);
  }
}

// Places that refuse the copy: beside the data file read-only, every other refusing.
int RefuseEveryRescue(int d, const char* name, int flags, mode_t mode) {
  if (std::strstr(name, ".rescue-") != nullptr) {
    errno = g_Refused++ == 0 ? EROFS : EACCES;
    return -1;
  }
  return PosixSystemCalls().Openat(d, name, flags, mode);
}

struct RescuePlaces {
  std::string Root;
  std::string SavedHome;
  explicit RescuePlaces(const TempDir& dir) : Root(dir.Path() + "/") {
    const char* home = std::getenv("HOME");
    SavedHome = home ? home : "";
    std::filesystem::create_directory("home");
    std::filesystem::create_directory("tmp");
    setenv("HOME", (Root + "home").c_str(), 1);
    setenv("TMPDIR", (Root + "tmp").c_str(), 1);
    setenv("XDG_STATE_HOME", (Root + "state").c_str(), 1);
  }
  ~RescuePlaces() {
    unsetenv("XDG_STATE_HOME");
    unsetenv("TMPDIR");
    setenv("HOME", SavedHome.c_str(), 1);
  }
};

// No place takes the copy: the end says so, with each place's reason, and nothing is
// left anywhere.
TEST(RescueCopy, WhenNoPlaceTakesItTheEndSaysSo) {
  static SystemCalls ops = [] {
    SystemCalls o = PosixSystemCalls();
    o.Openat = RefuseEveryRescue;
    return o;
  }();
  TempDir dir;
  RescuePlaces places(dir);
  WriteCourses(Classes(2));
  g_Refused = 0;
  EndingConsole sc;
  TypeOneClass(sc);
  EXPECT_EQ(RunGrades(sc, ops), CodeSignal);
  EXPECT_EQ(RescueCopyPath(), nullptr);
  EXPECT_EQ(RescueEndMessage(),
            "the classes of this session could not be kept: .: Read-only file system; " +
                places.Root + "state/grades: Permission denied; " + places.Root +
                "tmp: Permission denied");
  ExpectSaved(Classes(2), "the data file stays as it was");
  EXPECT_TRUE(std::filesystem::is_empty("tmp"));
  EXPECT_TRUE(std::filesystem::is_empty("state/grades"));
}

// A TMPDIR that is another user's link in a directory that others may write (planted
// there to catch the copy) is not followed; the user's own link is.
TEST(RescueCopy, AForeignLinkToARescuePlaceIsNotFollowed) {
  const passwd* nobody = geteuid() == 0 ? getpwnam("nobody") : nullptr;
  if (nobody == nullptr) GTEST_SKIP() << "needs root and the user nobody";
  static SystemCalls ops = [] {
    SystemCalls o = PosixSystemCalls();
    o.Openat = RefuseRescueBeside;
    return o;
  }();
  for (const bool foreign : {true, false}) {
    SCOPED_TRACE(foreign ? "another user's link" : "the user's own link");
    TempDir dir;
    RescuePlaces places(dir);
    unsetenv("XDG_STATE_HOME");
    unsetenv("HOME");  // no state directory: the TMPDIR is the one place left
    std::filesystem::create_directory("public");
    ASSERT_EQ(chmod("public", 01777), 0);
    std::filesystem::create_directory("public/catch");
    ASSERT_EQ(chmod("public/catch", 0777), 0);
    ASSERT_EQ(symlink("catch", "public/tmp"), 0);
    if (foreign) {
      ASSERT_EQ(lchown("public/tmp", nobody->pw_uid, nobody->pw_gid), 0);
    }
    setenv("TMPDIR", (places.Root + "public/tmp").c_str(), 1);
    WriteCourses(Classes(1));
    g_Refused = 1;
    EndingConsole sc;
    TypeOneClass(sc);
    EXPECT_EQ(RunGrades(sc, ops), CodeSignal);
    if (foreign) {
      EXPECT_EQ(RescueCopyPath(), nullptr);
      EXPECT_TRUE(std::filesystem::is_empty("public/catch")) << "the copy went through the link";
      EXPECT_NE(
          RescueEndMessage().find(places.Root + "public/tmp: Too many levels of symbolic links"),
          std::string::npos)
          << RescueEndMessage();
    } else {
      std::vector<CourseRecord> list = Classes(1);
      list.push_back(kTyped);
      ExpectRescued(places.Root + "public/tmp/GRDBK2.rescue-", list);
    }
  }
}

TEST(RescueCopy, NoneAfterQuitAfterASaveOrWithoutChanges) {
  struct Case {
    const char* What;
    bool Type;
    const char* Keys;
    int Code;
  } cases[] = {
      {"a class typed, then Q, Y", true, "QY", 0},
      {"a class typed, then S", true, "S", 0},
      {"nothing changed, then a signal", false, "VQN", CodeSignal},
      {"nothing changed, then a failed save", false, "S", EACCES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TempDir dir;
    WriteCourses(Classes(2));
    EndingConsole sc;
    if (c.Type) TypeOneClass(sc);
    sc.Keys(c.Keys);
    const int code = c.Code == EACCES ? (ArmFileFault({FileOp::Renameat, 1, EACCES}),
                                         RunGrades(sc, FaultySystemCalls()))
                                      : RunProgram(sc);
    DisarmFileFault();
    EXPECT_EQ(code, c.Code);
    EXPECT_EQ(RescueCopyPath(), nullptr);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."),
                            std::filesystem::directory_iterator()),
              1);
  }
}

// Every file call of a run that ends with a class unsaved failing in turn, once and for
// good: the copy is written whole in one place, or the end says that it could not be
// kept; never a piece of one (unless the piece's removal failed as well: a disk gone for
// good keeps what it has).
std::vector<std::string> RescueCopiesHere() {
  std::vector<std::string> found;
  for (const auto& e : std::filesystem::recursive_directory_iterator("."))
    if (e.path().filename().string().find(".rescue-") != std::string::npos &&
        (RescueCopyPath() != nullptr || !FileOpFailed(FileOp::Unlinkat)))
      found.push_back(e.path().string());
  return found;
}

TEST(RescueCopy, EveryCallFailingInTurnLeavesAWholeCopyOrSaysSo) {
  const char* const home = std::getenv("HOME");
  const std::string savedHome = home ? home : "";
  SweepEveryCall({"a session ended by a signal",
                  [] {
                    WriteCourses(Classes(2));
                    std::filesystem::create_directory("tmp");
                    const std::string here = std::filesystem::current_path().string();
                    setenv("TMPDIR", (here + "/tmp").c_str(), 1);
                    setenv("XDG_STATE_HOME", (here + "/state").c_str(), 1);
                  },
                  [] {
                    EndingConsole sc;
                    TypeOneClass(sc);
                    return RunGrades(sc, FaultySystemCalls());
                  },
                  [](int code) {
                    EXPECT_TRUE(code == CodeSignal || code == EIO) << code;
                    ExpectSaved(Classes(2), "the data file stays as it was");
                    const std::vector<std::string> copies = RescueCopiesHere();
                    if (RescueCopyPath() != nullptr) {
                      ASSERT_EQ(copies.size(), 1u);
                      std::vector<CourseRecord> list = Classes(2);
                      list.push_back(kTyped);
                      EXPECT_TRUE(ReadFile(RescueCopyPath()) == FileImage(list))
                          << "a piece of a copy";
                    } else {
                      EXPECT_TRUE(copies.empty()) << copies.front();
                      const std::string said = RescueEndMessage();
                      const bool told =
                          said.rfind("the classes of this session could not be kept: ", 0) == 0;
                      EXPECT_TRUE(told || code != CodeSignal) << said;
                    }
                  },
                  CodeSignal});
  unsetenv("TMPDIR");
  unsetenv("XDG_STATE_HOME");
  setenv("HOME", savedHome.c_str(), 1);
}

// The copy's path as the message gives it: its name alone in the current directory, and
// one slash between any other directory and the name, the root's own included.
TEST(RescueCopy, ItsPathJoinsDirectoryAndName) {
  const struct {
    const char* Base;
    const char* Name;
    const char* Want;
  } cases[] = {
      {".", "GRDBK2.rescue-7", "GRDBK2.rescue-7"},
      {"/", "GRDBK2.rescue-7", "/GRDBK2.rescue-7"},
      {"/home/u/data", "GRDBK2.rescue-7", "/home/u/data/GRDBK2.rescue-7"},
      {"data", "GRDBK2.rescue-7", "data/GRDBK2.rescue-7"},
  };
  for (const auto& c : cases) {
    char out[PATH_MAX];
    JoinDirPath(out, c.Base, c.Name);
    EXPECT_STREQ(out, c.Want) << c.Base;
  }
}

// A copy killed (SIGKILL, as a service manager's stop after SIGTERM) at any moment of
// writing a million classes: under its name it is whole or absent, never a piece.
TEST(RescueCopy, AKilledCopyIsWholeOrAbsent) {
  TempDir dir;
  const std::string one = FileImage(Classes(1));
  std::string image;
  image.reserve(one.size() * 1000000);
  std::string linked = one;
  linked[103] = 1;
  for (int i = 0; i < 999999; ++i) image += linked;
  image += one;
  WriteFile("GRDBK2", image);
  std::mt19937 random(std::random_device{}());
  long fullMs = 0;
  for (int trial = 0; trial < 6; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      SetSystemCalls(PosixSystemCalls());
      ResetRescueCopy();
      CreatePlaceholderHead();
      LoadCourseFile();
      NoteListMatchesFile();
      NoteCourseChanged();
      (void)!write(ready[1], "r", 1);
      WriteRescueCopy(CodeSignal);
      _exit(RescueCopyPath() != nullptr ? 0 : 1);
    }
    close(ready[1]);
    char b = 0;
    ASSERT_EQ(read(ready[0], &b, 1), 1);
    close(ready[0]);
    const auto began = std::chrono::steady_clock::now();
    int status = 0;
    if (trial == 0) {
      // Once whole, to know how long a copy takes.
      waitpid(pid, &status, 0);
      fullMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - began)
                   .count();
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(
          std::uniform_int_distribution<long>(0, fullMs > 0 ? fullMs : 1)(random)));
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    for (const std::string& name : DirectoryNames()) {
      if (name.rfind("GRDBK2.rescue-", 0) != 0) continue;
      EXPECT_TRUE(ReadFile(name) == image) << name << " is a piece of the list";
      std::filesystem::remove(name);
    }
    for (const std::string& name : DirectoryNames())
      if (name != "GRDBK2") std::filesystem::remove(name);  // a killed copy's unfinished file
  }
}

}  // namespace
