#include "support/faulty_files.h"

#include <cerrno>
#include <map>

#include "platform/file_io.h"

namespace {

FileFault g_Fault{FileOp::Open, 0, 0, false};
bool g_Armed = false;
bool g_ReadGone = false;  // after a short read, the file ends
std::map<FileOp, int> g_Calls;

const FileOps& Real() { return PosixFileOps(); }

// True when this call of op is the one to fail.
bool Hit(FileOp op) {
  int n = ++g_Calls[op];
  return g_Armed && g_Fault.Op == op && g_Fault.Nth == n;
}

int Fail() {
  errno = g_Fault.Errno;
  return -1;
}

int OpenF(const char* p, int f, mode_t m) { return Hit(FileOp::Open) ? Fail() : Real().Open(p, f, m); }
ssize_t ReadF(int fd, void* b, size_t n) {
  if (g_ReadGone) return 0;
  if (!Hit(FileOp::Read)) return Real().Read(fd, b, n);
  if (g_Fault.Short && n > 1) {
    // The rest of the file seems to be gone from here on.
    g_ReadGone = true;
    return Real().Read(fd, b, n / 2);
  }
  return Fail();
}
ssize_t WriteF(int fd, const void* b, size_t n) {
  if (!Hit(FileOp::Write)) return Real().Write(fd, b, n);
  if (g_Fault.Short && n > 1) {
    ssize_t put = Real().Write(fd, b, n / 2);
    ++g_Fault.Nth;  // the next write fails: the disk is full
    g_Fault.Short = false;
    return put;
  }
  return Fail();
}
int FstatF(int fd, struct stat* st) { return Hit(FileOp::Fstat) ? Fail() : Real().Fstat(fd, st); }
int StatF(const char* p, struct stat* st) { return Hit(FileOp::Stat) ? Fail() : Real().Stat(p, st); }
int FsyncF(int fd) { return Hit(FileOp::Fsync) ? Fail() : Real().Fsync(fd); }
int FchmodF(int fd, mode_t m) { return Hit(FileOp::Fchmod) ? Fail() : Real().Fchmod(fd, m); }
int FtruncateF(int fd, off_t l) { return Hit(FileOp::Ftruncate) ? Fail() : Real().Ftruncate(fd, l); }
int RenameF(const char* a, const char* b) { return Hit(FileOp::Rename) ? Fail() : Real().Rename(a, b); }
int UnlinkF(const char* p) { return Hit(FileOp::Unlink) ? Fail() : Real().Unlink(p); }
int CloseF(int fd) {
  if (!Hit(FileOp::Close)) return Real().Close(fd);
  Real().Close(fd);  // the descriptor is gone either way, as with a real failing close
  return Fail();
}
ssize_t ReadlinkF(const char* p, char* b, size_t n) { return Real().Readlink(p, b, n); }

const FileOps kFaulty{OpenF,  ReadF,      WriteF,   FstatF,  StatF, FsyncF,
                      FchmodF, FtruncateF, RenameF, UnlinkF, CloseF, ReadlinkF};

}  // namespace

const FileOps& FaultyFileOps() { return kFaulty; }

void ArmFileFault(const FileFault& fault) {
  g_Fault = fault;
  g_Armed = true;
  g_ReadGone = false;
  g_Calls.clear();
}

void DisarmFileFault() {
  g_Armed = false;
  g_ReadGone = false;
  g_Calls.clear();
}

int FileOpCalls(FileOp op) { return g_Calls[op]; }
