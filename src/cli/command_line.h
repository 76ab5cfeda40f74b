#pragma once
// The command line beside the screens: grades [-f FILE] [COMMAND [OPTIONS]].
#include <cstdio>
#include <span>
#include <string>

#include "cli/command_rows.h"

// What the command line leaves to main: an exit status, or the screens to run.
struct CommandLineResult {
  enum class Then { Exit, RunTheScreens } Next;
  int Status;  // the exit status when Next is Exit
  // The configuration the screens read: --config FILE before any command, else "" (the
  // usual places).
  std::string Config = "";
};

// Parses the arguments by the table's rows and runs the command named. Data goes to Out, messages
// to Err. The status: 0 done, 1 the file or its data cannot be used (or check found something), 2 a
// usage error. Without a command the screens are to run; the data file's path is set by
// then (-f, else GRADES_FILE, else GRDBK2 here).
CommandLineResult RunCommandLine(std::span<const CommandRow> Table, int argc,
                                 const char* const* argv, std::FILE* Out, std::FILE* Err);
