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

#include "base/escaped_text.h"
#include "base/pages.h"
#include "base/program_end.h"
#include "base/signal_cleanups.h"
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

// The file that loading read (its device and inode), for telling it from another.
bool g_HaveRead = false;
struct stat g_Read {};

// The lock made the absent file, and loading has taken it as the one it creates: it
// stays. One the lock made that nothing took goes again at the end.
bool g_Claimed = false;
// The same for a fatal signal, which removes such a file while it is empty.
volatile std::sig_atomic_t g_Unclaimed = 0;

// Why the last save failed, when its code does not say it.
std::string g_SaveWords;

// The file whose pages hold the list (MapRecords), kept open to ask it afterwards whether
// another program changed it meanwhile.
int g_MappedFd = -1;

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
  g_Claimed = true;
  g_Unclaimed = 0;
  // What the save must find again at the name: the file as this run made or found it.
  if (Sys().Fstat(fd, &g_Read) == 0) g_HaveRead = true;
  CourseRecord* head = Head();
  head->CourseNumber = Float48Zero;
  std::memset(head->Next, 0, 4);
}

// ---------------------------------------------------------------------------------
// Saving

// A failed save ends the program with its code. Records that did not reach the disk
// whole (a full disk, which may show only at fsync or close) are 101; any other failure
// is its own error number. The replacement has removed its file by then.
[[noreturn]] void EndFailedSave(const FileReplacement& r) {
  if (r.Failed == ReplaceStep::Changed) {
    if (r.Error != 0) EndProgram(r.Error);
    g_SaveWords =
        "it has been changed since it was read (another program replaced or rewrote it); it is "
        "left as that program made it";
    EndProgram(CodeFileChanged);
  }
  if (r.Failed == ReplaceStep::Lock && r.Error == EWOULDBLOCK) {
    const LockResult busy = BusyLock(r.Held);
    g_SaveWords = "its new file was locked by " + LockHolderWords(busy) + " before the rename";
  }
  const bool unwritten = r.Failed == ReplaceStep::Write || r.Failed == ReplaceStep::Sync ||
                         r.Failed == ReplaceStep::Close;
  if (unwritten && (r.Error == ENOSPC || r.Error == EDQUOT)) EndProgram(CodeFileShortWrite);
  EndProgram(r.Error);
}

void WriteAll(FileReplacement& r, const uint8_t* data, size_t size) {
  if (!WriteReplacement(r, data, size)) EndFailedSave(r);
}

// A block starts on a cache line: the kernel copies out of it at full speed.
constexpr std::align_val_t BlockAlign{64};
struct BlockFree {
  void operator()(uint8_t* p) const { ::operator delete[](p, BlockAlign); }
};

struct SaveBlock {
  FileReplacement* Out = nullptr;
  std::unique_ptr<uint8_t[], BlockFree> Data;  // made when a short run first comes
  size_t Capacity = 0;
  size_t Used = 0;
};

void FlushBlock(SaveBlock& block) {
  if (block.Used > 0) WriteAll(*block.Out, block.Data.get(), block.Used);
  block.Used = 0;
}

// A run of the list, its markers already those of the file.
void PutRun(const uint8_t* bytes, size_t size, void* context) {
  SaveBlock& block = *static_cast<SaveBlock*>(context);
  if (size >= DirectRecords * RecordSize) {
    FlushBlock(block);
    WriteAll(*block.Out, bytes, size);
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

// The empty file the lock made for an absent one, when nothing took it: removed, as long
// as the name still holds it and it is still empty, so a run that ends early leaves
// nothing behind.
void RemoveUnclaimedFile() {
  struct stat held {
  }, named{};
  if (Sys().Fstat(WriterLockFd(), &held) != 0 || held.st_size != 0) return;
  if (Sys().Fstatat(g_Place.DirFd, g_Place.Name, &named, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (held.st_dev == named.st_dev && held.st_ino == named.st_ino)
    Sys().Unlinkat(g_Place.DirFd, g_Place.Name, 0);
}

// At a fatal signal, the same with the system's own calls (async-signal-safe).
void RemoveUnclaimedOnSignal() {
  if (!g_Unclaimed) return;
  g_Unclaimed = 0;
  struct stat held {
  }, named{};
  if (::fstat(WriterLockFd(), &held) != 0 || held.st_size != 0) return;
  if (::fstatat(g_Place.DirFd, g_Place.Name, &named, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (held.st_dev == named.st_dev && held.st_ino == named.st_ino)
    ::unlinkat(g_Place.DirFd, g_Place.Name, 0);
}

}  // namespace

std::string LockHolderWords(const LockResult& lock) {
  const std::string pid = std::to_string(lock.Holder);
  if (lock.Holder <= 0) return "another grades";
  if (lock.HolderUid >= 0 && lock.HolderUid != static_cast<long>(geteuid()))
    return "process " + pid + " of another user (uid " + std::to_string(lock.HolderUid) + ")";
  if (lock.HolderProgram[0] != 0)
    return "another program, " + EscapeControls(lock.HolderProgram) + " (process " + pid + ")";
  return "another grades (process " + pid + ")";
}

void SetCourseFilePath(const char* path) {
  ReleaseCourseFile();
  g_Path = (path != nullptr && *path != 0) ? path : CourseFileName;
}

const char* CourseFilePath() {
  return g_Path.c_str();
}

int ResolveCourseFile() {
  if (g_Place.DirFd >= 0) return 0;
  return ResolveLinkTarget(g_Path.c_str(), g_Place);
}

LockResult LockCourseFile() {
  if (int err = ResolveCourseFile(); err != 0) {
    LockResult r;
    r.State = LockState::FileError;
    r.Error = err;
    return r;
  }
  const LockResult lock = TakeWriterLock(g_Place.DirFd, g_Place.Name);
  if (lock.State == LockState::Held && WriterLockMadeFile()) {
    // Made here to be locked: a fatal signal before anything takes it removes it again.
    RegisterSignalCleanup(RemoveUnclaimedOnSignal);
    g_Unclaimed = 1;
  }
  return lock;
}

std::string CourseFileLockMessage(const LockResult& lock) {
  const std::string path = EscapeControls(g_Path);
  if (lock.State == LockState::Busy)
    return "grades: " + path + " is in use by " + LockHolderWords(lock);
  const std::string reason = lock.Error == EAGAIN ? "it keeps being replaced by another program"
                                                  : std::strerror(lock.Error);
  return "grades: cannot lock " + path + " for writing: " + reason + "; nothing was changed";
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
// a pipe) is neither read nor emptied. The file is the one read from now on.
size_t CountRecords(int fd) {
  struct stat st {};
  if (Sys().Fstat(fd, &st) != 0) CloseAndFail(fd, ErrnoOr(EIO));
  if (!S_ISREG(st.st_mode)) CloseAndFail(fd, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  g_Read = st;
  g_HaveRead = true;
  return static_cast<size_t>(st.st_size) / RecordSize;
}

// What the name holds, opened without waiting on a FIFO or taking a terminal.
int OpenNamed(int access) {
  return Sys().Openat(g_Place.DirFd, g_Place.Name, access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0);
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

void CloseMappedFile() {
  if (g_MappedFd >= 0) Sys().Close(g_MappedFd);
  g_MappedFd = -1;
}

// Reading in place: the file's pages become the list, copy on write, so reading costs no
// fresh memory (which the system may be slow to hand out on first touch) and no copy. Only a file
// whose markers are the list's own links qualifies (1 in every record but the last, as every file
// this program writes); false, with nothing changed, for any other, or where the table or the
// system maps nothing: then the file is read. A file cut short meanwhile ends as one that ends
// inside the list; one changed later is found by CourseFileReadWhole.
bool MapRecords(int fd, size_t count) {
  if (Sys().Mmap == nullptr) return false;
  const size_t bytes = RoundUpTo(count * RecordSize, PageSize());
  CourseRecord* first = CourseRunInPlace(count, bytes);
  if (first == nullptr || !MapFilePages(reinterpret_cast<uint8_t*>(first), bytes, fd, Sys().Mmap))
    return false;
  static constexpr uint8_t next[4] = {1, 0, 0, 0}, last[4] = {};
  size_t listed = 0;
  bool ended = false;
  while (listed < count && !ended) {
    const uint8_t* marker = first[listed++].Next;
    ended = std::memcmp(marker, last, 4) == 0;
    if (!ended && std::memcmp(marker, next, 4) != 0) {
      UnmapFilePages();
      return false;
    }
  }
  // Without a descriptor to ask the file later, the pages cannot be trusted: it is read.
  // A list read before (in the same process) gives its descriptor back first.
  CloseMappedFile();
  g_MappedFd = Sys().Dup(fd);
  if (g_MappedFd < 0) {
    UnmapFilePages();
    return false;
  }
  // Cut short meanwhile, the records past its new end read as zeros (the rest of its
  // last page) or faulted (FilePagesLost), and the list seemed to end there.
  if (!ended || !CourseFileReadWhole()) {
    UnmapFilePages();
    CloseMappedFile();
    CloseAndFail(fd, CodeFileShortRead);  // the file ends inside the list
  }
  AdoptCourseRunInPlace(first, listed, bytes);
  return true;
}

}  // namespace

bool CourseFileReadWhole() {
  if (g_MappedFd < 0) return true;
  // The screens' list: whole once its pages are its own, unless the file changed first.
  if (OwningFilePages()) {
    WaitForOwnFilePages();
    return !FilePagesLost();
  }
  struct stat now {};
  return !FilePagesLost() && Sys().Fstat(g_MappedFd, &now) == 0 && UnchangedFile(now, g_Read);
}

LoadOutcome LoadCourseFile(CreatingNotice announce) {
  EnsureResolved();
  int fd = OpenNamed(O_RDWR);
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

  // The file's pages at once, made the list's own meanwhile: the first frame need not
  // wait for fresh memory, which the system may be slow to hand out on first touch.
  if (MapRecords(fd, count))
    OwnFilePagesInBackground(fd, g_Read);
  else
    ReadRecords(fd, count);
  if (Sys().Close(fd) != 0) FailWithErrno();
  return LoadOutcome::Loaded;
}

bool CourseListStorable() {
  const CourseRecord* head = Head();
  return CourseListEmpty() || head == nullptr || !Float48IsZero(head->CourseNumber) ||
         NextCourse(head) != nullptr;
}

const std::string& SaveFailureWords() {
  return g_SaveWords;
}

void SaveCourseFile() {
  g_SaveWords.clear();
  if (!CourseFileReadWhole()) {
    g_SaveWords = "another program changed it while it was read";
    EndProgram(CodeFileChanged);
  }
  if (!CourseListStorable()) {
    g_SaveWords = ListNotStorableWords;
    EndProgram(CodeListNotStorable);
  }
  EnsureResolved();
  // What the name must still hold at the rename: the file as it was read, which is the
  // locked one; with nothing read, the locked file as it is now.
  struct stat expect {};
  const struct stat* expected = nullptr;
  if (WriterLockHeld()) {
    if (Sys().Fstat(WriterLockFd(), &expect) != 0) FailWithErrno();
    if (g_HaveRead && (expect.st_dev != g_Read.st_dev || expect.st_ino != g_Read.st_ino)) {
      g_SaveWords = "the file read is not the one locked: another program replaced it";
      EndProgram(CodeFileChanged);
    }
    expected = &expect;
  }
  if (g_HaveRead) expected = &g_Read;
  FileReplacement out;
  out.Expect = expected;
  if (!BeginReplacement(out, g_Place.DirFd, g_Place.Name)) EndFailedSave(out);

  // Every marker but the last is written as 1, so the same list always gives the same
  // file. Long runs of records go to the file straight from the list; short ones (a list
  // changed here and there) are gathered in a block first, so no record costs a call.
  SaveBlock block;
  block.Out = &out;
  try {
    WriteCourseRuns(WriteRecords, PutRun, &block);
    FlushBlock(block);
  } catch (const std::bad_alloc&) {
    AbandonReplacement(out);
    EndProgram(CodeOutOfMemory);
  }

  // Into the directory and the name found at start: a link is never followed again. A
  // writer's lock goes over to the new file before it takes the name.
  int lock = -1;
  if (!FinishReplacement(out, 0644, WriterLockHeld() ? &lock : nullptr)) EndFailedSave(out);
  if (lock >= 0) AdoptWriterLock(lock);
  g_Unclaimed = 0;
  CloseCourseFile();
  // The file now at the name is this run's: a later save checks against it.
  g_HaveRead =
      (lock >= 0 ? Sys().Fstat(lock, &g_Read)
                 : Sys().Fstatat(g_Place.DirFd, g_Place.Name, &g_Read, AT_SYMLINK_NOFOLLOW)) == 0;
}

void LoadCourseFileReadOnly() {
  EnsureResolved();
  int fd = OpenNamed(O_RDONLY);
  if (fd < 0) FailWithErrno();
  // Too short for a record: the list is empty, as the screens find it.
  size_t count = CountRecords(fd);
  if (count >= 1 && !MapRecords(fd, count)) ReadRecords(fd, count);
  if (Sys().Close(fd) != 0) FailWithErrno();
}

bool IsCourseFile(const struct stat& st) {
  return g_HaveRead && st.st_dev == g_Read.st_dev && st.st_ino == g_Read.st_ino;
}

void CloseCourseFile() {
  if (g_OpenFd >= 0) {
    Sys().Close(g_OpenFd);
    g_OpenFd = -1;
  }
}

void ReleaseCourseFile() {
  CloseCourseFile();
  CloseMappedFile();
  if (WriterLockMadeFile() && !g_Claimed) RemoveUnclaimedFile();
  g_Unclaimed = 0;
  ReleaseWriterLock();
  if (g_Place.DirFd >= 0) Sys().Close(g_Place.DirFd);
  g_Place = LinkTarget{};
  g_Claimed = false;
  g_HaveRead = false;
}
