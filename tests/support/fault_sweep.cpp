/*
 * Takes the number of file calls in one undisturbed run as the bound for two rounds of failing
 * runs, each run with its own TempDir, SetUp, armed fault and Check.
 */
#include "support/fault_sweep.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <string>

#include "support/faulty_files.h"
#include "support/fixture.h"

void SweepEveryCall(const FaultSweep& sweep) {
  SCOPED_TRACE(sweep.What);
  int calls = 0;
  {
    TempDir dir;
    sweep.SetUp();
    // The run stays far below INT_MAX calls, so arming here just starts the counts from zero.
    ArmFileFault({FileOp::Any, INT_MAX, EIO});
    const int code = sweep.Run();
    // Read before disarming, which clears the counts.
    calls = FileOpCalls(FileOp::Any);
    DisarmFileFault();
    SCOPED_TRACE("undisturbed");
    ASSERT_EQ(code, sweep.Clean);
    sweep.Check(code);
  }
  ASSERT_GT(calls, 3);
  for (const bool persistent : {false, true}) {
    for (int n = 1; n <= calls; ++n) {
      SCOPED_TRACE(std::string(persistent ? "from call " : "call ") + std::to_string(n) + " of " +
                   std::to_string(calls));
      TempDir dir;
      sweep.SetUp();
      const size_t descriptors = OpenDescriptors();
      ArmFileFault({FileOp::Any, n, EIO, false, persistent});
      const int code = sweep.Run();
      DisarmFileFault();
      EXPECT_EQ(OpenDescriptors(), descriptors) << "a descriptor was left open";
      sweep.Check(code);
    }
  }
}
