// A new file beside another: what a fatal signal finds the moment it has been made.
#include "store/fresh_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/signal_cleanups.h"
#include "base/system_calls.h"
#include "platform/posix_calls.h"
#include "support/faulty_files.h"
#include "support/fixture.h"

namespace {

int g_Signals = 0;
std::vector<std::string> g_LeftAtSignal;

// A fatal signal's handler, as the platform's: the clean-ups, then (here) a look at what
// they left beside the file.
void OnSignal(int) {
  ++g_Signals;
  RunSignalCleanups();
  g_LeftAtSignal.clear();
  for (const std::string& name : DirectoryNames())
    if (name.rfind(".GRDBK2.", 0) == 0) g_LeftAtSignal.push_back(name);
}

void SignalOnCreate(FileOp, const char*) {
  raise(SIGUSR1);
}

}  // namespace

// The signal comes the moment the temporary exists: it is then already noted for its
// clean-up (or waits until it is), so nothing is left beside the data file.
TEST(FreshFile, ASignalTheMomentTheTemporaryIsMadeLeavesNothingBehind) {
  TempDir dir;
  SetSystemCalls(FaultySystemCalls());
  DisarmFileFault();
  struct sigaction handler {
  }, before{};
  handler.sa_handler = OnSignal;
  sigemptyset(&handler.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR1, &handler, &before), 0);
  g_Signals = 0;
  SetFileCreatedHook(SignalOnCreate);

  const int dirFd = open(".", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(dirFd, 0);
  FileReplacement r;
  const bool begun = BeginReplacement(r, dirFd, "GRDBK2");
  SetFileCreatedHook(nullptr);
  sigaction(SIGUSR1, &before, nullptr);
  if (begun) AbandonReplacement(r);
  close(dirFd);
  SetSystemCalls(PosixSystemCalls());

  ASSERT_TRUE(begun);
  EXPECT_EQ(g_Signals, 1);
  EXPECT_TRUE(g_LeftAtSignal.empty()) << g_LeftAtSignal.front();
  EXPECT_TRUE(DirectoryNames().empty());
}
