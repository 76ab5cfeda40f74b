/*
 * Runs the grades command line inside the test process and hands back its status, output and
 * messages as strings. Cli swaps the given system calls in for the one run, catches both streams
 * in memory, then puts back the process-wide state so that the next run starts afresh.
 * ExpectSameClasses compares lists of classes by field.
 */
#include "support/command_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/command_line.h"
#include "commands/command_table.h"
#include "domain/course_list.h"
#include "platform/posix_calls.h"
#include "store/course_file.h"

void KeepUserConfigAway() {
  // Either variable being set leaves the environment alone. The value set here stays for the
  // process, so later calls find it and change nothing.
  if (std::getenv("GRADES_CONFIG") == nullptr && std::getenv("XDG_CONFIG_HOME") == nullptr)
    setenv("XDG_CONFIG_HOME", "/nonexistent/grades-tests", 1);
}

CliRun Cli(std::vector<std::string> args) {
  return Cli(std::move(args), PosixSystemCalls());
}

CliRun Cli(std::vector<std::string> args, const SystemCalls& ops) {
  args.insert(args.begin(), "grades");
  std::vector<const char*> argv;
  // The pointers lead into the strings of args, which must not change until the run is over.
  for (const std::string& a : args) argv.push_back(a.c_str());
  char* outBuf = nullptr;
  char* errBuf = nullptr;
  size_t outLen = 0, errLen = 0;
  std::FILE* out = open_memstream(&outBuf, &outLen);
  std::FILE* err = open_memstream(&errBuf, &errLen);
  KeepUserConfigAway();
  SetSystemCalls(ops);
  CliRun run;
  run.Status =
      RunCommandLine(CommandTable(), static_cast<int>(argv.size()), argv.data(), out, err).Status;
  SetSystemCalls(PosixSystemCalls());
  // open_memstream settles buffer and length only at a flush or close, so both streams are closed
  // before the copies are taken.
  std::fclose(out);
  std::fclose(err);
  run.Out.assign(outBuf, outLen);
  run.Err.assign(errBuf, errLen);
  std::free(outBuf);
  std::free(errBuf);
  SetCourseFilePath(nullptr);
  ReleaseCourseList();
  return run;
}

void ExpectSameClasses(const std::vector<CourseRecord>& got,
                       const std::vector<CourseRecord>& want) {
  // A differing size returns here, which keeps want[i] within bounds below.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    const CourseRecord& a = got[i];
    const CourseRecord& b = want[i];
    EXPECT_EQ(std::memcmp(a.CourseNumber.Bytes, b.CourseNumber.Bytes, 6), 0) << i;
    EXPECT_TRUE(SameText(a.Section, b.Section)) << i;
    EXPECT_TRUE(SameText(a.Teacher, b.Teacher)) << i;
    EXPECT_TRUE(SameText(a.Credits, b.Credits)) << i;
    EXPECT_TRUE(SameText(a.Grade, b.Grade)) << i;
    EXPECT_TRUE(SameText(a.CourseName, b.CourseName)) << i;
    EXPECT_TRUE(SameText(a.Semester, b.Semester)) << i;
  }
}
