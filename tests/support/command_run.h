#pragma once
// Running the command line in-process, as the tests of the commands do, and comparing
// classes field by field.
#include <string>
#include <vector>

#include "base/system_calls.h"
#include "domain/course_record.h"

struct CliRun {
  int Status;
  std::string Out;
  std::string Err;
};

// `grades ARGS...` with its output and messages caught, the file calls through ops
// (the system's by default); the data file's path and the list are reset afterwards. The
// user's own rules are never read: unless the test sets GRADES_CONFIG or XDG_CONFIG_HOME,
// the configuration is looked for where there is none.
CliRun Cli(std::vector<std::string> args);
// Unless the test set GRADES_CONFIG or XDG_CONFIG_HOME, points the configuration's search
// where there is none.
void KeepUserConfigAway();
CliRun Cli(std::vector<std::string> args, const SystemCalls& ops);

// The fields a class carries; reserved bytes and bytes behind a text's length are not.
void ExpectSameClasses(const std::vector<CourseRecord>& got, const std::vector<CourseRecord>& want);
