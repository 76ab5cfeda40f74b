/*
 * Wraps the system's file calls so that a chosen one fails or moves fewer bytes. Each wrapper asks
 * Hit, which counts the call and compares it with the armed fault, and then either goes on to the
 * real call or returns through Fail. The state is global to the process: ArmFileFault starts the
 * counts anew before a run, and the results are asked for afterwards. The two hooks are kept apart
 * from the fault and outlast arming and disarming.
 */
#include "support/faulty_files.h"

#include <fcntl.h>

#include <cerrno>
#include <map>

#include "platform/posix_calls.h"

namespace {

FileFault g_Fault{FileOp::Open, 0, 0, false};
bool g_Armed = false;
bool g_ReadGone = false;  // after a short read, the file ends
FileOp g_Failed = FileOp::Any;
std::map<FileOp, int> g_Calls;
std::map<FileOp, bool> g_FailedOps;
FileCallHook g_Hook = nullptr;
FileCallHook g_AfterCreate = nullptr;

const SystemCalls& Real() {
  return PosixSystemCalls();
}

// True when this call of op is the one to fail.
bool Hit(FileOp op, const char* name = nullptr) {
  // The hook runs before the call is counted and before the fault is looked at, so a fault it arms
  // can already strike this call.
  if (g_Hook) g_Hook(op, name);
  int n = ++g_Calls[op];
  int any = ++g_Calls[FileOp::Any];
  // Calls are counted even when no fault is armed, so an undisturbed run can tell how many there
  // are.
  if (!g_Armed) return false;
  // With Op Any and Nth 3, an open, a read and a write make the write fail, though it is the first
  // write. A call of another operation gets 0, which never hits.
  const int count = g_Fault.Op == FileOp::Any ? any : g_Fault.Op == op ? n : 0;
  const bool hit = count != 0 && (g_Fault.Persistent ? count >= g_Fault.Nth : count == g_Fault.Nth);
  if (hit) {
    g_Failed = op;
    g_FailedOps[op] = true;
  }
  return hit;
}

int Fail() {
  errno = g_Fault.Errno;
  return -1;
}

int OpenF(const char* p, int f, mode_t m) {
  return Hit(FileOp::Open, p) ? Fail() : Real().Open(p, f, m);
}
int OpenatF(int d, const char* p, int f, mode_t m) {
  if (Hit(FileOp::Openat, p)) return Fail();
  const int fd = Real().Openat(d, p, f, m);
  if (fd >= 0 && (f & O_CREAT) != 0 && g_AfterCreate != nullptr) {
    // The hook may make calls of its own; the caller must still see the errno that openat left.
    const int saved = errno;
    g_AfterCreate(FileOp::Openat, p);
    errno = saved;
  }
  return fd;
}
ssize_t ReadF(int fd, void* b, size_t n) {
  // Reads after a short one return end of file without reaching Hit, so they are neither counted
  // nor shown to the hook.
  if (g_ReadGone) return 0;
  if (!Hit(FileOp::Read)) return Real().Read(fd, b, n);
  // A read of one byte cannot be halved to something above 0, which would look like end of file,
  // so it fails with the errno instead.
  if (g_Fault.Short && n > 1) {
    // The rest of the file seems to be gone from here on.
    g_ReadGone = true;
    return Real().Read(fd, b, n / 2);
  }
  return Fail();
}
ssize_t WriteF(int fd, const void* b, size_t n) {
  if (!Hit(FileOp::Write)) return Real().Write(fd, b, n);
  // If the third write is hit with 100 bytes, 50 are passed on and the fault is set anew for write
  // 4, this time as a plain failure.
  if (g_Fault.Short && n > 1) {
    ssize_t put = Real().Write(fd, b, n / 2);
    // The next write fails: the disk is full.
    g_Fault = FileFault{FileOp::Write, g_Calls[FileOp::Write] + 1, g_Fault.Errno, false};
    return put;
  }
  return Fail();
}
int FstatF(int fd, struct stat* st) {
  return Hit(FileOp::Fstat) ? Fail() : Real().Fstat(fd, st);
}
int FstatatF(int d, const char* p, struct stat* st, int f) {
  return Hit(FileOp::Fstatat, p) ? Fail() : Real().Fstatat(d, p, st, f);
}
ssize_t ReadlinkatF(int d, const char* p, char* b, size_t n) {
  return Hit(FileOp::Readlinkat, p) ? Fail() : Real().Readlinkat(d, p, b, n);
}
int FsyncF(int fd) {
  return Hit(FileOp::Fsync) ? Fail() : Real().Fsync(fd);
}
int FchmodF(int fd, mode_t m) {
  return Hit(FileOp::Fchmod) ? Fail() : Real().Fchmod(fd, m);
}
int FchownF(int fd, uid_t u, gid_t g) {
  return Hit(FileOp::Fchown) ? Fail() : Real().Fchown(fd, u, g);
}
int FtruncateF(int fd, off_t l) {
  return Hit(FileOp::Ftruncate) ? Fail() : Real().Ftruncate(fd, l);
}
int FlockF(int fd, int o) {
  return Hit(FileOp::Flock) ? Fail() : Real().Flock(fd, o);
}
int RenameatF(int fd, const char* a, int td, const char* b) {
  // The hook is given the new name, not the old one.
  return Hit(FileOp::Renameat, b) ? Fail() : Real().Renameat(fd, a, td, b);
}
int UnlinkatF(int d, const char* p, int f) {
  return Hit(FileOp::Unlinkat, p) ? Fail() : Real().Unlinkat(d, p, f);
}
int MkdiratF(int d, const char* p, mode_t m) {
  return Hit(FileOp::Mkdirat, p) ? Fail() : Real().Mkdirat(d, p, m);
}
int DupF(int fd) {
  return Hit(FileOp::Dup) ? Fail() : Real().Dup(fd);
}
int CloseF(int fd) {
  if (!Hit(FileOp::Close)) return Real().Close(fd);
  Real().Close(fd);  // the descriptor is gone either way, as with a real failing close
  return Fail();
}

const SystemCalls kFaulty{
    .Open = OpenF,
    .Openat = OpenatF,
    .Read = ReadF,
    .Write = WriteF,
    .Fstat = FstatF,
    .Fstatat = FstatatF,
    .Readlinkat = ReadlinkatF,
    .Fsync = FsyncF,
    .Fchmod = FchmodF,
    .Fchown = FchownF,
    .Ftruncate = FtruncateF,
    .Flock = FlockF,
    .Renameat = RenameatF,
    .Unlinkat = UnlinkatF,
    .Mkdirat = MkdiratF,
    .Dup = DupF,
    .Close = CloseF,
    // Nothing mapped: the data file is read, call by call, where faults can be put.
    .Mmap = nullptr,
};

}  // namespace

const SystemCalls& FaultySystemCalls() {
  return kFaulty;
}

void ArmFileFault(const FileFault& fault) {
  g_Fault = fault;
  g_Armed = true;
  g_ReadGone = false;
  g_Failed = FileOp::Any;
  g_Calls.clear();
  g_FailedOps.clear();
}

void DisarmFileFault() {
  // The counts go back to 0 here, so FileOpCalls has to be asked before disarming; g_Failed and
  // g_FailedOps keep their values.
  g_Armed = false;
  g_ReadGone = false;
  g_Calls.clear();
}

int FileOpCalls(FileOp op) {
  return g_Calls[op];
}
FileOp FailedFileOp() {
  return g_Failed;
}
bool FileOpFailed(FileOp op) {
  return g_FailedOps[op];
}
void SetFileCreatedHook(FileCallHook hook) {
  g_AfterCreate = hook;
}

void SetFileCallHook(FileCallHook hook) {
  g_Hook = hook;
}
