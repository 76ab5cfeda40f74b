/*
 * Gives tests a private directory and environment, builds course records in memory and moves them
 * between vectors, the GRDBK2 file and the program's own list. MakeCourse makes a record,
 * FileImage turns records into file bytes, and WriteCourses and ExpectSaved both rest on that
 * image, so fixtures and expectations share one format. File names are relative, so a TempDir has
 * to be alive while the file helpers run, or they touch whatever directory is current.
 */
#include "support/fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "app/grades_app.h"
#include "domain/course_list.h"
#include "domain/float48.h"
#include "domain/float48_text.h"

TempDir::TempDir() {
  // mkdtemp writes the chosen name over the six X characters, so the template must be a writable
  // array.
  char tmpl[] = "/tmp/grades-test-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = tmpl;
  old_ = std::filesystem::current_path().string();
  std::filesystem::current_path(path_);
}

TempDir::~TempDir() {
  // Errors go into ec and are dropped, because a destructor must not throw while a failed test
  // unwinds.
  std::error_code ec;
  std::filesystem::current_path(old_, ec);
  // A test may have taken permissions away from the directory; without them the owner could not
  // list or empty it.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(const char* Name, const char* Value) : name_(Name) {
  const char* old = std::getenv(Name);
  // Keeps an unset variable apart from an empty one, so the destructor knows whether to set or
  // unset it.
  had_ = old != nullptr;
  // Copied before the change below, since setenv may invalidate the pointer getenv gave.
  if (had_) old_ = old;
  if (Value != nullptr)
    setenv(Name, Value, 1);
  else
    unsetenv(Name);
}

ScopedEnv::~ScopedEnv() {
  if (had_)
    setenv(name_.c_str(), old_.c_str(), 1);
  else
    unsetenv(name_.c_str());
}

Float48 Number(std::string_view decimal) {
  // "230.5" splits into "230" and "5"; without a point the whole text is the integer part and the
  // fraction stays empty.
  std::string_view ip = decimal, fp;
  size_t dot = decimal.find('.');
  if (dot != std::string_view::npos) {
    ip = decimal.substr(0, dot);
    fp = decimal.substr(dot + 1);
  }
  Float48 out = Float48Zero;
  if (DecimalToFloat48(false, ip, fp, 0, out) != DecimalStatus::Ok)
    throw std::runtime_error("bad number in a fixture");
  return out;
}

CourseRecord MakeCourse(std::string_view semester, std::string_view section,
                        std::string_view number, std::string_view name, std::string_view grade,
                        std::string_view credits, std::string_view teacher) {
  CourseRecord r;
  // Clears the bytes the assignments below may leave alone, so that whole records can be compared
  // with memcmp.
  std::memset(&r, 0, sizeof r);
  r.Semester.Assign(semester);
  r.Section.Assign(section);
  r.CourseNumber = Number(number);
  r.CourseName.Assign(name);
  r.Grade.Assign(grade);
  r.Credits.Assign(credits);
  r.Teacher.Assign(teacher);
  return r;
}

std::string FileImage(const std::vector<CourseRecord>& records) {
  std::string out;
  for (size_t i = 0; i < records.size(); ++i) {
    CourseRecord r = records[i];
    // Three records get the markers 1, 1 and 0, and a single record gets 0. The marker goes into a
    // copy, so the caller's records keep their Next bytes.
    uint32_t marker = i + 1 < records.size() ? 1 : 0;
    std::memcpy(r.Next, &marker, 4);
    out.append(reinterpret_cast<const char*>(&r), sizeof r);
  }
  return out;
}

void WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream f(name, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

bool FileExists(const std::string& name) {
  return std::filesystem::exists(name);
}

void WriteCourses(const std::vector<CourseRecord>& records) {
  WriteFile("GRDBK2", FileImage(records));
}

std::vector<CourseRecord> ReadCourses() {
  std::string bytes = ReadFile("GRDBK2");
  // The division drops a partial record at the end: 215 bytes at 107 each give two records.
  // ExpectSaved compares the file size as well, so leftover bytes don't go unnoticed.
  std::vector<CourseRecord> out(bytes.size() / sizeof(CourseRecord));
  if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * sizeof(CourseRecord));
  return out;
}

void ExpectSaved(const std::vector<CourseRecord>& want, const std::string& what) {
  std::vector<CourseRecord> got = ReadCourses();
  // Stops here on a different count, because the loop below indexes got by the size of want.
  ASSERT_EQ(got.size(), want.size()) << what;
  std::string image = FileImage(want);
  for (size_t i = 0; i < want.size(); ++i)
    EXPECT_EQ(std::memcmp(&got[i], image.data() + i * sizeof(CourseRecord), sizeof(CourseRecord)),
              0)
        << what << ", record " << i;
  EXPECT_EQ(ReadFile("GRDBK2").size(), image.size()) << what;
}

void SetList(const std::vector<CourseRecord>& records) {
  CreatePlaceholderHead();
  for (const CourseRecord& r : records) {
    CourseRecord* rec = NewCourseRecord();
    // Copies the Next bytes too, so it comes before AddCourse takes the record into the list.
    std::memcpy(rec, &r, sizeof r);
    AddCourse(rec);
  }
}

std::vector<CourseRecord> RetakeRecord() {
  return {MakeCourse("FALL 2021", "CS", "101", "INTRO", "D", "3"),
          MakeCourse("FALL 2021", "MATH", "200", "LINEAR", "B+", "4"),
          MakeCourse("SPRING 2022", "CS", "101", "INTRO", "B", "3"),
          MakeCourse("SPRING 2022", "ART", "110", "DRAWING", "P", "2"),
          MakeCourse("SPRING 2022", "HIST", "120", "EUROPE", "W", "3"),
          MakeCourse("FALL 2022", "MATH", "200", "LINEAR", "W", "4"),
          MakeCourse("FALL 2022", "CS", "101", "INTRO", "C", "3"),
          MakeCourse("SUMMER 2021", "CS", "101", "INTRO", "B", "3"),
          MakeCourse("FALL 2022", "PHYS", "150", "MECHANICS", "F", "4")};
}

CourseRecord ClassNo(int i) {
  // ClassNo(21) is FALL 2021, section S21, number 122, COURSE 21, TEACHER 21; grade B and 3
  // credits are the same for every i.
  std::string n = std::to_string(i);
  return MakeCourse("FALL 20" + n, "S" + n, std::to_string(101 + i), "COURSE " + n, "B", "3",
                    "TEACHER " + n);
}

std::vector<CourseRecord> Classes(int n) {
  std::vector<CourseRecord> v;
  for (int i = 0; i < n; ++i) v.push_back(ClassNo(i));
  return v;
}

bool IsMainMenu(const ScreenModel& s) {
  return TextAt(s, 1, 1, 43) == "PLEASE SELECT A FUNCTION FROM THE FOLLOWING";
}

std::vector<std::string> ListBytes() {
  std::vector<std::string> out;
  for (const CourseRecord* r = Head(); r != nullptr; r = NextCourse(r))
    out.emplace_back(reinterpret_cast<const char*>(r), sizeof *r);
  return out;
}

size_t OpenDescriptors() {
  size_t n = 0;
  // The iterator's own descriptor is in the listing too. Both sides of a comparison include it, so
  // the difference still holds.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++n;
  }
  return n;
}

void ExpectFatalScreen(int code) {
  const std::string row = RowText(Screen(), 2);
  const std::string want = FatalText + std::to_string(code);
  EXPECT_EQ(row.substr(0, want.size()), want);
  // The rest of the row must be blank, or a screen showing code 12 would pass for code 1. The
  // guard keeps substr from throwing on a short row.
  if (row.size() >= want.size()) {
    EXPECT_EQ(row.substr(want.size()), std::string(80 - want.size(), ' '));
  }
}

int RunProgram(ScriptedConsole& console) {
  return RunGrades(console);
}
