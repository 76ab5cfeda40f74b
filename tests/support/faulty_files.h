#pragma once
// File operations that fail on demand: the system's calls, except that the Nth call of
// one operation fails with a chosen errno, or (reads and writes) moves fewer bytes.
#include "core/file_ops.h"

enum class FileOp { Open, Read, Write, Fstat, Stat, Fsync, Fchmod, Ftruncate, Rename, Unlink, Close };

struct FileFault {
  FileOp Op;
  int Nth = 1;       // 1 = the first call of Op
  int Errno = 0;     // the call fails with this errno (when not a short transfer)
  bool Short = false;  // a read or write moves half the bytes asked for, then fails with Errno
};

// The table to hand to RunGrades; Arm sets the fault (and resets the call counts).
const FileOps& FaultyFileOps();
void ArmFileFault(const FileFault& fault);
void DisarmFileFault();
int FileOpCalls(FileOp op);  // calls of op since the last Arm
