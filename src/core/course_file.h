#pragma once
// The data file "GRDBK2": 107-byte records in list order, no header; the Next bytes of a
// record are zero in the last record of the list and non-zero before it.
inline constexpr const char* CourseFileName = "GRDBK2";

// The path of the data file that loading and saving use: CourseFileName in the current
// directory until start-up names another (the command line's -f, or GRADES_FILE).
void SetCourseFilePath(const char* path);
const char* CourseFilePath();

// Fills the list from the file, or creates the file when it is absent. Failures end the
// program with their code.
void LoadCourseFile();
// The commands' reading: the same records into the list, opened read-only, no console, no
// lock, nothing created or changed. The list must hold the placeholder head. An absent
// file ends with ENOENT; every other failure as in LoadCourseFile.
void ReadCourseFileOnly();
// Writes the whole list; atomically, through a temporary file in the same directory.
void SaveCourseFile();
// Closes the file if loading left it open (at the end of the program).
void CloseCourseFile();
