#pragma once
// The data file "GRDBK2": 107-byte records in list order, no header; the Next bytes of a
// record are zero in the last record of the list and non-zero before it.
inline constexpr const char* CourseFileName = "GRDBK2";

// Fills the list from the file, or creates the file when it is absent. Failures end the
// program with their code.
void LoadCourseFile();
// Writes the whole list; atomically, through a temporary file in the same directory.
void SaveCourseFile();
// Closes the file if loading left it open (at the end of the program).
void CloseCourseFile();
