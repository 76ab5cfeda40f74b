#pragma once
// The Nth-call sweep, SQLite's way: a writer run once undisturbed to count its file calls,
// then again for every N with the Nth call failing (EIO), once (a transient fault) and
// from the Nth call on (a persistent one). Each run is in a fresh directory; it must give
// back every descriptor, and Check then holds it to what it may leave.

struct FaultSweep {
  const char* What;
  void (*SetUp)();          // lays the files, in the fresh current directory
  int (*Run)();             // runs the writer through FaultySystemCalls(); its code
  void (*Check)(int code);  // the code and the files after a run
  int Clean = 0;            // the code of the undisturbed run
};

void SweepEveryCall(const FaultSweep& sweep);
