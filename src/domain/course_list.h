#pragma once
// The in-memory list of classes. Records live in one arena owned by this module; a
// record's Next bytes hold the distance to the following record, 0 for none. So the
// marker rule of the file (zero only in the last record) holds in memory too, and records
// that follow each other in memory carry the file's own marker, 1. A tail is kept so
// appending never walks.
#include <cstddef>
#include <cstdint>

#include "domain/course_record.h"

// A new zero-filled record that belongs to the caller until it joins the list. No memory
// ends the program with CodeOutOfMemory.
CourseRecord* NewCourseRecord();
// Releases a record that is not (or no longer) in the list.
void ReleaseCourseRecord(CourseRecord* rec);

CourseRecord* Head();
CourseRecord* NextCourse(const CourseRecord* rec);  // nullptr for the last record
size_t CourseCount();                               // records reachable from Head

// Empty: the placeholder head alone, with course number 0.0 and no Next. A head that
// became the placeholder (at start, or by the removal of the only class) is one; a class
// with course number 0 read from an older file stays a class even when it is left alone.
bool CourseListEmpty();
// Records handed out and not released, the list's own included (for tests).
size_t LiveCourseRecords();

// Start-up: creates the zero-filled placeholder head (releasing any earlier list).
void CreatePlaceholderHead();
// Sets rec's Next to none; on an empty list rec replaces the placeholder head (which is
// released), otherwise it is appended.
void AddCourse(CourseRecord* rec);
// Links rec (Next already none) behind the last record; the list must not be empty.
void AppendCourse(CourseRecord* rec);

// Loading in blocks: a run of up to Want (at least 1) fresh records, consecutive in
// memory, for the caller to fill whole (a file read straight into the list). Got is
// their number, fewer than Want when the arena is nearly full.
CourseRecord* ReserveCourseRun(size_t Want, size_t& Got);
// Loading: the list is about to take about Count more records (the file's size says so,
// or an import's count so far). The whole huge pages those records will fill are huge
// pages, where the system has them; the rest keeps small pages. A later call adds the
// huge pages behind those asked for before.
void ExpectCourseRecords(size_t Count);
// Links the first Count records of the run reserved last behind the last record, in
// order (their Next bytes are overwritten); the rest of the run goes back to the arena.
void AppendCourseRun(CourseRecord* First, size_t Count);

// Reading in place (base/pages' MapFilePages): where Count records and the Bytes of pages
// they lie in would start in the arena, on a page boundary (the list unchanged); nullptr
// when the arena has no such room.
CourseRecord* CourseRunInPlace(size_t Count, size_t Bytes);
// The list becomes the Count records from First (CourseRunInPlace's, its Bytes now holding
// a file's pages), linked as such a file's markers link them (1 in every record but the
// last, 0 there); the placeholder head is released, and records made later lie behind the
// pages. Releasing the list gives the pages back.
void AdoptCourseRunInPlace(CourseRecord* First, size_t Count, size_t Bytes);

// Saving: hands the whole list to Write, from the head in list order, in runs of up to
// MaxRecords records that lie one after another in memory, so a long run goes to the
// file in one call. During each call the run's Next bytes read as the file's markers (1
// in every record but the last of the list, 0 there); the links are put back after it,
// also when it throws.
using CourseRunWriter = void (*)(const uint8_t* Bytes, size_t Size, void* Context);
void WriteCourseRuns(size_t MaxRecords, CourseRunWriter Write, void* Context);

// Removal, by the removed record's place. The only record stays as the head with course
// number 0.0; the head of a longer list gives way to the second record; any other record
// is unlinked from its predecessor. Removed records are released at once.
void RemoveHeadCourse();
void RemoveCourseAfter(CourseRecord* before);

// A number that changes with every change of the list (AddCourse, AppendCourse, the
// removals, and NoteCourseChanged for a record edited in place); loading does not count.
uint64_t CourseListGeneration();
void NoteCourseChanged();

// The pages of the arenas made from now on: huge ones where the system has them and a
// long list is loaded (the default), or small pages alone, taken as they are touched, as
// on a system without huge pages or prefaulting (for tests).
enum class CoursePages { AsTheSystemAllows, SmallOnly };
void SetCoursePages(CoursePages Pages);

// A record's place in the arena, a handle half the size of a pointer for tables that keep
// many records, and the record at such a place.
uint32_t CourseSlot(const CourseRecord* Rec);
CourseRecord* CourseAtSlot(uint32_t Slot);

// Releases every record and the arena; Head() is null until CreatePlaceholderHead.
void ReleaseCourseList();
