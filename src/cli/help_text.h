#pragma once
// The usage lines and the help, made from the command table.
#include <span>
#include <string>

#include "cli/command_rows.h"

inline constexpr const char* MainUsage = "usage: grades [-f FILE] [COMMAND [OPTIONS]]";

// "usage: grades [-f FILE] report [--classes] ..." from the row, on one line (the manual's
// synopsis).
std::string UsageLine(const CommandRow& Command);
// The same broken between options into lines of at most 80 columns, as messages show it.
std::string UsageText(const CommandRow& Command);
// A command's options as its usage line shows them: "[--classes] [--ascii] ...".
std::string OptionsSynopsis(const CommandRow& Command);
// The help of a command, and of the program.
std::string CommandHelp(const CommandRow& Command);
std::string ProgramHelp(std::span<const CommandRow> Table);
