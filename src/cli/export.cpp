// grades export: every class with every field, as CSV (the default) or JSON, on standard
// output or into a file that is replaced whole or not at all.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/system_calls.h"
#include "cli/commands.h"
#include "cli/transfer.h"
#include "store/course_file.h"
#include "store/fresh_file.h"
#include "store/link_target.h"

namespace {

// -o FILE as a careful tool writes a file named for it. A regular file (or none) is
// replaced whole or not at all, through the same replacement as the save: a fresh file
// beside it, given its owner and mode, synced, renamed over it; a link is followed once,
// so the link stays. A FIFO, a device or a socket is written through, never replaced; a
// directory is refused, and so is the data file itself.

struct Replacing {
  FileReplacement File;
  bool Ok = true;
};

void IntoReplacement(const char* bytes, size_t size, void* context) {
  auto& r = *static_cast<Replacing*>(context);
  if (r.Ok) r.Ok = WriteReplacement(r.File, bytes, size);
}

struct Through {
  int Fd;
  int Error = 0;
};

void IntoDescriptor(const char* bytes, size_t size, void* context) {
  auto& t = *static_cast<Through*>(context);
  if (t.Error == 0) t.Error = WriteFully(t.Fd, bytes, size);
}

int CannotWrite(CommandIo& io, const std::string& path, const std::string& reason) {
  return DataError(io, "cannot write " + path + ": " + reason);
}

int Replace(const LinkTarget& place, const std::string& path, const ExportStyle& style,
            CommandIo& io) {
  Replacing out;
  if (!BeginReplacement(out.File, place.DirFd, place.Name))
    return CannotWrite(io, path, std::strerror(out.File.Error));
  ExportCourseList(style, IntoReplacement, &out);
  // A new file is made as any program makes one: 0666 less the umask.
  if (!out.Ok || !FinishReplacement(out.File, 0666))
    return CannotWrite(io, path,
                       std::string(std::strerror(out.File.Error)) + " (any old file is as it was)");
  return ExitOk;
}

int WriteThrough(const LinkTarget& place, const std::string& path, const ExportStyle& style,
                 CommandIo& io) {
  // A FIFO waits here for its reader, as a shell's redirection does.
  const int fd = Sys().Openat(place.DirFd, place.Name, O_WRONLY | O_NOCTTY | O_NOFOLLOW, 0);
  if (fd < 0) return CannotWrite(io, path, std::strerror(errno));
  struct stat st {};
  if (Sys().Fstat(fd, &st) != 0 || S_ISREG(st.st_mode)) {
    // Made a regular file meanwhile: that one is never written in place.
    Sys().Close(fd);
    return Replace(place, path, style, io);
  }
  Through out{fd};
  ExportCourseList(style, IntoDescriptor, &out);
  if (Sys().Close(fd) != 0 && out.Error == 0) out.Error = ErrnoOr(EIO);
  return out.Error == 0 ? ExitOk : CannotWrite(io, path, std::strerror(out.Error));
}

int WriteToFile(const std::string& path, const ExportStyle& style, CommandIo& io) {
  LinkTarget place;
  if (const int err = ResolveLinkTarget(path.c_str(), place); err != 0)
    return CannotWrite(io, path, std::strerror(err));
  struct stat st {};
  int status;
  if (Sys().Fstatat(place.DirFd, place.Name, &st, AT_SYMLINK_NOFOLLOW) != 0)
    status = errno == ENOENT ? Replace(place, path, style, io)
                             : CannotWrite(io, path, std::strerror(errno));
  else if (S_ISDIR(st.st_mode))
    status = CannotWrite(io, path, "is a directory");
  else if (!S_ISREG(st.st_mode))
    status = WriteThrough(place, path, style, io);
  else if (IsCourseFile(st))
    status = CannotWrite(io, path, "it is the data file itself");
  else
    status = Replace(place, path, style, io);
  Sys().Close(place.DirFd);
  return status;
}

}  // namespace

int RunExport(const CommandArgs& Args, CommandIo& Io) {
  ExportStyle style;
  style.Format = Args.Form == OutputForm::Json ? TransferFormat::Json : TransferFormat::Csv;
  style.Excel = Args.Export.Excel;
  // "-" and /dev/stdout are standard output.
  if (Args.Export.Output && *Args.Export.Output != "-" && *Args.Export.Output != "/dev/stdout")
    return WriteToFile(*Args.Export.Output, style, Io);
  ExportCourseList(style, StreamSink, Io.Out);
  return ExitOk;
}
