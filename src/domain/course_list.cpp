#include "domain/course_list.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "base/program_end.h"

namespace {

// Records live in one arena: a range of address space reserved at start-up and made
// usable step by step as the list grows, so a record's slot is its offset from the base
// and the records of a list read from the file lie in one piece. A record's Next bytes
// hold the distance in slots to the following record (a 32-bit two's complement number),
// 0 for none: records that follow each other in memory are linked by 1, the very marker
// the file keeps, so such a run is saved straight from memory. Released slots form a free
// list through Next, by 1-based slot number.

// The address space tried first: 2^31 slots (their distances fit 32 bits), halved where
// the address space is limited. None of it is memory until made usable, and only that is
// counted against the system's memory, so running out shows as a failed mprotect.
constexpr size_t MaxSlots = size_t{1} << 31;
constexpr size_t MinSlots = size_t{1} << 16;
// Growth steps of 4096 records (107 pages of 4 KiB).
constexpr size_t StepBytes = 4096 * sizeof(CourseRecord);
// The placeholder head takes the slot before the 64th (64 records are 107 cache lines),
// and the 64th lies on a huge page boundary: a file loaded behind the head lies on
// cache-line boundaries, where the kernel copies it at full speed, and the head's own
// small pages never share a huge page with it.
constexpr size_t HeadSlot = 63;
constexpr size_t FirstLoadedSlot = HeadSlot + 1;
// A list loaded from a file gets huge pages for the whole huge pages its records fill,
// where the system backs memory with transparent huge pages: each is filled in whole as
// it is made usable (MADV_POPULATE_WRITE, where the kernel has it), so the file is read
// into memory that takes no page faults. Everything else (a short list, the end of a long
// one, every list on a system without them) has small pages, filled in as far as used.
constexpr const char* HugePageSizeFile = "/sys/kernel/mm/transparent_hugepage/hpage_pmd_size";
constexpr const char* HugePageModeFile = "/sys/kernel/mm/transparent_hugepage/enabled";

struct Arena {
  uint8_t* Map = nullptr;  // the reservation, on a page boundary
  size_t MapBytes = 0;
  CourseRecord* Base = nullptr;  // slot 0; FirstLoadedSlot lies on a huge page boundary
  uint8_t* UsableEnd = nullptr;  // readable and writable from Map on
  uint8_t* FilledEnd = nullptr;  // huge pages filled in ahead up to here
  size_t Slots = 0;              // slots the reservation holds
  size_t Used = 0;               // slots handed out from the base, released or not
  size_t FreeHead = 0;           // 1-based slot of a released record, 0 when none
  size_t HugeSize = 0;           // the boundary the first loaded slot lies on, 0 for none
  uint8_t* HugeFrom = nullptr;   // huge pages from here up to HugeEnd, where asked for
  uint8_t* HugeEnd = nullptr;
  bool Prefault = false;  // fill in what is used ahead of its use
};

struct ListState {
  Arena Records;
  CourseRecord* Head = nullptr;
  CourseRecord* Tail = nullptr;
  size_t Count = 0;
  size_t Live = 0;                 // records handed out and not released
  bool HeadIsPlaceholder = false;  // the head stands for no class while its number is 0
  // The run reserved last for loading: its first slot and its length.
  size_t RunFirst = 0;
  size_t RunLength = 0;
  uint64_t Generation = 0;  // counts the changes made to the list since start-up
};

ListState g;
CoursePages g_Pages = CoursePages::AsTheSystemAllows;

uint32_t GetLink(const CourseRecord* rec) {
  uint32_t v;
  std::memcpy(&v, rec->Next, 4);
  return v;
}

void SetLink(CourseRecord* rec, uint32_t v) {
  std::memcpy(rec->Next, &v, 4);
}

// Links from to to (or to nothing); both lie in the arena.
void Link(CourseRecord* from, const CourseRecord* to) {
  SetLink(from, to == nullptr ? 0 : static_cast<uint32_t>(to - from));
}

CourseRecord* Follow(const CourseRecord* rec, uint32_t link) {
  return const_cast<CourseRecord*>(rec) + static_cast<int32_t>(link);
}

size_t PageSize() {
  long page = sysconf(_SC_PAGESIZE);
  return page > 0 ? static_cast<size_t>(page) : 4096;
}

size_t RoundUp(size_t n, size_t to) {
  return (n + to - 1) / to * to;
}

uint8_t* RoundUp(uint8_t* at, size_t to) {
  return reinterpret_cast<uint8_t*>(RoundUp(reinterpret_cast<uintptr_t>(at), to));
}

// The first line of a small system file, or empty.
std::string_view ReadSmallFile(const char* path, char (&buf)[128]) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  return std::string_view(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

// The size of a transparent huge page where they can be had on request, else 0. It is a
// property of the running system, so it is read once.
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

uint8_t* SlotAddress(const Arena& a, size_t slot) {
  return reinterpret_cast<uint8_t*>(a.Base + slot);
}

// Reserves the address space: the head's small pages, then the loaded records from a huge
// page boundary on (a page boundary where huge pages are not to be had).
void Reserve(Arena& a) {
  const size_t pageSize = PageSize();
  const size_t huge = g_Pages == CoursePages::SmallOnly ? 0 : HugePageSize();
  const size_t align = huge != 0 ? huge : pageSize;
  const size_t headBytes = FirstLoadedSlot * sizeof(CourseRecord);
  const size_t lead = RoundUp(headBytes, pageSize);
  for (size_t slots = MaxSlots; slots >= MinSlots; slots /= 2) {
    const size_t bytes = RoundUp(slots * sizeof(CourseRecord), align);
    // Room to move the boundary onto a huge page; the rest is given back.
    const size_t mapped = lead + bytes + (align - pageSize);
    void* map = mmap(nullptr, mapped, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) continue;
    auto* start = static_cast<uint8_t*>(map);
    uint8_t* boundary = RoundUp(start + lead, align);
    uint8_t* from = boundary - lead;
    if (from > start) munmap(start, static_cast<size_t>(from - start));
    if (start + mapped > boundary + bytes)
      munmap(boundary + bytes, static_cast<size_t>(start + mapped - (boundary + bytes)));
    a.Map = from;
    a.MapBytes = lead + bytes;
    a.Base = reinterpret_cast<CourseRecord*>(boundary - headBytes);
    a.UsableEnd = a.FilledEnd = from;
    a.Slots = slots;
    a.HugeSize = huge;
#ifdef MADV_POPULATE_WRITE
    a.Prefault = g_Pages != CoursePages::SmallOnly;
#endif
    return;
  }
  EndProgram(CodeOutOfMemory);
}

// Fills in the huge pages up to To ahead of their use; a kernel without the call (EINVAL)
// is not asked again, and any other failure leaves the pages to be faulted in as they are
// touched. Small pages gain nothing by it over an ordinary fault.
void Prefault(Arena& a, uint8_t* to) {
  uint8_t* from = a.FilledEnd > a.HugeFrom ? a.FilledEnd : a.HugeFrom;
  if (!a.Prefault || to <= from) return;
#ifdef MADV_POPULATE_WRITE
  if (madvise(from, static_cast<size_t>(to - from), MADV_POPULATE_WRITE) != 0 && errno == EINVAL)
    a.Prefault = false;
#endif
  a.FilledEnd = to;
}

// Slots up to Slots (exclusive) can be used; beyond the reservation, or with no memory
// left, the program ends with CodeOutOfMemory.
void MakeUsable(Arena& a, size_t slots) {
  if (a.Base == nullptr) Reserve(a);
  if (slots > a.Slots) EndProgram(CodeOutOfMemory);
  // Small pages are filled in as far as they are used; a huge page whole.
  uint8_t* limit = a.Map + a.MapBytes;
  uint8_t* need = SlotAddress(a, slots);
  const bool huge = a.HugeEnd != nullptr && need > a.HugeFrom && need <= a.HugeEnd;
  const size_t granule = huge ? a.HugeSize : PageSize();
  uint8_t* want = RoundUp(need, granule);
  if (want > limit) want = limit;
  if (want > a.UsableEnd) {
    uint8_t* end =
        RoundUp(a.UsableEnd + StepBytes > want ? a.UsableEnd + StepBytes : want, granule);
    if (end > limit) end = limit;
    if (mprotect(a.UsableEnd, static_cast<size_t>(end - a.UsableEnd), PROT_READ | PROT_WRITE) != 0)
      EndProgram(CodeOutOfMemory);
    a.UsableEnd = end;
  }
  if (huge) Prefault(a, want);
}

bool InArena(const CourseRecord* rec) {
  const Arena& a = g.Records;
  auto at = reinterpret_cast<uintptr_t>(rec), base = reinterpret_cast<uintptr_t>(a.Base);
  return a.Base != nullptr && at >= base && at < base + a.Used * sizeof(CourseRecord) &&
         (at - base) % sizeof(CourseRecord) == 0;
}

// While it lives, the last record of a run links on by the file's marker (1) instead of
// its own distance; every record before it already does.
struct MarkedLast {
  CourseRecord* Last;
  uint32_t Link;
  MarkedLast(CourseRecord* last, uint32_t link) : Last(last), Link(link) {
    if (Link != 0) SetLink(Last, 1);
  }
  ~MarkedLast() { SetLink(Last, Link); }
  MarkedLast(const MarkedLast&) = delete;
  MarkedLast& operator=(const MarkedLast&) = delete;
};

}  // namespace

uint32_t CourseSlot(const CourseRecord* Rec) {
  return static_cast<uint32_t>(Rec - g.Records.Base);
}

CourseRecord* CourseAtSlot(uint32_t Slot) {
  return g.Records.Base + Slot;
}

CourseRecord* NewCourseRecord() {
  Arena& a = g.Records;
  CourseRecord* rec;
  if (a.FreeHead != 0) {
    rec = a.Base + (a.FreeHead - 1);
    a.FreeHead = GetLink(rec);
  } else {
    MakeUsable(a, a.Used + 1);
    rec = a.Base + a.Used++;
  }
  std::memset(rec, 0, sizeof *rec);
  ++g.Live;
  return rec;
}

CourseRecord* ReserveCourseRun(size_t Want, size_t& Got) {
  Arena& a = g.Records;
  if (a.Base == nullptr) Reserve(a);
  size_t room = a.Used < a.Slots ? a.Slots - a.Used : 0;
  if (room == 0) EndProgram(CodeOutOfMemory);
  Got = Want < 1 ? 1 : (Want < room ? Want : room);
  MakeUsable(a, a.Used + Got);
  g.RunFirst = a.Used;
  g.RunLength = Got;
  a.Used += Got;
  g.Live += Got;
  return a.Base + g.RunFirst;
}

void ExpectCourseRecords(size_t Count) {
  Arena& a = g.Records;
  if (a.Base == nullptr) Reserve(a);
  if (a.HugeSize == 0 || Count > a.Slots - a.Used) return;
  // The whole huge pages the records will fill, from the first one not yet in use (or the
  // end of those asked for before): the pages below it and the part of the last one they
  // leave stay small.
  uint8_t* from = a.HugeEnd != nullptr ? a.HugeEnd : RoundUp(SlotAddress(a, a.Used), a.HugeSize);
  uint8_t* end = reinterpret_cast<uint8_t*>(
      reinterpret_cast<uintptr_t>(SlotAddress(a, a.Used + Count)) / a.HugeSize * a.HugeSize);
  if (end <= from || madvise(from, static_cast<size_t>(end - from), MADV_HUGEPAGE) != 0) return;
  if (a.HugeEnd == nullptr) a.HugeFrom = from;
  a.HugeEnd = end;
}

void SetCoursePages(CoursePages Pages) {
  g_Pages = Pages;
}

void AppendCourseRun(CourseRecord* First, size_t Count) {
  if (Count > g.RunLength) Count = g.RunLength;
  g.Records.Used -= g.RunLength - Count;
  g.Live -= g.RunLength - Count;
  g.RunLength = 0;
  if (Count == 0) return;
  g.HeadIsPlaceholder = false;
  Link(g.Tail, First);
  for (size_t i = 0; i + 1 < Count; ++i) SetLink(&First[i], 1);
  SetLink(&First[Count - 1], 0);
  g.Tail = &First[Count - 1];
  g.Count += Count;
}

void WriteCourseRuns(size_t MaxRecords, CourseRunWriter Write, void* Context) {
  if (MaxRecords < 1) MaxRecords = 1;
  CourseRecord* first = g.Head;
  while (first != nullptr) {
    // A run is handed on as soon as it is found, while its records are still in the
    // cache for the copy that follows.
    size_t count = 1;
    uint32_t link = GetLink(first);
    while (link == 1 && count < MaxRecords) link = GetLink(&first[count++]);
    CourseRecord* last = &first[count - 1];
    CourseRecord* next = link == 0 ? nullptr : Follow(last, link);
    {
      MarkedLast mark(last, link);
      Write(reinterpret_cast<const uint8_t*>(first), count * sizeof(CourseRecord), Context);
    }
    first = next;
  }
}

void ReleaseCourseRecord(CourseRecord* rec) {
  if (rec == nullptr || !InArena(rec)) return;
  std::memset(rec, 0, sizeof *rec);
  SetLink(rec, static_cast<uint32_t>(g.Records.FreeHead));
  g.Records.FreeHead = static_cast<size_t>(rec - g.Records.Base) + 1;
  --g.Live;
}

CourseRecord* Head() {
  return g.Head;
}

CourseRecord* NextCourse(const CourseRecord* rec) {
  uint32_t link = GetLink(rec);
  return link == 0 ? nullptr : Follow(rec, link);
}

size_t CourseCount() {
  return g.Count;
}
size_t LiveCourseRecords() {
  return g.Live;
}

bool CourseListEmpty() {
  return g.Head == nullptr ||
         (g.HeadIsPlaceholder && Float48IsZero(g.Head->CourseNumber) && GetLink(g.Head) == 0);
}

void CreatePlaceholderHead() {
  ReleaseCourseList();
  Reserve(g.Records);
  g.Records.Used = HeadSlot;
  g.Head = NewCourseRecord();
  g.Tail = g.Head;
  g.Count = 1;
  g.HeadIsPlaceholder = true;
}

void AppendCourse(CourseRecord* rec) {
  ++g.Generation;
  Link(g.Tail, rec);
  g.Tail = rec;
  ++g.Count;
  g.HeadIsPlaceholder = false;
}

void AddCourse(CourseRecord* rec) {
  SetLink(rec, 0);
  if (CourseListEmpty()) {
    ++g.Generation;
    CourseRecord* old = g.Head;
    g.Head = rec;
    g.Tail = rec;
    g.Count = 1;
    g.HeadIsPlaceholder = false;
    ReleaseCourseRecord(old);
  } else {
    AppendCourse(rec);
  }
}

void RemoveHeadCourse() {
  ++g.Generation;
  CourseRecord* second = NextCourse(g.Head);
  if (second == nullptr) {
    // The only class: its record stays as the placeholder of the empty list.
    g.Head->CourseNumber = Float48Zero;
    g.HeadIsPlaceholder = true;
    return;
  }
  CourseRecord* old = g.Head;
  g.Head = second;
  --g.Count;
  ReleaseCourseRecord(old);
}

void RemoveCourseAfter(CourseRecord* before) {
  CourseRecord* gone = NextCourse(before);
  if (gone == nullptr) return;
  ++g.Generation;
  Link(before, NextCourse(gone));
  if (gone == g.Tail) g.Tail = before;
  --g.Count;
  ReleaseCourseRecord(gone);
}

uint64_t CourseListGeneration() {
  return g.Generation;
}
void NoteCourseChanged() {
  ++g.Generation;
}

void ReleaseCourseList() {
  if (g.Records.Map != nullptr) munmap(g.Records.Map, g.Records.MapBytes);
  g = ListState{};
}
