#include "store/writer_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/system_calls.h"

namespace {

int g_LockFd = -1;
bool g_MadeFile = false;

// How often the name may change under a writer taking the lock before it gives up.
constexpr int Tries = 20;

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The pid of a process holding a flock on the file st describes, from /proc/locks, where
// each lock is a line "N: FLOCK  ADVISORY  WRITE PID MAJ:MIN:INODE 0 EOF" (a waiter's line
// has "->" after the number). 0 when the system does not tell.
long FindHolder(const struct stat& st) {
  const int fd = Sys().Open("/proc/locks", O_RDONLY, 0);
  if (fd < 0) return 0;
  char want[64];
  std::snprintf(want, sizeof want, " %02x:%02x:%llu ", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  char buf[8192];
  size_t used = 0;
  long found = 0;
  for (;;) {
    const ssize_t n = Sys().Read(fd, buf + used, sizeof buf - 1 - used);
    if (n <= 0) break;
    used += static_cast<size_t>(n);
    buf[used] = 0;
    char* line = buf;
    for (char* end; found == 0 && (end = std::strchr(line, '\n')) != nullptr; line = end + 1) {
      *end = 0;
      if (std::strstr(line, "->") != nullptr || std::strstr(line, " FLOCK ") == nullptr) continue;
      const char* at = std::strstr(line, want);
      if (at == nullptr) continue;
      // The pid is the word before the device.
      const char* p = at;
      while (p > line && p[-1] >= '0' && p[-1] <= '9') --p;
      found = std::strtol(p, nullptr, 10);
    }
    if (found != 0) break;
    // Keep the unfinished last line for the next read.
    used = std::strlen(line);
    std::memmove(buf, line, used);
    if (used >= sizeof buf - 1) used = 0;  // a line longer than any /proc/locks writes
  }
  Sys().Close(fd);
  return found;
}

long OwnerOf(long pid) {
  char path[32];
  std::snprintf(path, sizeof path, "/proc/%ld", pid);
  struct stat st {};
  return Sys().Fstatat(AT_FDCWD, path, &st, 0) == 0 ? static_cast<long>(st.st_uid) : -1;
}

// The name of pid's program, from /proc/PID/comm, into out; "" when it cannot be read.
void ProgramOf(const char* pid, char (&out)[16]) {
  out[0] = 0;
  char path[40];
  std::snprintf(path, sizeof path, "/proc/%s/comm", pid);
  const int fd = Sys().Open(path, O_RDONLY, 0);
  if (fd < 0) return;
  const ssize_t n = Sys().Read(fd, out, sizeof out - 1);
  Sys().Close(fd);
  size_t len = n > 0 ? static_cast<size_t>(n) : 0;
  while (len > 0 && out[len - 1] == '\n') --len;
  out[len] = 0;
}

LockResult Failed(LockState state, int err) {
  LockResult r;
  r.State = state;
  r.Error = err;
  return r;
}

// Opens what the name holds, or makes it when nothing is there: a descriptor of a
// regular file, -1 with *result set otherwise. *made tells whether it was made here.
int OpenOrMake(int dirFd, const char* name, bool* made, LockResult* result) {
  // O_NONBLOCK: a FIFO at the name opens at once, and is refused below.
  const int look = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
  *made = false;
  for (int tries = 0; tries < Tries; ++tries) {
    int fd = Sys().Openat(dirFd, name, look, 0);
    if (fd < 0 && errno == ENOENT) {
      fd = Sys().Openat(dirFd, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
      if (fd < 0 && errno == EEXIST) continue;  // another writer made it first
      *made = fd >= 0;
    }
    if (fd < 0) {
      *result = Failed(LockState::FileError, ErrnoOr(EIO));
      return -1;
    }
    struct stat st {};
    int err = 0;
    if (Sys().Fstat(fd, &st) != 0)
      err = ErrnoOr(EIO);
    else if (!S_ISREG(st.st_mode))
      err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    if (err == 0) return fd;
    Sys().Close(fd);
    *result = Failed(LockState::FileError, err);
    return -1;
  }
  *result = Failed(LockState::LockError, EAGAIN);
  return -1;
}

}  // namespace

LockResult TakeWriterLock(int dirFd, const char* name) {
  ReleaseWriterLock();
  for (int tries = 0; tries < Tries; ++tries) {
    bool made = false;
    LockResult result;
    const int fd = OpenOrMake(dirFd, name, &made, &result);
    if (fd < 0) return result;
    if (Sys().Flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int err = ErrnoOr(EIO);
      struct stat st {};
      const bool known = err == EWOULDBLOCK && Sys().Fstat(fd, &st) == 0;
      Sys().Close(fd);
      if (err != EWOULDBLOCK) return Failed(LockState::LockError, err);
      if (!known) {
        result.State = LockState::Busy;
        return result;
      }
      return BusyLock(st);
    }
    // Locked: but the name may have been given another file meanwhile (a save renamed
    // over it, or the file was removed), whose lock this one is not.
    struct stat held {
    }, named{};
    if (Sys().Fstat(fd, &held) != 0) {
      const int err = ErrnoOr(EIO);
      Sys().Close(fd);
      return Failed(LockState::LockError, err);
    }
    const bool looked = Sys().Fstatat(dirFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0;
    if (!looked && errno != ENOENT) {
      const int err = ErrnoOr(EIO);
      Sys().Close(fd);
      return Failed(LockState::FileError, err);
    }
    if (!looked || !SameFile(held, named)) {
      Sys().Close(fd);
      continue;
    }
    g_LockFd = fd;
    g_MadeFile = made;
    return LockResult{};
  }
  return Failed(LockState::LockError, EAGAIN);
}

LockResult BusyLock(const struct stat& st) {
  LockResult result;
  result.State = LockState::Busy;
  result.Holder = FindHolder(st);
  if (result.Holder <= 0) return result;
  result.HolderUid = OwnerOf(result.Holder);
  if (result.HolderUid != static_cast<long>(geteuid())) return result;
  // Another copy of this program (under whatever name it was started) is "another grades".
  char pid[24], self[16];
  std::snprintf(pid, sizeof pid, "%ld", result.Holder);
  ProgramOf(pid, result.HolderProgram);
  ProgramOf("self", self);
  if (std::strcmp(result.HolderProgram, self) == 0 ||
      std::strcmp(result.HolderProgram, "grades") == 0)
    result.HolderProgram[0] = 0;
  return result;
}

bool WriterLockHeld() {
  return g_LockFd >= 0;
}

int WriterLockFd() {
  return g_LockFd;
}

bool WriterLockMadeFile() {
  return g_LockFd >= 0 && g_MadeFile;
}

void AdoptWriterLock(int newFd) {
  if (g_LockFd >= 0) Sys().Close(g_LockFd);
  g_LockFd = newFd;
  g_MadeFile = false;
}

void ReleaseWriterLock() {
  if (g_LockFd >= 0) {
    Sys().Close(g_LockFd);
    g_LockFd = -1;
  }
  g_MadeFile = false;
}
