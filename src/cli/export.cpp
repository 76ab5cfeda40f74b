// grades export: every class with every field, as CSV (the default) or JSON, on standard
// output or into a file that is replaced whole or not at all.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>

#include "cli/command.h"
#include "cli/transfer.h"
#include "core/file_ops.h"

namespace {

void ToStream(const char* bytes, size_t size, void* context) {
  std::fwrite(bytes, 1, size, static_cast<std::FILE*>(context));
}

// -o FILE: written into a fresh file beside it, synced, and renamed over it, so a failure
// anywhere leaves an old FILE as it was.
struct OutputFile {
  int Fd = -1;
  int Error = 0;  // the first failure's errno
};

void ToFile(const char* bytes, size_t size, void* context) {
  auto& f = *static_cast<OutputFile*>(context);
  while (f.Error == 0 && size > 0) {
    const ssize_t n = CurrentFileOps().Write(f.Fd, bytes, size);
    if (n <= 0) {
      f.Error = n < 0 ? errno : ENOSPC;
      return;
    }
    bytes += n;
    size -= static_cast<size_t>(n);
  }
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string TemporaryName(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device rd;
  std::string name = dir + "." + base + ".";
  for (int i = 0; i < 6; ++i) name += kChars[rd() % 36];
  return name;
}

int WriteToFile(const std::string& path, const ExportStyle& style, CommandIo& io) {
  const FileOps& ops = CurrentFileOps();
  std::string tmp;
  OutputFile out;
  for (int tries = 0; tries < 16 && out.Fd < 0; ++tries) {
    tmp = TemporaryName(path);
    out.Fd = ops.Openat(AT_FDCWD, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    if (out.Fd < 0 && errno != EEXIST) break;
  }
  if (out.Fd < 0) return DataError(io, "cannot write " + path + ": " + std::strerror(errno));
  auto fail = [&](int err) {
    if (out.Fd >= 0) ops.Close(out.Fd);
    ops.Unlinkat(AT_FDCWD, tmp.c_str(), 0);
    return DataError(
        io, "cannot write " + path + ": " + std::strerror(err) + " (any old file is as it was)");
  };
  // An existing file keeps its permission bits.
  struct stat old {};
  if (ops.Fstatat(AT_FDCWD, path.c_str(), &old, 0) == 0 &&
      ops.Fchmod(out.Fd, old.st_mode & 07777) != 0)
    return fail(errno);
  ExportCourseList(style, ToFile, &out);
  if (out.Error != 0) return fail(out.Error);
  if (ops.Fsync(out.Fd) != 0) return fail(errno);
  const int fd = out.Fd;
  out.Fd = -1;
  if (ops.Close(fd) != 0) return fail(errno);
  if (ops.Renameat(AT_FDCWD, tmp.c_str(), AT_FDCWD, path.c_str()) != 0) return fail(errno);
  // The rename itself made durable; the new file is whole already.
  const int dir = ops.Openat(AT_FDCWD, DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY, 0);
  if (dir >= 0) {
    ops.Fsync(dir);
    ops.Close(dir);
  }
  return ExitOk;
}

}  // namespace

int RunExport(const CommandArgs& Args, CommandIo& Io) {
  ExportStyle style;
  style.Format = Args.Get("--format", "csv") == "json" ? TransferFormat::Json : TransferFormat::Csv;
  style.Excel = Args.Has("--excel");
  if (style.Excel && style.Format == TransferFormat::Json)
    return UsageError(Io, "--excel is a form of CSV, not of JSON");
  if (!ReadRecord(Io)) return ExitData;
  if (Args.Has("--output")) return WriteToFile(Args.Get("--output"), style, Io);
  ExportCourseList(style, ToStream, Io.Out);
  return Finish(Io, ExitOk);
}
