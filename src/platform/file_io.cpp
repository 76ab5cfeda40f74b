/*
 * Puts the system's file calls behind one constant table of function pointers, which callers reach
 * through PosixFileOps. Open, read and write loop over interruptions; the others hand back the
 * result and errno of a single call.
 */
#include "platform/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

// Retries the calls that a signal can interrupt, so an EINTR is never taken as a failure.
int OpenPosix(const char* path, int flags, mode_t mode) {
  int fd;
  do fd = ::open(path, flags | O_CLOEXEC, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}
ssize_t ReadPosix(int fd, void* buf, size_t count) {
  ssize_t n;
  do n = ::read(fd, buf, count);
  while (n < 0 && errno == EINTR);
  return n;
}
ssize_t WritePosix(int fd, const void* buf, size_t count) {
  ssize_t n;
  // A short count is returned as it is, so the caller must write the rest.
  do n = ::write(fd, buf, count);
  while (n < 0 && errno == EINTR);
  return n;
}
int FstatPosix(int fd, struct stat* st) { return ::fstat(fd, st); }
int StatPosix(const char* path, struct stat* st) { return ::stat(path, st); }
int FsyncPosix(int fd) { return ::fsync(fd); }
int FchmodPosix(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int FtruncatePosix(int fd, off_t length) { return ::ftruncate(fd, length); }
int RenamePosix(const char* from, const char* to) { return std::rename(from, to); }
int UnlinkPosix(const char* path) { return ::unlink(path); }
// Not retried on EINTR: Linux has already released the descriptor, and a second close could hit
// one that another thread has just opened.
int ClosePosix(int fd) { return ::close(fd); }
ssize_t ReadlinkPosix(const char* path, char* buf, size_t size) {
  return ::readlink(path, buf, size);
}

// Filled by position, so the order here must follow the members of FileOps.
const FileOps kPosix{OpenPosix,  ReadPosix,      WritePosix,  FstatPosix, StatPosix,
                     FsyncPosix, FchmodPosix,    FtruncatePosix, RenamePosix, UnlinkPosix,
                     ClosePosix, ReadlinkPosix};

}  // namespace

const FileOps& PosixFileOps() { return kPosix; }
