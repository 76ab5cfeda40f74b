/*
 * Holds a fixed table of clean-ups, one saved signal mask and a count of writes under way, all in
 * static storage, so a handler can use them without allocating or locking.
 */
#include "base/signal_cleanups.h"

#include <signal.h>

#include <csignal>

namespace {

// Filled before any signal can need it; read by handlers.
SignalCleanup g_Cleanups[MaxSignalCleanups] = {};
volatile std::sig_atomic_t g_Count = 0;
volatile std::sig_atomic_t g_Writing = 0;
// One slot only: a second hold before the release would save the fully blocked mask over the
// caller's.
sigset_t g_Before;

}  // namespace

void RegisterSignalCleanup(SignalCleanup fn) {
  for (int i = 0; i < g_Count; ++i)
    if (g_Cleanups[i] == fn) return;
  if (g_Count >= MaxSignalCleanups) return;
  g_Cleanups[g_Count] = fn;
  g_Count = g_Count + 1;  // published after the slot is written
}

void RunSignalCleanups() {
  const int n = g_Count;
  for (int i = 0; i < n; ++i) g_Cleanups[i]();
}

void HoldSignals() {
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &g_Before);
}

void ReleaseSignals() {
  sigprocmask(SIG_SETMASK, &g_Before, nullptr);
}

void BeginFileWrite() {
  g_Writing = g_Writing + 1;
}

void EndFileWrite() {
  if (g_Writing > 0) g_Writing = g_Writing - 1;
}

bool FileWriteInProgress() {
  return g_Writing > 0;
}
