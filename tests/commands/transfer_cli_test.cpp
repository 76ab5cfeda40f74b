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
  // A control in the file's name and one in a column: each escaped once.
  WriteFile("in\x1B.csv",
            "semester,section,course_number,teacher,credits,grade,bad\x07"
            "col\n");
  const CliRun named = Cli({"import", "in\x1B.csv"});
  EXPECT_EQ(named.Status, 1);
  EXPECT_EQ(named.Err.substr(0, named.Err.find('\n')),
            "grades: in\\e.csv: line 1, column 54: unknown column \"bad\\x07col\"")
      << named.Err;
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

// Every line of standard error that tells a problem of the file.
std::vector<std::string> ProblemLines(const std::string& err) {
  std::vector<std::string> out;
  for (size_t at = 0, next; at < err.size(); at = next + 1) {
    next = err.find('\n', at);
    if (next == std::string::npos) next = err.size();
    const std::string line = err.substr(at, next - at);
    if (line.rfind("grades: sheet.csv: ", 0) == 0) out.push_back(line);
  }
  return out;
}

std::string Utf16Le(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  for (const char c : ascii) out += std::string{c, '\0'};
  return out;
}

// Spreadsheets' own files, as Excel, LibreOffice and Google Sheets write them: each is
// imported on the first try, or refused with one message that names the option taking it
// (and then imported with that option).
TEST(TransferCommands, ASpreadsheetsFileAsItComes) {
  struct Case {
    const char* Name;
    std::string File;
    std::vector<std::string> Options;  // that take it, where the plain import refuses
    const char* Refusal;               // words of the one message, nullptr: imported at once
    std::vector<CourseRecord> Want;
    const char* Summary = "";  // words the summary also holds
  };
  const CourseRecord intro = MakeCourse("FALL 2023", "CS", "101", "Intro to CS", "A", "3", "Smith");
  const Case cases[] = {
      {"Excel, CSV UTF-8: byte order mark, CRLF, a course code",
       "\xEF\xBB\xBFTerm,Course,Title,Instructor,Units,Grade\r\n"
       "FALL 2023,CS 101,Intro to CS,Smith,3,A\r\n"
       "FALL 2023,MATH-220,\"Calculus II, part 2\",Jones,4,B+\r\n",
       {},
       nullptr,
       {intro, MakeCourse("FALL 2023", "MATH", "220", "Calculus II, part 2", "B+", "4", "Jones")}},
      {"Excel in a European locale: semicolons, Windows-1252",
       "Term;Subject;Catalog;Title;Instructor;Credits;Grade\r\n"
       "FALL 2023;CS;101;Th\xE9orie;M\xFCller;3;A\r\n",
       {"--encoding", "windows-1252"},
       "line 2, column 20: not valid UTF-8; if the file is in another encoding, name it with "
       "--encoding",
       {MakeCourse("FALL 2023", "CS", "101", "Th\x82orie", "A", "3", "M\x81ller")}},
      {"LibreOffice: text quoted, numbers as shown",
       "\"Semester\",\"Dept\",\"Number\",\"Course Title\",\"Hours\",\"Grade\"\n"
       "\"SPRING 2024\",\"CS\",201,\"Data Structures\",3.00,\"A-\"\n",
       {},
       nullptr,
       {MakeCourse("SPRING 2024", "CS", "201", "Data Structures", "A-", "3")}},
      {"Google Sheets: empty columns at the end, an empty row, CS101",
       "Term,Course,Title,Credits,Grade,,\r\n"
       "FALL 2023,CS101,Intro to CS,3.0,A,,\r\n"
       ",,,,,,\r\n"
       "SPRING 2024,CS102,Next,3.0,B,,\r\n",
       {},
       nullptr,
       {MakeCourse("FALL 2023", "CS", "101", "Intro to CS", "A", "3"),
        MakeCourse("SPRING 2024", "CS", "102", "Next", "B", "3")},
       "; 1 empty row skipped; 2 empty columns skipped"},
      {"Google Sheets, tab-separated",
       "Term\tSubject\tNumber\tTitle\tInstructor\tUnits\tGrade\n"
       "FALL 2023\tCS\t101\tIntro to CS\tSmith\t3\tA\n",
       {},
       nullptr,
       {intro}},
      {"Excel, Unicode text: UTF-16 with tabs",
       Utf16Le("Term\tCourse\tTitle\tInstructor\tUnits\tGrade\r\n"
               "FALL 2023\tCS 101\tIntro to CS\tSmith\t3\tA\r\n"),
       {"--encoding", "utf-16"},
       "line 1, column 1: not valid UTF-8; if the file is in another encoding, name it with "
       "--encoding",
       {intro}},
      {"a name the code page lacks a letter of",
       "Term,Course,Title,Instructor,Units,Grade\nFALL 2023,CS 101,Intro to CS,S\xC3\xB8ren,3,A\n",
       {"--transliterate"},
       "line 2, column 31 (teacher): the character U+00F8 has no code page 437 glyph; "
       "--transliterate stores the nearest letter the code page has",
       {MakeCourse("FALL 2023", "CS", "101", "Intro to CS", "A", "3", "Soren")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    WriteFile("sheet.csv", c.File);
    const CliRun plain = Cli({"import", "sheet.csv"});
    if (c.Refusal != nullptr) {
      EXPECT_EQ(plain.Status, 1);
      const std::vector<std::string> problems = ProblemLines(plain.Err);
      ASSERT_EQ(problems.size(), 1u) << plain.Err;
      EXPECT_EQ(problems[0].find(std::string("grades: sheet.csv: ") + c.Refusal), 0u)
          << problems[0];
      EXPECT_FALSE(FileExists("GRDBK2"));
      std::vector<std::string> args = {"import", "sheet.csv"};
      args.insert(args.end(), c.Options.begin(), c.Options.end());
      const CliRun taken = Cli(args);
      ASSERT_EQ(taken.Status, 0) << taken.Err;
      EXPECT_NE(taken.Err.find("grades: imported"), std::string::npos) << taken.Err;
    } else {
      ASSERT_EQ(plain.Status, 0) << plain.Err;
      EXPECT_EQ(plain.Err, "grades: imported " + std::to_string(c.Want.size()) +
                               (c.Want.size() == 1 ? " class" : " classes") +
                               " into GRDBK2, which now holds " + std::to_string(c.Want.size()) +
                               c.Summary + "\n");
    }
    ExpectSameClasses(ReadCourses(), c.Want);
  }
}

// Refusals that no option takes say why in the file's own terms.
TEST(TransferCommands, ASpreadsheetsValuesTheRecordCannotHold) {
  TempDir dir;
  WriteFile("sheet.csv",
            "Term,Course,Title,Units,Grade\n"
            "FALL 2023,CS 101,Intro,1.5,A\n"
            "FALL 2023,CS 102,Next,12,A\n"
            "FALL 2023,COMPSCI 103,Last,3,A\n");
  const CliRun in = Cli({"import", "sheet.csv", "--transliterate"});
  EXPECT_EQ(in.Status, 1);
  EXPECT_EQ(in.Err,
            "grades: sheet.csv: line 2, column 24 (credits): credits 1.5 are a fraction: the data "
            "file holds one digit (0 to 9)\n"
            "grades: sheet.csv: line 3, column 23 (credits): credits 12 are above 9: the data "
            "file holds one digit (0 to 9)\n"
            "grades: sheet.csv: line 4, column 11 (section): longer than 4 characters\n"
            "grades: nothing imported: 3 problems in sheet.csv\n");
  EXPECT_FALSE(FileExists("GRDBK2"));
  // An unknown encoding and a separator that is none are usage errors.
  EXPECT_EQ(Cli({"import", "sheet.csv", "--encoding", "klingon"}).Status, 2);
  EXPECT_EQ(Cli({"import", "sheet.csv", "--delimiter", "|"}).Status, 2);
  EXPECT_EQ(Cli({"import", "sheet.csv", "--update", "--replace"}).Status, 2);
}

// --transliterate tells every change; the classes then hold the nearest letters.
TEST(TransferCommands, TransliterationIsToldChangeByChange) {
  TempDir dir;
  WriteFile("sheet.csv",
            "Term,Course,Title,Instructor,Units,Grade\n"
            "FALL 2023,CS 101,Đại số,Nguyễn,3,A\n"
            "FALL 2023,CS 102,Plain,Smith,3,A\n");
  const CliRun in = Cli({"import", "sheet.csv", "--transliterate"});
  ASSERT_EQ(in.Status, 0) << in.Err;
  EXPECT_EQ(in.Err,
            "grades: sheet.csv: line 2 (teacher): \"Nguyễn\" stored as \"Nguyen\" "
            "(--transliterate)\n"
            "grades: sheet.csv: line 2 (course_name): \"Đại số\" stored as \"Dai so\" "
            "(--transliterate)\n"
            "grades: imported 2 classes into GRDBK2, which now holds 2\n");
  ExpectSameClasses(ReadCourses(),
                    {MakeCourse("FALL 2023", "CS", "101", "Dai so", "A", "3", "Nguyen"),
                     MakeCourse("FALL 2023", "CS", "102", "Plain", "A", "3", "Smith")});
}

// The same sheet again after one grade was corrected: with --update that class changes
// (the fields the sheet has no column for stay), the rest are as they were, a new row is
// added, and nothing is removed.
TEST(TransferCommands, UpdateChangesTheClassesTheSheetNames) {
  TempDir dir;
  std::vector<CourseRecord> list = {
      MakeCourse("FALL 2023", "CS", "101", "Intro", "B", "3", "Smith"),
      MakeCourse("FALL 2023", "CS", "102", "Next", "A", "3", "Jones"),
      MakeCourse("FALL 2023", "EN", "100", "Essay", "A", "3", "Kim"),
  };
  WriteCourses(list);
  WriteFile("sheet.csv",
            "Term,Course,Title,Grade,Credits\n"
            "FALL 2023,CS 101,Intro,A,3\n"
            "FALL 2023,CS 102,Next,A,3\n"
            "SPRING 2024,CS 201,Data,B,4\n");
  const std::string before = ReadFile("GRDBK2");
  const CliRun dry = Cli({"import", "sheet.csv", "--update", "--dry-run"});
  ASSERT_EQ(dry.Status, 0) << dry.Err;
  EXPECT_EQ(dry.Out,
            "semester,section,course_number,teacher,credits,grade,course_name\n"
            "SPRING 2024,CS,201,,4,B,Data\n");
  EXPECT_EQ(dry.Err,
            "grades: sheet.csv: line 2: FALL 2023 CS 101 changed: grade \"B\" to \"A\"\n"
            "grades: would add 1 class and change 1 to GRDBK2, which would then hold 4; 1 class "
            "already as the file has it\n");
  EXPECT_EQ(ReadFile("GRDBK2"), before);
  const CliRun in = Cli({"import", "sheet.csv", "--update"});
  ASSERT_EQ(in.Status, 0) << in.Err;
  EXPECT_NE(in.Err.find("grades: imported 1 class and changed 1 into GRDBK2, which now holds 4"),
            std::string::npos)
      << in.Err;
  list[0].Grade.Assign("A");
  list.push_back(MakeCourse("SPRING 2024", "CS", "201", "Data", "B", "4"));
  ExpectSameClasses(ReadCourses(), list);
  // JSON too: the grade back to B, told as the change it is.
  const std::string json = Cli({"export", "--format", "json"}).Out;
  const size_t at = json.find("\"grade\":\"A\",\"course_name\":\"Intro\"");
  ASSERT_NE(at, std::string::npos) << json;
  std::string back = json;
  back.replace(at + 9, 1, "B");
  WriteFile("back.json", back);
  const CliRun viaJson = Cli({"import", "back.json", "--update"});
  EXPECT_EQ(viaJson.Err,
            "grades: back.json: line 2: FALL 2023 CS 101 changed: grade \"A\" to \"B\"\n"
            "grades: imported 0 classes and changed 1 into GRDBK2, which now holds 4; 3 classes "
            "already as the file has them\n");
  ASSERT_EQ(Cli({"import", "sheet.csv", "--update"}).Status, 0);
  // Again: every row names a class that has its fields; nothing is written.
  const CliRun again = Cli({"import", "sheet.csv", "--update"});
  EXPECT_EQ(again.Err,
            "grades: nothing to import into GRDBK2, which still holds 4; 3 classes already as "
            "the file has them; the file is unchanged\n");

  // A row naming two classes of the list, or one class twice, is refused.
  list.push_back(list[0]);
  list.back().Teacher.Assign("Other");
  WriteCourses(list);
  WriteFile("twice.csv",
            "Term,Subject,Number,Grade,Credits\n"
            "FALL 2023,CS,101,B,3\n");
  const CliRun ambiguous = Cli({"import", "twice.csv", "--update"});
  EXPECT_EQ(ambiguous.Status, 1);
  EXPECT_EQ(ambiguous.Err,
            "grades: twice.csv: line 2: FALL 2023 CS 101 names 2 classes of the list; --update "
            "changes a class only where no other has its semester, section and number\n"
            "grades: nothing imported: 1 problem in twice.csv\n");
  WriteFile("twice.csv",
            "Term,Subject,Number,Grade,Credits\n"
            "FALL 2023,CS,102,B,3\n"
            "FALL 2023,CS,102,C,3\n");
  const CliRun twice = Cli({"import", "twice.csv", "--update"});
  EXPECT_EQ(twice.Status, 1);
  EXPECT_EQ(twice.Err,
            "grades: twice.csv: line 3: FALL 2023 CS 102 again (first on line 2): --update "
            "changes a class once\n"
            "grades: nothing imported: 1 problem in twice.csv\n");
  ExpectSameClasses(ReadCourses(), list);
}

// What export writes imports back to the same bytes, through the sniffer too.
TEST(TransferCommands, ExportImportsBackToTheSameBytesWhateverItsTexts) {
  TempDir dir;
  std::vector<CourseRecord> list = {
      MakeCourse("FALL 2023", "CS", "101", "a;b\tc", "A", "3", "x;y"),
      MakeCourse("F;23", "C;", "1", ";", "B", "4", "\t"),
  };
  WriteCourses(list);
  const std::string before = ReadFile("GRDBK2");
  const CliRun out = Cli({"export"});
  ASSERT_EQ(out.Status, 0);
  WriteFile("classes.csv", out.Out);
  unlink("GRDBK2");
  ASSERT_EQ(Cli({"import", "classes.csv"}).Status, 0);
  EXPECT_EQ(ReadFile("GRDBK2"), before);
}

}  // namespace
