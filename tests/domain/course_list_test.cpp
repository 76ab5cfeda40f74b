// The course list: emptiness, adding, appending and every place of a removal.
#include "domain/course_list.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/grades_app.h"
#include "base/program_end.h"
#include "support/fixture.h"

namespace {

CourseRecord* Added(const char* section, const char* number) {
  CourseRecord* rec = NewCourseRecord();
  CourseRecord image = MakeCourse("F 2026", section, number, "NAME", "A", "3");
  std::memcpy(rec, &image, sizeof image);
  AddCourse(rec);
  return rec;
}

std::vector<std::string> Sections() {
  std::vector<std::string> out;
  for (CourseRecord* r = Head(); r != nullptr; r = NextCourse(r))
    out.emplace_back(r->Section.View());
  return out;
}

// Every promise holds with the pages the system allows and with small pages alone, as on
// a system without huge pages or prefaulting.
struct CourseListTest : ::testing::TestWithParam<CoursePages> {
  void SetUp() override {
    SetCoursePages(GetParam());
    CreatePlaceholderHead();
  }
  void TearDown() override {
    ReleaseCourseList();
    SetCoursePages(CoursePages::AsTheSystemAllows);
  }
};

TEST_P(CourseListTest, PlaceholderHeadIsZeroFilledAndEmpty) {
  ASSERT_NE(Head(), nullptr);
  static const CourseRecord zero{};
  EXPECT_EQ(std::memcmp(Head(), &zero, sizeof zero), 0);
  EXPECT_TRUE(CourseListEmpty());
  EXPECT_EQ(NextCourse(Head()), nullptr);
}

TEST_P(CourseListTest, FirstClassReplacesThePlaceholderAndLaterOnesFollowInOrder) {
  CourseRecord* first = Added("A1", "101");
  EXPECT_EQ(Head(), first);
  EXPECT_FALSE(CourseListEmpty());
  Added("A2", "102");
  Added("A3", "103");
  EXPECT_EQ(Sections(), (std::vector<std::string>{"A1", "A2", "A3"}));
  EXPECT_EQ(CourseCount(), 3u);
  // In memory the Next bytes keep the file's rule: zero only in the last record.
  uint32_t lastLink = 1;
  CourseRecord* last = NextCourse(NextCourse(Head()));
  std::memcpy(&lastLink, last->Next, 4);
  EXPECT_EQ(lastLink, 0u);
}

TEST_P(CourseListTest, RemovalsByPlaceKeepTheOthersInOrder) {
  struct Case {
    int removeAt;  // 0 = head
    std::vector<std::string> left;
  } cases[] = {{0, {"A2", "A3"}}, {1, {"A1", "A3"}}, {2, {"A1", "A2"}}};
  for (const Case& c : cases) {
    CreatePlaceholderHead();
    Added("A1", "101");
    Added("A2", "102");
    Added("A3", "103");
    if (c.removeAt == 0) {
      RemoveHeadCourse();
    } else {
      CourseRecord* before = Head();
      for (int i = 1; i < c.removeAt; ++i) before = NextCourse(before);
      RemoveCourseAfter(before);
    }
    EXPECT_EQ(Sections(), c.left) << "removing record " << c.removeAt;
    // A class added afterwards goes behind the last one left, whichever was removed.
    Added("A4", "104");
    std::vector<std::string> expected = c.left;
    expected.push_back("A4");
    EXPECT_EQ(Sections(), expected) << "removing record " << c.removeAt;
  }
}

TEST_P(CourseListTest, RemovingTheOnlyClassLeavesItsTextsInAnEmptyHead) {
  CourseRecord* only = Added("B7", "230.5");
  RemoveHeadCourse();
  EXPECT_EQ(Head(), only);
  EXPECT_TRUE(CourseListEmpty());
  EXPECT_EQ(Head()->Section.View(), "B7");
  CourseRecord* next = Added("C1", "300");
  EXPECT_EQ(Head(), next);
  EXPECT_EQ(Sections(), std::vector<std::string>{"C1"});
}

TEST_P(CourseListTest, HeadWithNumberZeroAndFollowersIsNotEmpty) {
  // A first class with course number 0 (an older file) must not hide the others.
  Added("A1", "101");
  Added("A2", "102");
  Head()->CourseNumber = Float48Zero;
  EXPECT_FALSE(CourseListEmpty());
  Added("A3", "103");
  EXPECT_EQ(Sections(), (std::vector<std::string>{"A1", "A2", "A3"}));
}

TEST_P(CourseListTest, FirstClassNumberedZeroStaysAClassWhenLeftAlone) {
  // An older file's first class with course number 0: removing the classes behind it must
  // neither hide it nor let the next class take its place.
  Added("A1", "101");
  Added("A2", "102");
  Head()->CourseNumber = Float48Zero;
  RemoveCourseAfter(Head());
  EXPECT_FALSE(CourseListEmpty());
  Added("A3", "103");
  EXPECT_EQ(Sections(), (std::vector<std::string>{"A1", "A3"}));
  // Removing the head's last follower again, then the head itself, empties the list.
  RemoveCourseAfter(Head());
  RemoveHeadCourse();
  EXPECT_TRUE(CourseListEmpty());
}

TEST_P(CourseListTest, EveryRecordHandedOutIsCountedUntilReleased) {
  EXPECT_EQ(LiveCourseRecords(), 1u);  // the placeholder
  Added("A1", "101");                  // takes the placeholder's place
  EXPECT_EQ(LiveCourseRecords(), 1u);
  Added("A2", "102");
  CourseRecord* loose = NewCourseRecord();
  EXPECT_EQ(LiveCourseRecords(), 3u);
  ReleaseCourseRecord(loose);
  RemoveHeadCourse();
  EXPECT_EQ(LiveCourseRecords(), 1u);
  RemoveHeadCourse();  // the only class stays as the placeholder
  EXPECT_EQ(LiveCourseRecords(), 1u);
}

TEST_P(CourseListTest, ReleasedSlotsAreReusedZeroFilled) {
  Added("A1", "101");
  Added("A2", "102");
  RemoveCourseAfter(Head());
  CourseRecord* fresh = NewCourseRecord();
  static const CourseRecord zero{};
  EXPECT_EQ(std::memcmp(fresh, &zero, sizeof zero), 0);
  ReleaseCourseRecord(fresh);
  EXPECT_EQ(Sections(), std::vector<std::string>{"A1"});
}

// Released records are used again, so a long session of deletions and entries keeps to
// the records it had: nothing grows however long it runs.
TEST_P(CourseListTest, ALongSessionOfDeletionsAndEntriesReusesReleasedRecords) {
  constexpr int Kept = 20;
  for (int i = 0; i < Kept; ++i) Added("A", "101");
  std::set<const CourseRecord*> records;
  for (CourseRecord* r = Head(); r != nullptr; r = NextCourse(r)) records.insert(r);
  ASSERT_EQ(records.size(), static_cast<size_t>(Kept));
  for (int round = 0; round < 10000; ++round) {
    // The head, a middle class and the last one in turn, as deletion removes them.
    switch (round % 3) {
      case 0:
        RemoveHeadCourse();
        break;
      case 1:
        RemoveCourseAfter(NextCourse(Head()));
        break;
      default: {
        CourseRecord* before = Head();
        while (NextCourse(NextCourse(before)) != nullptr) before = NextCourse(before);
        RemoveCourseAfter(before);
      }
    }
    const CourseRecord* entered = Added("B", "102");
    ASSERT_EQ(records.count(entered), 1u) << "round " << round << ": a new record was taken";
  }
  EXPECT_EQ(CourseCount(), static_cast<size_t>(Kept));
  EXPECT_EQ(LiveCourseRecords(), static_cast<size_t>(Kept));
}

// A long list loaded in runs (huge pages from its first record, where the system has
// them): it follows the head in memory linked by the file's marker, and removals, reuse
// and appending behind it keep every promise of a short list.
TEST_P(CourseListTest, ALongLoadedListKeepsThePromisesOfAShortOne) {
  constexpr size_t Loaded = 60000;  // about 6 MB, several huge pages
  CourseRecord image = MakeCourse("F 2026", "L", "101", "NAME", "A", "3");
  Head()->CourseNumber = image.CourseNumber;
  ExpectCourseRecords(Loaded);
  size_t done = 0;
  while (done < Loaded) {
    size_t got = 0;
    CourseRecord* run = ReserveCourseRun(Loaded - done < 2048 ? Loaded - done : 2048, got);
    ASSERT_GE(got, 1u);
    static const CourseRecord zero{};
    ASSERT_EQ(std::memcmp(&run[got - 1], &zero, sizeof zero), 0) << "fresh memory is zero";
    for (size_t i = 0; i < got; ++i) std::memcpy(&run[i], &image, sizeof image);
    AppendCourseRun(run, got);
    done += got;
  }
  ASSERT_EQ(CourseCount(), Loaded + 1);
  EXPECT_FALSE(CourseListEmpty());
  uint32_t link = 0;
  std::memcpy(&link, Head()->Next, 4);
  EXPECT_EQ(link, 1u) << "the first loaded record lies right behind the head";
  EXPECT_EQ(NextCourse(Head()), Head() + 1);

  // Removing a loaded record in the middle and entering a class takes its slot again.
  CourseRecord* before = Head();
  for (int i = 0; i < 30000; ++i) before = NextCourse(before);
  CourseRecord* gone = NextCourse(before);
  RemoveCourseAfter(before);
  CourseRecord* entered = Added("E1", "999");
  EXPECT_EQ(entered, gone);
  EXPECT_EQ(CourseCount(), Loaded + 1);
  EXPECT_EQ(LiveCourseRecords(), Loaded + 1);
  // It went behind the last record, and the list still ends there.
  size_t walked = 0;
  const CourseRecord* last = nullptr;
  for (const CourseRecord* r = Head(); r != nullptr; r = NextCourse(r), ++walked) last = r;
  EXPECT_EQ(walked, Loaded + 1);
  EXPECT_EQ(last, entered);
  EXPECT_EQ(std::string(last->Section.View()), "E1");
}

INSTANTIATE_TEST_SUITE_P(Pages, CourseListTest,
                         ::testing::Values(CoursePages::AsTheSystemAllows, CoursePages::SmallOnly),
                         [](const ::testing::TestParamInfo<CoursePages>& p) {
                           return p.param == CoursePages::SmallOnly ? "SmallPagesOnly"
                                                                    : "AsTheSystemAllows";
                         });

size_t AddressSpaceInUse() {
  std::ifstream status("/proc/self/status");
  std::string key;
  size_t kib = 0;
  while (status >> key)
    if (key == "VmSize:" && status >> kib) break;
  return kib * 1024;
}

// No address space left for the records' reservation: the program ends with 203 at
// start-up, and the file stays as it was. Run in a child, whose address space is limited
// to what it uses already and a few pages more (less than the smallest reservation).
TEST(CourseListArena, NoAddressSpaceForTheRecordsEndsWith203) {
  TempDir dir;
  WriteCourses(Classes(2));
  const std::string before = ReadFile("GRDBK2");
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A first run, unlimited, so that the run below needs no new memory but the arena's.
    ScriptedConsole warm;
    warm.Keys("QY");
    if (RunGrades(warm) != 0) _exit(1);
    ScriptedConsole sc;
    sc.Keys("QY");
    const rlim_t limit = AddressSpaceInUse() + 2 * 1024 * 1024;
    const rlimit rl{limit, limit};
    if (setrlimit(RLIMIT_AS, &rl) != 0) _exit(2);
    _exit(RunGrades(sc) & 0xFF);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), CodeOutOfMemory);
  EXPECT_EQ(ReadFile("GRDBK2"), before);
}

}  // namespace
