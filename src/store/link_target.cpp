#include "store/link_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/system_calls.h"

namespace {

// As many links as the system itself follows before it gives ELOOP.
constexpr int MaxLinks = 40;

// Splits a path into its directory ("." when it names none) and its last name; false
// when either does not fit.
bool SplitPath(const char* path, char (&dir)[PATH_MAX], char (&name)[PATH_MAX]) {
  const char* slash = std::strrchr(path, '/');
  size_t dirLen = slash == nullptr ? 0 : (slash == path ? 1 : static_cast<size_t>(slash - path));
  const char* last = slash == nullptr ? path : slash + 1;
  if (dirLen >= PATH_MAX || std::strlen(last) >= PATH_MAX) return false;
  if (slash == nullptr) {
    std::strcpy(dir, ".");
  } else {
    std::memcpy(dir, path, dirLen);
    dir[dirLen] = 0;
  }
  std::strcpy(name, last);
  return true;
}

// A directory to work in: readable where allowed (so that it can be synced), else only
// held.
int OpenDirectory(int at, const char* path) {
  int fd = Sys().Openat(at, path, O_RDONLY | O_DIRECTORY, 0);
  if (fd < 0 && errno == EACCES) fd = Sys().Openat(at, path, O_PATH | O_DIRECTORY, 0);
  return fd;
}

// A link that someone else planted where others may write is not followed: the rule the
// kernel applies in sticky directories, here in every directory that others may write.
bool ForeignLink(const struct stat& link, const struct stat& dir) {
  const bool shared = (dir.st_mode & (S_ISVTX | S_IWGRP | S_IWOTH)) != 0;
  return shared && link.st_uid != geteuid() && link.st_uid != dir.st_uid;
}

}  // namespace

void JoinDirPath(char (&out)[PATH_MAX], const char* base, const char* path) {
  const size_t n = std::strlen(base);
  if (path[0] == '/' || std::strcmp(base, ".") == 0)
    std::snprintf(out, sizeof out, "%s", path);
  else if (std::strcmp(path, ".") == 0)
    std::snprintf(out, sizeof out, "%s", base);
  else
    std::snprintf(out, sizeof out, "%s%s%s", base, n > 0 && base[n - 1] == '/' ? "" : "/", path);
}

int ResolveLinkTarget(const char* path, LinkTarget& out) {
  if (*path == 0) return ENOENT;
  char dir[PATH_MAX], name[PATH_MAX];
  if (!SplitPath(path, dir, name)) return ENAMETOOLONG;
  int dirFd = OpenDirectory(AT_FDCWD, dir);
  if (dirFd < 0) return ErrnoOr(EIO);
  char dirPath[PATH_MAX];
  std::snprintf(dirPath, sizeof dirPath, "%s", dir);
  auto fail = [&](int code) {
    Sys().Close(dirFd);
    return code;
  };
  for (int hops = 0;; ++hops) {
    if (name[0] == 0 || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
      return fail(EISDIR);
    if (std::strlen(name) > NAME_MAX) return fail(ENAMETOOLONG);
    struct stat st {};
    if (Sys().Fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) break;  // absent: the writer makes it here
      return fail(ErrnoOr(EIO));
    }
    if (!S_ISLNK(st.st_mode)) break;
    struct stat dirSt {};
    if (Sys().Fstat(dirFd, &dirSt) != 0) return fail(ErrnoOr(EIO));
    if (hops >= MaxLinks || ForeignLink(st, dirSt)) return fail(ELOOP);
    char target[PATH_MAX];
    ssize_t n = Sys().Readlinkat(dirFd, name, target, sizeof target - 1);
    if (n < 0) return fail(ErrnoOr(EIO));
    target[n] = 0;
    if (n == 0) return fail(ENOENT);
    if (!SplitPath(target, dir, name)) return fail(ENAMETOOLONG);
    int next = OpenDirectory(target[0] == '/' ? AT_FDCWD : dirFd, dir);
    if (next < 0) return fail(ErrnoOr(EIO));
    Sys().Close(dirFd);
    dirFd = next;
    char joined[PATH_MAX];
    JoinDirPath(joined, dirPath, dir);
    std::memcpy(dirPath, joined, sizeof dirPath);
  }
  out.DirFd = dirFd;
  // At most NAME_MAX characters, as checked in the loop: the name and its end fit.
  std::memcpy(out.Name, name, std::strlen(name) + 1);
  std::memcpy(out.DirPath, dirPath, sizeof dirPath);
  return 0;
}
