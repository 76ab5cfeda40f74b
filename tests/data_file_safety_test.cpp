// The data file among other users and other copies: the writer lock, the temporary file
// no one else can read, the file found once, foreign links refused, the owner kept.
// Another user is a forked child that becomes "nobody" (the tests run as root).
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/grades_app.h"
#include "platform/posix_calls.h"
#include "platform/terminal.h"
#include "store/course_file.h"
#include "support/faulty_files.h"
#include "support/fixture.h"

namespace {

// Runs locks and whole saves in temporary directories and checks what is left on disk: contents,
// owner, mode, links and stray files. Most tests script the single key S, which saves the list
// just loaded. To act in the middle of a save, a test installs a hook with SetFileCallHook and
// runs the program on FaultySystemCalls, which reports each file operation to the hook. Forked
// children play the second writer, the other user or the process that dies, and answer through
// their exit status. The hooks share their state with the tests through globals, which a test
// resets before its run.
std::vector<CourseRecord> Three() {
  return Classes(3);
}

struct Nobody {
  uid_t Uid;
  gid_t Gid;
};

// Fails unless the process is root, since only root can give files to another user and let a child
// become that user; the tests that need this skip themselves then.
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
  // Empties the stdio buffers first, so the child does not inherit pending output that it could
  // print a second time.
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    // The groups must go before the user id, because after setuid the child no longer has the
    // right to change them. Exit code 99 marks a failed switch, so body never runs with root's
    // rights.
    if (setgroups(0, nullptr) != 0 || setgid(who.Gid) != 0 || setuid(who.Uid) != 0) _exit(99);
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A death by signal is mapped above 100, for example SIGKILL (9) to 109, so it cannot pass for a
  // result of 0 or 1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// ---------------------------------------------------------------------------------
// The lock

TEST(WriterLock, ASecondWriterIsRefusedWithTheHoldersPid) {
  TempDir dir;
  WriteCourses(Three());
  SetSystemCalls(PosixSystemCalls());
  long holder = -1;
  ASSERT_EQ(LockCourseFile(&holder), 0);
  // Taken before the fork, because in the child getpid would give the child's own id and not the
  // holder's.
  const pid_t me = getpid();
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    ReleaseCourseFile();  // this copy's descriptors; the parent's lock stays
    long other = -1;
    int r = LockCourseFile(&other);
    _exit(r == CourseFileBusy && other == me ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second writer got the lock";
  EXPECT_EQ(CourseFileBusyMessage(me),
            "grades: GRDBK2 is in use by another grades (process " + std::to_string(me) + ")");
  ReleaseCourseFile();
  EXPECT_TRUE(ReadFile("GRDBK2") == FileImage(Three())) << "the data file was touched";
}

// The lock is on a file of its own, so the save's rename does not carry it away; and it
// goes with its holder, even one killed with SIGKILL.
int g_ProbeResult = -1;
// Lets one child try the lock at the first Fsync that follows a Renameat, while the save is still
// running. Later calls return early, because g_ProbeResult is no longer -1.
void ProbeAfterRename(FileOp op, const char*) {
  static bool renamed = false;
  if (op == FileOp::Renameat) renamed = true;
  if (!(renamed && op == FileOp::Fsync) || g_ProbeResult != -1) return;
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    SetSystemCalls(PosixSystemCalls());
    ReleaseCourseFile();
    long other = 0;
    _exit(LockCourseFile(&other) == CourseFileBusy ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // 0 means the child found the lock busy, 1 that it got the lock or another error, and 2 that it
  // was ended by a signal.
  g_ProbeResult = WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}

TEST(WriterLock, HoldsAcrossTheSavesRenameAndDiesWithItsHolder) {
  TempDir dir;
  WriteCourses(Three());
  SetSystemCalls(FaultySystemCalls());
  long holder = 0;
  ASSERT_EQ(LockCourseFile(&holder), 0);
  g_ProbeResult = -1;
  SetFileCallHook(ProbeAfterRename);
  ScriptedConsole sc;
  sc.Keys("S");
  EXPECT_EQ(RunGrades(sc, FaultySystemCalls()), 0);
  SetFileCallHook(nullptr);
  EXPECT_EQ(g_ProbeResult, 0) << "after the rename another writer could lock";

  SetSystemCalls(PosixSystemCalls());
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    long h = 0;
    char b = LockCourseFile(&h) == 0 ? 'y' : 'n';
    (void)!write(ready[1], &b, 1);
    pause();
    _exit(0);
  }
  char b = 0;
  // Waits until the child reports its attempt, so the parent's own try below cannot come before
  // the child holds the lock.
  ASSERT_EQ(read(ready[0], &b, 1), 1);
  ASSERT_EQ(b, 'y');
  long h = 0;
  EXPECT_EQ(LockCourseFile(&h), CourseFileBusy);
  EXPECT_EQ(h, pid);
  ReleaseCourseFile();
  kill(pid, SIGKILL);
  // Once the child has been reaped its descriptors are closed, so the next attempt does not race
  // with its exit.
  waitpid(pid, nullptr, 0);
  EXPECT_EQ(LockCourseFile(&h), 0) << "a stale lock after SIGKILL";
  ReleaseCourseFile();
  close(ready[0]);
  close(ready[1]);
}

TEST(WriterLock, ALinkPlantedAsTheLockFileIsNotFollowed) {
  TempDir dir;
  WriteCourses(Three());
  WriteFile("victim", "keep");
  std::filesystem::create_symlink("victim", ".GRDBK2.lock");
  SetSystemCalls(PosixSystemCalls());
  long h = 0;
  // ELOOP is the error open gives for a symbolic link under O_NOFOLLOW. The victim must keep its
  // text, so nothing was truncated or written through the link.
  EXPECT_EQ(LockCourseFile(&h), ELOOP);
  ReleaseCourseFile();
  EXPECT_EQ(ReadFile("victim"), "keep");
}

// ---------------------------------------------------------------------------------
// The file found once

TEST(DataFile, ALinkSwappedDuringTheSessionStillSavesToTheFileLoaded) {
  TempDir dir;
  std::filesystem::create_directory("data");
  // The extra bytes make the loaded file differ from a saved one, so the check on data/real fails
  // if no save took place.
  const std::string loaded = FileImage(Three()) + "trailing bytes a save drops";
  WriteFile("data/real", loaded);
  WriteFile("other", "not a data file");
  std::filesystem::create_symlink("data/real", "GRDBK2");
  // Swaps the link each time a key is asked for, which is before the S that starts the save is
  // handed over. The old link is removed first because create_symlink fails on an existing name.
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
    // Set explicitly, since the mode create_directory gives is reduced by the umask and could lose
    // the group or world write bit the case is about.
    ASSERT_EQ(chmod("shared", c.DirMode), 0);
    if (c.DirByNobody) {
      ASSERT_EQ(chown("shared", nobody.Uid, nobody.Gid), 0);
    }
    // A relative target is resolved from the link's own directory, so this reaches the target file
    // beside shared.
    ASSERT_EQ(symlink("../target", "shared/GRDBK2"), 0);
    // lchown changes the owner of the link itself; chown would follow it and change the target.
    if (c.LinkByNobody) {
      ASSERT_EQ(lchown("shared/GRDBK2", nobody.Uid, nobody.Gid), 0);
    }
    SetCourseFilePath("shared/GRDBK2");
    ScriptedConsole sc;
    sc.Keys("S");
    const int code = RunProgram(sc);
    // The path outlives the run, so it is reset before the checks and later tests do not inherit
    // it.
    SetCourseFilePath(nullptr);
    EXPECT_EQ(code, c.Code);
    // Holds for both outcomes: a refused start writes nothing, and an accepted one saves the same
    // three classes again.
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
  // The mask drops the file type bits and keeps the permission, set-id and sticky bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// At every file call of a save, from the temporary file's creation to its rename, another
// user tries to read it: never once, for a data file only its owner may read.
std::string g_Temp;
Nobody g_Reader;
int g_Tries = 0, g_Reads = 0;
// Remembers the temporary file's name when it is opened, tries to read it at that call and each
// later one, and forgets it at the rename, after which the data file's own mode counts.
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
  // The child exits with 1 if the open succeeds. Any other non-zero code counts as a read too, so
  // a child that could not become nobody (99) fails the test instead of passing unnoticed.
  if (AsNobody(g_Reader, [&] { return open(path.c_str(), O_RDONLY) >= 0 ? 1 : 0; }) != 0) ++g_Reads;
}

TEST(DataFile, NoOtherUserCanReadTheTemporaryFileAtAnyMomentOfASave) {
  if (!FindNobody(g_Reader)) GTEST_SKIP() << "needs root and the user nobody";
  TempDir dir;
  // Lets the other user search the directory. Otherwise the directory's mode could stop every
  // attempt, and the temporary file's own mode would go untested.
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
// Acts before the open it is told of, so the planted thing is already there when the save tries
// the name. The counter rises only for matching names: the first sees 0 and plants, later ones
// only count.
void PlantAtFirstTemporary(FileOp op, const char* name) {
  if (op == FileOp::Openat && name != nullptr && std::strncmp(name, ".GRDBK2.", 8) == 0 &&
      g_Planted++ == 0)
    g_Plant(name);
}

TEST(DataFile, AThingPlantedAtTheTemporaryNameIsNeitherFollowedNorABlock) {
  // Each case pairs a way to plant a thing with a check that it is still of that kind afterwards.
  // The FIFO has no reader, so a plain open for writing would wait forever.
  struct Case {
    const char* What;
    void (*Plant)(const char* name);
    bool (*Still)(const std::string& name);
  } cases[] = {
      {"a link to a victim", [](const char* n) { ASSERT_EQ(symlink("victim", n), 0); },
       [](const std::string& n) { return std::filesystem::is_symlink(n); }},
      {"a dangling link", [](const char* n) { ASSERT_EQ(symlink("nowhere", n), 0); },
       [](const std::string& n) {
         // Creating a file through a dangling link would make its target, so nowhere must still
         // not exist.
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
    // A count of one also shows that the save left no temporary file of its own.
    EXPECT_EQ(found, 1) << "the planted thing alone is left";
  }
}

// ---------------------------------------------------------------------------------
// A fatal signal during a save

TEST(DataFile, AFileSizeLimitDuringASaveEndsBySIGXFSZAndLeavesNoTemporary) {
  TempDir dir;
  // The image must be longer than the 100000 byte limit set below, so with 2000 classes a record
  // has to take more than 50 bytes on average.
  const std::string image = FileImage(Classes(2000));
  WriteFile("GRDBK2", image);
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    // Done in the child, so neither the handlers nor the limit, whose hard value could not be
    // raised again without privilege, touch the test process.
    InstallTerminationSignals();
    rlimit limit{100000, 100000};
    setrlimit(RLIMIT_FSIZE, &limit);
    ScriptedConsole sc;
    sc.Keys("S");
    _exit(RunGrades(sc) & 0xFF);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // The child must end by the signal itself. Cleaning up and then leaving through _exit would give
  // a normal exit status and fail here.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
  EXPECT_TRUE(ReadFile("GRDBK2") == image);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."),
                          std::filesystem::directory_iterator()),
            1)
      << "the temporary file was left";
}

}  // namespace
