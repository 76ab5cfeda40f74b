// The command line: the arguments parsed by the command table's rows, then, in one place for
// every command, the data file locked and read as the command's row asks, the command run,
// and its output checked.
#include "cli/command_line.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdlib>
#include <new>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/escaped_text.h"
#include "base/program_end.h"
#include "cli/command_table.h"
#include "cli/failure_words.h"
#include "cli/locale_streams.h"
#include "cli/record_read.h"
#include "cli/rules_config.h"
#include "domain/course_list.h"
#include "store/course_file.h"

namespace {

constexpr const char* Version = "grades " GRADES_VERSION;

// Whether a command's output is text for a person, which takes the locale's characters,
// rather than a file format (CSV, JSON, SVG), which stays UTF-8. Import's --format names
// its input: what it writes is text.
bool WritesText(const CommandRow& Command, const CommandArgs& Args) {
  const std::string_view name = Command.Name;
  if (name == "export") return false;
  return name == "import" || !Args.Form || *Args.Form == OutputForm::Text;
}

void Write(std::FILE* out, const std::string& text) {
  Put(out, text);
  std::fflush(out);
}

// Help or the version on Out: ExitOk, or ExitData after a message when it could not be
// written (a full disk, a closed pipe).
CommandLineResult WriteHelp(std::FILE* out, std::FILE* err, const std::string& text) {
  Put(out, text);
  if (std::fflush(out) == 0 && !std::ferror(out)) return {CommandLineResult::Then::Exit, ExitOk};
  const int e = errno != 0 ? errno : EIO;
  Write(err, std::string("grades: cannot write the help: ") + std::strerror(e) + "\n");
  return {CommandLineResult::Then::Exit, ExitData};
}

CommandLineResult Exit(int status) {
  return {CommandLineResult::Then::Exit, status};
}

struct Registered {
  const CLI::Option* Option;
  const OptionRow* Row;
};

void Register(CLI::App& sub, const CommandRow& command, std::vector<Registered>& options) {
  for (const OptionRow& o : command.Options) {
    const std::string name =
        o.Short != 0 ? std::string("-") + o.Short + "," + o.Long : std::string(o.Long);
    CLI::Option* opt = nullptr;
    switch (o.Kind) {
      case OptionKind::Flag:
        opt = sub.add_flag(name, o.Help);
        break;
      case OptionKind::Value:
        opt = sub.add_option(name, o.Help)->expected(1)->type_name(o.ValueName);
        break;
      case OptionKind::Repeated:
        opt = sub.add_option(name, o.Help)
                  ->expected(1)
                  ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
                  ->type_name(o.ValueName);
        break;
      case OptionKind::Positional:
        opt = sub.add_option(name, o.Help)->required()->expected(1);
        break;
      case OptionKind::OptionalPositional:
        opt = sub.add_option(name, o.Help)->expected(1);
        break;
    }
    if (!o.Choices.empty()) opt->check(CLI::IsMember(o.Choices));
    options.push_back({opt, &o});
  }
}

// The values of a command handed to its rows in the order typed. False after a usage error.
bool Fill(const CLI::App& sub, const std::vector<Registered>& options, CommandArgs& args,
          std::string& reason) {
  std::vector<std::pair<const CLI::Option*, size_t>> used;
  for (const CLI::Option* opt : sub.parse_order()) {
    size_t* n = nullptr;
    for (auto& u : used)
      if (u.first == opt) n = &u.second;
    if (n == nullptr) {
      used.emplace_back(opt, 0);
      n = &used.back().second;
    }
    std::string value;
    if (opt->get_expected_min() > 0 && *n < opt->results().size()) value = opt->results()[*n];
    ++*n;
    for (const Registered& r : options)
      if (r.Option == opt && !r.Row->Update(args, value, reason)) return false;
  }
  for (const Registered& r : options)
    if (r.Row->Required && r.Option->count() == 0) {
      reason = std::string(r.Row->Long) + " " + r.Row->ValueName + " is required";
      return false;
    }
  return true;
}

int LockedRun(const CommandRow& command, const CommandArgs& args, CommandIo& io) {
  switch (command.Uses(args).Start) {
    case ListStart::Read:
      if (!ReadCourseList(io)) return ExitData;
      break;
    case ListStart::ReadToWrite:
      if (!ReadCourseList(io, Wording::Writer)) return ExitData;
      break;
    case ListStart::Empty:
      CreatePlaceholderHead();
      break;
  }
  return command.Run(args, io);
}

// The data file locked and read as the row asks, the command run, its output checked. A
// failed output makes a run a failure unless the file has been saved by then.
int RunCommand(const CommandRow& command, const CommandArgs& args, CommandIo& io) {
  int status;
  if (!command.Uses(args).Lock) {
    status = LockedRun(command, args, io);
  } else {
    // On the data file itself, which must be a regular file (an absent one is made).
    const LockResult lock = LockCourseFile();
    if (lock.State != LockState::Held) {
      ReleaseCourseFile();
      if (lock.State == LockState::FileError)
        return DataError(io, FileName() + ": " + FailureWords(lock.Error, Wording::Writer) + "; " +
                                 command.Undone);
      Put(io.Err, CourseFileLockMessage(lock) + "\n");
      return ExitData;
    }
    try {
      status = LockedRun(command, args, io);
    } catch (const std::bad_alloc&) {
      status = DataError(io, std::string("not enough memory; ") + command.Undone);
    } catch (const ProgramEnd& end) {
      status = DataError(
          io, std::string(command.Undone) + ": " + FailureWords(end.Code, Wording::Writer));
    }
    ReleaseCourseFile();
  }
  if (!OutputWritten(io) && !io.Saved && status == ExitOk) status = ExitData;
  return status;
}

}  // namespace

CommandLineResult RunCommandLine(int argc, const char* const* argv, std::FILE* Out,
                                 std::FILE* Err) {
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

  const std::span<const CommandRow> table = CommandTable();
  std::vector<CLI::App*> subs;
  std::vector<std::vector<Registered>> options(table.size());
  for (size_t i = 0; i < table.size(); ++i) {
    CLI::App* sub = app.add_subcommand(table[i].Name, table[i].Help);
    sub->fallthrough();
    Register(*sub, table[i], options[i]);
    subs.push_back(sub);
  }
  CLI::App* help =
      app.add_subcommand("help", "The help of a command: grades help COMMAND (or rules)");
  std::string helpFor;
  help->add_option("COMMAND", helpFor, "The command");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    std::ostringstream out, err;
    if (e.get_exit_code() == 0) {
      app.exit(e, out, err);
      return WriteHelp(Out, Err, out.str());
    }
    std::string usage = MainUsage;
    for (size_t i = 0; i < subs.size(); ++i)
      if (subs[i]->parsed()) usage = UsageLine(table[i]);
    Write(Err, "grades: " + EscapeControls(e.what()) + "\n" + usage + "\n");
    return Exit(ExitUsage);
  }
  SetCourseFilePath(file.empty() ? nullptr : file.c_str());

  if (help->parsed()) {
    if (helpFor.empty()) return WriteHelp(Out, Err, app.help());
    if (helpFor == "rules") return WriteHelp(Out, Err, RulesHelpText());
    for (CLI::App* sub : subs)
      if (sub->get_name() == helpFor) return WriteHelp(Out, Err, sub->help());
    Write(Err, "grades: no command '" + EscapeControls(helpFor) + "'\n" + MainUsage + "\n");
    return Exit(ExitUsage);
  }
  for (size_t i = 0; i < subs.size(); ++i) {
    if (!subs[i]->parsed()) continue;
    CommandIo io{Out, Err, UsageLine(table[i]), streams.Utf8};
    CommandArgs args;
    std::string reason;
    if (!Fill(*subs[i], options[i], args, reason) ||
        (table[i].Check != nullptr && !table[i].Check(args, reason)))
      return Exit(UsageError(io, reason));
    // The rules are settled, and the options checked against them, before anything runs.
    const RuleUse rules = table[i].Rules;
    if (rules != RuleUse::None &&
        (!ResolveRules(args.RulesTyped, rules == RuleUse::Filters, args.Rule, reason) ||
         (table[i].CheckRules != nullptr && !table[i].CheckRules(args, reason))))
      return Exit(UsageError(io, reason));
    if (WritesText(table[i], args)) io.Out = streams.TextOut();
    return Exit(RunCommand(table[i], args, io));
  }
  return {CommandLineResult::Then::RunTheScreens, 0};
}
