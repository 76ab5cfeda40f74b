// The command line: the arguments parsed by the command table's rows, then, in one place for
// every command, the data file locked and read as the command's row asks, the command run,
// and its output checked.
#include "cli/command_line.h"

#include <cerrno>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "base/escaped_text.h"
#include "base/program_end.h"
#include "cli/arguments.h"
#include "cli/command_rows.h"
#include "cli/failure_words.h"
#include "cli/help_text.h"
#include "cli/locale_streams.h"
#include "cli/record_read.h"
#include "cli/rules_config.h"
#include "domain/course_list.h"
#include "store/course_file.h"

namespace {

constexpr const char* Version = "grades " GRADES_VERSION;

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

int LockedRun(const CommandRow& command, const CommandArgs& args, CommandIo& io) {
  switch (command.Uses(args).Start) {
    case ListStart::Read:
      if (!ReadCourseList(io)) return command.Unreadable;
      break;
    case ListStart::ReadToWrite:
      if (!ReadCourseList(io, Wording::Writer)) return command.Unreadable;
      break;
    case ListStart::Empty:
      CreatePlaceholderHead();
      break;
    case ListStart::None:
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
    // The list lay in the file's pages, and another program changed the file under them.
    if (!CourseFileReadWhole()) {
      DataError(io, FileName() +
                        ": another program changed the file while it was read; "
                        "what was written from it is not to be trusted");
      status = command.Unreadable;
    }
    // Done with the file: its descriptors go (the list stays in the pages it was read to).
    ReleaseCourseFile();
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

CommandLineResult RunCommandLine(std::span<const CommandRow> Table, int argc,
                                 const char* const* argv, std::FILE* Out, std::FILE* Err) {
  LocaleStreams streams(Out, Err);
  Err = streams.Err;
  const ParsedLine line = ParseArguments(Table, argc, argv);
  if (line.Help && (line.Error.empty() || line.Command != nullptr))
    return WriteHelp(Out, Err,
                     line.Command != nullptr ? CommandHelp(*line.Command) : ProgramHelp(Table));
  if (line.Version && line.Error.empty()) return WriteHelp(Out, Err, std::string(Version) + "\n");
  if (!line.Error.empty()) {
    Write(Err, "grades: " + EscapeControls(line.Error) + "\n" +
                   (line.Command != nullptr ? UsageText(*line.Command) : MainUsage) + "\n");
    return Exit(ExitUsage);
  }
  SetCourseFilePath(line.File.empty() ? nullptr : line.File.c_str());
  if (line.Command == nullptr) return {CommandLineResult::Then::RunTheScreens, 0, line.Config};
  CommandIo io{Out, Err, UsageText(*line.Command), streams.Utf8};
  // The rules are settled, and the options checked against them, before anything runs.
  CommandArgs args = line.Args;
  if (args.RulesTyped.Config.empty()) args.RulesTyped.Config = line.Config;
  std::string reason;
  const RuleUse rules = line.Command->Rules;
  if (rules != RuleUse::None &&
      (!ResolveRules(args.RulesTyped, rules == RuleUse::Filters, args.Rule, reason, &args.Student,
                     &args.Degree) ||
       (line.Command->CheckRules != nullptr && !line.Command->CheckRules(args, reason))))
    return Exit(UsageError(io, reason));
  if (line.Command->WritesText(args)) io.Out = streams.TextOut();
  return Exit(RunCommand(*line.Command, args, io));
}
