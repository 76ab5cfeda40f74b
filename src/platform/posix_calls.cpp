/*
 * Fills a table of function pointers with thin wrappers over the POSIX calls, so that callers
 * reach the system through one constant reference. Each wrapper hands back the call's own result
 * and leaves errno for the caller to read. Opening, reading, writing and locking repeat while
 * interrupted; the rest are tried once.
 */
#include "platform/posix_calls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

// Retries the calls that a signal can interrupt, so an EINTR is never taken as a failure.
// Every descriptor is close-on-exec.
int OpenPosix(const char* path, int flags, mode_t mode) {
  int fd;
  // The flag goes in with the open itself, leaving no moment when another thread's fork and exec
  // could inherit the descriptor.
  do fd = ::open(path, flags | O_CLOEXEC, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}
int OpenatPosix(int dirFd, const char* name, int flags, mode_t mode) {
  int fd;
  do fd = ::openat(dirFd, name, flags | O_CLOEXEC, mode);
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
  // Only a failure is repeated: a short count comes back as it is, and the caller must write the
  // remainder.
  do n = ::write(fd, buf, count);
  while (n < 0 && errno == EINTR);
  return n;
}
int FstatPosix(int fd, struct stat* st) {
  return ::fstat(fd, st);
}
int FstatatPosix(int dirFd, const char* name, struct stat* st, int flags) {
  return ::fstatat(dirFd, name, st, flags);
}
ssize_t ReadlinkatPosix(int dirFd, const char* name, char* buf, size_t size) {
  // The target gets no terminating null; only the returned count tells its length.
  return ::readlinkat(dirFd, name, buf, size);
}
int FsyncPosix(int fd) {
  return ::fsync(fd);
}
int FchmodPosix(int fd, mode_t mode) {
  return ::fchmod(fd, mode);
}
int FchownPosix(int fd, uid_t owner, gid_t group) {
  return ::fchown(fd, owner, group);
}
int FtruncatePosix(int fd, off_t length) {
  return ::ftruncate(fd, length);
}
int FlockPosix(int fd, int operation) {
  int r;
  // A blocking request resumes waiting after a signal; with LOCK_NB, EWOULDBLOCK leaves the loop
  // at once.
  do r = ::flock(fd, operation);
  while (r < 0 && errno == EINTR);
  return r;
}
int RenameatPosix(int fromDir, const char* from, int toDir, const char* to) {
  return ::renameat(fromDir, from, toDir, to);
}
int UnlinkatPosix(int dirFd, const char* name, int flags) {
  return ::unlinkat(dirFd, name, flags);
}
int MkdiratPosix(int dirFd, const char* name, mode_t mode) {
  return ::mkdirat(dirFd, name, mode);
}
int DupPosix(int fd) {
  // Plain dup would clear close-on-exec on the copy; 0 allows the lowest free number.
  return ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
}
int ClosePosix(int fd) {
  // Not repeated on EINTR: Linux has already released the number, which another thread may have
  // reused.
  return ::close(fd);
}
void* MmapPosix(void* addr, size_t length, int prot, int flags, int fd, off_t offset) {
  // Failure is MAP_FAILED, not null.
  return ::mmap(addr, length, prot, flags, fd, offset);
}

const SystemCalls kPosix{
    .Open = OpenPosix,
    .Openat = OpenatPosix,
    .Read = ReadPosix,
    .Write = WritePosix,
    .Fstat = FstatPosix,
    .Fstatat = FstatatPosix,
    .Readlinkat = ReadlinkatPosix,
    .Fsync = FsyncPosix,
    .Fchmod = FchmodPosix,
    .Fchown = FchownPosix,
    .Ftruncate = FtruncatePosix,
    .Flock = FlockPosix,
    .Renameat = RenameatPosix,
    .Unlinkat = UnlinkatPosix,
    .Mkdirat = MkdiratPosix,
    .Dup = DupPosix,
    .Close = ClosePosix,
    .Mmap = MmapPosix,
};

}  // namespace

const SystemCalls& PosixSystemCalls() {
  return kPosix;
}
