#include "cli/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/system_calls.h"
#include "store/fresh_file.h"
#include "store/link_target.h"

namespace {

struct OutputFile {
  int Fd = -1;
  int Error = 0;  // the first failure's errno
};

// A write that takes nothing is a full disk.
void ToFile(const char* bytes, size_t size, void* context) {
  auto& f = *static_cast<OutputFile*>(context);
  if (f.Error != 0) return;
  const int err = WriteFully(f.Fd, bytes, size);
  f.Error = err == WroteNothing ? ENOSPC : err;
}

}  // namespace

int WriteOutputFile(const std::string& Path,
                    void (*Produce)(const void* What, ByteSink Sink, void* Context),
                    const void* What, CommandIo& Io) {
  const SystemCalls& ops = CurrentSystemCalls();
  LinkTarget place;
  if (const int err = ResolveLinkTarget(Path.c_str(), place); err != 0)
    return DataError(Io, "cannot write " + Path + ": " + std::strerror(err));
  char tmp[NAME_MAX + 1];
  OutputFile out;
  out.Fd = OpenFreshFile(place.DirFd, place.Name, tmp, 0666);
  if (out.Fd < 0) {
    const int err = errno;
    ops.Close(place.DirFd);
    return DataError(Io, "cannot write " + Path + ": " + std::strerror(err));
  }
  auto fail = [&](int err) {
    if (out.Fd >= 0) ops.Close(out.Fd);
    ops.Unlinkat(place.DirFd, tmp, 0);
    ops.Close(place.DirFd);
    return DataError(
        Io, "cannot write " + Path + ": " + std::strerror(err) + " (any old file is as it was)");
  };
  struct stat old {};
  if (ops.Fstatat(place.DirFd, place.Name, &old, AT_SYMLINK_NOFOLLOW) == 0 &&
      ops.Fchmod(out.Fd, old.st_mode & 07777) != 0)
    return fail(errno);
  Produce(What, ToFile, &out);
  if (out.Error != 0) return fail(out.Error);
  if (ops.Fsync(out.Fd) != 0) return fail(errno);
  const int fd = out.Fd;
  out.Fd = -1;
  if (ops.Close(fd) != 0) return fail(errno);
  if (ops.Renameat(place.DirFd, tmp, place.DirFd, place.Name) != 0) return fail(errno);
  // The rename itself made durable; the new file is whole already.
  ops.Fsync(place.DirFd);
  ops.Close(place.DirFd);
  return ExitOk;
}
