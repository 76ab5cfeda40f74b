#pragma once
// One writer per data file: an exclusive flock on the data file's own inode, taken on a
// read-only descriptor of it and held for the writer's whole run. There is no lock file,
// so there is nothing to plant and nothing left behind, and the lock goes with its
// holder's last descriptor however the holder ends (SIGKILL included). A save carries it
// over: the new file is locked before it is renamed into place (AdoptWriterLock), so the
// name is never without its lock. After taking a lock the descriptor is checked to be
// still the file the name names, and the lock is taken afresh when it is not.
//
// Anyone who may open the data file may lock it, reading being enough (as with SQLite's
// locks): a user who may read it can hold it up, and the refusal then names that user's
// process. A file only its owner may read cannot be held by anyone else.

#include <sys/stat.h>

enum class LockState {
  Held,
  Busy,       // another process holds the lock
  FileError,  // the data file cannot be opened, or is no regular file
  LockError,  // the file is there, but no lock can be taken on it
};

struct LockResult {
  LockState State = LockState::Held;
  int Error = 0;        // FileError, LockError: the system's error number
  long Holder = 0;      // Busy: the holder's pid, 0 when the system cannot tell
  long HolderUid = -1;  // Busy: the holder's user, -1 when unknown
  // Busy, the holder one of the user's own: its program's name as the system keeps it
  // (/proc/PID/comm), "" when unknown or when it is the same program as this one.
  char HolderProgram[16] = {};
};

// Takes the lock on the file name in the directory dirFd. An absent file is made, empty,
// to be locked (WriterLockMadeFile then tells so). Never blocks, never follows a link, and
// opens a FIFO or a device only to see what it is.
LockResult TakeWriterLock(int dirFd, const char* name);
// The refusal for a file whose lock another process holds: who holds it, as far as the
// system tells.
LockResult BusyLock(const struct stat& st);
bool WriterLockHeld();
// The lock's descriptor, -1 when none is held.
int WriterLockFd();
// The file was absent until TakeWriterLock made it, and no save has replaced it since.
bool WriterLockMadeFile();
// The save's new file, now renamed over the name: newFd, locked already, becomes the
// lock, and the old file's descriptor goes.
void AdoptWriterLock(int newFd);
void ReleaseWriterLock();
