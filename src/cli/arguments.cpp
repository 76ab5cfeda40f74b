// The argument parsing of every command, in one place (the parser's header is heavy). A
// command is registered here by one entry of Commands: its name, help, usage line, options
// and the function in its own file that runs it.
#include <CLI/CLI.hpp>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/command_line.h"
#include "cli/locale_streams.h"
#include "store/course_file.h"

// The commands, each in its own file.
int RunReport(const CommandArgs& Args, CommandIo& Io);
int RunWhatIf(const CommandArgs& Args, CommandIo& Io);
int RunTarget(const CommandArgs& Args, CommandIo& Io);
int RunCheck(const CommandArgs& Args, CommandIo& Io);
int RunExport(const CommandArgs& Args, CommandIo& Io);
int RunImport(const CommandArgs& Args, CommandIo& Io);

namespace {

constexpr const char* Version = "grades " GRADES_VERSION;
constexpr const char* MainUsage = "usage: grades [-f FILE] [COMMAND [OPTIONS]]";

enum class Kind { Flag, Value, Values, Positional, OptionalPositional };

struct OptionEntry {
  const char* Name;  // "--classes", or a positional's name
  Kind What;
  const char* Help;
  const char* ValueName = "";
  std::vector<std::string> Choices = {};
};

struct CommandEntry {
  const char* Name;
  const char* Help;
  const char* Usage;
  int (*Run)(const CommandArgs&, CommandIo&);
  std::vector<OptionEntry> Options;
};

const std::vector<std::string> TextCsvJson = {"text", "csv", "json"};
const std::vector<std::string> TextJson = {"text", "json"};
const std::vector<std::string> CsvJson = {"csv", "json"};

const CommandEntry Commands[] = {
    {"report",
     "Credits and GPA per semester, cumulative, and the G screen's total.",
     "usage: grades [-f FILE] report [--classes] [--ascii] [--format text|csv|json]",
     RunReport,
     {{"--classes", Kind::Flag, "Each class under its semester, with its grade points"},
      {"--ascii", Kind::Flag, "Bars of plain # even where the locale is UTF-8"},
      {"--format", Kind::Value, "Output form (default text)", "FORMAT", TextCsvJson}}},
    {"whatif",
     "Total credits and GPA before and after changes that are never saved.",
     "usage: grades [-f FILE] whatif [--add CREDITS:GRADE]... [--grade SECTION:NUMBER=GRADE]... "
     "[--drop SECTION:NUMBER]... [--format text|json]",
     RunWhatIf,
     {{"--add", Kind::Values, "Add a class of CREDITS (0-9) with GRADE at the end of the list",
       "CREDITS:GRADE"},
      {"--grade", Kind::Values, "Give the class of SECTION and course NUMBER another grade",
       "SECTION:NUMBER=GRADE"},
      {"--drop", Kind::Values, "Leave out the class of SECTION and course NUMBER",
       "SECTION:NUMBER"},
      {"--format", Kind::Value, "Output form (default text)", "FORMAT", TextJson}}},
    {"target",
     "The average needed over N more credits for the G screen to show at least GPA.",
     "usage: grades [-f FILE] target GPA --credits N [--format text|json]",
     RunTarget,
     {{"GPA", Kind::Positional, "The GPA to reach, 0 to 4 with at most two decimals"},
      {"--credits", Kind::Value, "The credits still to be taken (a positive integer)", "N"},
      {"--format", Kind::Value, "Output form (default text)", "FORMAT", TextJson}}},
    {"check",
     "Every class the G screen does not count or the screens cannot reach, and why.",
     "usage: grades [-f FILE] check [--format text|json]",
     RunCheck,
     {{"--format", Kind::Value, "Output form (default text)", "FORMAT", TextJson}}},
    {"export",
     "Every class with every field, as CSV or JSON, for spreadsheets and for import.",
     "usage: grades [-f FILE] export [--format csv|json] [--excel] [-o FILE]",
     RunExport,
     {{"--format", Kind::Value, "Output form (default csv)", "FORMAT", CsvJson},
      {"--excel", Kind::Flag, "CSV for spreadsheets: byte order mark, CRLF, formulas made inert"},
      {"-o,--output", Kind::Value, "Write FILE (replaced whole or not at all), not stdout",
       "FILE"}}},
    {"import",
     "Classes from CSV or JSON as export writes them, checked before anything is saved.",
     "usage: grades [-f FILE] import [FILE|-] [--format csv|json] [--replace] [--dry-run]",
     RunImport,
     {{"FILE", Kind::OptionalPositional, "The CSV or JSON to read (default -, standard input)"},
      {"--format", Kind::Value, "Input form (default: json for a .json FILE, else csv)", "FORMAT",
       CsvJson},
      {"--replace", Kind::Flag, "Put the classes in place of the list instead of after it"},
      {"--dry-run", Kind::Flag, "Check and show what would be added; write nothing"}}},
};

// Whether a command's output is text for a person, which takes the locale's characters,
// rather than a file format (CSV, JSON, SVG), which stays UTF-8. Import's --format names
// its input: what it writes is text.
bool WritesText(const std::string& Command, const CommandArgs& Args) {
  if (Command == "export") return false;
  return Command == "import" || Args.Get("--format", "text") == "text";
}

void Write(std::FILE* out, const std::string& text) {
  Put(out, text);
  std::fflush(out);
}

// The values of a command in the order typed.
CommandArgs Collect(const CLI::App& sub) {
  CommandArgs args;
  std::vector<std::pair<const CLI::Option*, size_t>> used;
  for (const CLI::Option* opt : sub.parse_order()) {
    size_t* n = nullptr;
    for (auto& u : used)
      if (u.first == opt) n = &u.second;
    if (n == nullptr) {
      used.emplace_back(opt, 0);
      n = &used.back().second;
    }
    std::string name = opt->get_name();
    std::string value;
    if (opt->get_expected_min() > 0 && *n < opt->results().size()) value = opt->results()[*n];
    ++*n;
    args.Values.emplace_back(name, value);
  }
  return args;
}

}  // namespace

int RunCommandLine(int argc, const char* const* argv, std::FILE* Out, std::FILE* Err) {
  LocaleStreams streams(Out, Err);
  Err = streams.Err;
  std::string file;
  if (const char* env = std::getenv("GRADES_FILE"); env != nullptr) file = env;

  CLI::App app{
      "grades: a student's classes semester by semester, with credits and GPA. "
      "Without a command, the full-screen program.",
      "grades"};
  app.set_version_flag("--version", Version);
  app.add_option("-f,--file", file, "The data file (else GRADES_FILE, else GRDBK2 here)")
      ->type_name("FILE");
  app.require_subcommand(0, 1);
  app.fallthrough();
  app.footer(
      "Exit status: 0 done, 1 the file or its data cannot be used (check: found "
      "something), 2 usage.");

  std::vector<CLI::App*> subs;
  for (const CommandEntry& entry : Commands) {
    CLI::App* sub = app.add_subcommand(entry.Name, entry.Help);
    sub->fallthrough();
    for (const OptionEntry& o : entry.Options) {
      CLI::Option* opt = nullptr;
      switch (o.What) {
        case Kind::Flag:
          opt = sub->add_flag(o.Name, o.Help);
          break;
        case Kind::Value:
          opt = sub->add_option(o.Name, o.Help)->expected(1)->type_name(o.ValueName);
          break;
        case Kind::Values:
          opt = sub->add_option(o.Name, o.Help)
                    ->expected(1)
                    ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
                    ->type_name(o.ValueName);
          break;
        case Kind::Positional:
          opt = sub->add_option(o.Name, o.Help)->required()->expected(1);
          break;
        case Kind::OptionalPositional:
          opt = sub->add_option(o.Name, o.Help)->expected(1);
          break;
      }
      if (!o.Choices.empty()) opt->check(CLI::IsMember(o.Choices));
    }
    subs.push_back(sub);
  }
  CLI::App* help = app.add_subcommand("help", "The help of a command: grades help COMMAND");
  std::string helpFor;
  help->add_option("COMMAND", helpFor, "The command");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    std::ostringstream out, err;
    if (e.get_exit_code() == 0) {
      app.exit(e, out, err);
      Write(Out, out.str());
      return ExitOk;
    }
    const char* usage = MainUsage;
    for (size_t i = 0; i < subs.size(); ++i)
      if (subs[i]->parsed()) usage = Commands[i].Usage;
    Write(Err, std::string("grades: ") + e.what() + "\n" + usage + "\n");
    return ExitUsage;
  }
  SetCourseFilePath(file.empty() ? nullptr : file.c_str());

  if (help->parsed()) {
    if (helpFor.empty()) {
      Write(Out, app.help());
      return ExitOk;
    }
    for (CLI::App* sub : subs)
      if (sub->get_name() == helpFor) {
        Write(Out, sub->help());
        return ExitOk;
      }
    Write(Err, "grades: no command '" + helpFor + "'\n" + MainUsage + "\n");
    return ExitUsage;
  }
  for (size_t i = 0; i < subs.size(); ++i) {
    if (!subs[i]->parsed()) continue;
    const CommandArgs args = Collect(*subs[i]);
    CommandIo io{WritesText(Commands[i].Name, args) ? streams.TextOut() : Out, Err,
                 Commands[i].Usage, streams.Utf8};
    return Commands[i].Run(args, io);
  }
  return RunTheScreens;
}
