// grades: the terminal program, and the commands beside it. Everything but the terminal
// lives in RunGrades; the commands in src/cli.
#include <cstdio>
#include <cstring>
#include <new>

#include "app/grades_app.h"
#include "cli/command_line.h"
#include "core/fatal_exit.h"
#include "core/program_end.h"
#include "platform/file_io.h"
#include "platform/terminal.h"

int main(int argc, char** argv) {
  // The commands read through the same file seam as the screens.
  SetFileOps(PosixFileOps());
  // A command runs and ends here; without one (the data file's path set from -f or
  // GRADES_FILE), the screens.
  if (int status = RunCommandLine(argc, argv, stdout, stderr); status != RunTheScreens)
    return status;
  // Checked before the data file is touched: without a terminal there is nothing to show.
  if (!StdinStdoutAreTty()) {
    std::fprintf(stderr, "grades: needs a terminal (standard input and output must be a tty)\n");
    return 1;
  }
  InstallTerminationSignals();
  int code;
  try {
    ConsoleBackend* terminal = OpenTerminal(TerminalOptions{});
    if (terminal == nullptr) {
      std::fprintf(stderr, "grades: cannot start the terminal (is TERM set?)\n");
      return 1;
    }
    code = RunGrades(*terminal);
  } catch (const ProgramEnd& end) {
    code = end.Code;
  } catch (const std::bad_alloc&) {
    code = CodeOutOfMemory;  // while the terminal was being opened
  } catch (...) {
    // Nothing else is thrown; should it be, the terminal is still given back.
    code = 1;
  }
  CloseTerminal();
  // The alternate screen is gone by now, so the message is repeated where it stays.
  if (CodeHasMessage(code)) std::fprintf(stderr, "%s\n", FatalMessage(code).c_str());
  return code & 0xFF;
}
