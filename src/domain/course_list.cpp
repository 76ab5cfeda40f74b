#include "domain/course_list.h"

#include <cstdint>
#include <cstring>

#include "base/pages.h"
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
// the address space is limited (base/pages: none of it is memory until made usable).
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
// where the system backs memory with transparent huge pages, filled in whole as they are
// made usable, so the file is read into memory that takes no page faults. Everything else
// (a short list, the end of a long one, every list on a system without them) has small
// pages, filled in as far as used.

struct Arena {
  PageRange Pages;
  CourseRecord* Base = nullptr;  // slot 0; FirstLoadedSlot lies on a huge page boundary
  size_t Slots = 0;              // slots the reservation holds
  size_t Used = 0;               // slots handed out from the base, released or not
  size_t FreeHead = 0;           // 1-based slot of a released record, 0 when none
  bool FilePages = false;        // a file's pages lie in it (AdoptCourseRunInPlace)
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

uint8_t* SlotAddress(const Arena& a, size_t slot) {
  return reinterpret_cast<uint8_t*>(a.Base + slot);
}

// Reserves the address space: the head's small pages, then the loaded records from a huge
// page boundary on (a page boundary where huge pages are not to be had).
void Reserve(Arena& a) {
  const bool huge = g_Pages != CoursePages::SmallOnly;
  const size_t headBytes = FirstLoadedSlot * sizeof(CourseRecord);
  const size_t lead = RoundUpTo(headBytes, PageSize());
  for (size_t slots = MaxSlots; slots >= MinSlots; slots /= 2) {
    if (!ReservePageRange(a.Pages, lead, slots * sizeof(CourseRecord), huge)) continue;
    a.Base = reinterpret_cast<CourseRecord*>(a.Pages.Map + lead - headBytes);
    a.Slots = slots;
    return;
  }
  EndProgram(CodeOutOfMemory);
}

// Slots up to Slots (exclusive) can be used; beyond the reservation, or with no memory
// left, the program ends with CodeOutOfMemory.
void MakeUsable(Arena& a, size_t slots) {
  if (a.Base == nullptr) Reserve(a);
  if (slots > a.Slots || !MakeUsableTo(a.Pages, SlotAddress(a, slots), StepBytes))
    EndProgram(CodeOutOfMemory);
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
  if (Count > a.Slots - a.Used) return;
  // The whole huge pages the records will fill, from the first one not yet in use: the
  // pages below it and the part of the last one they leave stay small.
  AskHugePagesFor(a.Pages, SlotAddress(a, a.Used), SlotAddress(a, a.Used + Count));
}

CourseRecord* CourseRunInPlace(size_t Count, size_t Bytes) {
  Arena& a = g.Records;
  if (a.Base == nullptr) Reserve(a);
  // Behind every slot in use and every page made usable, so the pages replace only
  // reserved address space; a record lies on a page boundary once in every PageSize()
  // slots at most.
  const size_t page = PageSize();
  const ptrdiff_t usable = a.Pages.UsableEnd - SlotAddress(a, 0);
  size_t from =
      usable <= 0 ? 0
                  : (static_cast<size_t>(usable) + sizeof(CourseRecord) - 1) / sizeof(CourseRecord);
  if (from < a.Used) from = a.Used;
  for (size_t slot = from; slot < from + page && slot < a.Slots; ++slot) {
    if (reinterpret_cast<uintptr_t>(SlotAddress(a, slot)) % page != 0) continue;
    const size_t needed = (Bytes + sizeof(CourseRecord) - 1) / sizeof(CourseRecord);
    if (Count > needed || needed > a.Slots - slot) return nullptr;
    return a.Base + slot;
  }
  return nullptr;
}

void AdoptCourseRunInPlace(CourseRecord* First, size_t Count, size_t Bytes) {
  Arena& a = g.Records;
  CourseRecord* old = g.Head;
  const size_t first = static_cast<size_t>(First - a.Base);
  // Every slot the pages touch is taken, so nothing made later shares a page with them.
  a.Used = first + (Bytes + sizeof(CourseRecord) - 1) / sizeof(CourseRecord);
  uint8_t* end = reinterpret_cast<uint8_t*>(First) + Bytes;
  if (a.Pages.UsableEnd < end) a.Pages.UsableEnd = end;
  a.FilePages = true;
  g.Live += Count;
  g.Head = First;
  g.Tail = First + (Count - 1);
  g.Count = Count;
  // As a file read into the placeholder: a lone record numbered 0 is the empty list.
  g.HeadIsPlaceholder = Count == 1;
  g.RunLength = 0;
  ReleaseCourseRecord(old);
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
  if (g.Records.FilePages) ForgetFilePages();
  ReleasePageRange(g.Records.Pages);
  g = ListState{};
}
