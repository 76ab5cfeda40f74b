#pragma once
// A file named by a path that may be a symbolic link: its links followed once, to the
// directory that holds the file itself (kept open) and its name there. A writer then
// makes its temporary file in that directory and renames it over that name, so that the
// link stays a link and the file it points to is replaced.
#include <limits.h>

struct LinkTarget {
  int DirFd = -1;
  char Name[NAME_MAX + 1] = {};
  char DirPath[PATH_MAX] = {};  // the directory as a path, for messages
};

// 0, or the errno of the failure (ELOOP also for too many links, or for a link that
// another user planted in a directory that others may write). A file that does not exist
// yet is found too: where it will be made. The caller closes DirFd.
int ResolveLinkTarget(const char* Path, LinkTarget& Out);

// The directory path names, seen from the directory at (AT_FDCWD: the current one), with
// every symbolic link on the way followed unless it is foreign as above (ELOOP); with make,
// what is missing of it is made (mode 0700). Returns its descriptor, readable where
// allowed and else only held (O_PATH), or -1 with errno set.
int OpenDirectoryPath(int at, const char* path, bool make);

// path seen from the directory base ("." for the current one), for messages: path alone
// when absolute or when base is ".", else the two joined by one slash. A result too long
// is cut.
void JoinDirPath(char (&out)[PATH_MAX], const char* base, const char* path);
