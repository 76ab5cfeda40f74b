#pragma once
// Scenario helpers: a fresh temporary directory as the current directory, records and
// data-file fixtures, and one call that runs the whole program over a scripted console.
#include <string>
#include <string_view>
#include <vector>

#include "domain/course_record.h"
#include "support/scripted_console.h"

// Makes a fresh directory and enters it; leaves and removes it when destroyed.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::string old_;
};

// An environment variable set (or, with nullptr, unset) for a scope, then given back.
class ScopedEnv {
 public:
  ScopedEnv(const char* Name, const char* Value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::string old_;
  bool had_;
};

// A record with the given fields (course number through the program's own decimal
// conversion, so "101" and "230.5" meet typed values exactly).
CourseRecord MakeCourse(std::string_view semester, std::string_view section,
                        std::string_view number, std::string_view name, std::string_view grade,
                        std::string_view credits, std::string_view teacher = "");
Float48 Number(std::string_view decimal);  // "101", "230.5", "0"

// The file image of a list: markers 1 in all records but the last.
std::string FileImage(const std::vector<CourseRecord>& records);
void WriteFile(const std::string& name, const std::string& bytes);
std::string ReadFile(const std::string& name);
bool FileExists(const std::string& name);
void WriteCourses(const std::vector<CourseRecord>& records);  // as GRDBK2

// The records of GRDBK2 as saved.
std::vector<CourseRecord> ReadCourses();
// GRDBK2 holds exactly the list want, record by record (a save writes marker 1 in every
// record but the last, as FileImage does).
void ExpectSaved(const std::vector<CourseRecord>& want, const std::string& what = "");

// The list in memory holds exactly these records, in this order.
void SetList(const std::vector<CourseRecord>& records);
// A record with a class taken three more times (a D, then B, C and B), a pass grade, two
// neutral grades (one a retake) and an F, over four semesters, one of them entered last:
//  1 FALL 2021    CS   101 3 D        6 FALL 2022    MATH 200 4 W    (a retake of 2)
//  2 FALL 2021    MATH 200 4 B+       7 FALL 2022    CS   101 3 C    (latest in time)
//  3 SPRING 2022  CS   101 3 B        8 SUMMER 2021  CS   101 3 B    (entered last)
//  4 SPRING 2022  ART  110 2 P        9 FALL 2022    PHYS 150 4 F
//  5 SPRING 2022  HIST 120 3 W
std::vector<CourseRecord> RetakeRecord();

// Class i of a generated list, every field distinct; and the first n of them.
CourseRecord ClassNo(int i);
std::vector<CourseRecord> Classes(int n);

bool IsMainMenu(const ScreenModel& s);

// The list in memory now, one string of 107 bytes per record.
std::vector<std::string> ListBytes();
// Descriptors this process holds: a run must give back every one it opened, since tests
// and fuzz targets run the program many times in one process.
size_t OpenDescriptors();

// The message a failure ends with, followed by its code.
inline const std::string FatalText = "FATAL ERROR HAS OCCURED....TERMINATION CODE IS.........";
// Row 2 of the screen holds the message with code, and nothing after it.
void ExpectFatalScreen(int code);

// Runs the program over the console in the current directory; returns the code.
// (Inside a TEST body gtest's own Test::Run hides a plain Run: use RunProgram there.)
int RunProgram(ScriptedConsole& console);
inline int Run(ScriptedConsole& console) {
  return RunProgram(console);
}
