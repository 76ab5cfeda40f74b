// export and import as commands, in-process on data files in a fresh directory: the round
// trip through both forms, a new data file made by an import, the writer lock, and
// failures put between the commands and the files.
#include <dirent.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/system_calls.h"
#include "cli/command_line.h"
#include "commands/command_table.h"
#include "domain/course_list.h"
#include "platform/posix_calls.h"
#include "store/course_file.h"
#include "support/command_run.h"
#include "support/faulty_files.h"
#include "support/fixture.h"

namespace {

// Every byte value in every text field; course numbers across the accepted range.
std::vector<CourseRecord> EveryByte(int n) {
  std::mt19937_64 rng(14);
  std::vector<CourseRecord> out;
  unsigned next = 0;
  for (int i = 0; i < n; ++i) {
    CourseRecord r = ClassNo(i);
    auto fill = [&](auto& s) {
      s.Length = static_cast<uint8_t>(1 + rng() % s.Cap);
      for (uint8_t k = 0; k < s.Length; ++k) s.Chars[k] = static_cast<uint8_t>(next++);
    };
    fill(r.Section);
    fill(r.Teacher);
    fill(r.Credits);
    fill(r.Grade);
    fill(r.CourseName);
    fill(r.Semester);
    r.CourseNumber = i % 3 == 0 ? Number("101") : i % 3 == 1 ? Number("230.5") : Number("999.99");
    out.push_back(r);
  }
  return out;
}

TEST(TransferCommands, RoundTripIntoANewFileInBothForms) {
  TempDir dir;
  const std::vector<CourseRecord> original = EveryByte(60);
  WriteCourses(original);
  for (const char* format : {"csv", "json"}) {
    const CliRun out = Cli({"export", "--format", format});
    ASSERT_EQ(out.Status, 0) << out.Err;
    WriteFile("classes", out.Out);
    unlink("NEW");
    const CliRun in = Cli({"-f", "NEW", "import", "classes", "--format", format, "--replace"});
    ASSERT_EQ(in.Status, 0) << in.Err;
    EXPECT_EQ(in.Out, "");
    EXPECT_NE(in.Err.find("grades: imported 60 classes into NEW, which now holds 60\n"),
              std::string::npos)
        << in.Err;
    rename("GRDBK2", "KEEP");
    rename("NEW", "GRDBK2");
    ExpectSameClasses(ReadCourses(), original);
    EXPECT_EQ(Cli({"export", "--format", format}).Out, out.Out);
    rename("KEEP", "GRDBK2");
  }
}

TEST(TransferCommands, ImportAppendsAndDryRunWritesNothing) {
  TempDir dir;
  WriteCourses(Classes(2));
  const std::string before = ReadFile("GRDBK2");
  WriteFile("more.csv",
            "semester,section,course_number,teacher,credits,grade,course_name\n"
            "SPR 91,Z9,310,T,4,B,NEXT\n");
  const CliRun dry = Cli({"import", "more.csv", "--dry-run"});
  EXPECT_EQ(dry.Status, 0) << dry.Err;
  EXPECT_EQ(dry.Out,
            "semester,section,course_number,teacher,credits,grade,course_name\n"
            "SPR 91,Z9,310,T,4,B,NEXT\n");
  EXPECT_EQ(dry.Err, "grades: would add 1 class to GRDBK2, which would then hold 3\n");
  EXPECT_EQ(ReadFile("GRDBK2"), before);
  const CliRun in = Cli({"import", "more.csv"});
  EXPECT_EQ(in.Status, 0) << in.Err;
  std::vector<CourseRecord> want = Classes(2);
  want.push_back(MakeCourse("SPR 91", "Z9", "310", "NEXT", "B", "4", "T"));
  ExpectSameClasses(ReadCourses(), want);
}

TEST(TransferCommands, AnyProblemWritesNothing) {
  TempDir dir;
  WriteCourses(Classes(2));
  const std::string before = ReadFile("GRDBK2");
  WriteFile("bad.csv",
            "semester,section,course_number,teacher,credits,grade,course_name\n"
            "SPR 91,Z9,310,T,4,B,GOOD\n"
            "SPR 91,TOOLONG,310,T,4,B,BAD\n");
  const CliRun in = Cli({"import", "bad.csv"});
  EXPECT_EQ(in.Status, 1);
  EXPECT_EQ(in.Err,
            "grades: bad.csv: line 3, column 8 (section): longer than 4 characters\n"
            "grades: nothing imported: 1 problem in bad.csv\n");
  EXPECT_EQ(ReadFile("GRDBK2"), before);
  EXPECT_EQ(Cli({"-f", "NONE", "import", "bad.csv"}).Status, 1);
  EXPECT_FALSE(FileExists("NONE"));
  EXPECT_EQ(Cli({"import", "missing.csv"}).Status, 1);
  EXPECT_EQ(Cli({"export", "--format", "json", "--excel"}).Status, 2);
}

// The screens hold the lock (here this process does); an import from another process is
// refused at once and touches nothing, an export runs.
TEST(TransferCommands, ImportIsRefusedWhileTheFileIsInUse) {
  TempDir dir;
  WriteCourses(Classes(2));
  const std::string before = ReadFile("GRDBK2");
  WriteFile("more.csv",
            "semester,section,course_number,teacher,credits,grade,course_name\n"
            "SPR 91,Z9,310,T,4,B,NEXT\n");
  SetSystemCalls(PosixSystemCalls());
  ASSERT_EQ(LockCourseFile().State, LockState::Held);
  const pid_t me = getpid();
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    ReleaseCourseFile();  // this copy's descriptors; the parent's lock stays
    const CliRun in = Cli({"import", "more.csv"});
    const bool refused =
        in.Status == 1 && in.Err == "grades: GRDBK2 is in use by another grades (process " +
                                        std::to_string(me) + ")\n";
    const CliRun out = Cli({"export"});
    const bool exported =
        out.Status == 0 && out.Out.find("NEXT") == std::string::npos && out.Out.size() > 70;
    _exit((refused ? 0 : 1) | (exported ? 0 : 2));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status) & 1, 0) << "the import was not refused";
  EXPECT_EQ(WEXITSTATUS(status) & 2, 0) << "the export did not run";
  ReleaseCourseFile();
  EXPECT_EQ(ReadFile("GRDBK2"), before);
}

// A fault armed only when the temporary file of a save or of -o is made, so that the
// reading before it goes through untouched.
FileFault g_Pending;
std::string g_TempPrefix;
bool g_Armed = false;

void ArmAtTemporary(FileOp op, const char* name) {
  if (g_Armed || op != FileOp::Openat || name == nullptr) return;
  const std::string n = name;
  if (n.rfind(g_TempPrefix, 0) != 0 || n.ends_with(".lock")) return;
  g_Armed = true;
  ArmFileFault(g_Pending);
}

CliRun CliWithFault(const std::vector<std::string>& args, const FileFault& fault,
                    const std::string& tempPrefix) {
  DisarmFileFault();
  g_Pending = fault;
  g_TempPrefix = tempPrefix;
  g_Armed = false;
  SetFileCallHook(ArmAtTemporary);
  CliRun run = Cli(args, FaultySystemCalls());
  SetFileCallHook(nullptr);
  DisarmFileFault();
  EXPECT_TRUE(g_Armed) << "no temporary file was made";
  return run;
}

// Each failure of -o leaves the old output file whole and says why.
TEST(TransferCommands, OutputFileFailuresLeaveTheOldFile) {
  TempDir dir;
  WriteCourses(Classes(3));
  WriteFile("out.csv", "old contents\n");
  const FileFault faults[] = {
      {FileOp::Write, 1, ENOSPC}, {FileOp::Write, 1, EIO, true}, {FileOp::Fsync, 1, EIO},
      {FileOp::Close, 1, EIO},    {FileOp::Renameat, 1, EACCES},
  };
  for (const FileFault& f : faults) {
    const CliRun run = CliWithFault({"export", "-o", "out.csv"}, f, ".out.csv.");
    EXPECT_EQ(run.Status, 1) << static_cast<int>(f.Op);
    EXPECT_NE(run.Err.find("cannot write out.csv: " + std::string(std::strerror(f.Errno))),
              std::string::npos)
        << run.Err;
    EXPECT_EQ(ReadFile("out.csv"), "old contents\n");
  }
  // No temporary file is left behind, and without a fault the file is replaced.
  for (const std::string& name : DirectoryNames())
    EXPECT_NE(name.rfind(".out.csv.", 0), 0u) << name;
  EXPECT_EQ(Cli({"export", "-o", "out.csv"}).Status, 0);
  EXPECT_EQ(ReadFile("out.csv"), Cli({"export"}).Out);
  const CliRun list = Cli({"import", "out.csv", "--dry-run"});
  EXPECT_EQ(list.Status, 0) << list.Err;
}

// -o onto a symbolic link replaces the file it points to, as the save does for the data
// file: the link stays, the new file is made beside the target; a dangling link makes
// its target.
TEST(TransferCommands, OutputThroughALinkReplacesItsTarget) {
  TempDir dir;
  WriteCourses(Classes(3));
  ASSERT_EQ(mkdir("kept", 0755), 0);
  WriteFile("kept/classes.csv", "old contents\n");
  ASSERT_EQ(chmod("kept/classes.csv", 0640), 0);
  ASSERT_EQ(symlink("kept/classes.csv", "out.csv"), 0);
  ASSERT_EQ(symlink("kept/new.csv", "dangling.csv"), 0);
  const std::string want = Cli({"export"}).Out;
  for (const char* link : {"out.csv", "dangling.csv"}) {
    const CliRun run = Cli({"export", "-o", link});
    EXPECT_EQ(run.Status, 0) << run.Err;
    struct stat st {};
    ASSERT_EQ(lstat(link, &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << link << " is no longer a link";
  }
  EXPECT_EQ(ReadFile("kept/classes.csv"), want);
  EXPECT_EQ(ReadFile("kept/new.csv"), want);
  struct stat st {};
  ASSERT_EQ(stat("kept/classes.csv", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // No temporary file is left, here or beside the targets.
  for (const char* place : {".", "kept"}) {
    ASSERT_EQ(chdir(place), 0);
    for (const std::string& name : DirectoryNames())
      EXPECT_NE(name[0], '.') << place << "/" << name;
  }
  ASSERT_EQ(chdir(".."), 0);
}

// A name too long for a temporary name's dot and suffix: the temporary file takes the
// name's start instead, and is still made afresh each time, for a save as for -o.
std::vector<std::string> g_Temporaries;
void NoteTemporary(FileOp op, const char* name) {
  if (op == FileOp::Openat && name != nullptr && name[0] == '.' && name[1] != 0 &&
      !std::string(name).ends_with(".lock"))
    g_Temporaries.emplace_back(name);
}

TEST(TransferCommands, ALongNameGetsAFreshTemporaryName) {
  TempDir dir;
  // The longest name whose writer lock still fits; its temporary name would not.
  const std::string data(NAME_MAX - 6, 'd'), output(NAME_MAX - 6, 'o');
  WriteCourses(Classes(2));
  ASSERT_EQ(std::rename("GRDBK2", data.c_str()), 0);
  WriteFile("more.csv",
            "semester,section,course_number,teacher,credits,grade,course_name\n"
            "SPR 91,Z9,310,T,4,B,NEXT\n");
  struct Case {
    const char* What;
    std::vector<std::string> Args;
    std::string Written;
  } cases[] = {
      {"a save", {"-f", data, "import", "more.csv", "--keep-duplicates"}, data},
      {"-o", {"-f", data, "export", "-o", output}, output},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string prefix = "." + c.Written.substr(0, NAME_MAX - 8) + ".";
    g_Temporaries.clear();
    SetFileCallHook(NoteTemporary);
    for (int run = 0; run < 2; ++run) EXPECT_EQ(Cli(c.Args, FaultySystemCalls()).Status, 0);
    SetFileCallHook(nullptr);
    ASSERT_EQ(g_Temporaries.size(), 2u);
    for (const std::string& name : g_Temporaries) {
      EXPECT_EQ(name.size(), static_cast<size_t>(NAME_MAX));
      EXPECT_EQ(name.rfind(prefix, 0), 0u) << name;
    }
    EXPECT_NE(g_Temporaries[0], g_Temporaries[1]);
  }
  EXPECT_EQ(ReadFile(output), Cli({"-f", data, "export"}).Out);
  // Both saves took, one class more each; no temporary file is left.
  EXPECT_EQ(ReadFile(data).size(), 4 * sizeof(CourseRecord));
  for (const std::string& name : DirectoryNames())
    EXPECT_TRUE(name == "." + data + ".lock" || name[0] != '.') << name;
}

// The import's save fails: the data file is as it was, the reason is given.
TEST(TransferCommands, ImportSaveFailuresLeaveTheDataFile) {
  TempDir dir;
  WriteCourses(Classes(2));
  const std::string before = ReadFile("GRDBK2");
  WriteFile("more.csv",
            "semester,section,course_number,teacher,credits,grade,course_name\n"
            "SPR 91,Z9,310,T,4,B,NEXT\n");
  struct Case {
    FileFault Fault;
    const char* Reason;
  };
  const Case cases[] = {
      {{FileOp::Write, 1, ENOSPC}, "the disk is full"},
      {{FileOp::Fsync, 1, EIO}, "Input/output error"},
      {{FileOp::Renameat, 1, EACCES}, "Permission denied"},
  };
  for (const Case& c : cases) {
    const CliRun run = CliWithFault({"import", "more.csv"}, c.Fault, ".GRDBK2.");
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err,
              std::string("grades: cannot save GRDBK2: ") + c.Reason + "; the file is as it was\n");
    EXPECT_EQ(ReadFile("GRDBK2"), before);
  }
}

}  // namespace

namespace {

const char* const kMore =
    "semester,section,course_number,teacher,credits,grade,course_name\n"
    "SPR 91,Z9,310,T,4,B,NEXT\n"
    "SPR 91,Z8,311,T,3,b,LAB\n"
    "SPR 91,Z9,310,T,4,B,NEXT\n";  // the same class again

// Importing the same file again adds nothing: every class equal in all seven fields to
// one in the list, or to an earlier row, is skipped and counted; the messages go to
// standard error, and a save that took is a success whatever becomes of the output.
TEST(TransferCommands, ImportTwiceIsImportOnce) {
  TempDir dir;
  WriteCourses(Classes(2));
  WriteFile("more.csv", kMore);
  CliRun first = Cli({"import", "more.csv"});
  EXPECT_EQ(first.Status, 0) << first.Err;
  EXPECT_EQ(first.Out, "");
  EXPECT_EQ(first.Err,
            "grades: more.csv: line 3 (grade): warning: grade 'b' is not on the scale; it differs "
            "from B only in case or blanks; imported as it stands, and the GPA screen (G) will "
            "not count it\n"
            "grades: imported 2 classes into GRDBK2, which now holds 4; 1 class already present, "
            "skipped (--keep-duplicates adds them)\n");
  const std::string once = ReadFile("GRDBK2");
  struct stat before {};
  ASSERT_EQ(stat("GRDBK2", &before), 0);
  const CliRun again = Cli({"import", "more.csv"});
  EXPECT_EQ(again.Status, 0);
  // Nothing new: the file is not written at all (a save would put a new file in its place).
  EXPECT_EQ(again.Err,
            "grades: nothing to import into GRDBK2, which still holds 4; 3 classes already "
            "present, skipped (--keep-duplicates adds them); the file is unchanged\n");
  struct stat after {};
  ASSERT_EQ(stat("GRDBK2", &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(ReadFile("GRDBK2"), once);
  // Kept on request; and bytes behind a text's length do not make two classes differ.
  EXPECT_EQ(Cli({"import", "more.csv", "--keep-duplicates"}).Status, 0);
  EXPECT_EQ(ReadCourses().size(), 7u);
  std::vector<CourseRecord> list = Classes(1);
  list[0].Teacher.Chars[list[0].Teacher.Length] = 'x';
  WriteCourses(list);
  EXPECT_EQ(Cli({"export", "-o", "one.csv"}).Status, 0);
  EXPECT_NE(Cli({"import", "one.csv"}).Err.find("1 class already present"), std::string::npos);

  // A full output after the save: the classes are in, and the status says so.
  WriteCourses(Classes(2));
  const std::string path = "/dev/full";
  std::FILE* full = std::fopen(path.c_str(), "w");
  if (full == nullptr) GTEST_SKIP() << "no /dev/full";
  std::vector<const char*> argv = {"grades", "import", "more.csv"};
  char* err = nullptr;
  size_t errLen = 0;
  std::FILE* errStream = open_memstream(&err, &errLen);
  const int status = RunCommandLine(CommandTable(), 3, argv.data(), full, errStream).Status;
  std::fclose(errStream);
  std::fclose(full);
  std::free(err);
  SetCourseFilePath(nullptr);
  ReleaseCourseList();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadCourses().size(), 4u);
}

// An --excel export (byte order mark, CRLF, an apostrophe before what a spreadsheet would
// run) imports back to the same classes, texts that start with an apostrophe included.
TEST(TransferCommands, AnExcelExportImportsBack) {
  TempDir dir;
  std::vector<CourseRecord> list;
  const char* const texts[] = {
      "=cmd|'/c calc'!A1", "-", "+1", "@SUM(A1)", " =x", "'=x", "''-", "'plain", "a=b", "-3"};
  int n = 0;
  for (const char* t : texts) {
    CourseRecord r = MakeCourse(t, "S", std::to_string(++n), t, "A", "3", t);
    r.Credits.Assign(std::string_view(t, 1));
    list.push_back(r);
  }
  WriteCourses(list);
  const CliRun out = Cli({"export", "--excel"});
  ASSERT_EQ(out.Status, 0);
  EXPECT_EQ(out.Out.rfind("\xEF\xBB\xBF", 0), 0u);
  EXPECT_NE(out.Out.find(",'=cmd|'/c calc'!A1\r\n"), std::string::npos) << out.Out;
  WriteFile("sheet.csv", out.Out);
  unlink("GRDBK2");
  const CliRun in = Cli({"import", "sheet.csv"});
  ASSERT_EQ(in.Status, 0) << in.Err;
  ExpectSameClasses(ReadCourses(), list);
}

}  // namespace
