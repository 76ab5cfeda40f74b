// The commands and the files they touch: the data file reached as the screens reach it
// (a FIFO, a device or a foreign link refused at once, by every command), -o onto every
// kind of target and never onto the data file, a command's save or -o ended by a signal or
// by the file-size limit, names with escape bytes, help that cannot be written.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/escaped_text.h"
#include "cli/command_line.h"
#include "commands/command_table.h"
#include "platform/posix_calls.h"
#include "platform/signals.h"
#include "store/course_file.h"
#include "support/command_run.h"
#include "support/cut_file.h"
#include "support/faulty_files.h"
#include "support/fixture.h"

namespace {

const char* const MoreCsv =
    "semester,section,course_number,teacher,credits,grade,course_name\n"
    "SPR 91,Z9,310,T,4,B,NEXT\n";

std::vector<std::string> DirectoryNames(const char* where = ".") {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(where))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool FindNobody(uid_t& uid, gid_t& gid) {
  const passwd* pw = geteuid() == 0 ? getpwnam("nobody") : nullptr;
  if (pw == nullptr) return false;
  uid = pw->pw_uid;
  gid = pw->pw_gid;
  return true;
}

// A command that would wait on what it opens ends the test binary (SIGALRM) instead of
// hanging it.
CliRun CliWithin(const std::vector<std::string>& args, unsigned seconds = 10) {
  alarm(seconds);
  CliRun run = Cli(args);
  alarm(0);
  return run;
}

// The status of a command that cannot read its data file: check's tells "could not
// check" from "found something".
int Unreadable(const std::vector<std::string>& command) {
  return command[0] == "check" ? 2 : 1;
}

// Every command that reads the data file, and the import, which writes it.
const std::vector<std::vector<std::string>> EveryCommand = {
    {"report"},
    {"check"},
    {"whatif", "--add", "3:A"},
    {"target", "3", "--credits", "3"},
    {"export"},
    {"export", "-o", "out.csv"},
    {"import", "more.csv"},
    {"import", "more.csv", "--replace"},
};

std::vector<std::string> On(const std::string& file, std::vector<std::string> args) {
  args.insert(args.begin(), {"-f", file});
  return args;
}

TEST(CommandFiles, EveryCommandRefusesWhatIsNoRegularFileAtOnce) {
  struct Kind {
    const char* What;
    void (*Make)();
    bool (*Still)();
  } kinds[] = {
      {"a FIFO", [] { ASSERT_EQ(mkfifo("DATA", 0666), 0); },
       [] { return std::filesystem::is_fifo("DATA"); }},
      {"a device like /dev/null",
       [] { ASSERT_EQ(mknod("DATA", S_IFCHR | 0666, makedev(1, 3)), 0); },
       [] { return std::filesystem::is_character_file("DATA"); }},
      {"a directory", [] { ASSERT_EQ(mkdir("DATA", 0755), 0); },
       [] { return std::filesystem::is_directory("DATA"); }},
  };
  for (const Kind& k : kinds) {
    for (const auto& command : EveryCommand) {
      SCOPED_TRACE(std::string(k.What) + ", " + command[0] + " " + command.back());
      TempDir dir;
      WriteFile("more.csv", MoreCsv);
      k.Make();
      const CliRun run = CliWithin(On("DATA", command));
      EXPECT_EQ(run.Status, Unreadable(command));
      const bool named = run.Err.rfind("grades: DATA: not a regular file", 0) == 0 ||
                         run.Err.rfind("grades: DATA: is a directory", 0) == 0;
      EXPECT_TRUE(named) << run.Err;
      EXPECT_TRUE(k.Still());
      EXPECT_FALSE(FileExists("out.csv"));
    }
  }
}

// A link that another user planted in a directory others may write, as the screens
// refuse it (40): no command reads or writes through it.
TEST(CommandFiles, EveryCommandRefusesAForeignLink) {
  uid_t uid;
  gid_t gid;
  if (!FindNobody(uid, gid)) GTEST_SKIP() << "needs root and the user nobody";
  for (const auto& command : EveryCommand) {
    SCOPED_TRACE(command[0] + " " + command.back());
    TempDir dir;
    WriteFile("more.csv", MoreCsv);
    const std::string image = FileImage(Classes(3));
    WriteFile("target", image);
    std::filesystem::create_directory("shared");
    ASSERT_EQ(chmod("shared", 01777), 0);
    ASSERT_EQ(symlink("../target", "shared/GRDBK2"), 0);
    ASSERT_EQ(lchown("shared/GRDBK2", uid, gid), 0);
    const CliRun run = CliWithin(On("shared/GRDBK2", command));
    EXPECT_EQ(run.Status, Unreadable(command));
    EXPECT_EQ(run.Err.rfind("grades: shared/GRDBK2: a symbolic link that is not followed", 0), 0u)
        << run.Err;
    EXPECT_EQ(run.Out, "");
    EXPECT_TRUE(ReadFile("target") == image);
    EXPECT_EQ(DirectoryNames("shared"), std::vector<std::string>{"GRDBK2"});
  }
}

// -o: "-" and /dev/stdout are standard output; a FIFO and a device are written through;
// a directory and the data file itself (by its name, a link or a second name) are
// refused; a regular file is replaced, keeping its owner and mode.
TEST(CommandFiles, ExportOutputOntoEveryKindOfTarget) {
  TempDir dir;
  WriteCourses(Classes(3));
  const std::string image = ReadFile("GRDBK2");
  const std::string csv = Cli({"export"}).Out;
  ASSERT_GT(csv.size(), 100u);

  for (const char* out : {"-", "/dev/stdout"}) {
    const CliRun run = Cli({"export", "-o", out});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, csv) << out;
  }
  EXPECT_EQ(DirectoryNames(), std::vector<std::string>{"GRDBK2"}) << "a file named - was made";

  ASSERT_EQ(mknod("null", S_IFCHR | 0666, makedev(1, 3)), 0);
  EXPECT_EQ(Cli({"export", "-o", "null"}).Status, 0);
  EXPECT_TRUE(std::filesystem::is_character_file("null"));

  ASSERT_EQ(mkfifo("pipe", 0600), 0);
  std::fflush(nullptr);
  const pid_t reader = fork();
  if (reader == 0) {
    std::FILE* in = std::fopen("pipe", "rb");
    std::string got;
    for (int c; in != nullptr && (c = std::fgetc(in)) != EOF;) got += static_cast<char>(c);
    _exit(got == csv ? 0 : 1);
  }
  EXPECT_EQ(CliWithin({"export", "-o", "pipe"}).Status, 0);
  int status = 0;
  waitpid(reader, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the reader did not get the CSV";
  EXPECT_TRUE(std::filesystem::is_fifo("pipe"));

  std::filesystem::create_directory("folder");
  CliRun run = Cli({"export", "-o", "folder"});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, "grades: cannot write folder: is a directory\n");
  EXPECT_TRUE(std::filesystem::is_empty("folder"));

  ASSERT_EQ(symlink("GRDBK2", "link"), 0);
  ASSERT_EQ(link("GRDBK2", "second"), 0);
  for (const char* self : {"GRDBK2", "link", "second", "./GRDBK2"}) {
    run = Cli({"export", "-o", self});
    EXPECT_EQ(run.Status, 1) << self;
    EXPECT_EQ(run.Err,
              std::string("grades: cannot write ") + self + ": it is the data file itself\n");
  }
  EXPECT_TRUE(ReadFile("GRDBK2") == image) << "the data file was written over";

  WriteFile("old.csv", "old\n");
  ASSERT_EQ(chmod("old.csv", 0640), 0);
  uid_t uid;
  gid_t gid;
  const bool other = FindNobody(uid, gid);
  if (other) {
    ASSERT_EQ(chown("old.csv", uid, gid), 0);
  }
  EXPECT_EQ(Cli({"export", "-o", "old.csv"}).Status, 0);
  EXPECT_EQ(ReadFile("old.csv"), csv);
  struct stat st {};
  ASSERT_EQ(stat("old.csv", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (other) {
    EXPECT_EQ(st.st_uid, uid);
  }
}

// A signal that ends a command while it writes (its save, its -o) removes the command's
// temporary file: the command ends by that signal, the old file is whole, nothing is left
// beside it. Under nohup a hangup does not end it at all.
int g_Signal = 0;
void SignalAtFirstWrite(FileOp op, const char*) {
  if (op == FileOp::Write && g_Signal != 0) raise(g_Signal);
}

TEST(CommandFiles, ASignalDuringACommandsWriteLeavesNoTemporary) {
  struct Case {
    std::vector<std::string> Args;
    const char* File;
  } cases[] = {
      {{"import", "more.csv"}, "GRDBK2"},
      {{"export", "-o", "out.csv"}, "out.csv"},
  };
  for (const Case& c : cases) {
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGXCPU}) {
      for (const bool ignoredAtStart : {false, true}) {
        if (ignoredAtStart && sig != SIGHUP) continue;
        SCOPED_TRACE(c.Args[0] + " " + strsignal(sig) + (ignoredAtStart ? ", ignored" : ""));
        TempDir dir;
        WriteCourses(Classes(3));
        WriteFile("more.csv", MoreCsv);
        WriteFile("out.csv", "old\n");
        const std::string before = ReadFile(c.File);
        const std::vector<std::string> names = DirectoryNames();
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
          if (ignoredAtStart) signal(sig, SIG_IGN);
          InstallCommandSignals();
          g_Signal = sig;
          SetFileCallHook(SignalAtFirstWrite);
          _exit(Cli(c.Args, FaultySystemCalls()).Status);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (ignoredAtStart) {
          EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
          EXPECT_FALSE(ReadFile(c.File) == before) << "the command did not finish";
        } else {
          EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
          EXPECT_TRUE(ReadFile(c.File) == before) << "the old file changed";
        }
        EXPECT_EQ(DirectoryNames(), names) << "something was left beside the file";
      }
    }
  }
}

// Past the file-size limit a command's write fails with EFBIG and says so; it is not
// ended by SIGXFSZ.
TEST(CommandFiles, AFileSizeLimitFailsACommandsWriteWithAMessage) {
  struct Case {
    std::vector<std::string> Args;
    const char* File;
    std::string Said;
  } cases[] = {
      {{"import", "more.csv"},
       "GRDBK2",
       "grades: cannot save GRDBK2: File too large; the file is as it was\n"},
      {{"export", "-o", "out.csv"},
       "out.csv",
       "grades: cannot write out.csv: File too large (any old file is as it was)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Args[0]);
    TempDir dir;
    WriteCourses(Classes(2000));
    WriteFile("more.csv", MoreCsv);
    WriteFile("out.csv", "old\n");
    const std::string before = ReadFile(c.File);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      signal(SIGXFSZ, SIG_DFL);
      InstallCommandSignals();
      const rlimit limit{50000, 50000};
      setrlimit(RLIMIT_FSIZE, &limit);
      const CliRun run = Cli(c.Args);
      _exit(run.Status == 1 && run.Err == c.Said ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(ReadFile(c.File) == before);
    EXPECT_EQ(DirectoryNames(), (std::vector<std::string>{"GRDBK2", "more.csv", "out.csv"}));
  }
}

// What a message shows of a path or a value as typed never reaches the terminal as a
// control: escaped the way git quotes a path.
TEST(CommandFiles, ControlBytesInMessagesAreEscaped) {
  const struct {
    std::string Text;
    std::string Shown;
  } cases[] = {
      {"GRDBK2", "GRDBK2"},
      {"/home/jos\xc3\xa9/GRDBK2", "/home/jos\xc3\xa9/GRDBK2"},
      {"back\\slash", "back\\slash"},
      {"/x\x1b]0;PWNED\a\x1b[2J", "/x\\e]0;PWNED\\x07\\e[2J"},
      {"a\\b\x1b", "a\\\\b\\e"},
      {"tab\tnew\nline\x7f", "tab\\x09new\\x0aline\\x7f"},
      {"c1 \xc2\x9b"
       "6n",
       "c1 \\xc2\\x9b6n"},
      {"raw \x9b and \xff", "raw \\x9b and \\xff"},
      {"cut \xe2\x82", "cut \\xe2\\x82"},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeControls(c.Text), c.Shown) << c.Shown;

  TempDir dir;
  const std::string hostile = "/x\x1b]0;PWNED\a\x1b[2J";
  CliRun run = Cli({"-f", hostile, "report"});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, "grades: /x\\e]0;PWNED\\x07\\e[2J: no such file\n");
  WriteCourses(Classes(2));
  run = Cli({"whatif", "--drop", "A1:1\x1b[2J"});
  EXPECT_EQ(run.Err.find('\x1b'), std::string::npos) << run.Err;
  run = Cli({"export", "-o", "no/such\x07/dir"});
  EXPECT_EQ(run.Err, "grades: cannot write no/such\\x07/dir: No such file or directory\n");

  SetCourseFilePath(hostile.c_str());
  LockResult busy;
  busy.State = LockState::Busy;
  busy.Holder = getpid();
  EXPECT_EQ(CourseFileLockMessage(busy),
            "grades: /x\\e]0;PWNED\\x07\\e[2J is in use by another "
            "grades (process " +
                std::to_string(getpid()) + ")");
  SetCourseFilePath(nullptr);
}

// The data file cut short by another program while a command reads it, during the read
// (the mapping made, its records not yet walked) or after it (while the command works on
// the list): every reading command ends as an unreadable file ends, with a message and its
// status, an -o file is not made, and the process never takes SIGBUS.
TEST(CommandFiles, AFileCutShortUnderACommandsReadIsAReadError) {
  struct Command {
    std::vector<std::string> args;
    int status;
  };
  const Command commands[] = {
      {{"report"}, ExitData},
      {{"report", "--format", "json"}, ExitData},
      {{"check"}, ExitUsage},
      {{"whatif", "--add", "3:A"}, ExitData},
      {{"target", "3.9"}, ExitData},
      {{"export"}, ExitData},
      {{"export", "-o", "out.csv"}, ExitData},
  };
  TempDir dir;
  for (bool atMap : {true, false}) {
    for (const Command& c : commands) {
      SCOPED_TRACE(c.args[0] + (atMap ? ", cut during the read" : ", cut after it"));
      WriteCourses(Classes(400));
      CutDataFileAt(atMap ? CutAt::Mapping : CutAt::CloseAfterMapping);
      const CliRun run = Cli(c.args, CuttingSystemCalls());
      EXPECT_EQ(run.Status, c.status) << run.Err;
      EXPECT_NE(run.Err.find(atMap ? "ends inside the list" : "changed the file"),
                std::string::npos)
          << run.Err;
      EXPECT_FALSE(std::filesystem::exists("out.csv"));
    }
  }
  CutDataFileAt(CutAt::Never);
}

// Help or a version that cannot be written (a full disk) is a failure, not a success.
TEST(CommandFiles, HelpThatCannotBeWrittenFails) {
  for (const char* what : {"--help", "--version", "help"}) {
    SCOPED_TRACE(what);
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    char* errBuf = nullptr;
    size_t errLen = 0;
    std::FILE* err = open_memstream(&errBuf, &errLen);
    const char* argv[] = {"grades", what};
    EXPECT_EQ(RunCommandLine(CommandTable(), 2, argv, full, err).Status, 1);
    std::fclose(err);
    EXPECT_EQ(std::string(errBuf, errLen).rfind("grades: cannot write the help: ", 0), 0u);
    std::free(errBuf);
    std::fclose(full);
  }
}

}  // namespace
