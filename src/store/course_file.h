#pragma once
// The data file "GRDBK2": 107-byte records in list order, no header; the Next bytes of a
// record are zero in the last record of the list and non-zero before it.
#include <string>

#include "store/writer_lock.h"

inline constexpr const char* CourseFileName = "GRDBK2";

// The path of the data file that loading and saving use: CourseFileName in the current
// directory until start-up names another (the command line's -f, or GRADES_FILE).
void SetCourseFilePath(const char* path);
const char* CourseFilePath();

// The file is found once per run. Its directory is held open and the file's own name in
// it kept; a symbolic link is followed here and never again, so a save goes to the file
// that was loaded even if the link is changed meanwhile. A link owned by someone other
// than the user and the directory's owner, in a directory that others may write, is not
// followed: ELOOP. Touches no file. Returns 0 or the system's error number; a second call
// in the same run returns 0 at once. LoadCourseFile and SaveCourseFile call it when
// start-up has not.
int ResolveCourseFile();

// The writer lock, for every program that changes the data file (the screens for their
// whole run, an import for its own): one writer per file at a time; readers take none.
// Resolves the file first, then locks ".GRDBK2.lock" beside it (made when absent, never
// removed; the holder's pid written in it). The lock holds across a save's rename and
// dies with its holder, however it ends. Needs no console. Returns 0 when held (or when
// the directory cannot be written by anyone here, where no lock can be made: it then
// runs without one), CourseFileBusy with *holder set to the other writer's pid (0 when
// unknown) when another holds it, or the system's error number. Released by
// ReleaseCourseFile.
int LockCourseFile(long* holder);
// "grades: GRDBK2 is in use by another grades (process N)", with the path as it was given.
std::string CourseFileBusyMessage(long holder);

// Fills the list from the file, or creates the file when it is absent (a file too short
// for one record is read as empty and left as it is). On that creating path announce (when
// given) runs first and returns 0 or the code to end with; the store itself shows nothing
// and waits for nothing. Failures end the program with their code.
enum class LoadOutcome { Loaded, CreatedEmpty };
using CreatingNotice = int (*)();
LoadOutcome LoadCourseFile(CreatingNotice announce = nullptr);
// The commands' reading: the same records into the list, opened read-only, no console, no
// lock, nothing created or changed. The list must hold the placeholder head. An absent
// file ends with ENOENT; every other failure as in LoadCourseFile.
void ReadCourseFileOnly();
// Writes the whole list, atomically: into a fresh temporary file beside the file (mode
// 0600 until it carries the old file's owner, group and mode), synced, then renamed over
// the file. Failures end the program (ProgramEnd) with their code and leave the file as
// it was. Needs no console.
void SaveCourseFile();
// Closes the file if loading left it open (at the end of the program).
void CloseCourseFile();
// The end of a run: closes the file, releases the lock and the directory; the next run
// finds the file afresh.
void ReleaseCourseFile();

// For a fatal signal: removes the temporary file of a save in progress. Async-signal-safe.
void RemoveSaveTemporary();

// Where the file was found (for the rescue copy): the directory's descriptor (-1 before
// ResolveCourseFile), the file's name in it, and the directory as a path.
int CourseFileDirectory();
const char* CourseFileBaseName();
const char* CourseFileDirectoryPath();
