#pragma once
// The rows of the command table: a command with its options, one row each. The parser, the
// help, the usage lines and the shell completions are all made from a table of these rows
// (commands/command_table), which is passed in, so adding an option is adding one row (and
// the field its Update fills in CommandArgs).
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_args.h"
#include "cli/command_io.h"

enum class OptionKind {
  Flag,                // --classes
  Value,               // --format json (given twice, the last one counts)
  Repeated,            // --add 3:A, as often as wanted, in the order typed
  Positional,          // GPA
  OptionalPositional,  // [FILE]
};

// Fills in the option's field of CommandArgs from its value as typed ("" for a flag). False
// with the reason, which names the option as typed.
using OptionUpdate = bool (*)(CommandArgs& Args, std::string_view Value, std::string& Reason);

struct OptionRow {
  const char* Long = "";  // "--classes"; for a positional the name its help shows
  char Short = 0;         // 'o' for -o
  OptionKind Kind = OptionKind::Flag;
  const char* ValueName = "";  // the value in the usage ("N", "FILE|-"); "" for a flag
  const char* Help = "";
  std::vector<std::string> Choices = {};  // the only values taken, when not empty
  // Values completion offers beside a file's name or the commands', not the only ones taken.
  std::vector<std::string> Offers = {};
  bool Required = false;           // a Value that must be given
  bool CompletesFiles = false;     // the value is a file name
  bool CompletesCommands = false;  // the value is a command's name
  // A Repeated option that may take a word before its value ("--grade 'FALL 2022'
  // CS:101=B"): when the word after the first does not begin with '-', the two go to Update
  // joined by a NUL byte, which no argument can hold. Only for a command without operands,
  // where a bare word can belong to nothing else.
  bool LeadingWord = false;
  OptionUpdate Update = nullptr;
};

// How a command meets the data file, settled from its options before it runs.
enum class ListStart {
  None,         // the command does not use the data file
  Read,         // the list as the file holds it, read-only
  ReadToWrite,  // the same, a file not there yet read as the empty list
  Empty,        // the empty list, the file not read
};
struct FileUse {
  ListStart Start;
  bool Lock;  // the command writes the file: it holds the writer lock for its run
};

// Which of a student's rules a command follows.
enum class RuleUse {
  None,
  All,      // every rule, from the options and the configuration
  Filters,  // the filters typed (--semester, --from, --to, --section) and the term order
};

// Whether a run's output is text for a person, which takes the locale's characters, or a
// file format (CSV, JSON, SVG), which stays UTF-8. The rows' usual answer: text unless
// --format names a file format.
bool FormIsText(const CommandArgs& Args);

struct CommandRow {
  const char* Name = "";
  const char* Help = "";
  std::vector<OptionRow> Options = {};
  FileUse (*Uses)(const CommandArgs& Args) = nullptr;
  // Checks what no single option can (two options that do not go together) and settles
  // what one option implies for another; may be null.
  bool (*Check)(CommandArgs& Args, std::string& Reason) = nullptr;
  RuleUse Rules = RuleUse::None;
  // Checks the options against the rules once they are settled, before the data file is
  // read (a grade the scale does not know); may be null.
  bool (*CheckRules)(const CommandArgs& Args, std::string& Reason) = nullptr;
  // Runs on the list as Uses asked for it; the output is checked after it.
  int (*Run)(const CommandArgs& Args, CommandIo& Io) = nullptr;
  bool (*WritesText)(const CommandArgs& Args) = FormIsText;
  // What a writer leaves undone when its run fails with an exception ("nothing imported").
  const char* Undone = "";
  // The status when the data file cannot be read; check's 2 tells it from "found something".
  int Unreadable = ExitData;
  // The help's last lines: what the exit statuses mean, and notes (may be null).
  const char* Exits = "Exit status: 0 done, 1 the data file or its data cannot be used, 2 usage.";
  std::string (*Notes)() = nullptr;
};
