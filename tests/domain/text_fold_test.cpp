#include "domain/text_fold.h"

#include <gtest/gtest.h>

#include "domain/class_query.h"
#include "domain/course_record.h"

// Typed and stored texts meet in one case: the ASCII letters and the accented letters code
// page 437 has in both cases; blanks at the ends (and, folded, anywhere) do not count.
TEST(TextFold, UpperCaseIsThatOfTheCodePage) {
  struct Case {
    const char* text;
    const char* upper;
  };
  const Case cases[] = {
      {"cs 101", "CS 101"},
      {"m\x81s", "M\x9AS"},                              // müs: MÜS
      {"\x82t\x87", "\x90T\x80"},                        // étç: ÉTÇ
      {"\x84\x86\x91\x94\xA4", "\x8E\x8F\x92\x99\xA5"},  // äåæöñ
      {"\x83\x85\x8A", "\x83\x85\x8A"},                  // âàè have no capital in the code page
      {"\x9A\x90", "\x9A\x90"},                          // capitals stay
  };
  for (const Case& k : cases) EXPECT_EQ(UpperCased(k.text), k.upper) << k.text;
  EXPECT_EQ(Folded(" a b "), "AB");
  EXPECT_EQ(TrimBlanks("  CS  "), "CS");
}

// --section müs picks the classes of section MÜS, as --section cs picks CS.
TEST(TextFold, ASectionFilterMatchesInEveryCaseTheCodePageHas) {
  Rules rule;
  rule.Sections = {SectionKey("m\x81s")};
  const PreparedQuery filter = PrepareRulesQuery(rule);
  CourseRecord rec{};
  rec.Section.Assign("M\x9AS");
  EXPECT_TRUE(MatchesClass(filter, rec));
  rec.Section.Assign("MUS");
  EXPECT_FALSE(MatchesClass(filter, rec));
}
