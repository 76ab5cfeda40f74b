// grades export: every class with every field, as CSV (the default) or JSON, on standard
// output or into a file that is replaced whole or not at all.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/system_calls.h"
#include "cli/commands.h"
#include "cli/transfer.h"
#include "store/fresh_file.h"
#include "store/link_target.h"

namespace {

// -o FILE: written into a fresh file beside it, synced, and renamed over it, so a failure
// anywhere leaves an old FILE as it was.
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

// Like the data file: a link is followed once, the new file is made beside the file it
// points to and renamed over that file, so the link stays.
int WriteToFile(const std::string& path, const ExportStyle& style, CommandIo& io) {
  const SystemCalls& ops = CurrentSystemCalls();
  LinkTarget place;
  if (const int err = ResolveLinkTarget(path.c_str(), place); err != 0)
    return DataError(io, "cannot write " + path + ": " + std::strerror(err));
  char tmp[NAME_MAX + 1];
  OutputFile out;
  out.Fd = OpenFreshFile(place.DirFd, place.Name, tmp, 0666);
  if (out.Fd < 0) {
    const int err = errno;
    ops.Close(place.DirFd);
    return DataError(io, "cannot write " + path + ": " + std::strerror(err));
  }
  auto fail = [&](int err) {
    if (out.Fd >= 0) ops.Close(out.Fd);
    ops.Unlinkat(place.DirFd, tmp, 0);
    ops.Close(place.DirFd);
    return DataError(
        io, "cannot write " + path + ": " + std::strerror(err) + " (any old file is as it was)");
  };
  // An existing file keeps its permission bits.
  struct stat old {};
  if (ops.Fstatat(place.DirFd, place.Name, &old, AT_SYMLINK_NOFOLLOW) == 0 &&
      ops.Fchmod(out.Fd, old.st_mode & 07777) != 0)
    return fail(errno);
  ExportCourseList(style, ToFile, &out);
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

}  // namespace

int RunExport(const CommandArgs& Args, CommandIo& Io) {
  ExportStyle style;
  style.Format = Args.Form == OutputForm::Json ? TransferFormat::Json : TransferFormat::Csv;
  style.Excel = Args.Export.Excel;
  if (Args.Export.Output) return WriteToFile(*Args.Export.Output, style, Io);
  ExportCourseList(style, StreamSink, Io.Out);
  return ExitOk;
}
