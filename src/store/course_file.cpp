#include "store/course_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "base/program_end.h"
#include "base/system_calls.h"
#include "domain/course_list.h"
#include "store/fresh_file.h"
#include "store/link_target.h"
#include "store/writer_lock.h"

namespace {

constexpr size_t RecordSize = sizeof(CourseRecord);
// Records move between memory and the file in blocks of this many: loading reads
// straight into the list; saving gathers short runs of the list into a block.
constexpr size_t BlockRecords = 2048;
// A run of the list at least this long is written without a copy; runs are cut at
// WriteRecords, which keeps each in the cache between finding it and writing it.
constexpr size_t DirectRecords = 64;
constexpr size_t WriteRecords = 16384;

std::string g_Path = CourseFileName;

// Where the data file lives, found once per run: the directory held open and the final
// name in it, never a link. Loading and saving work only through these.
LinkTarget g_Place;

// The descriptor that loading leaves open after it had to create the file.
int g_OpenFd = -1;

// The temporary file of the save in progress; a fatal signal removes it.
char g_TempName[NAME_MAX + 1] = {};
volatile std::sig_atomic_t g_TempLive = 0;

[[noreturn]] void FailWithErrno() {
  EndProgram(ErrnoOr(EIO));
}

[[noreturn]] void CloseAndFail(int fd, int code) {
  Sys().Close(fd);
  EndProgram(code);
}

bool MarkerSet(const uint8_t* image) {
  static const uint8_t zero[4] = {};
  return std::memcmp(image + offsetof(CourseRecord, Next), zero, 4) != 0;
}

void EnsureResolved() {
  if (int err = ResolveCourseFile(); err != 0) EndProgram(err);
}

// ---------------------------------------------------------------------------------
// Loading

// Reads up to want bytes at the file's current offset into buf; returns the bytes read
// (a multiple of the record size unless the file ends inside one).
size_t ReadBlock(int fd, uint8_t* buf, size_t want) {
  size_t got = 0;
  while (got < want) {
    ssize_t n = Sys().Read(fd, buf + got, want - got);
    if (n < 0) CloseAndFail(fd, ErrnoOr(EIO));
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

// The creating path: for an absent file, or one too short to hold a record. A short
// file stays as it is until a save replaces it; only an absent one is created.
void CreateEmpty(int existingFd, CreatingNotice announce) {
  if (int status = announce != nullptr ? announce() : 0; status != 0) {
    if (existingFd >= 0) Sys().Close(existingFd);
    EndProgram(status);
  }
  int fd = existingFd;
  if (fd < 0) {
    fd = Sys().Openat(g_Place.DirFd, g_Place.Name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
    if (fd < 0) FailWithErrno();
  }
  g_OpenFd = fd;
  CourseRecord* head = Head();
  head->CourseNumber = Float48Zero;
  std::memset(head->Next, 0, 4);
}

// ---------------------------------------------------------------------------------
// Saving

struct TempFile {
  int Fd = -1;
};

// Any failure: the temporary file goes, the data file stays as it was.
[[noreturn]] void AbandonSave(TempFile& tmp, int code) {
  if (tmp.Fd >= 0) Sys().Close(tmp.Fd);
  RemoveSaveTemporary();
  EndProgram(code);
}

[[noreturn]] void AbandonWithErrno(TempFile& tmp) {
  AbandonSave(tmp, ErrnoOr(EIO));
}

// The records did not reach the disk whole: a full disk (which may show only at fsync or
// close) or a write that took nothing is 101, any other failure its own error number.
[[noreturn]] void AbandonUnwritten(TempFile& tmp, int err) {
  if (err == ENOSPC || err == EDQUOT || err == WroteNothing) AbandonSave(tmp, CodeFileShortWrite);
  AbandonSave(tmp, err);
}

void OpenTemporary(TempFile& tmp) {
  tmp.Fd = OpenFreshFile(g_Place.DirFd, g_Place.Name, g_TempName, 0600);
  if (tmp.Fd < 0) AbandonSave(tmp, ErrnoOr(EEXIST));
  g_TempLive = 1;
}

void WriteAll(TempFile& tmp, const uint8_t* data, size_t size) {
  if (int err = WriteFully(tmp.Fd, data, size); err != 0) AbandonUnwritten(tmp, err);
}

// A block starts on a cache line: the kernel copies out of it at full speed.
constexpr std::align_val_t BlockAlign{64};
struct BlockFree {
  void operator()(uint8_t* p) const { ::operator delete[](p, BlockAlign); }
};

struct SaveBlock {
  TempFile* Tmp = nullptr;
  std::unique_ptr<uint8_t[], BlockFree> Data;  // made when a short run first comes
  size_t Capacity = 0;
  size_t Used = 0;
};

void FlushBlock(SaveBlock& block) {
  if (block.Used > 0) WriteAll(*block.Tmp, block.Data.get(), block.Used);
  block.Used = 0;
}

// A run of the list, its markers already those of the file.
void PutRun(const uint8_t* bytes, size_t size, void* context) {
  SaveBlock& block = *static_cast<SaveBlock*>(context);
  if (size >= DirectRecords * RecordSize) {
    FlushBlock(block);
    WriteAll(*block.Tmp, bytes, size);
    return;
  }
  if (!block.Data) {
    size_t records = CourseCount() < BlockRecords ? CourseCount() : BlockRecords;
    block.Capacity = (records < DirectRecords ? DirectRecords : records) * RecordSize;
    block.Data.reset(static_cast<uint8_t*>(::operator new[](block.Capacity, BlockAlign)));
  }
  if (block.Used + size > block.Capacity) FlushBlock(block);
  std::memcpy(block.Data.get() + block.Used, bytes, size);
  block.Used += size;
}

// The new file takes the old one's owner, group and mode where the system allows it
// (root always can); until then it is the saver's alone, mode 0600.
void GiveOldOwnerAndMode(TempFile& tmp) {
  struct stat old {};
  const bool haveOld = Sys().Fstatat(g_Place.DirFd, g_Place.Name, &old, AT_SYMLINK_NOFOLLOW) == 0 &&
                       S_ISREG(old.st_mode);
  if (haveOld && (old.st_uid != geteuid() || old.st_gid != getegid())) {
    if (Sys().Fchown(tmp.Fd, old.st_uid, old.st_gid) != 0) {
      if (errno != EPERM) AbandonWithErrno(tmp);
      // Not allowed to give the file away: the group at least, where ours to give.
      if (Sys().Fchown(tmp.Fd, static_cast<uid_t>(-1), old.st_gid) != 0 && errno != EPERM)
        AbandonWithErrno(tmp);
    }
  }
  if (Sys().Fchmod(tmp.Fd, haveOld ? old.st_mode & 07777 : 0644) != 0) AbandonWithErrno(tmp);
}

}  // namespace

void SetCourseFilePath(const char* path) {
  g_Path = (path != nullptr && *path != 0) ? path : CourseFileName;
}

const char* CourseFilePath() {
  return g_Path.c_str();
}

int ResolveCourseFile() {
  if (g_Place.DirFd >= 0) return 0;
  return ResolveLinkTarget(g_Path.c_str(), g_Place);
}

int LockCourseFile(long* holder) {
  if (int err = ResolveCourseFile(); err != 0) return err;
  return TakeWriterLock(g_Place.DirFd, g_Place.Name, holder);
}

std::string CourseFileBusyMessage(long holder) {
  return "grades: " + g_Path + " is in use by another grades (process " + std::to_string(holder) +
         ")";
}

int CourseFileDirectory() {
  return g_Place.DirFd;
}
const char* CourseFileBaseName() {
  return g_Place.Name;
}
const char* CourseFileDirectoryPath() {
  return g_Place.DirPath;
}

namespace {

// The whole records of the open file fd; what is no regular file (a directory, a device,
// a pipe) is neither read nor emptied.
size_t CountRecords(int fd) {
  struct stat st {};
  if (Sys().Fstat(fd, &st) != 0) CloseAndFail(fd, ErrnoOr(EIO));
  if (!S_ISREG(st.st_mode)) CloseAndFail(fd, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  return static_cast<size_t>(st.st_size) / RecordSize;
}

// Fills the list from the file's count whole records, from its start: record 0 into the
// head, the rest in blocks straight into the list's arena, never past the records counted.
// A file that ends inside the list closes fd and ends with CodeFileShortRead.
void ReadRecords(int fd, size_t count) {
  ExpectCourseRecords(count - 1);
  CourseRecord* head = Head();
  if (ReadBlock(fd, reinterpret_cast<uint8_t*>(head), RecordSize) < RecordSize)
    CloseAndFail(fd, CodeFileShortRead);  // the file ends inside the list
  bool more = MarkerSet(reinterpret_cast<const uint8_t*>(head));
  std::memset(head->Next, 0, 4);
  size_t readSoFar = 1;
  while (more) {
    size_t left = count - readSoFar;
    size_t got = 0;
    CourseRecord* run = ReserveCourseRun(left < BlockRecords ? left : BlockRecords, got);
    size_t whole =
        left == 0 ? 0
                  : ReadBlock(fd, reinterpret_cast<uint8_t*>(run), got * RecordSize) / RecordSize;
    if (whole == 0) {
      AppendCourseRun(run, 0);
      CloseAndFail(fd, CodeFileShortRead);
    }
    size_t used = 0;
    while (used < whole && more) more = MarkerSet(reinterpret_cast<const uint8_t*>(&run[used++]));
    AppendCourseRun(run, used);
    readSoFar += whole;
  }
}

}  // namespace

LoadOutcome LoadCourseFile(CreatingNotice announce) {
  EnsureResolved();
  int fd = Sys().Openat(g_Place.DirFd, g_Place.Name, O_RDWR | O_NOFOLLOW, 0);
  if (fd < 0) {
    // Only an absent file is created; any other failure leaves the file alone.
    if (errno != ENOENT) FailWithErrno();
    CreateEmpty(-1, announce);
    return LoadOutcome::CreatedEmpty;
  }
  size_t count = CountRecords(fd);
  if (count < 1) {
    CreateEmpty(fd, announce);
    return LoadOutcome::CreatedEmpty;
  }

  ReadRecords(fd, count);
  if (Sys().Close(fd) != 0) FailWithErrno();
  return LoadOutcome::Loaded;
}

void SaveCourseFile() {
  EnsureResolved();
  TempFile tmp;
  OpenTemporary(tmp);

  // Every marker but the last is written as 1, so the same list always gives the same
  // file. Long runs of records go to the file straight from the list; short ones (a list
  // changed here and there) are gathered in a block first, so no record costs a call.
  SaveBlock block;
  block.Tmp = &tmp;
  try {
    WriteCourseRuns(WriteRecords, PutRun, &block);
    FlushBlock(block);
  } catch (const std::bad_alloc&) {
    AbandonSave(tmp, CodeOutOfMemory);
  }

  GiveOldOwnerAndMode(tmp);
  if (Sys().Fsync(tmp.Fd) != 0) AbandonUnwritten(tmp, ErrnoOr(EIO));
  if (Sys().Close(tmp.Fd) != 0) {
    tmp.Fd = -1;
    AbandonUnwritten(tmp, ErrnoOr(EIO));
  }
  tmp.Fd = -1;
  // Into the directory and the name found at start: a link is never followed again.
  if (Sys().Renameat(g_Place.DirFd, g_TempName, g_Place.DirFd, g_Place.Name) != 0)
    AbandonWithErrno(tmp);
  g_TempLive = 0;

  CloseCourseFile();
  // The rename is durable once the directory is on disk too. The new file is in place by
  // now, so a failure here is not reported as a lost save.
  Sys().Fsync(g_Place.DirFd);
}

void ReadCourseFileOnly() {
  int fd = Sys().Open(g_Path.c_str(), O_RDONLY, 0);
  if (fd < 0) FailWithErrno();
  // Too short for a record: the list is empty, as the screens find it.
  size_t count = CountRecords(fd);
  if (count >= 1) ReadRecords(fd, count);
  if (Sys().Close(fd) != 0) FailWithErrno();
}

void CloseCourseFile() {
  if (g_OpenFd >= 0) {
    Sys().Close(g_OpenFd);
    g_OpenFd = -1;
  }
}

void ReleaseCourseFile() {
  CloseCourseFile();
  ReleaseWriterLock();
  if (g_Place.DirFd >= 0) Sys().Close(g_Place.DirFd);
  g_Place = LinkTarget{};
  g_TempLive = 0;
}

void RemoveSaveTemporary() {
  if (g_TempLive && g_Place.DirFd >= 0) {
    g_TempLive = 0;
    Sys().Unlinkat(g_Place.DirFd, g_TempName, 0);
  }
}
