// The data file among other users and other copies: the writer lock, the temporary file
// no one else can read, the file found once, foreign links refused, the owner kept.
// Another user is a forked child that becomes "nobody" (the tests run as root).
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/grades_app.h"
#include "platform/posix_calls.h"
#include "platform/signals.h"
#include "platform/terminal.h"
#include "store/course_file.h"
#include "store/rescue_copy.h"
#include "support/faulty_files.h"
#include "support/fixture.h"

namespace {

std::vector<CourseRecord> Three() {
  return Classes(3);
}

struct Nobody {
  uid_t Uid;
  gid_t Gid;
};

bool FindNobody(Nobody& out) {
  if (geteuid() != 0) return false;
  const passwd* pw = getpwnam("nobody");
  if (pw == nullptr) return false;
  out = {pw->pw_uid, pw->pw_gid};
  return true;
}

// Runs body in a child as nobody; returns the child's exit code.
template <typename Body>
int AsNobody(const Nobody& who, Body body) {
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(who.Gid) != 0 || setuid(who.Uid) != 0) _exit(99);
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// ---------------------------------------------------------------------------------
// The lock

// A writer in a child process (as who, when given) that takes the lock and holds it until
// it is killed.
struct ChildWriter {
  pid_t Pid = -1;
  bool Took = false;

  explicit ChildWriter(const Nobody* who = nullptr) {
    int ready[2];
    if (pipe(ready) != 0) return;
    std::fflush(nullptr);
    Pid = fork();
    if (Pid == 0) {
      if (who != nullptr &&
          (setgroups(0, nullptr) != 0 || setgid(who->Gid) != 0 || setuid(who->Uid) != 0))
        _exit(99);
      SetSystemCalls(PosixSystemCalls());
      ReleaseCourseFile();  // the parent's descriptors, should it hold any
      const char b = LockCourseFile().State == LockState::Held ? 'y' : 'n';
      (void)!write(ready[1], &b, 1);
      pause();
      _exit(0);
    }
    char b = 0;
    Took = read(ready[0], &b, 1) == 1 && b == 'y';
    close(ready[0]);
    close(ready[1]);
  }
  ~ChildWriter() {
    if (Pid <= 0) return;
    kill(Pid, SIGKILL);
    waitpid(Pid, nullptr, 0);
  }
};

TEST(WriterLock, ASecondWriterIsRefusedWithTheHoldersPid) {
  TempDir dir;
  WriteCourses(Three());
  SetSystemCalls(PosixSystemCalls());
  ASSERT_EQ(LockCourseFile().State, LockState::Held);
  const pid_t me = getpid();
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    ReleaseCourseFile();  // this copy's descriptors; the parent's lock stays
    const LockResult r = LockCourseFile();
    _exit(r.State == LockState::Busy && r.Holder == me &&
                  CourseFileLockMessage(r) ==
                      "grades: GRDBK2 is in use by another grades "
                      "(process " +
                          std::to_string(me) + ")"
              ? 0
              : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second writer got the lock";
  ReleaseCourseFile();
  EXPECT_TRUE(ReadFile("GRDBK2") == FileImage(Three())) << "the data file was touched";
  EXPECT_EQ(DirectoryNames(), std::vector<std::string>{"GRDBK2"}) << "a lock file was left";
}

// The save's new file is locked before it takes the name, so right after the rename
// another writer is still refused; and the lock goes with its holder, even one killed
// with SIGKILL.
int g_ProbeResult = -1;
void ProbeAfterRename(FileOp op, const char*) {
  static bool renamed = false;
  if (op == FileOp::Renameat) renamed = true;
  if (!(renamed && op == FileOp::Fsync) || g_ProbeResult != -1) return;
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    SetSystemCalls(PosixSystemCalls());
    ReleaseCourseFile();
    _exit(LockCourseFile().State == LockState::Busy ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  g_ProbeResult = WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}

TEST(WriterLock, HoldsAcrossTheSavesRenameAndDiesWithItsHolder) {
  TempDir dir;
  WriteCourses(Three());
  SetSystemCalls(FaultySystemCalls());
  ASSERT_EQ(LockCourseFile().State, LockState::Held);
  g_ProbeResult = -1;
  SetFileCallHook(ProbeAfterRename);
  ScriptedConsole sc;
  sc.Keys("S");
  EXPECT_EQ(RunGrades(sc, FaultySystemCalls()), 0);
  SetFileCallHook(nullptr);
  EXPECT_EQ(g_ProbeResult, 0) << "after the rename another writer could lock";

  SetSystemCalls(PosixSystemCalls());
  auto other = std::make_unique<ChildWriter>();
  ASSERT_TRUE(other->Took);
  const LockResult busy = LockCourseFile();
  EXPECT_EQ(busy.State, LockState::Busy);
  EXPECT_EQ(busy.Holder, other->Pid);
  ReleaseCourseFile();
  other.reset();  // SIGKILL
  EXPECT_EQ(LockCourseFile().State, LockState::Held) << "a stale lock after SIGKILL";
  ReleaseCourseFile();
  EXPECT_EQ(DirectoryNames(), std::vector<std::string>{"GRDBK2"});
}

// Whatever stands where a lock file used to lie (one that this user may not open, left
// by root with umask 077; a link; a directory; a FIFO) is no part of the lock: two
// writers of the same user still exclude each other, and the thing is left as it is.
TEST(WriterLock, AnythingAtTheOldLockFileNameLeavesTwoWritersExcluded) {
  Nobody nobody;
  if (!FindNobody(nobody)) GTEST_SKIP() << "needs root and the user nobody";
  struct Case {
    const char* What;
    void (*Plant)();
    bool (*Still)();
  } cases[] = {
      {"a file only root may open",
       [] {
         WriteFile(".GRDBK2.lock", "1\n");
         ASSERT_EQ(chmod(".GRDBK2.lock", 0600), 0);
       },
       [] { return ReadFile(".GRDBK2.lock") == "1\n"; }},
      {"a link to a victim", [] { ASSERT_EQ(symlink("victim", ".GRDBK2.lock"), 0); },
       [] { return std::filesystem::is_symlink(".GRDBK2.lock") && ReadFile("victim") == "keep"; }},
      {"a directory", [] { ASSERT_EQ(mkdir(".GRDBK2.lock", 0700), 0); },
       [] { return std::filesystem::is_directory(".GRDBK2.lock"); }},
      {"a FIFO", [] { ASSERT_EQ(mkfifo(".GRDBK2.lock", 0600), 0); },
       [] { return std::filesystem::is_fifo(".GRDBK2.lock"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TempDir dir;
    ASSERT_EQ(chmod(".", 0755), 0);
    WriteCourses(Three());
    ASSERT_EQ(chown("GRDBK2", nobody.Uid, nobody.Gid), 0);
    WriteFile("victim", "keep");
    c.Plant();
    SetSystemCalls(PosixSystemCalls());
    {
      ChildWriter first(&nobody);
      EXPECT_TRUE(first.Took);
      EXPECT_EQ(AsNobody(nobody, [] { return LockCourseFile().State == LockState::Busy ? 0 : 1; }),
                0)
          << "two writers at once";
    }
    EXPECT_TRUE(c.Still());
    EXPECT_EQ(DirectoryNames(), (std::vector<std::string>{".GRDBK2.lock", "GRDBK2", "victim"}));
    EXPECT_TRUE(ReadFile("GRDBK2") == FileImage(Three()));
  }
}

// Another user, holding a lock on every file of the directory it can open, locks the
// owner out only of a file it may read, and then the refusal says whose process it is.
TEST(WriterLock, AnotherUserCanHoldOnlyAFileItMayRead) {
  Nobody nobody;
  if (!FindNobody(nobody)) GTEST_SKIP() << "needs root and the user nobody";
  for (const mode_t mode : {0600, 0640, 0644}) {
    SCOPED_TRACE(mode);
    TempDir dir;
    ASSERT_EQ(chmod(".", 0755), 0);
    WriteCourses(Three());
    ASSERT_EQ(chmod("GRDBK2", mode), 0);
    // A writer has been here before: whatever it leaves, the other user tries too.
    SetSystemCalls(PosixSystemCalls());
    ASSERT_EQ(LockCourseFile().State, LockState::Held);
    ReleaseCourseFile();
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      if (setgroups(0, nullptr) != 0 || setgid(nobody.Gid) != 0 || setuid(nobody.Uid) != 0)
        _exit(99);
      char held = 0;
      for (const std::string& name : DirectoryNames()) {
        const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0) ++held;
      }
      (void)!write(ready[1], &held, 1);
      pause();
      _exit(0);
    }
    char held = 0;
    ASSERT_EQ(read(ready[0], &held, 1), 1);
    const LockResult lock = LockCourseFile();
    if (mode & S_IROTH) {
      EXPECT_EQ(lock.State, LockState::Busy);
      EXPECT_EQ(CourseFileLockMessage(lock), "grades: GRDBK2 is in use by process " +
                                                 std::to_string(pid) + " of another user (uid " +
                                                 std::to_string(nobody.Uid) + ")");
    } else {
      EXPECT_EQ(held, 0) << "the other user holds a lock here";
      EXPECT_EQ(lock.State, LockState::Held) << "the other user locked the owner out";
    }
    ReleaseCourseFile();
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
  }
}

// A writer leaves nothing beside the file: not after a save, not after quitting, and a
// file it made to lock one that was absent goes again when nothing took it. A name as
// long as a name may be is locked like any other.
TEST(WriterLock, NothingIsLeftBesideTheFile) {
  const std::string longName(255, 'G');
  struct Case {
    const char* What;
    std::string Name;
    bool Present;
    const char* Keys;  // nullptr: the run ends before the screens (a refused terminal)
    std::vector<std::string> Left;
  } cases[] = {
      {"a save", "GRDBK2", true, "S", {"GRDBK2"}},
      {"a quit", "GRDBK2", true, "QY", {"GRDBK2"}},
      {"an absent file, quit: the screens made it", "GRDBK2", false, "QY", {"GRDBK2"}},
      {"an absent file, no screens", "GRDBK2", false, nullptr, {}},
      {"a long name, saved", longName, true, "S", {longName}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TempDir dir;
    if (c.Present) WriteFile(c.Name, FileImage(Three()));
    SetCourseFilePath(c.Name.c_str());
    SetSystemCalls(PosixSystemCalls());
    ASSERT_EQ(LockCourseFile().State, LockState::Held);
    if (c.Keys != nullptr) {
      ScriptedConsole sc;
      sc.Keys(c.Keys);
      EXPECT_EQ(RunProgram(sc), 0);
    }
    ReleaseCourseFile();
    SetCourseFilePath(nullptr);
    EXPECT_EQ(DirectoryNames(), c.Left);
  }
}

// ---------------------------------------------------------------------------------
// The file found once

TEST(DataFile, ALinkSwappedDuringTheSessionStillSavesToTheFileLoaded) {
  TempDir dir;
  std::filesystem::create_directory("data");
  const std::string loaded = FileImage(Three()) + "trailing bytes a save drops";
  WriteFile("data/real", loaded);
  WriteFile("other", "not a data file");
  std::filesystem::create_symlink("data/real", "GRDBK2");
  struct Swapping : ScriptedConsole {
    KeyEvent ReadKey() override {
      std::filesystem::remove("GRDBK2");
      std::filesystem::create_symlink("other", "GRDBK2");
      return ScriptedConsole::ReadKey();
    }
  } sc;
  sc.Keys("S");
  EXPECT_EQ(RunProgram(sc), 0);
  EXPECT_TRUE(ReadFile("data/real") == FileImage(Three())) << "the loaded file was not saved";
  EXPECT_EQ(ReadFile("other"), "not a data file");
  EXPECT_EQ(std::filesystem::read_symlink("GRDBK2"), "other");
}

// A link in a directory others may write is followed only when its owner is the user or
// the directory's owner.
TEST(DataFile, AForeignLinkInASharedDirectoryIsRefusedAtStart) {
  Nobody nobody;
  if (!FindNobody(nobody)) GTEST_SKIP() << "needs root and the user nobody";
  struct Case {
    const char* What;
    mode_t DirMode;
    bool LinkByNobody;
    bool DirByNobody;
    int Code;
  } cases[] = {
      {"group-writable, the link another user's", 0775, true, false, ELOOP},
      {"sticky, the link another user's", 01777, true, false, ELOOP},
      {"world-writable, the link another user's", 0777, true, false, ELOOP},
      {"sticky, the link the user's own", 01777, false, false, 0},
      {"sticky, the link the directory owner's", 01777, true, true, 0},
      {"not shared, the link another user's", 0755, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TempDir dir;
    const std::string image = FileImage(Three());
    WriteFile("target", image);
    std::filesystem::create_directory("shared");
    ASSERT_EQ(chmod("shared", c.DirMode), 0);
    if (c.DirByNobody) {
      ASSERT_EQ(chown("shared", nobody.Uid, nobody.Gid), 0);
    }
    ASSERT_EQ(symlink("../target", "shared/GRDBK2"), 0);
    if (c.LinkByNobody) {
      ASSERT_EQ(lchown("shared/GRDBK2", nobody.Uid, nobody.Gid), 0);
    }
    SetCourseFilePath("shared/GRDBK2");
    ScriptedConsole sc;
    sc.Keys("S");
    const int code = RunProgram(sc);
    SetCourseFilePath(nullptr);
    EXPECT_EQ(code, c.Code);
    EXPECT_TRUE(ReadFile("target") == image) << "the target changed";
    EXPECT_TRUE(std::filesystem::is_symlink("shared/GRDBK2"));
    if (c.Code != 0) {
      EXPECT_TRUE(sc.Delays.empty()) << "nothing shown, nothing created";
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator("shared"),
                              std::filesystem::directory_iterator()),
                1);
    }
  }
}

// ---------------------------------------------------------------------------------
// The new file's owner, mode and temporary name

TEST(DataFile, RootSavingAUsersFileKeepsItsOwnerGroupAndMode) {
  Nobody nobody;
  if (!FindNobody(nobody)) GTEST_SKIP() << "needs root and the user nobody";
  TempDir dir;
  WriteCourses(Three());
  ASSERT_EQ(chown("GRDBK2", nobody.Uid, nobody.Gid), 0);
  ASSERT_EQ(chmod("GRDBK2", 0640), 0);
  ScriptedConsole sc;
  sc.Keys("S");
  EXPECT_EQ(RunProgram(sc), 0);
  struct stat st {};
  ASSERT_EQ(stat("GRDBK2", &st), 0);
  EXPECT_EQ(st.st_uid, nobody.Uid);
  EXPECT_EQ(st.st_gid, nobody.Gid);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// At every file call of a save, from the temporary file's creation to its rename, another
// user tries to read it: never once, for a data file only its owner may read.
std::string g_Temp;
Nobody g_Reader;
int g_Tries = 0, g_Reads = 0;
void TryToReadTheTemporary(FileOp op, const char* name) {
  if (op == FileOp::Openat && name != nullptr && std::strncmp(name, ".GRDBK2.", 8) == 0 &&
      std::strcmp(name, ".GRDBK2.lock") != 0)
    g_Temp = name;
  if (g_Temp.empty()) return;
  if (op == FileOp::Renameat) {
    g_Temp.clear();
    return;
  }
  const std::string path = g_Temp;
  ++g_Tries;
  if (AsNobody(g_Reader, [&] { return open(path.c_str(), O_RDONLY) >= 0 ? 1 : 0; }) != 0) ++g_Reads;
}

TEST(DataFile, NoOtherUserCanReadTheTemporaryFileAtAnyMomentOfASave) {
  if (!FindNobody(g_Reader)) GTEST_SKIP() << "needs root and the user nobody";
  TempDir dir;
  ASSERT_EQ(chmod(".", 0755), 0);
  std::vector<CourseRecord> many = Classes(3000);
  WriteCourses(many);
  ASSERT_EQ(chmod("GRDBK2", 0600), 0);
  g_Temp.clear();
  g_Tries = g_Reads = 0;
  SetFileCallHook(TryToReadTheTemporary);
  ScriptedConsole sc;
  sc.Keys("S");
  const int code = RunGrades(sc, FaultySystemCalls());
  SetFileCallHook(nullptr);
  EXPECT_EQ(code, 0);
  EXPECT_GE(g_Tries, 4) << "the writes, the mode, the fsync, the close";
  EXPECT_EQ(g_Reads, 0) << "another user read the temporary file";
  ExpectSaved(many);
}

// Whatever stands at the name the save first picks (a link, a directory, a FIFO) is left
// as it is, and the save takes another name.
int g_Planted = 0;
void (*g_Plant)(const char* name) = nullptr;
void PlantAtFirstTemporary(FileOp op, const char* name) {
  if (op == FileOp::Openat && name != nullptr && std::strncmp(name, ".GRDBK2.", 8) == 0 &&
      g_Planted++ == 0)
    g_Plant(name);
}

TEST(DataFile, AThingPlantedAtTheTemporaryNameIsNeitherFollowedNorABlock) {
  struct Case {
    const char* What;
    void (*Plant)(const char* name);
    bool (*Still)(const std::string& name);
  } cases[] = {
      {"a link to a victim", [](const char* n) { ASSERT_EQ(symlink("victim", n), 0); },
       [](const std::string& n) { return std::filesystem::is_symlink(n); }},
      {"a dangling link", [](const char* n) { ASSERT_EQ(symlink("nowhere", n), 0); },
       [](const std::string& n) {
         return std::filesystem::is_symlink(n) && !FileExists("nowhere");
       }},
      {"a directory", [](const char* n) { ASSERT_EQ(mkdir(n, 0700), 0); },
       [](const std::string& n) { return std::filesystem::is_directory(n); }},
      {"a FIFO", [](const char* n) { ASSERT_EQ(mkfifo(n, 0600), 0); },
       [](const std::string& n) { return std::filesystem::is_fifo(n); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TempDir dir;
    WriteCourses(Three());
    WriteFile("victim", "keep");
    g_Planted = 0;
    g_Plant = c.Plant;
    SetFileCallHook(PlantAtFirstTemporary);
    ScriptedConsole sc;
    sc.Keys("S");
    const int code = RunGrades(sc, FaultySystemCalls());
    SetFileCallHook(nullptr);
    EXPECT_EQ(code, 0);
    EXPECT_GE(g_Planted, 2) << "a second name was tried";
    EXPECT_EQ(ReadFile("victim"), "keep");
    ExpectSaved(Three());
    int found = 0;
    for (const auto& e : std::filesystem::directory_iterator("."))
      if (e.path().filename().string().rfind(".GRDBK2.", 0) == 0) {
        ++found;
        EXPECT_TRUE(c.Still(e.path().string()));
      }
    EXPECT_EQ(found, 1) << "the planted thing alone is left";
  }
}

// ---------------------------------------------------------------------------------
// A file-size limit during a save

// Whether the parent left SIGXFSZ at its default or ignored it, a save past the limit
// fails with EFBIG like any failed save: the old file whole, no temporary left, and the
// unsaved class accounted for (here no place can take it, the limit holding everywhere).
TEST(DataFile, AFileSizeLimitDuringASaveFailsWithEFBIGAndLeavesNoTemporary) {
  for (const bool ignored : {false, true}) {
    SCOPED_TRACE(ignored ? "SIGXFSZ ignored by the parent" : "SIGXFSZ at its default");
    TempDir dir;
    const std::string image = FileImage(Classes(2000));
    WriteFile("GRDBK2", image);
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
      signal(SIGXFSZ, ignored ? SIG_IGN : SIG_DFL);
      setenv("TMPDIR", dir.Path().c_str(), 1);
      unsetenv("XDG_STATE_HOME");
      setenv("HOME", dir.Path().c_str(), 1);
      InstallTerminationSignals();
      rlimit limit{100000, 100000};
      setrlimit(RLIMIT_FSIZE, &limit);
      ScriptedConsole sc;
      sc.Keys("U").Keys("1").Enter().Keys("FALL 2025").Enter();
      sc.Keys("A1").Enter().Key(24).Keys("101").Enter().Keys("SMITH").Enter();
      sc.Keys("3").Keys("A").Enter().Keys("INTRO").Enter().Keys("S");
      const int code = RunGrades(sc);
      const std::string said = RescueEndMessage();
      (void)!write(report[1], said.data(), said.size());
      _exit(code & 0xFF);
    }
    close(report[1]);
    char said[4096] = {};
    const ssize_t n = read(report[0], said, sizeof said - 1);
    close(report[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == EFBIG) << status;
    EXPECT_TRUE(ReadFile("GRDBK2") == image);
    EXPECT_GT(n, 0);
    EXPECT_EQ(std::string(said).rfind("the classes of this session could not be kept: ", 0), 0u)
        << said;
    EXPECT_NE(std::string(said).find("File too large"), std::string::npos) << said;
    std::vector<std::string> names = DirectoryNames();
    names.erase(std::remove(names.begin(), names.end(), ".local"), names.end());
    EXPECT_EQ(names, std::vector<std::string>{"GRDBK2"}) << "something was left";
  }
}

}  // namespace
