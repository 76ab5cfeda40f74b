#pragma once
// The command line beside the screens: grades [-f FILE] [COMMAND [OPTIONS]].
#include <cstdio>

// RunCommandLine's answer when no command was named: the screens are to run. The data
// file's path is set by then (-f, else GRADES_FILE, else GRDBK2 here).
inline constexpr int RunTheScreens = -1;

// Parses the arguments and runs the command named. Data goes to Out, messages to Err.
// Returns the exit status: 0 done, 1 the file or its data cannot be used (or check found
// something), 2 a usage error; or RunTheScreens.
int RunCommandLine(int argc, const char* const* argv, std::FILE* Out, std::FILE* Err);
