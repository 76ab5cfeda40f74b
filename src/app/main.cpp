// grades: the terminal program, and the commands beside it. Everything but the terminal
// lives in RunGrades; the commands in src/cli.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "app/grades_app.h"
#include "base/escaped_text.h"
#include "base/program_end.h"
#include "base/system_calls.h"
#include "cli/command_line.h"
#include "cli/rules_config.h"
#include "commands/command_table.h"
#include "platform/posix_calls.h"
#include "platform/signals.h"
#include "platform/terminal.h"
#include "runtime/fatal_exit.h"
#include "store/course_file.h"
#include "store/rescue_copy.h"

namespace {

bool SameTerminal(int a, int b) {
  struct stat sa {
  }, sb{};
  return isatty(a) && isatty(b) && fstat(a, &sa) == 0 && fstat(b, &sb) == 0 &&
         sa.st_rdev == sb.st_rdev;
}

// What the end says stays in the terminal's normal screen (written once the terminal is
// given back), and goes to standard error as well when that is somewhere else.
void ReportEnd(int code, const std::string& rescue) {
  std::string text;
  if (CodeHasMessage(code)) text += FatalMessage(code) + "\n";
  if (!rescue.empty()) text += rescue + "\n";
  if (text.empty()) return;
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
  if (!SameTerminal(STDOUT_FILENO, STDERR_FILENO)) std::fputs(text.c_str(), stderr);
}

// One writer per data file, settled before the terminal or the file is touched. A file
// that cannot be opened ends as a failed load ends; a lock that cannot be had refuses.
// Returns -1 when the lock is held, else the exit status.
int TakeTheLock() {
  const LockResult lock = LockCourseFile();
  if (lock.State == LockState::Held) return -1;
  ReleaseCourseFile();
  if (lock.State == LockState::FileError) {
    ReportEnd(lock.Error, "");
    return lock.Error & 0xFF;
  }
  std::fprintf(stderr, "%s\n", CourseFileLockMessage(lock).c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // The commands read through the same file seam as the screens.
  SetSystemCalls(PosixSystemCalls());
  // Whatever ends a command removes what it leaves half written.
  InstallCommandSignals();
  // A command runs and ends here; without one (the data file's path set from -f or
  // GRADES_FILE), the screens.
  const CommandLineResult cli = RunCommandLine(CommandTable(), argc, argv, stdout, stderr);
  if (cli.Next == CommandLineResult::Then::Exit) return cli.Status;
  // Checked before the data file is touched: without a terminal there is nothing to show.
  if (!StdinStdoutAreTty()) {
    std::fprintf(stderr, "grades: needs a terminal (standard input and output must be a tty)\n");
    return 1;
  }
  // The screens' manners and the G screen's rules, from the rules' configuration: a fault
  // in it refuses before anything is touched, as it does for a command.
  ConfigRules config;
  std::string configError;
  if (!ReadConfig(FindConfig(cli.Config), config, configError)) {
    std::fprintf(stderr, "grades: %s\n", EscapeControls(configError).c_str());
    return 2;
  }
  const ScreenChoices choices{config.Screens, config.Rule};
  InstallTerminationSignals();
  if (int refused = TakeTheLock(); refused >= 0) return refused;
  int code;
  try {
    TerminalOptions options;
    options.KeyForEveryCharacter = choices.Manners.AccentedLetters;
    ConsoleBackend* terminal = OpenTerminal(options);
    if (terminal == nullptr) {
      const char* term = std::getenv("TERM");
      std::fprintf(stderr,
                   "grades: the terminal type \"%s\" is unknown or cannot place the cursor; "
                   "the screens need one that can\n",
                   EscapeControls(term != nullptr ? term : "", MessageValueChars).c_str());
      ReleaseCourseFile();
      return 1;
    }
    code = RunGrades(*terminal, PosixSystemCalls(), choices);
  } catch (const ProgramEnd& end) {
    code = end.Code;
  } catch (const std::bad_alloc&) {
    code = CodeOutOfMemory;  // while the terminal was being opened
  } catch (...) {
    // Nothing else is thrown; should it be, the terminal is still given back.
    code = 1;
  }
  ReleaseCourseFile();
  CloseTerminal();
  // Why a save failed, when the code alone does not say it, then where the classes are.
  std::string said = RescueEndMessage();
  if (code != 0 && !SaveFailureWords().empty())
    said = "grades: " + EscapeControls(CourseFilePath()) + " was not saved: " + SaveFailureWords() +
           (said.empty() ? "" : "\n" + said);
  ReportEnd(code, said);
  return code & 0xFF;
}
