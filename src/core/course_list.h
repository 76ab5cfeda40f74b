#pragma once
// The in-memory list of classes. Records live in slabs of an arena owned by this module;
// a record's Next bytes hold the 1-based arena index of the following record, 0 for none.
// So the marker rule of the file (zero only in the last record) holds in memory too, and
// a record is written to the file as it stands. A tail is kept so appending never walks.
#include <cstddef>

#include "core/course_record.h"

// A new zero-filled record that belongs to the caller until it joins the list. No memory
// ends the program with CodeOutOfMemory.
CourseRecord* NewCourseRecord();
// Releases a record that is not (or no longer) in the list.
void ReleaseCourseRecord(CourseRecord* rec);

CourseRecord* Head();
CourseRecord* NextCourse(const CourseRecord* rec);  // nullptr for the last record
size_t CourseCount();                               // records reachable from Head

// Empty: the placeholder head alone, with course number 0.0 and no Next.
bool CourseListEmpty();

// Start-up: creates the zero-filled placeholder head (releasing any earlier list).
void CreatePlaceholderHead();
// Sets rec's Next to none; on an empty list rec replaces the placeholder head (which is
// released), otherwise it is appended.
void AddCourse(CourseRecord* rec);
// Links rec (Next already none) behind the last record; the list must not be empty.
void AppendCourse(CourseRecord* rec);

// Removal, by the removed record's place. The only record stays as the head with course
// number 0.0; the head of a longer list gives way to the second record; any other record
// is unlinked from its predecessor. Removed records are released at once.
void RemoveHeadCourse();
void RemoveCourseAfter(CourseRecord* before);

// Releases every record and the arena; Head() is null until CreatePlaceholderHead.
void ReleaseCourseList();
