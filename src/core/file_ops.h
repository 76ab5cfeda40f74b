#pragma once
// The file operations the data file needs, as a table so that tests can put failures
// between the program and the system. Each returns what its POSIX call returns and sets
// errno the same way.
#include <sys/stat.h>
#include <sys/types.h>

struct FileOps {
  int (*Open)(const char* path, int flags, mode_t mode);
  ssize_t (*Read)(int fd, void* buf, size_t count);
  ssize_t (*Write)(int fd, const void* buf, size_t count);
  int (*Fstat)(int fd, struct stat* st);
  int (*Stat)(const char* path, struct stat* st);
  int (*Fsync)(int fd);
  int (*Fchmod)(int fd, mode_t mode);
  int (*Ftruncate)(int fd, off_t length);
  int (*Rename)(const char* from, const char* to);
  int (*Unlink)(const char* path);
  int (*Close)(int fd);
  ssize_t (*Readlink)(const char* path, char* buf, size_t size);
};

// The table in use; the system's calls until SetFileOps is given another.
const FileOps& CurrentFileOps();
void SetFileOps(const FileOps& ops);
