#include "base/pages.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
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
