// The program's signals in a child process each: a signal the parent ignored stays
// ignored; every other signal that ends a process by default, crashes among them, ends a
// save by removing its temporary file and is raised again, so the status still tells
// which it was; SIGXFSZ fails a save's write instead of ending the program, yet ends it
// when it comes from outside a write.
#include "platform/signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/grades_app.h"
#include "base/signal_cleanups.h"
#include "platform/posix_calls.h"
#include "support/faulty_files.h"
#include "support/fixture.h"

namespace {

// Runs body in a child; returns its wait status.
template <typename Body>
int InChild(Body body) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

TEST(Signals, OnesIgnoredAtStartStayIgnored) {
  for (const bool screens : {true, false}) {
    for (const int sig : {SIGHUP, SIGINT, SIGTERM, SIGQUIT, SIGXFSZ, SIGUSR1}) {
      SCOPED_TRACE(std::string(screens ? "screens, " : "commands, ") + strsignal(sig));
      const int status = InChild([&] {
        signal(sig, SIG_IGN);
        screens ? InstallTerminationSignals() : InstallCommandSignals();
        raise(sig);
        return TerminationRequested() ? 1 : 0;
      });
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
          << "the signal was taken: " << status;
    }
  }
}

// The signal comes at the save's second write, in the middle of a list of some size.
int g_Signal = 0;
int g_Writes = 0;
void SignalAtSecondWrite(FileOp op, const char*) {
  if (op == FileOp::Write && ++g_Writes == 2) raise(g_Signal);
}

TEST(Signals, AnEndingSignalDuringASaveRemovesItsTemporaryAndIsRaisedAgain) {
  const std::string image = FileImage(Classes(40000));
  for (const int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGQUIT, SIGUSR2,
                        SIGPROF, SIGRTMIN}) {
    SCOPED_TRACE(strsignal(sig));
    TempDir dir;
    WriteFile("GRDBK2", image);
    const int status = InChild([&] {
      InstallTerminationSignals();
      g_Signal = sig;
      g_Writes = 0;
      SetFileCallHook(SignalAtSecondWrite);
      ScriptedConsole sc;
      sc.Keys("S");
      return RunGrades(sc, FaultySystemCalls()) & 0xFF;
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    EXPECT_TRUE(ReadFile("GRDBK2") == image) << "the data file changed";
    EXPECT_EQ(DirectoryNames(), std::vector<std::string>{"GRDBK2"}) << "a temporary was left";
  }
}

// A crash signal's handler runs the clean-ups once, even when the crash repeats in it.
TEST(Signals, TheCleanUpsRunOnce) {
  static int runs = 0;
  const int status = InChild([] {
    InstallCommandSignals();
    RegisterSignalCleanup([] {
      if (++runs > 1) _exit(3);
      raise(SIGSEGV);  // blocked here; taken once the handler is done
    });
    raise(SIGSEGV);
    return 0;
  });
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
}

// SIGXFSZ sent from outside ends the screens as the other ending signals do; during a
// write of the program's own file it only fails that write.
TEST(Signals, FileSizeSignalEndsTheProgramOnlyOutsideAWrite) {
  const int outside = InChild([] {
    InstallTerminationSignals();
    raise(SIGXFSZ);
    return 0;
  });
  EXPECT_TRUE(WIFSIGNALED(outside) && WTERMSIG(outside) == SIGXFSZ) << outside;
  const int inside = InChild([] {
    InstallTerminationSignals();
    BeginFileWrite();
    raise(SIGXFSZ);
    EndFileWrite();
    return 0;
  });
  EXPECT_TRUE(WIFEXITED(inside) && WEXITSTATUS(inside) == 0) << inside;
}

}  // namespace
