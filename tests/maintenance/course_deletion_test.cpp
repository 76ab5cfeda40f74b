// Deletion through the whole program: every place a class can be taken from, the list
// left behind (saved, and appended to afterwards), the prompts and fields on rows 24 and
// 25, and every way that deletes nothing.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "domain/course_list.h"
#include "domain/course_record.h"
#include "runtime/console.h"
#include "support/fixture.h"
#include "support/scripted_console.h"

namespace {

constexpr uint8_t NormalAttr = 0x1C;
constexpr uint8_t FieldAttr = 26;
constexpr uint8_t CursorAttr = 14;
const std::string Blank(80, ' ');
const std::string NumberPrompt =
    "ENTER THE COURSE NUMBER THAT YOU WISH TO DELETE:                  ";
const std::string SectionPrompt = "ENTER THE SECTION NAME OF THE COURSE:  ";

// Class i: every field distinct.

void ExpectNotice(const ScreenShot& shot, int col, const std::string& text,
                  const std::string& what) {
  EXPECT_FALSE(shot.ForRead) << what << ": the notice waits without reading";
  for (int r = 1; r <= 25; ++r) {
    std::string want = Blank;
    if (r == 12) want.replace(static_cast<size_t>(col - 1), text.size(), text);
    EXPECT_EQ(RowText(shot.Screen, r), want) << what << ", row " << r;
  }
}

// D at the menu, the key that ends the browse, the course number (the field shows 0.00:
// Esc clears it) and the section.
void TypeDeletion(ScriptedConsole& sc, const std::string& browse, const std::string& number,
                  const std::string& section) {
  sc.Keys("D").Keys(browse).Esc().Keys(number).Enter().Keys(section);
  if (section.size() < 4) sc.Enter();
}

// One new class through semester entry.
CourseRecord TypeNewClass(ScriptedConsole& sc) {
  sc.Keys("U1").Enter().Keys("NEW").Enter();
  sc.Keys("N1").Enter().Esc().Keys("999").Enter().Keys("NEWT").Enter().Keys("4");
  sc.Keys("C").Enter().Keys("NEWCOURSE").Enter();
  return MakeCourse("NEW", "N1", "999", "NEWCOURSE", "C", "4", "NEWT");
}

}  // namespace

TEST(CourseDeletion, EveryPlaceOfTheClassLeavesTheRestAndAppendingRight) {
  struct Case {
    const char* what;
    int classes;
    int deleted;
    const char* browse;  // keys at the listing's prompts
  };
  const Case cases[] = {
      {"the only class", 1, 0, "D"},
      {"the first of three", 3, 0, "D"},
      {"the middle of three", 3, 1, "d"},
      {"the last of three", 3, 2, "D"},
      {"the second of two, head kept", 2, 1, "D"},
      {"a class on the page not shown", 11, 10, "d"},
  };
  for (const Case& k : cases) {
    TempDir dir;
    std::vector<CourseRecord> classes = Classes(k.classes);
    WriteCourses(classes);
    ScriptedConsole sc;
    const CourseRecord& gone = classes[static_cast<size_t>(k.deleted)];
    TypeDeletion(sc, k.browse, std::to_string(101 + k.deleted), std::string(gone.Section.View()));
    size_t noticeAt = sc.KeysLeft();
    sc.Keys("Q");  // dismisses the notice; never taken as a menu choice
    CourseRecord added = TypeNewClass(sc);
    sc.Keys("S");

    EXPECT_EQ(RunProgram(sc), 0) << k.what;
    EXPECT_EQ(sc.KeysLeft(), 0u) << k.what;
    ASSERT_GT(sc.Shots.size(), noticeAt + 2) << k.what;
    ExpectNotice(sc.Shots[noticeAt], 25, "DELETED..........PRESS ANY KEY", k.what);
    // The notice's wait and the flush that takes its key each leave a shot.
    EXPECT_TRUE(IsMainMenu(sc.Shots[noticeAt + 2].Screen)) << k.what;

    // The only class's record stays as the empty head, which the new class replaces.
    std::vector<CourseRecord> want;
    for (int i = 0; i < k.classes; ++i)
      if (i != k.deleted) want.push_back(classes[static_cast<size_t>(i)]);
    want.push_back(added);
    ExpectSaved(want, k.what);
  }
}

TEST(CourseDeletion, TheOnlyClassBecomesTheEmptyHeadKeepingItsTexts) {
  TempDir dir;
  CourseRecord only = ClassNo(0);
  WriteCourses({only});
  ScriptedConsole sc;
  TypeDeletion(sc, "D", "101", "S0");
  sc.Keys("x");
  // The listing of an empty list shows nothing and reads no key.
  size_t listedAt = sc.KeysLeft();
  sc.Keys("V");
  sc.Keys("S");
  EXPECT_EQ(RunProgram(sc), 0);
  EXPECT_EQ(sc.KeysLeft(), 0u);
  EXPECT_TRUE(IsMainMenu(sc.Shots[listedAt + 2].Screen)) << "the notice left two shots";
  CourseRecord want = only;
  want.CourseNumber = Float48Zero;
  ExpectSaved({want}, "the placeholder");
}

TEST(CourseDeletion, TwinsGoNearerFirstThenTheOther) {
  std::vector<CourseRecord> classes = {ClassNo(0), ClassNo(1), ClassNo(2)};
  classes[2].Section = classes[1].Section;
  classes[2].CourseNumber = classes[1].CourseNumber;
  struct Case {
    int deletions;
    std::vector<CourseRecord> left;
  };
  const Case cases[] = {{1, {classes[0], classes[2]}}, {2, {classes[0]}}};
  for (const Case& k : cases) {
    TempDir dir;
    WriteCourses(classes);
    ScriptedConsole sc;
    for (int i = 0; i < k.deletions; ++i) {
      TypeDeletion(sc, "D", "102", "S1");
      sc.Keys("x");
    }
    sc.Keys("S");
    EXPECT_EQ(RunProgram(sc), 0) << k.deletions;
    ExpectSaved(k.left, std::to_string(k.deletions) + " deletions");
  }
}

TEST(CourseDeletion, PromptsAndFieldsOnRows24And25BelowThePage) {
  TempDir dir;
  std::vector<CourseRecord> classes = Classes(2);
  WriteCourses(classes);
  ScriptedConsole sc;
  sc.Keys("D").Keys("D");
  size_t numberAt = sc.KeysLeft();
  sc.Esc().Keys("102").Enter();
  size_t sectionAt = sc.KeysLeft();
  sc.Keys("S1").Enter().Keys("x").Keys("S");
  EXPECT_EQ(RunProgram(sc), 0);
  ASSERT_GT(sc.Shots.size(), sectionAt);

  const ScreenModel& n = sc.Shots[numberAt].Screen;
  EXPECT_EQ(TextAt(n, 1, 1, 8), "SEMESTER") << "the browse page stays above";
  EXPECT_EQ(TextAt(n, 13, 3, 2), "S0");
  EXPECT_EQ(RowText(n, 24), NumberPrompt.substr(0, 58) + "0.00__" + std::string(80 - 64, ' '));
  for (int c = 1; c <= 80; ++c) {
    uint8_t want = c == 59 ? CursorAttr : (c >= 60 && c <= 64) ? FieldAttr : NormalAttr;
    EXPECT_EQ(AttrAt(n, c, 24), want) << "row 24, column " << c;
  }
  EXPECT_EQ(RowText(n, 25), Blank);

  const ScreenModel& s = sc.Shots[sectionAt].Screen;
  EXPECT_EQ(TextAt(s, 59, 24, 6), "   102") << "the typed number, right-aligned";
  EXPECT_EQ(RowText(s, 25), SectionPrompt + "____" + std::string(80 - 43, ' '));
  for (int c = 1; c <= 43; ++c) {
    uint8_t want = c == 40 ? CursorAttr : c > 40 ? FieldAttr : NormalAttr;
    EXPECT_EQ(AttrAt(s, c, 25), want) << "row 25, column " << c;
  }
  ExpectSaved({classes[0]}, "the second deleted");
}

TEST(CourseDeletion, WaysThatDeleteNothing) {
  struct Case {
    const char* what;
    int classes;
    std::vector<uint8_t> keys;  // after D at the menu
    bool noMatch;               // the not-found notice shows, and waits for a key
  };
  const Case cases[] = {
      {"Esc at the listing", 2, {27}, false},
      {"an ordinary key on the last page", 2, {'x'}, false},
      {"C is no choice in this browse", 2, {'C'}, false},
      {"Esc twice at the course number", 2, {'D', 27, 27}, false},
      {"Esc at the section", 2, {'D', 27, '1', '0', '1', 13, 27}, false},
      {"the section in the other case", 2, {'D', 27, '1', '0', '1', 13, 's', '0', 13}, true},
      {"the right section, another number", 2, {'D', 27, '1', '0', '3', 13, 'S', '0', 13}, true},
      {"the empty list asks nothing", 0, {}, false},
  };
  for (const Case& k : cases) {
    TempDir dir;
    std::vector<CourseRecord> classes = Classes(k.classes);
    if (k.classes > 0) WriteCourses(classes);
    ScriptedConsole sc;
    sc.Keys("D");
    for (uint8_t key : k.keys) sc.Key(key);
    size_t afterAt = sc.KeysLeft();
    if (k.noMatch) sc.Keys("x");
    size_t menuAt = sc.KeysLeft();
    sc.Keys("S");
    EXPECT_EQ(RunProgram(sc), 0) << k.what;
    EXPECT_EQ(sc.BeepCount(), 0u) << k.what;
    ASSERT_GT(sc.Shots.size(), menuAt) << k.what;
    // The waited-for key is flushed, so the shots still run one to a key.
    if (k.noMatch)
      ExpectNotice(sc.Shots[afterAt], 15, "NO MATCH FOUND...IT DOES NOT EXIST!!.....PRESS ANY KEY",
                   k.what);
    EXPECT_TRUE(IsMainMenu(sc.Shots[menuAt].Screen)) << k.what << ": nothing more asked";
    if (k.classes > 0)
      ExpectSaved(classes, k.what);
    else
      ExpectSaved({CourseRecord{}}, k.what);
  }
}

namespace {

// Records in use and in the list, noted at each wait.
class CountingAtWaits : public ScriptedConsole {
 public:
  std::vector<std::pair<size_t, size_t>> InUseAtWait;
  void WaitForKey() override {
    InUseAtWait.emplace_back(LiveCourseRecords(), CourseCount());
    ScriptedConsole::WaitForKey();
  }
};

}  // namespace

TEST(CourseDeletion, AFailedWriteEndsTheProgramBeforeAnythingMoreIsAsked) {
  struct Case {
    const char* what;
    const char* section;  // typed at the section question
    size_t from;          // the key after which writes fail
  };
  // Keys: D (menu), D (browse), Esc 1 0 1 Enter (number), the section, Enter.
  const Case cases[] = {
      {"the course-number prompt", "S0", 1},
      {"the section prompt", "S0", 6},
      {"the no-match notice", "s0", 9},
      {"the deleted notice", "S0", 9},
  };
  for (const Case& k : cases) {
    TempDir dir;
    WriteCourses(Classes(2));
    CountingAtWaits sc;
    sc.FailFrom = k.from;
    TypeDeletion(sc, "D", "101", k.section);
    sc.Keys("xQY");  // taken only if the dialogue went on
    EXPECT_EQ(RunProgram(sc), 5) << k.what;
    SetOutputFault(0);
    EXPECT_EQ(sc.KeysRead, k.from + 1) << k.what;
    EXPECT_TRUE(sc.InUseAtWait.empty()) << k.what << ": no notice waits";
  }
}

TEST(CourseDeletion, EachRemovedRecordIsReleasedAtOnce) {
  struct Case {
    int classes;
    int deleted;
  };
  const Case cases[] = {{1, 0}, {3, 0}, {3, 1}, {3, 2}};
  for (const Case& k : cases) {
    TempDir dir;
    WriteCourses(Classes(k.classes));
    CountingAtWaits sc;
    TypeDeletion(sc, "D", std::to_string(101 + k.deleted), "S" + std::to_string(k.deleted));
    sc.Keys("x").Keys("QY");
    EXPECT_EQ(RunProgram(sc), 0) << k.deleted << " of " << k.classes;
    ASSERT_EQ(sc.InUseAtWait.size(), 1u) << "the deleted notice";
    // The only class stays as the empty head; any other leaves nothing in use.
    const size_t left = k.classes == 1 ? 1 : static_cast<size_t>(k.classes - 1);
    EXPECT_EQ(sc.InUseAtWait[0].first, left) << k.deleted << " of " << k.classes;
    EXPECT_EQ(sc.InUseAtWait[0].second, left) << k.deleted << " of " << k.classes;
  }
}
