#pragma once
// What a fatal signal must not leave undone. A module that leaves something behind while
// it works (a temporary file half written) registers one clean-up here; the platform's
// signal handlers run them all before the process ends. The platform knows nothing of the
// modules, only this list. Clean-ups and everything here are async-signal-safe.

using SignalCleanup = void (*)();

// Adds fn once (a second registration of the same fn does nothing). At most
// MaxSignalCleanups; the program registers far fewer.
inline constexpr int MaxSignalCleanups = 8;
void RegisterSignalCleanup(SignalCleanup fn);
// Runs every registered clean-up, each at most once per call.
void RunSignalCleanups();

// Around a step that makes something and records it for its clean-up (a file created and
// its name noted): every signal that can be blocked waits until the step is whole, so a
// clean-up never misses what was just made. Calls do not nest.
void HoldSignals();
void ReleaseSignals();

// While the program writes a file of its own (a save, an export, a rescue copy): a write
// past the file-size limit must then fail with EFBIG and end as every failed write ends,
// so SIGXFSZ is not to end the program. Calls nest.
void BeginFileWrite();
void EndFileWrite();
bool FileWriteInProgress();
