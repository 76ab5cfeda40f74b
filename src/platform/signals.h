#pragma once
// The program's signals. A signal that the parent left ignored stays ignored (SIGHUP
// under nohup, SIGXFSZ under a shell that ignores it); every other one is taken thus:
//
// - The screens (InstallTerminationSignals): SIGHUP, SIGTERM and SIGINT only set a flag,
//   which every blocking wait of the terminal notices within about 100 ms and ends the
//   run with ProgramEnd{CodeSignal}. SIGPIPE is ignored, so that a vanished output shows
//   as a failed write.
// - The commands (InstallCommandSignals): SIGHUP, SIGTERM, SIGINT and SIGPIPE end the
//   command at once, as below; SIGXFSZ is ignored, so that a write past the file-size
//   limit fails with EFBIG and is reported.
// - Both: every other signal whose default action ends the process (the crashes SEGV,
//   BUS, FPE, ILL, ABRT, TRAP, SYS among them) gives the terminal back when one is open,
//   runs the clean-ups registered in base/signal_cleanups (a save's temporary file goes),
//   once, and is raised again with its default action, so the status tells which signal
//   it was and a core dump still happens. SIGXFSZ in the
//   screens is such a signal, except while a file of the program's is written: that
//   write then fails with EFBIG, and the save ends as every failed save ends.

void InstallTerminationSignals();
void InstallCommandSignals();
// A flag signal came (the screens).
bool TerminationRequested();
// Every signal as it was before the first Install, and the flag cleared (for tests).
void ResetTerminationSignals();

// The terminal's rescue, for the signals that end the process at once (no ncurses call
// may be made there). RememberTerminalModes takes the modes of the terminal on fd as they
// are before the program changes them; RememberTerminalRestore the bytes that leave the
// program's screen (plain colours, the cursor shown, the normal screen). Forget: the
// terminal has been given back by the ordinary way.
void RememberTerminalModes(int fd);
void RememberTerminalRestore(const char* bytes, unsigned long length);
void ForgetTerminalModes();
