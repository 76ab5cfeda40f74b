#include "base/pages.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string_view>

namespace {

constexpr const char* HugePageSizeFile = "/sys/kernel/mm/transparent_hugepage/hpage_pmd_size";
constexpr const char* HugePageModeFile = "/sys/kernel/mm/transparent_hugepage/enabled";

// The first line of a small system file, or empty. A file of the system, not the data
// file: the table of system calls has no say here.
std::string_view ReadSmallFile(const char* path, char (&buf)[128]) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  return std::string_view(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

// Fills in the huge pages up to To ahead of their use; a kernel without the call (EINVAL)
// is not asked again, and any other failure leaves the pages to be faulted in as they are
// touched. Small pages gain nothing by it over an ordinary fault.
void Prefault(PageRange& r, uint8_t* to) {
  uint8_t* from = r.FilledEnd > r.HugeFrom ? r.FilledEnd : r.HugeFrom;
  if (!r.Prefault || to <= from) return;
#ifdef MADV_POPULATE_WRITE
  if (madvise(from, static_cast<size_t>(to - from), MADV_POPULATE_WRITE) != 0 && errno == EINVAL)
    r.Prefault = false;
#endif
  r.FilledEnd = to;
}

// The mapped file's pages, for the SIGBUS handler: a fault inside them is the file cut
// short under the mapping.
uint8_t* volatile g_FileFrom = nullptr;
volatile size_t g_FileBytes = 0;
volatile size_t g_FilePage = 4096;
std::atomic<bool> g_FileLost{false};  // lock-free: the handler and the owner set it
struct sigaction g_BusBefore;
bool g_BusTaken = false;

// Making the mapped file's pages the program's own (OwnFilePagesInBackground).
pthread_t g_Owner;
bool g_OwnerRunning = false;
bool g_Owning = false;
std::atomic<bool> g_StopOwning{false};
int g_OwnFd = -1;
struct stat g_OwnRead {};

// Zeros in place of the mapped file from At on: what the SIGBUS handler does.
bool ZeroFrom(uint8_t* at) {
  uint8_t* from = g_FileFrom;
  const size_t bytes = g_FileBytes;
  auto* page =
      reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(at) / g_FilePage * g_FilePage);
  if (from == nullptr || page < from || page >= from + bytes) return false;
  return mmap(page, static_cast<size_t>(from + bytes - page), PROT_READ | PROT_WRITE,
              MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED;
}

// Zero-filled pages from the faulting page to the end of the mapping, so the faulting read
// reads zeros when it is run again: a record there ends the list (its marker is 0), and
// the reader finds FilePagesLost afterwards. A fault elsewhere goes on as before.
extern "C" void OnBusFault(int sig, siginfo_t* info, void* context) {
  const int saved = errno;
  const bool zeroed = ZeroFrom(static_cast<uint8_t*>(info->si_addr));
  errno = saved;
  if (zeroed) {
    g_FileLost = true;
    return;
  }
  if (g_BusBefore.sa_flags & SA_SIGINFO) {
    g_BusBefore.sa_sigaction(sig, info, context);
  } else if (g_BusBefore.sa_handler != SIG_DFL && g_BusBefore.sa_handler != SIG_IGN) {
    g_BusBefore.sa_handler(sig);
  } else {
    // The default action, taken when the faulting access runs again.
    signal(sig, SIG_DFL);
  }
}

void TakeBusFaults() {
  struct sigaction now {};
  if (sigaction(SIGBUS, nullptr, &now) != 0) return;
  if ((now.sa_flags & SA_SIGINFO) && now.sa_sigaction == OnBusFault) return;
  struct sigaction sa {};
  sigfillset(&sa.sa_mask);
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sa.sa_sigaction = OnBusFault;
  g_BusBefore = now;
  g_BusTaken = sigaction(SIGBUS, &sa, nullptr) == 0;
}

// Puts back what SIGBUS did before, unless someone has taken it since.
void GiveBusFaultsBack() {
  struct sigaction now {};
  if (!g_BusTaken || sigaction(SIGBUS, nullptr, &now) != 0) return;
  if ((now.sa_flags & SA_SIGINFO) && now.sa_sigaction == OnBusFault)
    sigaction(SIGBUS, &g_BusBefore, nullptr);
  g_BusTaken = false;
}

// Each page copied by a change that changes nothing, for kernels without
// MADV_POPULATE_WRITE: atomic, so a change the caller makes meanwhile is never undone.
void TouchPages(uint8_t* at, size_t bytes) {
  for (size_t i = 0; i < bytes && !g_StopOwning; i += g_FilePage)
    __atomic_fetch_add(at + i, static_cast<uint8_t>(0), __ATOMIC_RELAXED);
}

// Copies the pages of a run; false when the copying must stop. A page past the file's new
// end (EFAULT, where a touch would fault) and every page behind it read as zeros, as a
// fault would have made them; any other failure (no memory) leaves the rest of the pages
// the file's, still guarded.
bool OwnRun(uint8_t* at, size_t bytes, bool& populate) {
#ifdef MADV_POPULATE_WRITE
  if (populate) {
    if (madvise(at, bytes, MADV_POPULATE_WRITE) == 0) return true;
    if (errno != EINVAL) {
      for (size_t p = 0; p < bytes; p += g_FilePage) {
        if (madvise(at + p, g_FilePage, MADV_POPULATE_WRITE) == 0) continue;
        if (errno == EFAULT && ZeroFrom(at + p)) g_FileLost = true;
        return false;
      }
      return true;
    }
    populate = false;  // a kernel without the call
  }
#endif
  populate = false;
  TouchPages(at, bytes);  // a page past the file's end is the SIGBUS handler's
  return true;
}

// The owner's thread: the pages in runs of 2 MiB (each run's copy is one
// call, and the caller's faults on the rest meanwhile are its own), then the file asked
// whether it changed before its pages were all copied.
extern "C" void* OwnPages(void*) {
  constexpr size_t Run = size_t{2} << 20;
  uint8_t* from = g_FileFrom;
  const size_t bytes = g_FileBytes;
  bool populate = true;
  for (size_t at = 0; at < bytes && !g_StopOwning; at += Run)
    if (!OwnRun(from + at, bytes - at < Run ? bytes - at : Run, populate)) break;
  struct stat now {};
  if (!g_StopOwning && (fstat(g_OwnFd, &now) != 0 || !UnchangedFile(now, g_OwnRead)))
    g_FileLost = true;
  close(g_OwnFd);
  g_OwnFd = -1;
  return nullptr;
}

// Reserved address space again in place of pages. Should the system refuse, the pages
// stay: private ones, which a later use makes usable and writes over as any other.
void ReserveAgain(uint8_t* at, size_t bytes) {
  (void)mmap(at, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
}

// A child of fork has no owner's thread: its pages stay as they are, guarded, and it
// asks the file as the commands do.
void ForgetOwnerInChild() {
  g_OwnerRunning = false;
  g_Owning = false;
}

// Stops the owner's thread (at once where it has not finished) and waits for it.
void StopOwning(bool finish) {
  if (!g_OwnerRunning) return;
  if (!finish) g_StopOwning = true;
  pthread_join(g_Owner, nullptr);
  g_OwnerRunning = false;
}

}  // namespace

size_t PageSize() {
  static const size_t size = [] {
    const long page = sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<size_t>(page) : size_t{4096};
  }();
  return size;
}

size_t HugePageSize() {
  static const size_t size = [] {
    char buf[128];
    if (ReadSmallFile(HugePageModeFile, buf).find("[never]") != std::string_view::npos)
      return size_t{0};
    std::string_view text = ReadSmallFile(HugePageSizeFile, buf);
    if (text.empty()) return size_t{0};
    buf[text.size()] = 0;
    const unsigned long long n = std::strtoull(buf, nullptr, 10);
    return n > PageSize() && n % PageSize() == 0 ? static_cast<size_t>(n) : size_t{0};
  }();
  return size;
}

size_t RoundUpTo(size_t N, size_t To) {
  return (N + To - 1) / To * To;
}

uint8_t* RoundUpTo(uint8_t* At, size_t To) {
  return reinterpret_cast<uint8_t*>(RoundUpTo(reinterpret_cast<uintptr_t>(At), To));
}

bool ReservePageRange(PageRange& Range, size_t Lead, size_t Bytes, bool Huge) {
  const size_t pageSize = PageSize();
  const size_t huge = Huge ? HugePageSize() : 0;
  const size_t align = huge != 0 ? huge : pageSize;
  const size_t bytes = RoundUpTo(Bytes, align);
  // Room to move the boundary onto a huge page; the rest is given back.
  const size_t mapped = Lead + bytes + (align - pageSize);
  void* map = mmap(nullptr, mapped, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (map == MAP_FAILED) return false;
  auto* start = static_cast<uint8_t*>(map);
  uint8_t* boundary = RoundUpTo(start + Lead, align);
  uint8_t* from = boundary - Lead;
  if (from > start) munmap(start, static_cast<size_t>(from - start));
  if (start + mapped > boundary + bytes)
    munmap(boundary + bytes, static_cast<size_t>(start + mapped - (boundary + bytes)));
  Range = PageRange{};
  Range.Map = from;
  Range.MapBytes = Lead + bytes;
  Range.UsableEnd = Range.FilledEnd = from;
  Range.HugeSize = huge;
#ifdef MADV_POPULATE_WRITE
  Range.Prefault = Huge;
#endif
  return true;
}

bool MakeUsableTo(PageRange& Range, uint8_t* Need, size_t Step) {
  PageRange& r = Range;
  uint8_t* limit = r.Map + r.MapBytes;
  if (Need > limit) return false;
  // Small pages are filled in as far as they are used; a huge page whole.
  const bool huge = r.HugeEnd != nullptr && Need > r.HugeFrom && Need <= r.HugeEnd;
  const size_t granule = huge ? r.HugeSize : PageSize();
  uint8_t* want = RoundUpTo(Need, granule);
  if (want > limit) want = limit;
  if (want > r.UsableEnd) {
    uint8_t* end = RoundUpTo(r.UsableEnd + Step > want ? r.UsableEnd + Step : want, granule);
    if (end > limit) end = limit;
    if (mprotect(r.UsableEnd, static_cast<size_t>(end - r.UsableEnd), PROT_READ | PROT_WRITE) != 0)
      return false;
    r.UsableEnd = end;
  }
  if (huge) Prefault(r, want);
  return true;
}

void AskHugePagesFor(PageRange& Range, uint8_t* From, uint8_t* To) {
  PageRange& r = Range;
  if (r.HugeSize == 0) return;
  uint8_t* from = r.HugeEnd != nullptr ? r.HugeEnd : RoundUpTo(From, r.HugeSize);
  auto* end = reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(To) / r.HugeSize * r.HugeSize);
  if (end <= from || madvise(from, static_cast<size_t>(end - from), MADV_HUGEPAGE) != 0) return;
  if (r.HugeEnd == nullptr) r.HugeFrom = from;
  r.HugeEnd = end;
}

void ReleasePageRange(PageRange& Range) {
  if (Range.Map != nullptr) munmap(Range.Map, Range.MapBytes);
  Range = PageRange{};
}

uint8_t* MapZeroedPages(size_t Bytes) {
  void* p = mmap(nullptr, Bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  const size_t huge = HugePageSize();
  if (huge != 0 && Bytes >= huge) madvise(p, Bytes, MADV_HUGEPAGE);
  return static_cast<uint8_t*>(p);
}

void ReleasePages(uint8_t* At, size_t Bytes) {
  munmap(At, Bytes);
}

bool MapFilePages(uint8_t* At, size_t Bytes, int Fd, MapCall Map) {
  UnmapFilePages();
  // Filled in while read-only, so filling in copies nothing; writable afterwards, each
  // page copied at its first change.
  void* p = Map(At, Bytes, PROT_READ, MAP_PRIVATE | MAP_FIXED | MAP_POPULATE, Fd, 0);
  if (p != At || mprotect(At, Bytes, PROT_READ | PROT_WRITE) != 0) {
    // A refused fixed mapping may have taken the range away: reserved again either way.
    ReserveAgain(At, Bytes);
    return false;
  }
  g_FilePage = PageSize();
  g_FileLost = false;
  g_FileBytes = Bytes;
  g_FileFrom = At;
  TakeBusFaults();
  return true;
}

void UnmapFilePages() {
  uint8_t* from = g_FileFrom;
  if (from == nullptr) return;
  StopOwning(false);
  ReserveAgain(from, g_FileBytes);
  ForgetFilePages();
}

void ForgetFilePages() {
  StopOwning(false);
  g_Owning = false;
  g_FileFrom = nullptr;
  g_FileBytes = 0;
  g_FileLost = false;
  GiveBusFaultsBack();
}

bool FilePagesLost() {
  return g_FileLost;
}

void OwnFilePagesInBackground(int Fd, const struct stat& Read) {
  if (g_FileFrom == nullptr || g_Owning) return;
  // A descriptor of its own, so the caller's may close meanwhile.
  g_OwnFd = fcntl(Fd, F_DUPFD_CLOEXEC, 0);
  g_OwnRead = Read;
  g_StopOwning = false;
  g_Owning = true;
  static const bool forks = pthread_atfork(nullptr, nullptr, ForgetOwnerInChild) == 0;
  (void)forks;
  // The thread takes no signal: they are the main thread's.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  g_OwnerRunning = pthread_create(&g_Owner, nullptr, OwnPages, nullptr) == 0;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (!g_OwnerRunning) OwnPages(nullptr);  // no thread to be had: here and now
}

bool OwningFilePages() {
  return g_Owning;
}

void WaitForOwnFilePages() {
  StopOwning(true);
}

bool UnchangedFile(const struct stat& Now, const struct stat& Read) {
  return Now.st_size == Read.st_size && Now.st_mtim.tv_sec == Read.st_mtim.tv_sec &&
         Now.st_mtim.tv_nsec == Read.st_mtim.tv_nsec && Now.st_ctim.tv_sec == Read.st_ctim.tv_sec &&
         Now.st_ctim.tv_nsec == Read.st_ctim.tv_nsec;
}
