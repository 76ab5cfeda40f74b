/*
 * Sends a command's output to standard output, into a replacement file, or through an open
 * descriptor, depending on what the path names. The producer pushes its bytes into a sink that
 * returns nothing, so each file sink records its first failure in its context, which is examined
 * once the producer is done.
 */
#include "cli/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/system_calls.h"
#include "interchange/transfer.h"
#include "store/course_file.h"
#include "store/fresh_file.h"
#include "store/link_target.h"

namespace {

struct Replacing {
  FileReplacement File;
  bool Ok = true;
};

// After a failed write the remaining pieces are dropped, since the producer cannot be told to
// stop.
void IntoReplacement(const char* bytes, size_t size, void* context) {
  auto& r = *static_cast<Replacing*>(context);
  if (r.Ok) r.Ok = WriteReplacement(r.File, bytes, size);
}

// Error holds an errno value, 0 while all is well. The descriptor is borrowed: WriteThrough closes
// it.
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

int Replace(const LinkTarget& place, const std::string& path, const OutputProducer& output,
            CommandIo& io) {
  Replacing out;
  if (!BeginReplacement(out.File, place.DirFd, place.Name))
    return CannotWrite(io, path, std::strerror(out.File.Error));
  output.Produce(output.What, IntoReplacement, &out);
  // Asked after Produce has run and before FinishReplacement, so that output made from a changed
  // data file does not take the old file's place.
  if (!CourseFileReadWhole()) {
    AbandonReplacement(out.File);
    return CannotWrite(io, path,
                       "the data file was changed while it was read (any old file is as it was)");
  }
  // A new file is made as any program makes one: 0666 less the umask.
  if (!out.Ok || !FinishReplacement(out.File, 0666))
    return CannotWrite(io, path,
                       std::string(std::strerror(out.File.Error)) + " (any old file is as it was)");
  return ExitOk;
}

int WriteThrough(const LinkTarget& place, const std::string& path, const OutputProducer& output,
                 CommandIo& io) {
  // A FIFO waits here for its reader, as a shell's redirection does.
  const int fd = Sys().Openat(place.DirFd, place.Name, O_WRONLY | O_NOCTTY | O_NOFOLLOW, 0);
  if (fd < 0) return CannotWrite(io, path, std::strerror(errno));
  // The type is looked at again on the open descriptor, because the name may have come to mean
  // another file since WriteOutput examined it.
  struct stat st {};
  if (Sys().Fstat(fd, &st) != 0 || S_ISREG(st.st_mode)) {
    // Made a regular file meanwhile: that one is never written in place.
    Sys().Close(fd);
    return Replace(place, path, output, io);
  }
  Through out{fd};
  output.Produce(output.What, IntoDescriptor, &out);
  // The close runs even after a failed write, and its own failure counts only if no earlier error
  // was recorded.
  if (Sys().Close(fd) != 0 && out.Error == 0) out.Error = ErrnoOr(EIO);
  return out.Error == 0 ? ExitOk : CannotWrite(io, path, std::strerror(out.Error));
}

}  // namespace

int WriteOutput(const std::string& Path, const OutputProducer& Output, CommandIo& Io) {
  if (Path == "-" || Path == "/dev/stdout") {
    Output.Produce(Output.What, StreamSink, Io.Out);
    return ExitOk;
  }
  LinkTarget place;
  if (const int err = ResolveLinkTarget(Path.c_str(), place); err != 0)
    return CannotWrite(Io, Path, std::strerror(err));
  struct stat st {};
  int status;
  // Looks at the entry itself: a link still found here is not a regular file, so it goes to
  // WriteThrough, whose O_NOFOLLOW refuses to open it. A missing file is simply created.
  if (Sys().Fstatat(place.DirFd, place.Name, &st, AT_SYMLINK_NOFOLLOW) != 0)
    status = errno == ENOENT ? Replace(place, Path, Output, Io)
                             : CannotWrite(Io, Path, std::strerror(errno));
  else if (S_ISDIR(st.st_mode))
    status = CannotWrite(Io, Path, "is a directory");
  else if (!S_ISREG(st.st_mode))
    status = WriteThrough(place, Path, Output, Io);
  else if (IsCourseFile(st))
    status = CannotWrite(Io, Path, "it is the data file itself");
  else
    status = Replace(place, Path, Output, Io);
  // Each branch above only sets status, so the directory descriptor that Replace and WriteThrough
  // work from is closed here once.
  Sys().Close(place.DirFd);
  return status;
}
