#pragma once
// File operations that fail on demand: the system's calls, except that the Nth call of
// one operation (or the Nth file call of any kind) fails with a chosen errno, or (reads
// and writes) moves fewer bytes; or, persistent, that call and every one after it.
#include "base/system_calls.h"

enum class FileOp {
  Open,
  Openat,
  Read,
  Write,
  Fstat,
  Fstatat,
  Readlinkat,
  Fsync,
  Fchmod,
  Fchown,
  Ftruncate,
  Flock,
  Renameat,
  Unlinkat,
  Mkdirat,
  Dup,
  Close,
  Any,  // counts every call
};

struct FileFault {
  FileOp Op;
  int Nth = 1;              // 1 = the first call of Op
  int Errno = 0;            // the call fails with this errno (when not a short transfer)
  bool Short = false;       // a read or write moves half the bytes asked for, then fails with Errno
  bool Persistent = false;  // the Nth call and every later one fail (a disk gone for good)
};

// The table to hand to RunGrades; Arm sets the fault (and resets the call counts).
const SystemCalls& FaultySystemCalls();
void ArmFileFault(const FileFault& fault);
void DisarmFileFault();
int FileOpCalls(FileOp op);  // calls of op since the last Arm (Any: of every operation)
// The operation of the call that failed, or Any when none did yet.
FileOp FailedFileOp();
// Whether a call of op failed since the last Arm (still told after Disarm).
bool FileOpFailed(FileOp op);
// Called before every call, with the operation and (for the *at calls) the name; tests
// use it to act at a chosen moment. Null for none.
using FileCallHook = void (*)(FileOp op, const char* name);
void SetFileCallHook(FileCallHook hook);
// Called right after an openat that made a file (O_CREAT) returns: the moment a signal
// must find the new file noted for its clean-up. Null for none.
void SetFileCreatedHook(FileCallHook hook);
