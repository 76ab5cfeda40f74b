#include "core/course_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "core/console.h"
#include "core/course_list.h"
#include "core/file_ops.h"
#include "core/program_end.h"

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

// The descriptor that loading leaves open after it had to create the file.
int g_OpenFd = -1;

const FileOps& Ops() {
  return CurrentFileOps();
}

[[noreturn]] void FailWithErrno() {
  EndProgram(errno != 0 ? errno : EIO);
}

bool MarkerSet(const uint8_t* image) {
  static const uint8_t zero[4] = {};
  return std::memcmp(image + offsetof(CourseRecord, Next), zero, 4) != 0;
}

// Reads up to BlockRecords whole records at the file's current offset into buf; returns
// the bytes read (a multiple of the record size unless the file ends inside one).
size_t ReadBlock(int fd, uint8_t* buf, size_t want) {
  size_t got = 0;
  while (got < want) {
    ssize_t n = Ops().Read(fd, buf + got, want - got);
    if (n < 0) {
      int err = errno;
      Ops().Close(fd);
      EndProgram(err != 0 ? err : EIO);
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

void CloseOrFail(int fd) {
  if (Ops().Close(fd) != 0) FailWithErrno();
}

// The creating path: only for an absent file, or one too short to hold a record.
void CreateEmpty(int existingFd) {
  ClearScreen();
  GotoXY(25, 12);
  WriteLine("THE FILE IS NOT PRESENT.....CREATING");
  if (int status = IoResult(); status != 0) {
    if (existingFd >= 0) Ops().Close(existingFd);
    EndProgram(status);
  }
  int fd = existingFd;
  if (fd < 0) {
    fd = Ops().Open(g_Path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
    if (fd < 0) FailWithErrno();
  } else if (Ops().Ftruncate(fd, 0) != 0) {
    int err = errno;
    Ops().Close(fd);
    EndProgram(err != 0 ? err : EIO);
  }
  g_OpenFd = fd;
  CourseRecord* head = Head();
  head->CourseNumber = Float48Zero;
  std::memset(head->Next, 0, 4);
  Delay(500);
}

// Fills the list from the file's count whole records, from its start: record 0 into the
// head, the rest in blocks straight into the list's arena, never past the records counted.
// A file that ends inside the list closes fd and ends with CodeFileShortRead.
void ReadRecords(int fd, size_t count) {
  CourseRecord* head = Head();
  if (ReadBlock(fd, reinterpret_cast<uint8_t*>(head), RecordSize) < RecordSize) {
    Ops().Close(fd);
    EndProgram(CodeFileShortRead);  // the file ends inside the list
  }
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
      Ops().Close(fd);
      EndProgram(CodeFileShortRead);
    }
    size_t used = 0;
    while (used < whole && more) more = MarkerSet(reinterpret_cast<const uint8_t*>(&run[used++]));
    AppendCourseRun(run, used);
    readSoFar += whole;
  }
}

}  // namespace

void SetCourseFilePath(const char* path) {
  g_Path = (path != nullptr && *path != 0) ? path : CourseFileName;
}

const char* CourseFilePath() {
  return g_Path.c_str();
}

void LoadCourseFile() {
  int fd = Ops().Open(g_Path.c_str(), O_RDWR, 0);
  if (fd < 0) {
    // Only an absent file is created; any other failure leaves the file alone.
    if (errno != ENOENT) FailWithErrno();
    CreateEmpty(-1);
    return;
  }
  struct stat st {};
  if (Ops().Fstat(fd, &st) != 0) {
    int err = errno;
    Ops().Close(fd);
    EndProgram(err != 0 ? err : EIO);
  }
  if (!S_ISREG(st.st_mode)) {
    // A device or a pipe is no data file; it is neither read nor emptied.
    Ops().Close(fd);
    EndProgram(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  }
  size_t count = static_cast<size_t>(st.st_size) / RecordSize;
  if (count < 1) {
    CreateEmpty(fd);
    return;
  }

  ReadRecords(fd, count);
  CloseOrFail(fd);
}

namespace {

// Where a save must put its result: the file itself, or the file a symbolic link names.
std::string SaveTarget() {
  std::string target = g_Path;
  for (int depth = 0; depth < 40; ++depth) {
    char buf[PATH_MAX];
    ssize_t n = Ops().Readlink(target.c_str(), buf, sizeof buf - 1);
    if (n < 0) break;
    buf[n] = 0;
    std::string link(buf);
    if (link.empty()) break;
    if (link[0] == '/') {
      target = link;
    } else {
      size_t slash = target.rfind('/');
      target = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + link;
    }
  }
  return target;
}

std::string DirOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

struct TempFile {
  std::string Path;
  int Fd = -1;
};

// Any failure: the temporary file goes, the data file stays as it was.
[[noreturn]] void AbandonSave(TempFile& tmp, int code) {
  if (tmp.Fd >= 0) Ops().Close(tmp.Fd);
  if (!tmp.Path.empty()) Ops().Unlink(tmp.Path.c_str());
  EndProgram(code);
}

[[noreturn]] void AbandonWithErrno(TempFile& tmp) {
  AbandonSave(tmp, errno != 0 ? errno : EIO);
}

// The records did not reach the disk whole: a full disk (which may show only at fsync or
// close) is 101, any other failure its own error number.
[[noreturn]] void AbandonUnwritten(TempFile& tmp) {
  if (errno == ENOSPC || errno == EDQUOT) AbandonSave(tmp, CodeFileShortWrite);
  AbandonWithErrno(tmp);
}

void WriteAll(TempFile& tmp, const uint8_t* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = Ops().Write(tmp.Fd, data + done, size - done);
    if (n < 0) {
      AbandonUnwritten(tmp);
    }
    if (n == 0) AbandonSave(tmp, CodeFileShortWrite);
    done += static_cast<size_t>(n);
  }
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

}  // namespace

void SaveCourseFile() {
  std::string target = SaveTarget();
  TempFile tmp;
  // One fixed name beside the file: what a save killed half-way leaves is replaced by the
  // next save, and the data file itself is only ever replaced whole.
  tmp.Path = target + ".tmp";
  Ops().Unlink(tmp.Path.c_str());
  tmp.Fd = Ops().Open(tmp.Path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (tmp.Fd < 0) {
    int err = errno;
    tmp.Path.clear();  // not ours: nothing to remove
    AbandonSave(tmp, err != 0 ? err : EIO);
  }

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

  struct stat st {};
  mode_t mode = 0644;
  if (Ops().Stat(target.c_str(), &st) == 0) mode = st.st_mode & 07777;
  if (Ops().Fchmod(tmp.Fd, mode) != 0) AbandonWithErrno(tmp);
  if (Ops().Fsync(tmp.Fd) != 0) AbandonUnwritten(tmp);
  if (Ops().Close(tmp.Fd) != 0) {
    tmp.Fd = -1;
    AbandonUnwritten(tmp);
  }
  tmp.Fd = -1;
  if (Ops().Rename(tmp.Path.c_str(), target.c_str()) != 0) AbandonWithErrno(tmp);
  tmp.Path.clear();

  CloseCourseFile();
  // The rename is durable once the directory is on disk too. The new file is in place by
  // now, so a failure here is not reported as a lost save.
  int dir = Ops().Open(DirOf(target).c_str(), O_RDONLY | O_DIRECTORY, 0);
  if (dir >= 0) {
    Ops().Fsync(dir);
    Ops().Close(dir);
  }
}

void ReadCourseFileOnly() {
  int fd = Ops().Open(g_Path.c_str(), O_RDONLY, 0);
  if (fd < 0) FailWithErrno();
  struct stat st {};
  if (Ops().Fstat(fd, &st) != 0) {
    int err = errno;
    Ops().Close(fd);
    EndProgram(err != 0 ? err : EIO);
  }
  if (!S_ISREG(st.st_mode)) {
    Ops().Close(fd);
    EndProgram(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  }
  // Too short for a record: the list is empty, as the screens would find it (they would
  // empty the file; a reader leaves it alone).
  size_t count = static_cast<size_t>(st.st_size) / RecordSize;
  if (count >= 1) ReadRecords(fd, count);
  CloseOrFail(fd);
}

void CloseCourseFile() {
  if (g_OpenFd >= 0) {
    Ops().Close(g_OpenFd);
    g_OpenFd = -1;
  }
}
