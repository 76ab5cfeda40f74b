// Loading and saving the data file, and every way either can fail.
#include "store/course_file.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/grades_app.h"
#include "base/program_end.h"
#include "domain/course_list.h"
#include "platform/posix_calls.h"
#include "runtime/fatal_exit.h"
#include "support/command_run.h"
#include "support/cut_file.h"
#include "support/faulty_files.h"
#include "support/fixture.h"

namespace {

std::vector<CourseRecord> ThreeCourses() {
  return {MakeCourse("FALL 2025", "A1", "101", "INTRO", "A", "3", "SMITH"),
          MakeCourse("FALL 2025", "B2", "230.5", "DATA", "B+", "4", "JONES"),
          MakeCourse("SPRING 2026", "C3", "999", "LAST", "C", "1", "DOE")};
}

// Two file images hold the same list (saved markers are always 1, as FileImage writes them).
void ExpectSameList(const std::string& a, const std::string& b) {
  EXPECT_EQ(a, b);
  ASSERT_EQ(a.size(), b.size());
  ASSERT_EQ(a.size() % 107, 0u);
  for (size_t r = 0; r < a.size() / 107; ++r) {
    std::string ra = a.substr(r * 107, 107), rb = b.substr(r * 107, 107);
    EXPECT_EQ(ra.substr(0, 103), rb.substr(0, 103)) << "record " << r;
    bool za = ra.substr(103) == std::string(4, '\0'), zb = rb.substr(103) == std::string(4, '\0');
    EXPECT_EQ(za, zb) << "marker of record " << r;
  }
}

std::string Saved(const std::string& image) {
  WriteFile("GRDBK2", image);
  ScriptedConsole sc;
  sc.Keys("S");
  EXPECT_EQ(RunProgram(sc), 0);
  return ReadFile("GRDBK2");
}

TEST(CourseFile, AbsentFileIsCreatedEmptyWithTheMessageAndAPause) {
  TempDir dir;
  ScriptedConsole sc;
  sc.Keys("Q").Keys("Y");
  EXPECT_EQ(RunProgram(sc), 0);
  ASSERT_FALSE(sc.Shots.empty());
  ASSERT_TRUE(FileExists("GRDBK2"));
  EXPECT_EQ(ReadFile("GRDBK2").size(), 0u);
  ASSERT_FALSE(sc.Delays.empty());
  EXPECT_EQ(sc.Delays[0], 500u);
  // Shown before the pause; the menu replaces it at once afterwards.
  ScriptedConsole again;
  again.Keys("Q").Keys("Y");
  EXPECT_EQ(RunProgram(again), 0);
  EXPECT_EQ(again.Delays.size(), 1u) << "a 0-byte file is created again on the next start";
}

TEST(CourseFile, CreatingMessageStandsAtColumn25Row12) {
  TempDir dir;
  struct Peek : ScriptedConsole {
    std::string row12;
    void Delay(unsigned ms) override {
      row12 = RowText(::Screen(), 12);
      ScriptedConsole::Delay(ms);
    }
  } sc;
  sc.Keys("Q").Keys("Y");
  EXPECT_EQ(RunProgram(sc), 0);
  EXPECT_EQ(sc.row12.substr(24, 36), "THE FILE IS NOT PRESENT.....CREATING");
  EXPECT_EQ(sc.row12.substr(0, 24), std::string(24, ' '));
}

TEST(CourseFile, LoadThenSaveKeepsTheListByteForByte) {
  TempDir dir;
  std::vector<CourseRecord> list = ThreeCourses();
  // Bytes the program never sets, and a damaged length byte, survive a save.
  std::memcpy(list[0].Reserved, "\x01\x02\x03\x04\xFE\xFF\x7F\x1B", 8);
  list[1].Teacher.Length = 200;
  std::string image = FileImage(list);
  ExpectSameList(Saved(image), image);
}

// A list of several megabytes: read into the arena across many of its growth steps (and
// huge pages, where the system has them), every record arrives whole and in order.
TEST(CourseFile, ALongListLoadsAndSavesByteForByte) {
  TempDir dir;
  std::vector<CourseRecord> list;
  for (int i = 0; i < 40000; ++i) {
    const std::string n = std::to_string(i);
    list.push_back(MakeCourse("FALL 2025", n.substr(0, 4).c_str(), n.c_str(), ("C" + n).c_str(),
                              "A", "3", ("T" + n).c_str()));
  }
  std::string image = FileImage(list);
  for (CoursePages pages : {CoursePages::AsTheSystemAllows, CoursePages::SmallOnly}) {
    SCOPED_TRACE(pages == CoursePages::SmallOnly ? "small pages only" : "as the system allows");
    SetCoursePages(pages);
    ExpectSameList(Saved(image), image);
  }
  SetCoursePages(CoursePages::AsTheSystemAllows);
}

TEST(CourseFile, TheZeroMarkerEndsTheListWhateverFollows) {
  struct Case {
    const char* what;
    std::string file;
    std::string expected;  // the saved file
  };
  std::vector<CourseRecord> three = ThreeCourses();
  std::string first = FileImage({three[0]});
  std::string firstTwo = FileImage({three[0], three[1]});
  CourseRecord empty = three[0];
  empty.CourseNumber = Float48Zero;
  std::string emptyHead = FileImage({empty});
  std::string zeroFirst = FileImage({empty, three[1]});
  Case cases[] = {
      {"one record", first, first},
      {"second of three has a zero marker", firstTwo + FileImage({three[2]}), firstTwo},
      {"250 bytes", first + std::string(143, 'x'), first},
      {"an empty list's head", emptyHead, emptyHead},
      {"a first class with number 0 followed by another", zeroFirst, zeroFirst},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ExpectSameList(Saved(c.file), c.expected);
  }
}

// A marker is non-zero in any of its four bytes: a file whose markers have only byte 2, 3
// or 4 set (a saved file always has 01 00 00 00) holds every record for the screens' load
// and for the commands' read alike, the head's marker as much as those read in blocks.
TEST(CourseFile, AMarkerSetInAnyOneOfItsBytesSaysAnotherFollows) {
  std::vector<CourseRecord> list = ThreeCourses();
  list.push_back(MakeCourse("SPRING 2026", "D4", "404", "FOURTH", "B", "2", "ROE"));
  const std::string canonical = FileImage(list);
  unsetenv("GRADES_FILE");
  std::string exported;
  {
    TempDir dir;
    WriteFile("GRDBK2", canonical);
    CliRun r = Cli({"export"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    exported = r.Out;
  }
  ASSERT_EQ(std::count(exported.begin(), exported.end(), '\n'), 5) << exported;
  // The markers of records 1 to 3 (the fourth ends the list), byte by byte.
  using Marker = std::array<uint8_t, 4>;
  struct Case {
    const char* what;
    Marker markers[3];
  };
  const Case cases[] = {
      {"byte 2", {{0, 1, 0, 0}, {0, 1, 0, 0}, {0, 1, 0, 0}}},
      {"byte 3", {{0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}}},
      {"byte 4", {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}}},
      {"high bits", {{0, 0x80, 0, 0}, {0, 0, 0x80, 0}, {0, 0, 0, 0x80}}},
      {"a different byte each", {{0, 0, 0, 2}, {0, 0, 4, 0}, {0, 8, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string image = canonical;
    for (size_t r = 0; r < 3; ++r) std::memcpy(&image[r * 107 + 103], c.markers[r].data(), 4);
    TempDir dir;
    WriteFile("GRDBK2", image);
    CliRun r = Cli({"export"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, exported) << "the commands' read";
    ExpectSameList(Saved(image), canonical);  // the screens' load, then a save
  }
}

// The commands' read of a file this program wrote lies in the file's own pages: a change
// stays in memory, and the file cut short under the list reads as a list that ends early,
// which CourseFileReadWhole reports, never as a fault. Where the table maps nothing or the
// mapping is refused, the file is read into the list and the cut does not reach it.
TEST(CourseFile, TheCommandsReadInPlaceSurvivesTheFileCutShortUnderIt) {
  static SystemCalls unmapped = [] {
    SystemCalls o = PosixSystemCalls();
    o.Mmap = nullptr;
    return o;
  }();
  static SystemCalls refused = [] {
    SystemCalls o = PosixSystemCalls();
    o.Mmap = [](void*, size_t, int, int, int, off_t) {
      errno = ENODEV;
      return MAP_FAILED;
    };
    return o;
  }();
  struct Case {
    const char* what;
    const SystemCalls& ops;
    bool inPlace;
  };
  const Case cases[] = {{"mapped", PosixSystemCalls(), true},
                        {"nothing mapped", unmapped, false},
                        {"mapping refused", refused, false}};
  const std::string image = FileImage(Classes(400));  // eleven pages
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteFile("GRDBK2", image);
    SetSystemCalls(c.ops);
    CreatePlaceholderHead();
    LoadCourseFileReadOnly();
    ASSERT_EQ(CourseCount(), 400u);
    EXPECT_TRUE(CourseFileReadWhole());
    // As whatif changes the list: a grade, a class added behind the last.
    Head()->Grade.Assign("F");
    AddCourse(NewCourseRecord());
    EXPECT_EQ(CourseCount(), 401u);
    EXPECT_EQ(ReadFile("GRDBK2"), image) << "a change reached the file";

    ASSERT_EQ(truncate("GRDBK2", off_t{3} * 107), 0);  // three records left
    size_t listed = 0;
    for (const CourseRecord* r = Head(); r != nullptr; r = NextCourse(r)) ++listed;
    EXPECT_EQ(listed < 401, c.inPlace) << listed;
    EXPECT_EQ(CourseFileReadWhole(), !c.inPlace);
    ReleaseCourseList();
    ReleaseCourseFile();
    EXPECT_TRUE(CourseFileReadWhole()) << "the next read inherits the loss";
  }
  SetSystemCalls(PosixSystemCalls());
}

// The screens' list lies in the file's pages until a thread has made them its own: a file
// cut short by another program right after the load is never saved over (103), the run
// never faults, and a file left alone saves as ever.
TEST(CourseFile, TheScreensNeverSaveOverAFileCutShortUnderTheirList) {
  const std::string image = FileImage(Classes(20000));  // about two megabytes
  for (bool cut : {true, false}) {
    SCOPED_TRACE(cut ? "cut short" : "left alone");
    TempDir dir;
    WriteFile("GRDBK2", image);
    CutDataFileAt(cut ? CutAt::CloseAfterMapping : CutAt::Never);
    ScriptedConsole sc;
    sc.Keys("S");
    EXPECT_EQ(RunGrades(sc, CuttingSystemCalls()), cut ? CodeFileChanged : 0);
    EXPECT_EQ(ReadFile("GRDBK2"), cut ? image.substr(0, 107) : image);
  }
  CutDataFileAt(CutAt::Never);
}

// A file too short for a record reads as an empty list, with the creating message, but
// is never emptied at start: it stays as it is until S replaces it.
TEST(CourseFile, ShortFilesReadAsEmptyAndStayUntilSaved) {
  for (size_t size : {1u, 106u}) {
    SCOPED_TRACE(size);
    const std::string bytes(size, 'z');
    {
      TempDir dir;
      WriteFile("GRDBK2", bytes);
      ScriptedConsole sc;
      sc.Keys("V").Keys(" ").Keys("Q").Keys("Y");
      EXPECT_EQ(RunProgram(sc), 0);
      EXPECT_EQ(ReadFile("GRDBK2"), bytes) << "untouched after Q, Y";
      EXPECT_EQ(sc.Delays.size(), 1u) << "the creating message's pause";
    }
    {
      TempDir dir;
      WriteFile("GRDBK2", bytes);
      ScriptedConsole sc;
      sc.Keys("U").Keys("1").Enter().Keys("FALL 2025").Enter();
      sc.Keys("A1").Enter().Key(24).Keys("101").Enter().Keys("SMITH").Enter();
      sc.Keys("3").Keys("A").Enter().Keys("INTRO").Enter();
      sc.Keys("S");
      EXPECT_EQ(RunProgram(sc), 0);
      ExpectSaved({MakeCourse("FALL 2025", "A1", "101", "INTRO", "A", "3", "SMITH")},
                  "replaced by the list after S");
    }
  }
}

TEST(CourseFile, EmptyListSavesOneZeroRecord) {
  TempDir dir;
  ScriptedConsole sc;
  sc.Keys("s");
  EXPECT_EQ(RunProgram(sc), 0);
  EXPECT_EQ(ReadFile("GRDBK2"), std::string(107, '\0'));
}

TEST(CourseFile, ListEndingInsideTheFileEndsWith100AndLeavesItAlone) {
  TempDir dir;
  std::vector<CourseRecord> two = ThreeCourses();
  two.resize(2);
  std::string image = FileImage(two);
  image[107 + 103] = 1;  // the last record still promises another
  WriteFile("GRDBK2", image);
  ScriptedConsole sc;
  sc.Keys("S");
  EXPECT_EQ(RunProgram(sc), 100);
  EXPECT_EQ(ReadFile("GRDBK2"), image);
  EXPECT_EQ(sc.KeysRead, 0u) << "the run ends before the menu";
  EXPECT_EQ(RowText(Screen(), 2).substr(0, FatalText.size() + 3), FatalText + "100");
  EXPECT_EQ(AttrAt(Screen(), 1, 2), 0x07);
  EXPECT_EQ(RowText(Screen(), 1), std::string(80, ' '));
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 3);
}

TEST(CourseFile, DirectoryNamedLikeTheFileIsAnErrorNotCreated) {
  TempDir dir;
  std::filesystem::create_directory("GRDBK2");
  ScriptedConsole sc;
  sc.Keys("S");
  EXPECT_EQ(RunProgram(sc), EISDIR);
  EXPECT_TRUE(std::filesystem::is_directory("GRDBK2"));
  EXPECT_TRUE(sc.Delays.empty()) << "no creating message";
}

TEST(CourseFile, SaveThroughASymbolicLinkReplacesItsTarget) {
  TempDir dir;
  std::filesystem::create_directory("data");
  WriteFile("data/real", FileImage(ThreeCourses()));
  std::filesystem::create_symlink("data/real", "GRDBK2");
  ScriptedConsole sc;
  sc.Keys("S");
  EXPECT_EQ(RunProgram(sc), 0);
  EXPECT_TRUE(std::filesystem::is_symlink("GRDBK2"));
  ExpectSameList(ReadFile("data/real"), FileImage(ThreeCourses()));
}

TEST(CourseFile, SaveKeepsThePermissionBits) {
  TempDir dir;
  WriteCourses(ThreeCourses());
  ::chmod("GRDBK2", 0600);
  ScriptedConsole sc;
  sc.Keys("S");
  EXPECT_EQ(RunProgram(sc), 0);
  struct stat st {};
  ASSERT_EQ(::stat("GRDBK2", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

}  // namespace

namespace {

// The creating message cannot be written: the run ends with the write's status before
// the short file is emptied, and the file is not left open.
TEST(CourseFile, FailedCreatingMessageTouchesNothing) {
  TempDir dir;
  WriteFile("GRDBK2", std::string(50, 'k'));
  struct FailingScreen : ScriptedConsole {
    uint8_t VideoMode() override {
      SetOutputFault(EIO);  // every write from start-up on fails
      return 3;
    }
  } sc;
  size_t before = OpenDescriptors();
  EXPECT_EQ(RunProgram(sc), EIO);
  SetOutputFault(0);
  EXPECT_EQ(ReadFile("GRDBK2"), std::string(50, 'k'));
  EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
