#include "core/course_list.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/program_end.h"

namespace {

// Records live in slabs of SlabSize; a record's arena index is 1-based so that 0 can
// mean "none" in the Next bytes. Released slots form a free list through Next.
constexpr uint32_t SlabBits = 12;
constexpr uint32_t SlabSize = 1u << SlabBits;

struct Arena {
  std::vector<std::unique_ptr<CourseRecord[]>> Slabs;
  uint32_t Used = 0;      // slots handed out from the slabs, released or not
  uint32_t FreeHead = 0;  // 1-based index of a released slot, 0 when none
};

struct ListState {
  Arena Records;
  CourseRecord* Head = nullptr;
  CourseRecord* Tail = nullptr;
  size_t Count = 0;
};

ListState g;

uint32_t GetLink(const CourseRecord* rec) {
  uint32_t v;
  std::memcpy(&v, rec->Next, 4);
  return v;
}

void SetLink(CourseRecord* rec, uint32_t v) { std::memcpy(rec->Next, &v, 4); }

CourseRecord* AtIndex(uint32_t index) {
  uint32_t i = index - 1;
  return &g.Records.Slabs[i >> SlabBits][i & (SlabSize - 1)];
}

// The arena index of a record: found through the slab that holds it.
uint32_t IndexOf(const CourseRecord* rec) {
  auto& slabs = g.Records.Slabs;
  // Slabs are searched from the newest, where records being linked almost always are.
  for (size_t s = slabs.size(); s-- > 0;) {
    const CourseRecord* base = slabs[s].get();
    if (rec >= base && rec < base + SlabSize)
      return static_cast<uint32_t>(s * SlabSize + static_cast<size_t>(rec - base) + 1);
  }
  return 0;
}

}  // namespace

CourseRecord* NewCourseRecord() {
  Arena& a = g.Records;
  CourseRecord* rec;
  if (a.FreeHead != 0) {
    rec = AtIndex(a.FreeHead);
    a.FreeHead = GetLink(rec);
  } else {
    if (a.Used == a.Slabs.size() * SlabSize) {
      if (a.Used >= UINT32_MAX - SlabSize) EndProgram(CodeOutOfMemory);
      try {
        a.Slabs.emplace_back(new CourseRecord[SlabSize]);
      } catch (const std::bad_alloc&) {
        EndProgram(CodeOutOfMemory);
      }
    }
    ++a.Used;
    rec = AtIndex(a.Used);
  }
  std::memset(rec, 0, sizeof *rec);
  return rec;
}

void ReleaseCourseRecord(CourseRecord* rec) {
  if (rec == nullptr) return;
  uint32_t index = IndexOf(rec);
  if (index == 0) return;
  std::memset(rec, 0, sizeof *rec);
  SetLink(rec, g.Records.FreeHead);
  g.Records.FreeHead = index;
}

CourseRecord* Head() { return g.Head; }

CourseRecord* NextCourse(const CourseRecord* rec) {
  uint32_t link = GetLink(rec);
  return link == 0 ? nullptr : AtIndex(link);
}

size_t CourseCount() { return g.Count; }

bool CourseListEmpty() {
  return g.Head == nullptr || (Float48IsZero(g.Head->CourseNumber) && GetLink(g.Head) == 0);
}

void CreatePlaceholderHead() {
  ReleaseCourseList();
  g.Head = NewCourseRecord();
  g.Tail = g.Head;
  g.Count = 1;
}

void AppendCourse(CourseRecord* rec) {
  SetLink(g.Tail, IndexOf(rec));
  g.Tail = rec;
  ++g.Count;
}

void AddCourse(CourseRecord* rec) {
  SetLink(rec, 0);
  if (CourseListEmpty()) {
    CourseRecord* old = g.Head;
    g.Head = rec;
    g.Tail = rec;
    g.Count = 1;
    ReleaseCourseRecord(old);
  } else {
    AppendCourse(rec);
  }
}

void RemoveHeadCourse() {
  CourseRecord* second = NextCourse(g.Head);
  if (second == nullptr) {
    g.Head->CourseNumber = Float48Zero;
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
  SetLink(before, GetLink(gone));
  if (gone == g.Tail) g.Tail = before;
  --g.Count;
  ReleaseCourseRecord(gone);
}

void ReleaseCourseList() {
  g = ListState{};
}
