#pragma once
// The data file "GRDBK2": 107-byte records in list order, no header; the Next bytes of a
// record are zero in the last record of the list and non-zero before it.
#include <sys/stat.h>

#include <string>

#include "store/writer_lock.h"

inline constexpr const char* CourseFileName = "GRDBK2";

// The path of the data file that loading and saving use: CourseFileName in the current
// directory until start-up names another (the command line's -f, or GRADES_FILE). Naming
// a path forgets where the last one was found, and lets its lock go.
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
// Resolves the file first (a failure there is a FileError with its code), then locks the
// file itself (writer_lock.h); an absent file is made, empty, to be locked, and goes
// again at the end when nothing took it. The lock holds across a save's rename and dies
// with its holder, however it ends. Needs no console. Released by ReleaseCourseFile.
LockResult LockCourseFile();
// The refusal for a lock that is Busy or a LockError, with the path as it was given:
// "grades: GRDBK2 is in use by another grades (process N)", or by another user's
// process, or "grades: cannot lock GRDBK2 for writing: REASON; nothing was changed".
std::string CourseFileLockMessage(const LockResult& lock);
// A Busy lock's holder: "another grades (process N)", "process N of another user (uid U)",
// or, for one of the user's own programs that is not this one, "another program, NAME
// (process N)".
std::string LockHolderWords(const LockResult& lock);

// Fills the list from the file, or creates the file when it is absent (a file too short
// for one record is read as empty and left as it is). On that creating path announce (when
// given) runs first and returns 0 or the code to end with; the store itself shows nothing
// and waits for nothing. Failures end the program with their code.
enum class LoadOutcome { Loaded, CreatedEmpty };
using CreatingNotice = int (*)();
LoadOutcome LoadCourseFile(CreatingNotice announce = nullptr);
// The commands' reading: the file found as the screens find it (foreign links refused
// with ELOOP), opened read-only without waiting (a FIFO is refused at once, as anything
// that is no regular file), its records into the list; no console, no lock, nothing
// created or changed. The list must hold the placeholder head. An absent file ends with
// ENOENT; every other failure as in LoadCourseFile. A file this program wrote is not
// copied: its pages become the list, copy on write (changes stay in memory).
void LoadCourseFileReadOnly();
// False when the file whose pages hold the list has been changed by another program since
// it was read (its size, modification or change time): cut short, the records past its new
// end read as zeros, so what was made from the list is not the file's. The screens' list
// (LoadCourseFile) is asked once its pages are its own, which this waits for; a list read
// into memory is always whole.
bool CourseFileReadWhole();
// True when st describes the file that was last loaded (its device and inode): a command
// that writes a file of its own never writes over the data file.
bool IsCourseFile(const struct stat& st);
// Writes the whole list, atomically: into a fresh temporary file beside the file (mode
// 0600 until it carries the old file's owner, group and mode), synced, then renamed over
// the file (fresh_file.h). A writer's lock is taken on the new file while it is 0600 and
// carried over with the rename. Refused, before anything is written, when the file could
// not hold the list (CourseListStorable); refused at the rename when the name no longer
// holds the file that was read, as it was read (its device, inode, size and modification
// time; a name left empty is written): CodeFileChanged, the other program's file kept.
// Failures end the program (ProgramEnd) with their code and leave the file as it was; a
// fatal signal meanwhile removes the temporary file. Needs no console.
void SaveCourseFile();
// False when the list would not read back from the file as it is: its only class has
// course number 0, and a file of one record numbered 0 is the empty list.
bool CourseListStorable();
// Why such a list is refused, and how to keep its class.
inline constexpr const char* ListNotStorableWords =
    "its only class has course number 0, and a file whose one record is numbered 0 reads back "
    "as no class at all; to keep the class, give it a course number other than 0";
// The last failed save's reason in words where its code alone does not say it (a list
// the file cannot hold, a file changed since it was read, a new file another process
// holds), with what to do; "" otherwise. Kept past ReleaseCourseFile for the end's
// message.
const std::string& SaveFailureWords();
// Closes the file if loading left it open (at the end of the program).
void CloseCourseFile();
// The end of a run: closes the file, releases the lock and the directory; the next run
// finds the file afresh.
void ReleaseCourseFile();

// Where the file was found (for the rescue copy): the directory's descriptor (-1 before
// ResolveCourseFile), the file's name in it, and the directory as a path.
int CourseFileDirectory();
const char* CourseFileBaseName();
const char* CourseFileDirectoryPath();
