#pragma once
// The file operations the data file needs, as a table so that tests can put failures
// between the program and the system. Each returns what its POSIX call returns and sets
// errno the same way. Names given to the *at calls are single names inside the directory
// descriptor, which the program holds for the whole run.
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>

struct SystemCalls {
  int (*Open)(const char* path, int flags, mode_t mode);
  int (*Openat)(int dirFd, const char* name, int flags, mode_t mode);
  ssize_t (*Read)(int fd, void* buf, size_t count);
  ssize_t (*Write)(int fd, const void* buf, size_t count);
  int (*Fstat)(int fd, struct stat* st);
  int (*Fstatat)(int dirFd, const char* name, struct stat* st, int flags);
  ssize_t (*Readlinkat)(int dirFd, const char* name, char* buf, size_t size);
  int (*Fsync)(int fd);
  int (*Fchmod)(int fd, mode_t mode);
  int (*Fchown)(int fd, uid_t owner, gid_t group);
  int (*Ftruncate)(int fd, off_t length);
  int (*Flock)(int fd, int operation);
  int (*Renameat)(int fromDir, const char* from, int toDir, const char* to);
  int (*Unlinkat)(int dirFd, const char* name, int flags);
  int (*Mkdirat)(int dirFd, const char* name, mode_t mode);
  int (*Dup)(int fd);  // close-on-exec
  int (*Close)(int fd);
  // May be null (a table over files that are not the system's): the file is read instead.
  void* (*Mmap)(void* addr, size_t length, int prot, int flags, int fd, off_t offset);
};

// The table in use; the system's calls until SetSystemCalls is given another.
const SystemCalls& CurrentSystemCalls();
void SetSystemCalls(const SystemCalls& ops);

inline const SystemCalls& Sys() {
  return CurrentSystemCalls();
}

// The errno of the call that just failed, or fallback when it set none.
inline int ErrnoOr(int fallback) {
  return errno != 0 ? errno : fallback;
}
