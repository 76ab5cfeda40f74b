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

// A link that someone else planted where others may write is not followed: the rule the
// kernel applies in sticky directories, here in every directory that others may write.
bool ForeignLink(const struct stat& link, const struct stat& dir) {
  const bool shared = (dir.st_mode & (S_ISVTX | S_IWGRP | S_IWOTH)) != 0;
  return shared && link.st_uid != geteuid() && link.st_uid != dir.st_uid;
}

// The link part names in dirFd, when it is one the walk may follow: its target in target.
// Else -1 with errno: ELOOP for a foreign link, ENOTDIR for what is no link.
int ReadFollowableLink(int dirFd, const char* part, char (&target)[PATH_MAX]) {
  struct stat link {
  }, dir{};
  if (Sys().Fstatat(dirFd, part, &link, AT_SYMLINK_NOFOLLOW) != 0) return -1;
  if (!S_ISLNK(link.st_mode)) {
    errno = ENOTDIR;
    return -1;
  }
  if (Sys().Fstat(dirFd, &dir) != 0) return -1;
  if (ForeignLink(link, dir)) {
    errno = ELOOP;
    return -1;
  }
  const ssize_t n = Sys().Readlinkat(dirFd, part, target, sizeof target - 1);
  if (n < 0) return -1;
  if (n == 0) {
    errno = ENOENT;
    return -1;
  }
  target[n] = 0;
  return 0;
}

}  // namespace

int OpenDirectoryPath(int at, const char* path, bool make) {
  char rest[2 * PATH_MAX];
  if (std::strlen(path) >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::strcpy(rest, path);
  int fd = -1;  // the directory reached so far; -1: still at
  auto base = [&] { return fd >= 0 ? fd : at; };
  auto fail = [&] {
    const int err = ErrnoOr(EIO);
    if (fd >= 0) Sys().Close(fd);
    errno = err;
    return -1;
  };
  auto moveTo = [&](int next) {
    if (fd >= 0) Sys().Close(fd);
    fd = next;
  };
  int hops = 0;
  size_t pos = 0;
  if (rest[0] == '/') {
    fd = Sys().Openat(AT_FDCWD, "/", O_PATH | O_DIRECTORY, 0);
    if (fd < 0) return -1;
  }
  for (;;) {
    while (rest[pos] == '/') ++pos;
    if (rest[pos] == 0) break;
    const size_t len = std::strcspn(rest + pos, "/");
    char part[NAME_MAX + 1];
    if (len > NAME_MAX) {
      errno = ENAMETOOLONG;
      return fail();
    }
    std::memcpy(part, rest + pos, len);
    part[len] = 0;
    pos += len;
    if (std::strcmp(part, ".") == 0) continue;
    int next = Sys().Openat(base(), part, O_PATH | O_DIRECTORY | O_NOFOLLOW, 0);
    if (next < 0 && errno == ENOENT && make) {
      if (Sys().Mkdirat(base(), part, 0700) != 0 && errno != EEXIST) return fail();
      next = Sys().Openat(base(), part, O_PATH | O_DIRECTORY | O_NOFOLLOW, 0);
    }
    if (next >= 0) {
      moveTo(next);
      continue;
    }
    if (errno != ENOTDIR && errno != ELOOP) return fail();
    // A link: followed, unless foreign, by walking its target before the rest.
    char target[PATH_MAX];
    if (++hops > MaxLinks) {
      errno = ELOOP;
      return fail();
    }
    if (ReadFollowableLink(base(), part, target) != 0) return fail();
    const size_t tail = std::strlen(rest + pos);
    const size_t head = std::strlen(target);
    if (head + 1 + tail >= sizeof rest) {
      errno = ENAMETOOLONG;
      return fail();
    }
    std::memmove(rest + head + 1, rest + pos, tail + 1);
    std::memcpy(rest, target, head);
    rest[head] = '/';
    pos = 0;
    if (target[0] == '/') {
      next = Sys().Openat(AT_FDCWD, "/", O_PATH | O_DIRECTORY, 0);
      if (next < 0) return fail();
      moveTo(next);
    }
  }
  // Readable where allowed, so that it can be synced; else only held.
  int dir = Sys().Openat(base(), ".", O_RDONLY | O_DIRECTORY, 0);
  if (dir < 0 && errno == EACCES) dir = Sys().Openat(base(), ".", O_PATH | O_DIRECTORY, 0);
  if (dir < 0) return fail();
  moveTo(dir);
  return fd;
}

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
  int dirFd = OpenDirectoryPath(AT_FDCWD, dir, false);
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
    if (hops >= MaxLinks) return fail(ELOOP);
    char target[PATH_MAX];
    if (ReadFollowableLink(dirFd, name, target) != 0) return fail(ErrnoOr(EIO));
    if (!SplitPath(target, dir, name)) return fail(ENAMETOOLONG);
    int next = OpenDirectoryPath(dirFd, dir, false);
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
