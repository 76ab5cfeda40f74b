/*
 * Files live in one map from name to shared node, and open descriptors in a second map that points
 * at the same nodes. The functions below answer in the POSIX way, with a result or with -1 and
 * errno, and reach the program through the kMemory table. Those that alter a file's bytes or its
 * name call the change hook once their checks have passed and before they touch anything, so the
 * hook still sees the old state. All state is global to the process, so a run starts with
 * ResetMemoryFiles, then places its files, then sets the hook.
 */
#include "memory_files.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>

namespace {

struct Node {
  std::string Bytes;
  mode_t Mode = 0644;
};

struct Descriptor {
  // Shared ownership keeps the bytes alive for an open descriptor after the name is unlinked,
  // replaced or renamed over.
  std::shared_ptr<Node> File;  // null for a directory opened to be synced
  std::string Name;
  off_t Offset = 0;
  bool Writable = false;
};

std::map<std::string, std::shared_ptr<Node>> g_Files;
std::map<int, Descriptor> g_Fds;
// Starts above the three standard streams and only grows until a reset, so a closed number is not
// handed out again and its late use gives EBADF.
int g_NextFd = 3;
MemoryChangeHook g_Hook = nullptr;

void Changing(const std::string& name) {
  if (g_Hook) g_Hook(name);
}

int Fail(int e) {
  errno = e;
  return -1;
}

Descriptor* Find(int fd) {
  auto it = g_Fds.find(fd);
  return it == g_Fds.end() ? nullptr : &it->second;
}

// O_EXCL is tested before O_TRUNC, so a refused exclusive create leaves the existing bytes alone.
int Open(const char* path, int flags, mode_t mode) {
  std::string name(path);
  if (flags & O_DIRECTORY) {
    if (name != "." && name != "/") return Fail(ENOTDIR);
    g_Fds[g_NextFd] = Descriptor{nullptr, name, 0, false};
    return g_NextFd++;
  }
  auto it = g_Files.find(name);
  if (it == g_Files.end()) {
    if (!(flags & O_CREAT)) return Fail(ENOENT);
    Changing(name);
    auto node = std::make_shared<Node>();
    node->Mode = mode & 07777;
    it = g_Files.emplace(name, node).first;
  } else if ((flags & O_CREAT) && (flags & O_EXCL)) {
    return Fail(EEXIST);
  } else if (flags & O_TRUNC) {
    Changing(name);
    it->second->Bytes.clear();
  }
  const int access = flags & O_ACCMODE;
  g_Fds[g_NextFd] = Descriptor{it->second, name, 0, access != O_RDONLY};
  return g_NextFd++;
}

// One directory: every name given to an *at call is looked up in it.
int Openat(int, const char* name, int flags, mode_t mode) {
  return Open(name, flags, mode);
}

ssize_t Read(int fd, void* buf, size_t count) {
  Descriptor* d = Find(fd);
  if (!d) return Fail(EBADF);
  if (!d->File) return Fail(EISDIR);
  const std::string& b = d->File->Bytes;
  // The offset can lie beyond the end after a truncate; returning here also keeps the unsigned
  // subtraction below from wrapping.
  if (static_cast<size_t>(d->Offset) >= b.size()) return 0;
  size_t n = std::min(count, b.size() - static_cast<size_t>(d->Offset));
  std::memcpy(buf, b.data() + d->Offset, n);
  d->Offset += static_cast<off_t>(n);
  return static_cast<ssize_t>(n);
}

ssize_t Write(int fd, const void* buf, size_t count) {
  Descriptor* d = Find(fd);
  // Directory descriptors are never writable, so this test also guarantees that File is not null
  // below.
  if (!d || !d->Writable) return Fail(EBADF);
  Changing(d->Name);
  std::string& b = d->File->Bytes;
  size_t at = static_cast<size_t>(d->Offset);
  // Grows only when the write passes the end: 3 bytes at offset 4 of a 5-byte file make it 7. A
  // gap left by a truncate is filled with zeros.
  if (b.size() < at + count) b.resize(at + count);
  std::memcpy(b.data() + at, buf, count);
  d->Offset += static_cast<off_t>(count);
  return static_cast<ssize_t>(count);
}

void Fill(const Node& n, struct stat* st) {
  std::memset(st, 0, sizeof *st);
  st->st_mode = S_IFREG | n.Mode;
  st->st_size = static_cast<off_t>(n.Bytes.size());
  st->st_nlink = 1;
}

int Fstat(int fd, struct stat* st) {
  Descriptor* d = Find(fd);
  if (!d) return Fail(EBADF);
  if (!d->File) {
    std::memset(st, 0, sizeof *st);
    st->st_mode = S_IFDIR | 0755;
    return 0;
  }
  Fill(*d->File, st);
  return 0;
}

int Fstatat(int, const char* path, struct stat* st, int) {
  auto it = g_Files.find(path);
  if (it == g_Files.end()) return Fail(ENOENT);
  Fill(*it->second, st);
  return 0;
}

// No links in this file system.
ssize_t Readlinkat(int, const char* path, char*, size_t) {
  return g_Files.count(path) ? Fail(EINVAL) : Fail(ENOENT);
}

int Fsync(int fd) {
  return Find(fd) ? 0 : Fail(EBADF);
}

int Fchmod(int fd, mode_t mode) {
  Descriptor* d = Find(fd);
  if (!d || !d->File) return Fail(EBADF);
  d->File->Mode = mode & 07777;
  return 0;
}

int Fchown(int fd, uid_t, gid_t) {
  return Find(fd) ? 0 : Fail(EBADF);
}

// Only the descriptor is checked; no lock is recorded, so two descriptors never conflict.
int Flock(int fd, int) {
  return Find(fd) ? 0 : Fail(EBADF);
}

int Ftruncate(int fd, off_t length) {
  Descriptor* d = Find(fd);
  if (!d || !d->File || !d->Writable) return Fail(EBADF);
  Changing(d->Name);
  d->File->Bytes.resize(static_cast<size_t>(length));
  return 0;
}

// Both names are reported, the target first. The node is held before the erase, so it survives
// even when both names are equal. Open descriptors keep the name they were opened with, and later
// writes report that one.
int Renameat(int, const char* from, int, const char* to) {
  auto it = g_Files.find(from);
  if (it == g_Files.end()) return Fail(ENOENT);
  Changing(to);
  Changing(from);
  auto node = it->second;
  g_Files.erase(it);
  g_Files[to] = node;
  return 0;
}

int Unlinkat(int, const char* path, int) {
  auto it = g_Files.find(path);
  if (it == g_Files.end()) return Fail(ENOENT);
  Changing(path);
  g_Files.erase(it);
  return 0;
}

int Close(int fd) {
  return g_Fds.erase(fd) ? 0 : Fail(EBADF);
}

int Dup(int fd) {
  Descriptor* d = Find(fd);
  if (d == nullptr) return Fail(EBADF);
  g_Fds[g_NextFd] = *d;
  return g_NextFd++;
}

int Mkdirat(int, const char*, mode_t) {
  return Fail(EROFS);
}

// Designated initializers must follow the order in which SystemCalls declares its members.
const SystemCalls kMemory{
    .Open = Open,
    .Openat = Openat,
    .Read = Read,
    .Write = Write,
    .Fstat = Fstat,
    .Fstatat = Fstatat,
    .Readlinkat = Readlinkat,
    .Fsync = Fsync,
    .Fchmod = Fchmod,
    .Fchown = Fchown,
    .Ftruncate = Ftruncate,
    .Flock = Flock,
    .Renameat = Renameat,
    .Unlinkat = Unlinkat,
    .Mkdirat = Mkdirat,
    .Dup = Dup,
    .Close = Close,
    // Files in memory have no pages to map: they are read.
    .Mmap = nullptr,
};

}  // namespace

const SystemCalls& MemorySystemCalls() {
  return kMemory;
}

// The hook is dropped too, so it has to be set again after each reset.
void ResetMemoryFiles() {
  g_Files.clear();
  g_Fds.clear();
  g_NextFd = 3;
  g_Hook = nullptr;
}

// Does not call the hook, so a fixture is not counted as a change. An existing name gets a new
// node, and descriptors already open keep the old one.
void PutMemoryFile(const std::string& Name, const std::string& Bytes) {
  auto node = std::make_shared<Node>();
  node->Bytes = Bytes;
  g_Files[Name] = node;
}

// The pointer looks into the live node: it shows later writes, and lasts only as long as that node
// does.
const std::string* MemoryFile(const std::string& Name) {
  auto it = g_Files.find(Name);
  return it == g_Files.end() ? nullptr : &it->second->Bytes;
}

size_t MemoryFileCount() {
  return g_Files.size();
}
size_t MemoryOpenDescriptors() {
  return g_Fds.size();
}

void SetMemoryChangeHook(MemoryChangeHook Hook) {
  g_Hook = Hook;
}
