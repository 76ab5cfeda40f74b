#include "store/fresh_file.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "base/system_calls.h"

namespace {

constexpr int Tries = 100;
constexpr size_t SuffixLength = 6;

uint64_t g_NameState = 0;

void NextSuffix(char (&suffix)[SuffixLength]) {
  static const char Chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  if (g_NameState == 0) {
    struct timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    g_NameState = (static_cast<uint64_t>(getpid()) << 40) ^ static_cast<uint64_t>(ts.tv_nsec) ^
                  (static_cast<uint64_t>(ts.tv_sec) << 20) ^
                  reinterpret_cast<uintptr_t>(&g_NameState);
  }
  for (char& c : suffix) {
    g_NameState = g_NameState * 6364136223846793005ULL + 1442695040888963407ULL;
    c = Chars[(g_NameState >> 33) % (sizeof Chars - 1)];
  }
}

}  // namespace

int OpenFreshFile(int dirFd, const char* base, char (&name)[NAME_MAX + 1], mode_t mode) {
  // The two dots and the suffix always fit: a long base gives up its end.
  size_t n = std::strlen(base);
  if (n > NAME_MAX - 2 - SuffixLength) n = NAME_MAX - 2 - SuffixLength;
  name[0] = '.';
  std::memcpy(name + 1, base, n);
  name[n + 1] = '.';
  name[n + 2 + SuffixLength] = 0;
  char suffix[SuffixLength];
  for (int tries = 0; tries < Tries; ++tries) {
    NextSuffix(suffix);
    std::memcpy(name + n + 2, suffix, SuffixLength);
    int fd = Sys().Openat(dirFd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

int WriteFully(int fd, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = Sys().Write(fd, bytes, size);
    if (n < 0) return ErrnoOr(EIO);
    if (n == 0) return WroteNothing;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}
