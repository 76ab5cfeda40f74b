// The course listings, driven directly over the scripted console: pages, layouts, the
// ending keys of each mode and the key handed back, and records with damaged fields.
#include "views/listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/program_end.h"
#include "domain/course_list.h"
#include "domain/float48_text.h"
#include "runtime/console.h"
#include "support/fixture.h"
#include "support/scripted_console.h"
#include "support/view_fixture.h"
#include "toolkit/display.h"

namespace {

constexpr uint8_t NormalAttr = 0x1C;  // background 1, foreground 12
const std::string Rule(80, static_cast<char>(0xC4));
const std::string ViewerPrompt = "PRESS ANY KEY TO CONTINUE....ESC TO QUIT";
const std::string DeletePrompt = "PRESS ANY KEY TO CONTINUE VIEWING OR <D> TO DELETE OR <ESC>";
const std::string ChangePrompt = "PRESS ANY KEY TO CONTINUE VIEWING OR <C> TO CHANGE OR <ESC>";

bool Extended(int mode) {
  return mode == 2 || mode == 4;
}

const std::string& PromptFor(int mode) {
  if (mode == 3) return DeletePrompt;
  if (mode == 4 || mode == 5) return ChangePrompt;
  return ViewerPrompt;
}

// Class i of a generated list: every field distinct, so a field in a wrong column or a
// class on a wrong row shows.
CourseRecord ListedClass(int i) {
  std::string n = std::to_string(i);
  return MakeCourse("FALL " + n, "S" + n, std::to_string(100 + i), "COURSE NAME " + n,
                    i % 2 ? "B+" : "A", std::to_string(i % 10), "TEACHER " + n);
}

// Writes text into an expected row at a column, as the console would (no wrap needed).
void Place(std::string& row, int col, std::string_view text) {
  row.replace(static_cast<size_t>(col - 1), text.size(), text);
}

// The screen a page should show: rows 1 to 25, blank where nothing is drawn.
std::vector<std::string> ExpectedPage(int mode, const std::vector<CourseRecord>& classes,
                                      size_t first) {
  std::vector<std::string> rows(25, std::string(80, ' '));
  if (Extended(mode)) {
    Place(rows[0], 1, "CLASS NAME");
    Place(rows[0], 41, "TEACHERS NAME");
    Place(rows[0], 66, "SECTION");
    Place(rows[0], 77, "NUM");
  } else {
    Place(rows[0], 1, "SEMESTER");
    Place(rows[0], 11, "SECTION NUMBER");
    Place(rows[0], 29, " CLASS NAME");
    Place(rows[0], 70, "GRADE  CR.");
  }
  rows[1] = Rule;
  for (size_t k = 0; k < 10 && first + k < classes.size(); ++k) {
    const CourseRecord& c = classes[first + k];
    std::string& row = rows[2 + 2 * k];
    std::string number = Float48ToFixed(c.CourseNumber, 2);
    if (Extended(mode)) {
      Place(row, 1, c.CourseName.View());
      Place(row, 42, c.Teacher.View());
      Place(row, 69, c.Section.View());
      Place(row, 75, number);
    } else {
      Place(row, 1, c.Semester.View());
      Place(row, 13, c.Section.View());
      Place(row, 19, number);
      Place(row, 28, c.CourseName.View());
      Place(row, 73, c.Grade.View());
      Place(row, 78, c.Credits.View());
    }
  }
  Place(rows[23], 1, PromptFor(mode));
  return rows;
}

void ExpectScreen(const ScreenModel& s, const std::vector<std::string>& rows,
                  const std::string& what) {
  for (int r = 1; r <= 25; ++r) {
    EXPECT_EQ(RowText(s, r), rows[static_cast<size_t>(r - 1)]) << what << ", row " << r;
    for (int c = 1; c <= 80; ++c)
      if (AttrAt(s, c, r) != NormalAttr) {
        ADD_FAILURE() << what << ": colour " << int(AttrAt(s, c, r)) << " at " << c << "," << r;
        return;
      }
  }
}

class ListingTest : public ViewTest {
 protected:
  std::vector<CourseRecord> AddClasses(int n) {
    std::vector<CourseRecord> v;
    for (int i = 1; i <= n; ++i) {
      v.push_back(ListedClass(i));
      Add(v.back());
    }
    return v;
  }

  // Runs the listing; false when it asked for more keys than the script held.
  bool Show(int mode) {
    try {
      ShowListing(static_cast<ListingMode>(mode));
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.Code, CodeScriptEnd);
      return false;
    }
    return true;
  }
};

TEST_F(ListingTest, PagesOfTenInEveryModeCellByCell) {
  struct Case {
    int classes;
    int pages;
  };
  const Case cases[] = {{1, 1}, {10, 1}, {11, 2}, {21, 3}};
  for (const Case& k : cases) {
    for (int mode = 1; mode <= 5; ++mode) {
      Fresh();
      std::vector<CourseRecord> classes = AddClasses(k.classes);
      std::vector<std::string> before = ListBytes();
      // A key that ends no mode, one per page: the listing must stop by itself.
      for (int p = 0; p < k.pages; ++p) sc.Keys("x");
      std::string what = std::to_string(k.classes) + " classes, mode " + std::to_string(mode);

      ASSERT_TRUE(Show(mode)) << what << ": read past its last page";
      ASSERT_EQ(sc.Shots.size(), static_cast<size_t>(k.pages)) << what;
      for (int p = 0; p < k.pages; ++p) {
        EXPECT_TRUE(sc.Shots[p].ForRead);
        ExpectScreen(sc.Shots[p].Screen, ExpectedPage(mode, classes, 10u * p),
                     what + ", page " + std::to_string(p + 1));
      }
      ExpectScreen(Screen(), ExpectedPage(mode, classes, 10u * (k.pages - 1)),
                   what + ", left on screen");
      EXPECT_EQ(ListingKey(), 'x') << what;
      EXPECT_EQ(ListBytes(), before) << what << ": the listing changed the list";
    }
  }
}

TEST_F(ListingTest, EndingKeysPerMode) {
  struct Case {
    int mode;
    uint8_t key;
    bool ends;
  };
  const Case cases[] = {
      {1, 27, true},   {1, 'D', false}, {1, 'c', false}, {1, 'Z', false}, {2, 27, true},
      {2, 'C', false}, {2, 'd', false}, {3, 27, true},   {3, 'D', true},  {3, 'd', true},
      {3, 'C', false}, {3, 'c', false}, {4, 27, true},   {4, 'C', true},  {4, 'c', true},
      {4, 'D', false}, {5, 27, true},   {5, 'C', true},  {5, 'c', true},  {5, 'd', false},
      {5, 13, false},
  };
  for (const Case& k : cases) {
    Fresh();
    std::vector<CourseRecord> classes = AddClasses(11);
    sc.Key(k.key).Keys("q");
    std::string what = "mode " + std::to_string(k.mode) + ", key " + std::to_string(k.key);

    ASSERT_TRUE(Show(k.mode)) << what;
    if (k.ends) {
      EXPECT_EQ(sc.Shots.size(), 1u) << what;
      EXPECT_EQ(sc.KeysLeft(), 1u) << what;
      EXPECT_EQ(ListingKey(), k.key) << what << ": the key as typed";
      ExpectScreen(Screen(), ExpectedPage(k.mode, classes, 0), what + ", first page kept");
    } else {
      EXPECT_EQ(sc.Shots.size(), 2u) << what;
      EXPECT_EQ(sc.KeysLeft(), 0u) << what;
      // The last page's ordinary key is handed back: no choice for the caller.
      EXPECT_EQ(ListingKey(), 'q') << what;
      ExpectScreen(Screen(), ExpectedPage(k.mode, classes, 10), what + ", second page");
    }
  }
}

TEST_F(ListingTest, EmptyListClearsAndReadsNothing) {
  Add(ListedClass(1));
  sc.Keys("q");
  ASSERT_TRUE(Show(1));
  ASSERT_EQ(ListingKey(), 'q');
  // The only class removed: its texts stay in the head, which now reads as empty.
  RemoveHeadCourse();
  ASSERT_TRUE(CourseListEmpty());

  const std::vector<std::string> blank(25, std::string(80, ' '));
  for (int mode = 1; mode <= 5; ++mode) {
    GotoXY(1, 1);
    WriteText("MENU LEFT ON SCREEN");
    size_t shots = sc.Shots.size();
    ASSERT_TRUE(Show(mode)) << "mode " << mode;
    EXPECT_EQ(sc.Shots.size(), shots) << "mode " << mode << " waited for a key";
    ExpectScreen(Screen(), blank, "empty list, mode " + std::to_string(mode));
    // Browse modes say "no choice"; the viewers leave the earlier key alone.
    EXPECT_EQ(ListingKey(), mode >= 3 ? 'Z' : 'q') << "mode " << mode;
  }
}

TEST_F(ListingTest, HeadWithCourseNumberZeroIsShownWhenClassesFollow) {
  // An older file: first class numbered 0 with classes behind it.
  std::vector<CourseRecord> classes = {ListedClass(1), ListedClass(2)};
  classes[0].CourseNumber = Float48Zero;
  CourseRecord* head = NewCourseRecord();
  *head = classes[0];
  AddCourse(head);
  CourseRecord* second = NewCourseRecord();
  *second = classes[1];
  AppendCourse(second);
  ASSERT_FALSE(CourseListEmpty());

  for (int mode : {1, 2}) {
    sc.Keys("x");
    ASSERT_TRUE(Show(mode));
    ExpectScreen(Screen(), ExpectedPage(mode, classes, 0), "mode " + std::to_string(mode));
  }
  EXPECT_EQ(TextAt(Screen(), 75, 3, 4), "0.00");
}

TEST_F(ListingTest, ExtendedKeyCountsAsOrdinaryAndLeavesItsScanWaiting) {
  Add(ListedClass(1));
  sc.Ext(0x48).Keys("q");  // up arrow
  ASSERT_TRUE(Show(3));
  EXPECT_EQ(ListingKey(), 0);
  EXPECT_EQ(sc.Shots.size(), 1u);
  // The scan code is the next key the program reads, before any new key.
  EXPECT_EQ(ReadKey(), 0x48);
  EXPECT_EQ(ReadKey(), 'q');
}

TEST_F(ListingTest, ExtendedKeyOnFirstPageTurnsTheScanIntoTheSecondPagesKey) {
  std::vector<CourseRecord> classes = AddClasses(11);
  sc.Ext(0x50);  // down arrow: 0 turns the page, the waiting scan ends the last
  ASSERT_TRUE(Show(1));
  EXPECT_EQ(ListingKey(), 0x50);
  ExpectScreen(Screen(), ExpectedPage(1, classes, 10), "second page");
}

TEST_F(ListingTest, CourseNumberFormat) {
  struct Case {
    const char* number;
    const char* shown;
  };
  const Case cases[] = {
      {"5", "5.00"},     {"0.5", "0.50"},   {"101", "101.00"},   {"230.5", "230.50"},
      {"2.125", "2.13"}, {"0.125", "0.13"}, {"1000", "1000.00"}, {"123456.5", "123456.50"},
  };
  for (const Case& k : cases) {
    Fresh();
    CourseRecord c = MakeCourse("SPRING 20", "AB", k.number, "X", "A", "3");
    Add(c);
    sc.Keys("x");
    ASSERT_TRUE(Show(1)) << k.number;
    std::string shown = k.shown;
    // Written at 19 in full, blanks behind it, the course name at 28.
    shown.resize(9, ' ');
    EXPECT_EQ(TextAt(Screen(), 19, 3, 10), shown + "X") << k.number;
  }
}

TEST_F(ListingTest, LongCourseNumbers) {
  // Regular layout: a number longer than nine characters is partly covered by the name,
  // its trailing blanks still showing past the name's end.
  Add(MakeCourse("S", "A", "12345678", "NM", "A", "3"));
  sc.Keys("xx");
  ASSERT_TRUE(Show(1));
  EXPECT_EQ(TextAt(Screen(), 19, 3, 9), "12345678.");
  EXPECT_EQ(TextAt(Screen(), 28, 3, 4), "NM  ");
  // Extended layout: seven characters or more at 75 run on to the start of the next row.
  ASSERT_TRUE(Show(2));
  EXPECT_EQ(TextAt(Screen(), 75, 3, 6), "123456");
  EXPECT_EQ(TextAt(Screen(), 1, 4, 6), "78.00 ");
  EXPECT_EQ(RowText(Screen(), 5), std::string(80, ' '));

  // The tenth class of a page sits on row 21; its run-on lands on row 22.
  Fresh();
  for (int i = 1; i <= 9; ++i) Add(ListedClass(i));
  Add(MakeCourse("S", "A", "1000", "NM", "A", "3", "T"));
  sc.Keys("x");
  ASSERT_TRUE(Show(4));
  EXPECT_EQ(TextAt(Screen(), 75, 21, 6), "1000.0");
  EXPECT_EQ(TextAt(Screen(), 1, 22, 2), "0 ");
  EXPECT_EQ(TextAt(Screen(), 1, 24, static_cast<int>(ChangePrompt.size())), ChangePrompt);
}

TEST_F(ListingTest, DamagedFieldsAreShownAsStoredWithinTheirCapacity) {
  CourseRecord c = MakeCourse("FALL 99", "SEC", "7", "NAME", "A", "4", "TEACH");
  // Length bytes over capacity read as the capacity; the bytes behind are other fields.
  c.Section.Length = 200;
  std::memcpy(c.Section.Chars, "ABCD", 4);
  c.Semester.Length = 255;
  std::memcpy(c.Semester.Chars, "ABCDEFGHIJK", 11);
  c.Credits.Length = 9;
  c.Credits.Chars[0] = '7';
  c.Grade.Length = 3;
  std::memcpy(c.Grade.Chars, "b+", 2);
  // Control codes are cells like any other byte.
  const char ctrl[] = {'\0', '\a', '\r', '\n', '\x1b', '\xff'};
  c.CourseName.Assign(std::string_view(ctrl, sizeof ctrl));
  c.Teacher.Length = 26;
  std::memset(c.Teacher.Chars, 't', 25);
  Add(c);
  std::vector<std::string> before = ListBytes();

  sc.Keys("xx");
  ASSERT_TRUE(Show(5));
  const ScreenModel& s = Screen();
  EXPECT_EQ(TextAt(s, 1, 3, 12), "ABCDEFGHIJK ");
  EXPECT_EQ(TextAt(s, 13, 3, 6), "ABCD  ");
  EXPECT_EQ(TextAt(s, 28, 3, 7), std::string(ctrl, sizeof ctrl) + " ");
  EXPECT_EQ(TextAt(s, 73, 3, 3), "b+ ");
  EXPECT_EQ(TextAt(s, 78, 3, 3), "7  ");

  ASSERT_TRUE(Show(4));
  EXPECT_EQ(TextAt(Screen(), 42, 3, 27), std::string(25, 't') + "  ");
  EXPECT_EQ(TextAt(Screen(), 69, 3, 6), "ABCD  ");
  EXPECT_EQ(ListBytes(), before);
}

// Through the whole program: the main menu's V and E, the pages between the menus, and
// the list saved afterwards byte for byte as it was read.
TEST(ListingProgramTest, MenuKeysVAndE) {
  TempDir dir;
  std::vector<CourseRecord> classes;
  for (int i = 1; i <= 11; ++i) classes.push_back(ListedClass(i));
  WriteCourses(classes);
  ScriptedConsole sc;
  sc.Keys("VxxE").Esc().Keys("S");

  ASSERT_EQ(::Run(sc), 0);
  ASSERT_EQ(sc.Shots.size(), 6u);
  ExpectScreen(sc.Shots[1].Screen, ExpectedPage(1, classes, 0), "V, page 1");
  ExpectScreen(sc.Shots[2].Screen, ExpectedPage(1, classes, 10), "V, page 2");
  ExpectScreen(sc.Shots[4].Screen, ExpectedPage(2, classes, 0), "E, page 1");
  for (size_t menu : {0u, 3u, 5u})
    EXPECT_EQ(RowText(sc.Shots[menu].Screen, 1).substr(0, 13), "PLEASE SELECT") << menu;
  ExpectSaved(classes);
}

TEST(ListingProgramTest, FirstRecordNumberedZeroFromAnOlderFileIsListed) {
  TempDir dir;
  std::vector<CourseRecord> classes = {ListedClass(1), ListedClass(2), ListedClass(3)};
  classes[0].CourseNumber = Float48Zero;
  WriteCourses(classes);
  ScriptedConsole sc;
  sc.Keys("ExQY");

  ASSERT_EQ(::Run(sc), 0);
  ASSERT_GE(sc.Shots.size(), 2u);
  ExpectScreen(sc.Shots[1].Screen, ExpectedPage(2, classes, 0), "E");
}

}  // namespace
