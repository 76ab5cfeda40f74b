#include "platform/signals.h"

#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <iterator>

#include "base/signal_cleanups.h"

namespace {

volatile std::sig_atomic_t g_Signalled = 0;
volatile std::sig_atomic_t g_Ending = 0;

// What each signal did before the program first took it.
struct sigaction g_Before[NSIG];
bool g_Taken[NSIG] = {};

// The signals whose default action ends the process. SIGKILL and SIGSTOP cannot be
// taken; the real-time ones are added at run time.
constexpr int DefaultFatal[] = {
    SIGHUP,    SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
    SIGFPE,    SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
    SIGXCPU,   SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// The terminal's rescue.
volatile std::sig_atomic_t g_TtyFd = -1;
struct termios g_TtyModes;
char g_TtyRestore[256];
size_t g_TtyRestoreLength = 0;

// A handler that runs on a blown stack has a stack of its own.
alignas(16) char g_AltStack[64 * 1024];

void GiveTerminalBack() {
  const int fd = g_TtyFd;
  if (fd < 0) return;
  g_TtyFd = -1;
  (void)!write(fd, g_TtyRestore, g_TtyRestoreLength);
  tcsetattr(fd, TCSANOW, &g_TtyModes);
}

extern "C" void OnFlagSignal(int) {
  g_Signalled = 1;
}

extern "C" void OnFatalSignal(int sig) {
  // Once: a second signal meanwhile is blocked, a fault in here ends the process as is.
  if (!g_Ending) {
    g_Ending = 1;
    GiveTerminalBack();
    RunSignalCleanups();
  }
  // Blocked until this handler returns, then taken with the default action.
  struct sigaction dfl = {};
  sigemptyset(&dfl.sa_mask);
  dfl.sa_handler = SIG_DFL;
  sigaction(sig, &dfl, nullptr);
  raise(sig);
}

extern "C" void OnFileSizeSignal(int sig) {
  if (FileWriteInProgress()) return;  // the write that went past the limit fails: EFBIG
  OnFatalSignal(sig);
}

enum class Take { Flag, Fatal, FileSize, Ignore };

// Takes sig as told, unless the parent left it ignored.
void TakeSignal(int sig, Take how) {
  if (sig <= 0 || sig >= NSIG) return;
  if (!g_Taken[sig]) {
    if (sigaction(sig, nullptr, &g_Before[sig]) != 0) return;
    g_Taken[sig] = true;
  }
  if (g_Before[sig].sa_handler == SIG_IGN && !(g_Before[sig].sa_flags & SA_SIGINFO)) return;
  struct sigaction sa = {};
  switch (how) {
    case Take::Flag:
      sigemptyset(&sa.sa_mask);
      sa.sa_flags = 0;  // no SA_RESTART: a blocking wait returns at once
      sa.sa_handler = OnFlagSignal;
      break;
    case Take::Fatal:
    case Take::FileSize:
      sigfillset(&sa.sa_mask);  // nothing else runs while the terminal is given back
      sa.sa_flags = SA_ONSTACK;
      sa.sa_handler = how == Take::Fatal ? OnFatalSignal : OnFileSizeSignal;
      break;
    case Take::Ignore:
      sigemptyset(&sa.sa_mask);
      sa.sa_handler = SIG_IGN;
      break;
  }
  sigaction(sig, &sa, nullptr);
}

void UseAltStack() {
  stack_t old = {};
  if (sigaltstack(nullptr, &old) == 0 && !(old.ss_flags & SS_DISABLE)) return;  // one is set
  stack_t ss = {};
  ss.ss_sp = g_AltStack;
  ss.ss_size = sizeof g_AltStack;
  sigaltstack(&ss, nullptr);
}

// Every default-fatal signal as a fatal one, but those the caller takes otherwise.
void TakeTheRest(const int* otherwise, size_t count) {
  UseAltStack();
  auto taken = [&](int sig) {
    for (size_t i = 0; i < count; ++i)
      if (otherwise[i] == sig) return true;
    return false;
  };
  for (int sig : DefaultFatal)
    if (!taken(sig)) TakeSignal(sig, Take::Fatal);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) TakeSignal(sig, Take::Fatal);
}

}  // namespace

void InstallTerminationSignals() {
  g_Ending = 0;
  for (int sig : {SIGHUP, SIGTERM, SIGINT}) TakeSignal(sig, Take::Flag);
  TakeSignal(SIGPIPE, Take::Ignore);
  TakeSignal(SIGXFSZ, Take::FileSize);
  const int own[] = {SIGHUP, SIGTERM, SIGINT, SIGPIPE, SIGXFSZ};
  TakeTheRest(own, std::size(own));
}

void InstallCommandSignals() {
  g_Ending = 0;
  TakeSignal(SIGXFSZ, Take::Ignore);
  const int own[] = {SIGXFSZ};
  TakeTheRest(own, std::size(own));
}

bool TerminationRequested() {
  return g_Signalled != 0;
}

void ResetTerminationSignals() {
  for (int sig = 1; sig < NSIG; ++sig) {
    if (!g_Taken[sig]) continue;
    sigaction(sig, &g_Before[sig], nullptr);
    g_Taken[sig] = false;
  }
  g_Signalled = 0;
  g_Ending = 0;
}

void RememberTerminalModes(int fd) {
  g_TtyFd = -1;
  g_TtyRestoreLength = 0;
  if (tcgetattr(fd, &g_TtyModes) == 0) g_TtyFd = fd;
}

void RememberTerminalRestore(const char* bytes, unsigned long length) {
  g_TtyRestoreLength = length < sizeof g_TtyRestore ? length : sizeof g_TtyRestore;
  std::memcpy(g_TtyRestore, bytes, g_TtyRestoreLength);
}

void ForgetTerminalModes() {
  g_TtyFd = -1;
}
