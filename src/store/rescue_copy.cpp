#include "store/rescue_copy.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/escaped_text.h"
#include "base/signal_cleanups.h"
#include "base/system_calls.h"
#include "domain/course_list.h"
#include "store/course_file.h"
#include "store/fresh_file.h"
#include "store/link_target.h"

namespace {

bool g_Loaded = false;
uint64_t g_LoadedGeneration = 0;
char g_Path[PATH_MAX] = {};  // the copy's, empty until one is written

// The places that would not take the copy, each with its reason.
struct Refusal {
  char Place[PATH_MAX];
  int Error;
};
constexpr int Places = 3;
Refusal g_Refusals[Places] = {};
int g_RefusalCount = 0;

// The copy being written, for a fatal signal to remove: a piece of a list is no copy.
int g_WritingDir = -1;
char g_WritingName[NAME_MAX + 1] = {};
volatile std::sig_atomic_t g_Writing = 0;

void RemovePartialCopy() {
  if (!g_Writing) return;
  g_Writing = 0;
  ::unlinkat(g_WritingDir, g_WritingName, 0);  // the system's own: async-signal-safe
}

struct Sink {
  int Fd;
  int Error;
};

// Straight from the list: no block, no allocation.
void PutRun(const uint8_t* bytes, size_t size, void* context) {
  Sink& sink = *static_cast<Sink*>(context);
  if (sink.Error == 0) sink.Error = WriteFully(sink.Fd, bytes, size);
}

// Writes the list into a fresh file in dirFd, made exclusively, never through a link:
// whole beside its name, synced, then renamed to it, so the name never holds a piece. On
// success the file's name is in name. 0 or the errno of the failure.
int WriteInto(int dirFd, char (&name)[NAME_MAX + 1]) {
  const char* base = CourseFileBaseName()[0] != 0 ? CourseFileBaseName() : CourseFileName;
  // The name: the first of these that nothing stands at.
  bool free = false;
  for (int k = 0; k < 100 && !free; ++k) {
    if (k == 0)
      std::snprintf(name, sizeof name, "%s.rescue-%ld", base, static_cast<long>(getpid()));
    else
      std::snprintf(name, sizeof name, "%s.rescue-%ld-%d", base, static_cast<long>(getpid()), k);
    struct stat st {};
    free = Sys().Fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
  }
  if (!free) return EEXIST;
  HoldSignals();
  const int fd = OpenFreshFile(dirFd, name, g_WritingName, 0600);
  const int openErr = ErrnoOr(EEXIST);
  if (fd >= 0) {
    g_WritingDir = dirFd;
    g_Writing = 1;
  }
  ReleaseSignals();
  if (fd < 0) return openErr;
  Sink sink{fd, 0};
  WriteCourseRuns(16384, PutRun, &sink);
  if (sink.Error == 0 && Sys().Fsync(fd) != 0) sink.Error = ErrnoOr(EIO);
  if (Sys().Close(fd) != 0 && sink.Error == 0) sink.Error = ErrnoOr(EIO);
  if (sink.Error == 0 && Sys().Renameat(dirFd, g_WritingName, dirFd, name) != 0)
    sink.Error = ErrnoOr(EIO);
  if (sink.Error != 0) Sys().Unlinkat(dirFd, g_WritingName, 0);
  g_Writing = 0;
  if (sink.Error == 0) Sys().Fsync(dirFd);  // the name made durable; a copy is there either way
  return sink.Error;
}

void Refused(const char* place, int err) {
  if (g_RefusalCount >= Places) return;
  Refusal& r = g_Refusals[g_RefusalCount++];
  std::snprintf(r.Place, sizeof r.Place, "%s", place);
  r.Error = err;
}

bool TryDirectory(int dirFd, const char* dirPath) {
  char name[NAME_MAX + 1];
  const int err = WriteInto(dirFd, name);
  if (err != 0) {
    Refused(dirPath, err);
    return false;
  }
  JoinDirPath(g_Path, dirPath, name);
  return true;
}

// An absolute directory, reached without a foreign link, and made where make says.
bool TryPath(const char* path, bool make) {
  const int fd = OpenDirectoryPath(AT_FDCWD, path, make);
  if (fd < 0) {
    Refused(path, ErrnoOr(EIO));
    return false;
  }
  const bool ok = TryDirectory(fd, path);
  Sys().Close(fd);
  return ok;
}

}  // namespace

void ResetRescueCopy() {
  g_Loaded = false;
  g_Path[0] = 0;
  g_RefusalCount = 0;
}

void NoteListMatchesFile() {
  g_Loaded = true;
  g_LoadedGeneration = CourseListGeneration();
}

void WriteRescueCopy(int code) {
  if (code == 0 || !g_Loaded || Head() == nullptr || CourseListGeneration() == g_LoadedGeneration)
    return;
  g_Loaded = false;  // once per run
  RegisterSignalCleanup(RemovePartialCopy);
  BeginFileWrite();
  char dir[PATH_MAX];
  const char* state = std::getenv("XDG_STATE_HOME");
  const char* home = std::getenv("HOME");
  const char* tmp = std::getenv("TMPDIR");
  bool ok = CourseFileDirectory() >= 0 &&
            TryDirectory(CourseFileDirectory(),
                         CourseFileDirectoryPath()[0] != 0 ? CourseFileDirectoryPath() : ".");
  if (!ok && state != nullptr && state[0] == '/' &&
      std::snprintf(dir, sizeof dir, "%s/grades", state) < static_cast<int>(sizeof dir))
    ok = TryPath(dir, true);
  else if (!ok && home != nullptr && home[0] == '/' &&
           std::snprintf(dir, sizeof dir, "%s/.local/state/grades", home) <
               static_cast<int>(sizeof dir))
    ok = TryPath(dir, true);
  if (!ok) ok = TryPath(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp", false);
  EndFileWrite();
}

const char* RescueCopyPath() {
  return g_Path[0] != 0 ? g_Path : nullptr;
}

std::string RescueMessage(const char* path) {
  return "the classes of this session are kept in " + EscapeControls(path);
}

std::string RescueEndMessage() {
  if (g_Path[0] != 0) return RescueMessage(g_Path);
  if (g_RefusalCount == 0) return "";
  std::string reason;
  for (int i = 0; i < g_RefusalCount; ++i) {
    if (i > 0) reason += "; ";
    reason += EscapeControls(g_Refusals[i].Place) + ": " + std::strerror(g_Refusals[i].Error);
  }
  return "the classes of this session could not be kept: " + reason;
}
