#include "store/fresh_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>

#include "base/signal_cleanups.h"
#include "base/system_calls.h"

namespace {

constexpr int Tries = 100;
constexpr size_t SuffixLength = 6;

uint64_t g_NameState = 0;

void NextSuffix(char (&suffix)[SuffixLength]) {
  static const char Chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  if (g_NameState == 0) {
    struct timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    g_NameState = (static_cast<uint64_t>(getpid()) << 40) ^ static_cast<uint64_t>(ts.tv_nsec) ^
                  (static_cast<uint64_t>(ts.tv_sec) << 20) ^
                  reinterpret_cast<uintptr_t>(&g_NameState);
  }
  for (char& c : suffix) {
    g_NameState = g_NameState * 6364136223846793005ULL + 1442695040888963407ULL;
    c = Chars[(g_NameState >> 33) % (sizeof Chars - 1)];
  }
}

}  // namespace

int OpenFreshFile(int dirFd, const char* base, char (&name)[NAME_MAX + 1], mode_t mode) {
  // The two dots and the suffix always fit: a long base gives up its end.
  size_t n = std::strlen(base);
  if (n > NAME_MAX - 2 - SuffixLength) n = NAME_MAX - 2 - SuffixLength;
  name[0] = '.';
  std::memcpy(name + 1, base, n);
  name[n + 1] = '.';
  name[n + 2 + SuffixLength] = 0;
  char suffix[SuffixLength];
  for (int tries = 0; tries < Tries; ++tries) {
    NextSuffix(suffix);
    std::memcpy(name + n + 2, suffix, SuffixLength);
    int fd = Sys().Openat(dirFd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

int WriteFully(int fd, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = Sys().Write(fd, bytes, size);
    if (n < 0) return ErrnoOr(EIO);
    if (n == 0) return ENOSPC;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

namespace {

// The replacement under way, for a fatal signal to remove its file.
FileReplacement* volatile g_Active = nullptr;

// Async-signal-safe, so the system's own call: a test's table may not be.
void RemoveActiveTemporary() {
  FileReplacement* r = g_Active;
  if (r == nullptr) return;
  g_Active = nullptr;
  ::unlinkat(r->DirFd, r->TempName, 0);
}

bool Fail(FileReplacement& r, ReplaceStep step, int err) {
  AbandonReplacement(r);
  r.Failed = step;
  r.Error = err;
  return false;
}

bool FailWithErrno(FileReplacement& r, ReplaceStep step) {
  return Fail(r, step, ErrnoOr(EIO));
}

mode_t LessUmask(mode_t mode) {
  const mode_t mask = umask(0);
  umask(mask);
  return mode & ~mask;
}

// The old file's owner, group and mode; a file that was not there gets modeIfNew.
bool GiveOldOwnerAndMode(FileReplacement& r, mode_t modeIfNew) {
  struct stat old {};
  const bool haveOld =
      Sys().Fstatat(r.DirFd, r.Name, &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode);
  if (haveOld && (old.st_uid != geteuid() || old.st_gid != getegid())) {
    if (Sys().Fchown(r.Fd, old.st_uid, old.st_gid) != 0) {
      if (errno != EPERM) return FailWithErrno(r, ReplaceStep::Owner);
      // Not allowed to give the file away: the group at least, where ours to give.
      if (Sys().Fchown(r.Fd, static_cast<uid_t>(-1), old.st_gid) != 0 && errno != EPERM)
        return FailWithErrno(r, ReplaceStep::Owner);
    }
  }
  const mode_t mode = haveOld ? old.st_mode & 07777 : LessUmask(modeIfNew);
  if (Sys().Fchmod(r.Fd, mode) != 0) return FailWithErrno(r, ReplaceStep::Owner);
  return true;
}

// The name holds the file r.Expect describes, or nothing (a file removed meanwhile is
// no one's work lost). Otherwise false, with r.Error 0, or the errno of a failed look.
bool StillExpected(FileReplacement& r) {
  struct stat now {};
  r.Error = 0;
  if (Sys().Fstatat(r.DirFd, r.Name, &now, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return true;
    r.Error = ErrnoOr(EIO);
    return false;
  }
  const struct stat& was = *r.Expect;
  return now.st_dev == was.st_dev && now.st_ino == was.st_ino && now.st_size == was.st_size &&
         now.st_mtim.tv_sec == was.st_mtim.tv_sec && now.st_mtim.tv_nsec == was.st_mtim.tv_nsec;
}

}  // namespace

bool BeginReplacement(FileReplacement& r, int dirFd, const char* name) {
  r.DirFd = dirFd;
  r.Name = name;
  r.Failed = ReplaceStep::None;
  r.Error = 0;
  RegisterSignalCleanup(RemoveActiveTemporary);
  // The file and the note of it for a fatal signal are made as one step.
  HoldSignals();
  r.Fd = OpenFreshFile(dirFd, name, r.TempName, 0600);
  const int err = ErrnoOr(EEXIST);
  if (r.Fd >= 0) {
    BeginFileWrite();
    g_Active = &r;
  }
  ReleaseSignals();
  if (r.Fd < 0) {
    r.Failed = ReplaceStep::Create;
    r.Error = err;
    return false;
  }
  return true;
}

bool WriteReplacement(FileReplacement& r, const void* data, size_t size) {
  if (int err = WriteFully(r.Fd, data, size); err != 0) return Fail(r, ReplaceStep::Write, err);
  return true;
}

bool FinishReplacement(FileReplacement& r, mode_t modeIfNew, int* lockedFd) {
  int lock = -1;
  if (lockedFd != nullptr) {
    // A second descriptor of the new file carries the lock past the close below. Taken
    // while the file is 0600: once it has the old mode, others may open it.
    lock = Sys().Dup(r.Fd);
    if (lock < 0) return FailWithErrno(r, ReplaceStep::Lock);
    if (Sys().Flock(lock, LOCK_EX | LOCK_NB) != 0) {
      const int err = ErrnoOr(EIO);
      if (err == EWOULDBLOCK) Sys().Fstat(lock, &r.Held);
      Sys().Close(lock);
      return Fail(r, ReplaceStep::Lock, err);
    }
  }
  auto dropLock = [&lock] {
    if (lock >= 0) Sys().Close(lock);
    lock = -1;
  };
  if (!GiveOldOwnerAndMode(r, modeIfNew)) {
    dropLock();
    return false;
  }
  if (Sys().Fsync(r.Fd) != 0) {
    dropLock();
    return FailWithErrno(r, ReplaceStep::Sync);
  }
  const int fd = r.Fd;
  r.Fd = -1;
  if (Sys().Close(fd) != 0) {
    const int err = ErrnoOr(EIO);
    dropLock();
    return Fail(r, ReplaceStep::Close, err);
  }
  if (r.Expect != nullptr && !StillExpected(r)) {
    dropLock();
    return Fail(r, ReplaceStep::Changed, r.Error);
  }
  if (Sys().Renameat(r.DirFd, r.TempName, r.DirFd, r.Name) != 0) {
    const int err = ErrnoOr(EIO);
    dropLock();
    return Fail(r, ReplaceStep::Rename, err);
  }
  g_Active = nullptr;
  EndFileWrite();
  if (lockedFd != nullptr) *lockedFd = lock;
  // The rename is durable once the directory is on disk too. The new file is in place by
  // now, so a failure here is no lost replacement.
  Sys().Fsync(r.DirFd);
  return true;
}

void AbandonReplacement(FileReplacement& r) {
  if (r.Fd >= 0) {
    Sys().Close(r.Fd);
    r.Fd = -1;
  }
  if (g_Active == &r) {
    g_Active = nullptr;
    Sys().Unlinkat(r.DirFd, r.TempName, 0);
    EndFileWrite();
  }
}
