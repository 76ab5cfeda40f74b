#pragma once
// A new file beside another, for replacing it whole: made under a fresh name in the
// other's directory, written fully, then renamed over it or removed. The save and the
// export's -o both replace their file through FileReplacement.
#include <limits.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

// Makes ".BASE.XXXXXX" in dirFd (the base cut short where the whole would not fit in a
// name), never through a link and never over what stands at a name already taken; the
// name is new each call, so nobody can know it in advance. Returns the descriptor with
// its name in name, or -1 with errno set (EEXIST when every name tried was taken).
int OpenFreshFile(int dirFd, const char* base, char (&name)[NAME_MAX + 1], mode_t mode);

// Writes all of data: 0, or the errno of the write that failed (ENOSPC for a write that
// took nothing and gave no error: the disk is full).
int WriteFully(int fd, const void* data, size_t size);

// Where a replacement failed.
enum class ReplaceStep { None, Create, Write, Owner, Sync, Close, Lock, Changed, Rename };

// One file being replaced. Begin makes the fresh file (mode 0600 while it is written)
// and has a fatal signal remove it; Write adds bytes; Finish gives it the old file's
// owner, group and mode where the system allows (a file that was not there: ModeIfNew
// less the umask), syncs and closes it, renames it over the name and syncs the
// directory. A failing call removes the fresh file, leaves the old one whole, and returns
// false with the step and the errno kept here. One replacement at a time.
struct FileReplacement {
  int DirFd = -1;  // the directory, held by the caller
  const char* Name = nullptr;
  int Fd = -1;
  char TempName[NAME_MAX + 1] = {};
  // When set, the name must still hold this file (its device, inode, size and
  // modification time) or nothing at the rename; else the step is Changed and nothing
  // is replaced.
  const struct stat* Expect = nullptr;
  ReplaceStep Failed = ReplaceStep::None;
  int Error = 0;
  struct stat Held {};  // Lock failed with EWOULDBLOCK: the new file, for naming the holder
};

bool BeginReplacement(FileReplacement& r, int dirFd, const char* name);
bool WriteReplacement(FileReplacement& r, const void* data, size_t size);
// With lockedFd, the new file is locked (flock, exclusive) while it is still 0600, before
// it is given the old mode, so no one else can have opened it to hold it up; *lockedFd is
// then a descriptor of it that holds the lock from then on.
bool FinishReplacement(FileReplacement& r, mode_t modeIfNew, int* lockedFd = nullptr);
// After a failure that came from elsewhere (memory running out): the fresh file goes.
void AbandonReplacement(FileReplacement& r);
