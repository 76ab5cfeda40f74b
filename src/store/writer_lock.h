#pragma once
// The lock that makes one writer per data file: ".NAME.lock" beside the file, locked
// with flock on its own open file, so it survives any rename of the data file, is never
// waited for, and goes with its holder's last descriptor, however the holder ends.

// What taking the lock returns when another process holds it.
inline constexpr int CourseFileBusy = -1;

// Takes the lock for the file name in the directory dirFd. Returns 0 when held (or when
// no lock file can be made because the directory cannot be written), CourseFileBusy with
// *holder set to the holder's pid (0 when unknown) when another process holds it, else
// the system's error number.
int TakeWriterLock(int dirFd, const char* name, long* holder);
void ReleaseWriterLock();
