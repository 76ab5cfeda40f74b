#pragma once
// A new file beside another, for replacing it whole: made under a fresh name in the
// other's directory, written fully, then renamed over it or removed by its caller.
#include <limits.h>
#include <sys/types.h>

#include <cstddef>

// Makes ".BASE.XXXXXX" in dirFd (the base cut short where the whole would not fit in a
// name), never through a link and never over what stands at a name already taken; the
// name is new each call, so nobody can know it in advance. Returns the descriptor with
// its name in name, or -1 with errno set (EEXIST when every name tried was taken).
int OpenFreshFile(int dirFd, const char* base, char (&name)[NAME_MAX + 1], mode_t mode);

// WriteFully's result when a write took no byte and gave no error.
inline constexpr int WroteNothing = -1;
// Writes all of data: 0, the errno of the write that failed, or WroteNothing.
int WriteFully(int fd, const void* data, size_t size);
