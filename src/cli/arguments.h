#pragma once
// The arguments read by the command table's rows: grades [-f FILE] [COMMAND [OPTIONS]].
// An option is --name VALUE or --name=VALUE (-o VALUE or -oVALUE for a short one); "--"
// ends the options; -f, --help and --version are taken anywhere.
#include <span>
#include <string>

#include "cli/command_args.h"
#include "cli/command_rows.h"

struct ParsedLine {
  const CommandRow* Command = nullptr;  // nullptr: no command named
  CommandArgs Args;
  std::string File;  // -f FILE, else GRADES_FILE, else ""
  // --config FILE before any command: the screens' configuration, and a command's when it
  // names none of its own. "" when not given.
  std::string Config;
  bool Help = false;     // -h or --help: the help of Command (or of the program)
  bool Version = false;  // --version
  // A usage error in the program's words, naming the argument as typed; "" when none.
  std::string Error;
};

ParsedLine ParseArguments(std::span<const CommandRow> Table, int argc, const char* const* argv);
