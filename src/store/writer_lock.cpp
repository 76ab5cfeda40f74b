#include "store/writer_lock.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/system_calls.h"

namespace {

int g_LockFd = -1;

long ReadHolder(int fd) {
  char text[32] = {};
  ssize_t n = Sys().Read(fd, text, sizeof text - 1);
  long pid = 0;
  for (ssize_t i = 0; i < n && text[i] >= '0' && text[i] <= '9'; ++i)
    pid = pid * 10 + (text[i] - '0');
  return pid;
}

}  // namespace

int TakeWriterLock(int dirFd, const char* name, long* holder) {
  ReleaseWriterLock();
  char lockName[NAME_MAX + 1];
  if (std::snprintf(lockName, sizeof lockName, ".%s.lock", name) >=
      static_cast<int>(sizeof lockName))
    return ENAMETOOLONG;
  // Never through a link, and never blocking on whatever stands at the name.
  const int flags = O_NOFOLLOW | O_NONBLOCK;
  bool writable = true;
  int fd = Sys().Openat(dirFd, lockName, O_RDWR | O_CREAT | flags, 0644);
  if (fd < 0 && (errno == EACCES || errno == EROFS)) {
    writable = false;
    fd = Sys().Openat(dirFd, lockName, O_RDONLY | flags, 0);
    // A directory nobody here may write: no other copy of this user can save into it.
    if (fd < 0 && (errno == ENOENT || errno == EACCES || errno == EROFS)) return 0;
  }
  if (fd < 0) return ErrnoOr(EIO);
  struct stat st {};
  if (Sys().Fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int err = S_ISREG(st.st_mode) ? ErrnoOr(EIO) : EINVAL;
    Sys().Close(fd);
    return err;
  }
  if (Sys().Flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = ErrnoOr(EIO);
    if (err == EWOULDBLOCK) {
      *holder = ReadHolder(fd);
      Sys().Close(fd);
      return CourseFileBusy;
    }
    Sys().Close(fd);
    return err;
  }
  if (writable) {
    // Only for the refusal's message: a failure here costs nothing else.
    char text[32];
    int n = std::snprintf(text, sizeof text, "%ld\n", static_cast<long>(getpid()));
    if (Sys().Ftruncate(fd, 0) == 0) (void)Sys().Write(fd, text, static_cast<size_t>(n));
  }
  g_LockFd = fd;
  return 0;
}

void ReleaseWriterLock() {
  if (g_LockFd >= 0) {
    Sys().Close(g_LockFd);
    g_LockFd = -1;
  }
}
