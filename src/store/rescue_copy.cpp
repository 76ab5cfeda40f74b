#include "store/rescue_copy.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/system_calls.h"
#include "domain/course_list.h"
#include "store/course_file.h"
#include "store/fresh_file.h"
#include "store/link_target.h"

namespace {

bool g_Loaded = false;
uint64_t g_LoadedGeneration = 0;
char g_Path[PATH_MAX] = {};  // the copy's, empty until one is written

struct Sink {
  int Fd;
  bool Failed;
};

// Straight from the list: no block, no allocation.
void PutRun(const uint8_t* bytes, size_t size, void* context) {
  Sink& sink = *static_cast<Sink*>(context);
  if (!sink.Failed && WriteFully(sink.Fd, bytes, size) != 0) sink.Failed = true;
}

// Writes the list into a fresh file in dirFd; on success the file's name is in name.
bool WriteInto(int dirFd, char (&name)[NAME_MAX + 1]) {
  const char* base = CourseFileBaseName()[0] != 0 ? CourseFileBaseName() : CourseFileName;
  int fd = -1;
  for (int k = 0; k < 100 && fd < 0; ++k) {
    if (k == 0)
      std::snprintf(name, sizeof name, "%s.rescue-%ld", base, static_cast<long>(getpid()));
    else
      std::snprintf(name, sizeof name, "%s.rescue-%ld-%d", base, static_cast<long>(getpid()), k);
    fd = Sys().Openat(dirFd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  Sink sink{fd, false};
  WriteCourseRuns(16384, PutRun, &sink);
  if (!sink.Failed && Sys().Fsync(fd) != 0) sink.Failed = true;
  if (Sys().Close(fd) != 0) sink.Failed = true;
  if (sink.Failed) Sys().Unlinkat(dirFd, name, 0);
  return !sink.Failed;
}

// Opens an absolute directory path, making what is missing of it (mode 0700).
int MakeDirectories(const char* path) {
  if (path[0] != '/') return -1;
  int fd = Sys().Open("/", O_PATH | O_DIRECTORY, 0);
  const char* p = path;
  while (fd >= 0) {
    while (*p == '/') ++p;
    if (*p == 0) return fd;
    char part[NAME_MAX + 1];
    size_t len = std::strcspn(p, "/");
    if (len > NAME_MAX) break;
    std::memcpy(part, p, len);
    part[len] = 0;
    p += len;
    if (Sys().Mkdirat(fd, part, 0700) != 0 && errno != EEXIST) break;
    int next = Sys().Openat(fd, part, O_PATH | O_DIRECTORY, 0);
    Sys().Close(fd);
    fd = next;
  }
  if (fd >= 0) Sys().Close(fd);
  return -1;
}

bool TryDirectory(int dirFd, const char* dirPath) {
  char name[NAME_MAX + 1];
  if (dirFd < 0 || !WriteInto(dirFd, name)) return false;
  JoinDirPath(g_Path, dirPath != nullptr ? dirPath : ".", name);
  return true;
}

bool TryMadeDirectory(const char* path) {
  int fd = MakeDirectories(path);
  if (fd < 0) return false;
  bool ok = TryDirectory(fd, path);
  Sys().Close(fd);
  return ok;
}

}  // namespace

void ResetRescueCopy() {
  g_Loaded = false;
  g_Path[0] = 0;
}

void NoteListMatchesFile() {
  g_Loaded = true;
  g_LoadedGeneration = CourseListGeneration();
}

void WriteRescueCopy(int code) {
  if (code == 0 || !g_Loaded || Head() == nullptr || CourseListGeneration() == g_LoadedGeneration)
    return;
  g_Loaded = false;  // once per run
  char dir[PATH_MAX];
  const char* state = std::getenv("XDG_STATE_HOME");
  const char* home = std::getenv("HOME");
  const char* tmp = std::getenv("TMPDIR");
  bool ok = TryDirectory(CourseFileDirectory(), CourseFileDirectoryPath());
  if (!ok && state != nullptr && state[0] == '/' &&
      std::snprintf(dir, sizeof dir, "%s/grades", state) < static_cast<int>(sizeof dir))
    ok = TryMadeDirectory(dir);
  else if (!ok && home != nullptr && home[0] == '/' &&
           std::snprintf(dir, sizeof dir, "%s/.local/state/grades", home) <
               static_cast<int>(sizeof dir))
    ok = TryMadeDirectory(dir);
  if (!ok) {
    const char* t = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
    int fd = Sys().Open(t, O_PATH | O_DIRECTORY, 0);
    ok = TryDirectory(fd, t);
    if (fd >= 0) Sys().Close(fd);
  }
}

const char* RescueCopyPath() {
  return g_Path[0] != 0 ? g_Path : nullptr;
}

std::string RescueMessage(const char* path) {
  return std::string("the classes of this session are kept in ") + path;
}
