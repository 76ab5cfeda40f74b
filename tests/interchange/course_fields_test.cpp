/*
 * Checks how the seven fields of a course record become UTF-8 text for export and are set again
 * from text on import. Text() runs the export way through AppendCourseField and SetCourseField the
 * import way. The cases pin each direction alone, and a random round trip then joins them. The
 * mapping of a file's header names to fields and the display text of course numbers are tested
 * beside them. Records start from Zeroed(), so whole records and the bytes behind a text can be
 * compared with memcmp.
 */
#include "interchange/course_fields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "codec/text_codec.h"
#include "domain/float48_text.h"
#include "interchange/course_key.h"
#include "support/fixture.h"

namespace {

// Clears the record with memset rather than by its members, so that padding and the characters
// behind each length are zero too. The memcmp checks below rely on it.
CourseRecord Zeroed() {
  CourseRecord r;
  std::memset(&r, 0, sizeof r);
  return r;
}

// AppendCourseField adds to the string it is given, so each call starts from an empty one.
std::string Text(const CourseRecord& r, int field) {
  std::string out;
  AppendCourseField(out, r, field);
  return out;
}

// Names and indices must agree both ways: joined in index order the names give the export's header
// line, and each name looks up its own index.
TEST(CourseFieldsTest, NamesInTheExportOrder) {
  const char* header = "semester,section,course_number,teacher,credits,grade,course_name";
  std::string joined;
  for (int f = 0; f < CourseFieldCount; ++f) {
    joined += (f ? "," : "") + std::string(CourseFieldNames[f]);
    EXPECT_EQ(CourseFieldByName(CourseFieldNames[f]), f);
  }
  EXPECT_EQ(joined, header);
  // The lookup takes the exact name only. The looser matching, where "Teacher" would do, belongs
  // to MapCourseHeader.
  EXPECT_EQ(CourseFieldByName("Teacher"), -1);
}

// The limits are compared with the sizes of the character arrays, so a field resized in the record
// without its import limit fails here. The course number is left out, being a six-byte number and
// not a text.
TEST(CourseFieldsTest, CapacitiesAreTheRecordsOwn) {
  const CourseRecord r{};
  EXPECT_EQ(CourseFieldCapacity(FieldSection), sizeof r.Section.Chars);
  EXPECT_EQ(CourseFieldCapacity(FieldTeacher), sizeof r.Teacher.Chars);
  EXPECT_EQ(CourseFieldCapacity(FieldCredits), sizeof r.Credits.Chars);
  EXPECT_EQ(CourseFieldCapacity(FieldGrade), sizeof r.Grade.Chars);
  EXPECT_EQ(CourseFieldCapacity(FieldCourseName), sizeof r.CourseName.Chars);
  EXPECT_EQ(CourseFieldCapacity(FieldSemester), sizeof r.Semester.Chars);
}

TEST(CourseFieldsTest, ExportTextsAreTheStoredCharactersOnly) {
  CourseRecord r = Zeroed();
  r.Section.Assign("01");
  std::memcpy(r.Section.Chars + 2, "\xFF\xFF", 2);  // behind the length: not carried
  r.CourseNumber = ParseReal("230.5").Value;
  // The length is given because the first byte is zero, which would otherwise end the literal at
  // once. On export 0x00 becomes U+2400 and 0xFF becomes U+00A0, so neither is lost and the import
  // can turn both back.
  r.Teacher.Assign(std::string("\x00\xC4 x\xFF", 5));
  r.Grade.Length = 9;  // a damaged length reads as the capacity
  std::memcpy(r.Grade.Chars, "B+", 2);
  EXPECT_EQ(Text(r, FieldSection), "01");
  EXPECT_EQ(Text(r, FieldCourseNumber), "230.5");
  EXPECT_EQ(Text(r, FieldTeacher), "\u2400─ x\u00A0");
  EXPECT_EQ(Text(r, FieldGrade), "B+");
  // Credits was never assigned: its length is 0, which exports as an empty text and not as "0".
  EXPECT_EQ(Text(r, FieldCredits), "");
}

// One row per refusal: the field, the character it points at (0: the value as a whole).
TEST(CourseFieldsTest, ImportRefusals) {
  struct Case {
    int Field;
    std::string Value;
    size_t Position;
    const char* Message;
  };
  // Eleven characters but 33 bytes in UTF-8. With one more bar the semester is refused, while
  // these eleven are accepted in the next test, so the limit counts characters and not bytes.
  const std::string elevenBars = "───────────";
  // Positions count from 1 and include leading blanks: in "  7-" the minus is character 4. A text
  // that stops too early points one past its end, as "5." gives 3. Length and range refusals
  // concern the whole value and give 0. A quoted value is cut after 40 characters, followed by an
  // ellipsis: the x and 39 of its 45 digits.
  const Case cases[] = {
      {FieldSection, "ABCDE", 0, "longer than 4 characters"},
      {FieldTeacher, std::string(26, 't'), 0, "longer than 25 characters"},
      {FieldCredits, "10", 0, "credits 10 are above 9: the data file holds one digit (0 to 9)"},
      {FieldCredits, "1.5", 0,
       "credits 1.5 are a fraction: the data file holds one digit (0 to 9)"},
      {FieldCredits, "10.0", 0, "credits 10.0 are above 9: the data file holds one digit (0 to 9)"},
      {FieldGrade, "A+-", 0, "longer than 2 characters"},
      {FieldCourseName, std::string(41, 'n'), 0, "longer than 40 characters"},
      {FieldSemester, elevenBars + "─", 0, "longer than 11 characters"},
      {FieldTeacher, "Jos€", 4, "the character U+20AC has no code page 437 glyph"},
      {FieldCourseName, "a\tb", 2, "the character U+0009 has no code page 437 glyph"},
      {FieldSemester, "ok\r\n", 3, "the character U+000D has no code page 437 glyph"},
      {FieldSection, "\xC3", 1, "not valid UTF-8"},
      {FieldGrade, "A\xFF", 2, "not valid UTF-8"},
      {FieldCourseNumber, "abc", 1, "\"abc\" is not a number"},
      {FieldCourseNumber, "12x", 3, "\"12x\" is not a number"},
      {FieldCourseNumber, "  7-", 4, "\"  7-\" is not a number"},
      {FieldCourseNumber, "5.", 3, "\"5.\" is not a number"},
      {FieldCourseNumber, ".5", 1, "\".5\" is not a number"},
      {FieldCourseNumber, "1,5", 2, "\"1,5\" is not a number"},
      // The value as it is, cut: the message is escaped where it is written.
      {FieldCourseNumber, "\x1B[2J", 1, "\"\x1B[2J\" is not a number"},
      {FieldCourseNumber, "x123456789012345678901234567890123456789012345", 1,
       "\"x123456789012345678901234567890123456789\xE2\x80\xA6\" is not a number"},
      {FieldCourseNumber, "", 0, "the course number is empty"},
      {FieldCourseNumber, "   ", 0, "the course number is empty"},
      // A number, but not one the course number field stores.
      {FieldCourseNumber, "1E39", 0,
       "the course number 1E39 is out of range: the screens take 1.0E-38 to 1.0E+37"},
      {FieldCourseNumber, "1E38", 0,
       "the course number 1E38 is out of range: the screens take 1.0E-38 to 1.0E+37"},
      {FieldCourseNumber, "123e45", 0,
       "the course number 123e45 is out of range: the screens take 1.0E-38 to 1.0E+37"},
      {FieldCourseNumber, "1e400", 0,
       "the course number 1e400 is out of range: the screens take 1.0E-38 to 1.0E+37"},
      {FieldCourseNumber, "1E-39", 0,
       "the course number 1E-39 is out of range: the screens take 1.0E-38 to 1.0E+37"},
      {FieldCourseNumber, "9.99E-39", 0,
       "the course number 9.99E-39 is out of range: the screens take 1.0E-38 to 1.0E+37"},
      {FieldCourseNumber, "-5", 0,
       "the course number -5 is out of range: the screens take 1.0E-38 to 1.0E+37"},
      {FieldCourseNumber, std::string(65, '1'), 0,
       "the course number is longer than 64 characters"},
  };
  for (const Case& c : cases) {
    CourseRecord r = Zeroed();
    // Gives the record something to lose: a refused section must leave KEEP in place, neither
    // cleared nor partly overwritten.
    r.Section.Assign("KEEP");
    const CourseRecord before = r;
    // Starts with values no case expects, so a member that SetCourseField leaves unset shows up as
    // a mismatch.
    FieldProblem p{-1, 99, ""};
    EXPECT_FALSE(SetCourseField(r, c.Field, c.Value, p)) << c.Value;
    EXPECT_EQ(p.Field, c.Field) << c.Value;
    EXPECT_EQ(p.Position, c.Position) << c.Value;
    EXPECT_EQ(p.Message, c.Message) << c.Value;
    // A refusal may not change a single byte of the record, not even in the field it was about.
    EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0) << c.Value;
  }
  CourseRecord r = Zeroed();
  FieldProblem p{};
  // With the last argument true the value is refused as too long, although the five characters of
  // "short" would fit in 25.
  EXPECT_FALSE(SetCourseField(r, FieldTeacher, "short", p, true));
  EXPECT_EQ(p.Message, "longer than 25 characters");
}

// Gives the stored code page bytes without the conversion Text() does, so an import can be checked
// apart from the export. The view is only good while the record lives. The course number has no
// text and gives an empty view; its six bytes are compared instead.
std::string_view Stored(const CourseRecord& r, int field) {
  switch (field) {
    case FieldSemester:
      return r.Semester.View();
    case FieldSection:
      return r.Section.View();
    case FieldTeacher:
      return r.Teacher.View();
    case FieldCredits:
      return r.Credits.View();
    case FieldGrade:
      return r.Grade.View();
    case FieldCourseName:
      return r.CourseName.View();
    default:
      return {};
  }
}

TEST(CourseFieldsTest, ImportAcceptsWhatTheScreensStore) {
  struct Case {
    int Field;
    std::string Value;
    std::string Stored;  // the bytes, or for the course number the text that gives them
  };
  // Zero is taken although it lies below the 1E-38 that limits the other numbers. Blanks around a
  // course number are dropped, whereas those in a text field are stored.
  const Case cases[] = {
      {FieldSection, "ABCD", "ABCD"},
      {FieldSection, "", ""},
      {FieldCredits, "3", "3"},
      {FieldGrade, "b ", "b "},  // kept as typed: no trimming, no case folding
      {FieldSemester, "───────────", std::string(11, '\xC4')},
      {FieldTeacher, "\u2400\u00A0 é", std::string("\x00\xFF \x82", 4)},
      {FieldCourseNumber, "101", "101"},
      {FieldCourseNumber, " 230.5 ", "230.5"},
      {FieldCourseNumber, "+1.5E+1", "15"},
      {FieldCourseNumber, "999.999", "999.999"},
      {FieldCourseNumber, "1E-38", "1E-38"},
      // A class numbered 0, as a data file may hold one and the export writes it.
      {FieldCourseNumber, "0", "0"},
      {FieldCourseNumber, "0.000", "0"},
  };
  for (const Case& c : cases) {
    CourseRecord r = Zeroed();
    FieldProblem p{};
    ASSERT_TRUE(SetCourseField(r, c.Field, c.Value, p)) << c.Value << ": " << p.Message;
    if (c.Field == FieldCourseNumber) {
      // Compared by bytes and not by exported text, since several spellings give one number:
      // "+1.5E+1" must store exactly what "15" does.
      EXPECT_EQ(std::memcmp(r.CourseNumber.Bytes, ParseReal(c.Stored).Value.Bytes, 6), 0)
          << c.Value;
    } else {
      EXPECT_EQ(Stored(r, c.Field), c.Stored) << c.Value;
      // Only texts must come back as they were typed. A course number may not: " 230.5 " is
      // exported without its blanks.
      EXPECT_EQ(Text(r, c.Field), c.Value);
    }
  }
}

// Random records with every byte value in every text, numbers across the accepted range:
// the texts the export writes set a fresh record to the same fields, and nothing else.
TEST(CourseFieldsTest, EveryFieldSurvivesExportAndImport) {
  // The fixed seed gives the same records on every run, so a failure can be repeated. Adding or
  // reordering draws changes all records after that point.
  std::mt19937_64 rng(5);
  for (int n = 0; n < 3000; ++n) {
    CourseRecord original = Zeroed();
    // Filled with noise so that the check on the copy's reserved bytes means something: the export
    // has no field for them, and they must not get across.
    for (uint8_t& b : original.Reserved) b = static_cast<uint8_t>(rng());
    // Lengths run from 0 to the full capacity, and the whole array is filled whatever the length.
    // The noise behind the length would show in the copy if the export read too far.
    auto fill = [&](auto& s) {
      s.Length = static_cast<uint8_t>(rng() % (s.Cap + 1));
      for (uint8_t& b : s.Chars) b = static_cast<uint8_t>(rng());
    };
    fill(original.Section);
    fill(original.Teacher);
    fill(original.Credits);
    fill(original.Grade);
    fill(original.CourseName);
    fill(original.Semester);
    // Builds a number from raw bytes, so that long fractions no one would type occur too. A draw
    // that is 1000 or more, or below 1E-38, is thrown away and made again.
    do {
      const uint64_t bits = rng();
      original.CourseNumber.Bytes[0] = static_cast<uint8_t>(0x02 + bits % (0x8A - 0x02 + 1));
      for (int i = 1; i < 6; ++i)
        original.CourseNumber.Bytes[i] = static_cast<uint8_t>(bits >> (8 * i + 8));
      // Clears the sign, since the import refuses negative numbers. The lower bound would reject
      // them as well, but only by drawing again.
      original.CourseNumber.Bytes[5] &= 0x7F;
    } while (Float48Compare(original.CourseNumber, Float48FromInt(1000)) >= 0 ||
             Float48Compare(original.CourseNumber, ParseReal("1E-38").Value) < 0);

    CourseRecord copy = Zeroed();
    for (int f = 0; f < CourseFieldCount; ++f) {
      FieldProblem p{};
      ASSERT_TRUE(SetCourseField(copy, f, Text(original, f), p)) << f << ": " << p.Message;
    }
    // The exported decimal must lead back to the identical six bytes; a merely close number is not
    // enough.
    EXPECT_EQ(std::memcmp(copy.CourseNumber.Bytes, original.CourseNumber.Bytes, 6), 0);
    EXPECT_TRUE(SameText(copy.Section, original.Section));
    EXPECT_TRUE(SameText(copy.Teacher, original.Teacher));
    EXPECT_TRUE(SameText(copy.Credits, original.Credits));
    EXPECT_TRUE(SameText(copy.Grade, original.Grade));
    EXPECT_TRUE(SameText(copy.CourseName, original.CourseName));
    EXPECT_TRUE(SameText(copy.Semester, original.Semester));
    // Made as the entry screen makes a record: nothing behind the texts, no reserved bytes.
    const CourseRecord zero = Zeroed();
    EXPECT_EQ(std::memcmp(copy.Reserved, zero.Reserved, 8), 0);
    // The offset into the zero record does not matter, as all its bytes are zero. For a teacher of
    // full length the size is 0 and memcmp finds no difference.
    EXPECT_EQ(std::memcmp(copy.Teacher.Chars + copy.Teacher.Length, zero.Teacher.Chars,
                          sizeof copy.Teacher.Chars - copy.Teacher.Length),
              0);
  }
}

// Names as people give them: case, blanks and underscores do not count, a few other
// names are taken, teacher and course_name may be absent; a mistyped name gets the
// nearest one.
TEST(CourseFieldsTest, Header) {
  struct Case {
    std::vector<std::string_view> Names;
    std::vector<std::string> Problems;  // "column: message"
    // Without problems: the column of each field in CourseField order, -1 when absent.
    std::vector<int> Columns = {};
  };
  // Columns count from 0 but problems from 1, with 0 for the header as a whole. In Term, Course,
  // Title, Units, Grade the result {0, 1, 1, -1, 3, 4, 2} gives section and course number the same
  // column 1 and teacher none. A mistyped required name is reported twice, once as unknown and
  // once as missing. A repeated one is reported once, at its later column.
  const Case cases[] = {
      {{"semester", "section", "course_number", "teacher", "credits", "grade", "course_name"},
       {},
       {0, 1, 2, 3, 4, 5, 6}},
      {{"course_name", "grade", "credits", "teacher", "course_number", "section", "semester"},
       {},
       {6, 5, 4, 3, 2, 1, 0}},
      {{" Semester", "SECTION ", "Course_Number", "teacher", "credits", "grade", "course_name"},
       {},
       {0, 1, 2, 3, 4, 5, 6}},
      // A spreadsheet's own header, and the other names.
      {{"Semester", "Section", "Course Number", "Teacher", "Credits", "Grade", "Course Name"},
       {},
       {0, 1, 2, 3, 4, 5, 6}},
      {{"Term", "Section", "Course", "Instructor", "Credits", "Grade", "Title"},
       {},
       {0, 1, 2, 3, 4, 5, 6}},
      {{"term", "section", "number", "professor", "credits", "grade", "name"},
       {},
       {0, 1, 2, 3, 4, 5, 6}},
      {{"semester", "section", "course_number", "credits", "grade"}, {}, {0, 1, 2, -1, 3, 4, -1}},
      // A course column without a section column holds both.
      {{"Term", "Course", "Title", "Units", "Grade"}, {}, {0, 1, 1, -1, 3, 4, 2}},
      {{"Subject", "Catalog", "TERM", "Credit Hours", "grade", "Course-Title"},
       {},
       {2, 0, 1, -1, 3, 4, 5}},
      {{"Dept.", "Course", "Term", "Hours", "Grade"}, {}, {2, 0, 1, -1, 3, 4, -1}},
      {{"Term", "Course", "Number", "Units", "Grade"},
       {"3: column \"Number\" is course_number again (first in column 2)"}},
      {{"semester", "section", "course_number", "teacher", "credits", "grade", "course_name",
        "room"},
       {"8: unknown column \"room\""}},
      {{"semester", "section", "course_numbr", "credits", "grade"},
       {"3: unknown column \"course_numbr\"; did you mean course_number?",
        "0: no column \"course_number\""}},
      {{"semestre", "section", "course_number", "credits", "grade", "teacher", "corse name"},
       {"1: unknown column \"semestre\"; did you mean semester?",
        "7: unknown column \"corse name\"; did you mean course_name?",
        "0: no column \"semester\""}},
      {{"semester", "section", "course_number", "teacher", "grade", "course_name"},
       {"0: no column \"credits\""}},
      {{"semester", "grade", "section", "course_number", "teacher", "credits", "Grade",
        "course_name"},
       {"7: column \"Grade\" is grade again (first in column 2)"}},
      {{"semester", "section", "course_number", "professor", "instructor", "credits", "grade"},
       {"5: column \"instructor\" is teacher again (first in column 4)"}},
      {{""},
       {"1: unknown column \"\"", "0: no column \"semester\"", "0: no column \"section\"",
        "0: no column \"course_number\"", "0: no column \"credits\"", "0: no column \"grade\""}},
  };
  for (const Case& c : cases) {
    int columns[CourseFieldCount];
    std::vector<HeaderProblem> problems;
    // The result is true exactly when no problem was added.
    EXPECT_EQ(MapCourseHeader(c.Names, columns, problems), c.Problems.empty());
    std::vector<std::string> got;
    for (const HeaderProblem& p : problems)
      got.push_back(std::to_string(p.Column) + ": " + p.Message);
    EXPECT_EQ(got, c.Problems);
    // The columns are compared only for a header without problems; after a refusal nothing is
    // expected of them.
    if (c.Problems.empty()) {
      EXPECT_EQ(std::vector<int>(columns, columns + CourseFieldCount), c.Columns) << c.Names[0];
    }
  }
}

}  // namespace

// A course number's text: two decimals when they read back as the same number (a whole
// number's without parsing it), else its shortest decimal.
TEST(CourseNumberText, TwoDecimalsWhenTheyReadBack) {
  struct Case {
    const char* Decimal;
    const char* Want;
  };
  // 230.5 gains a zero because 230.50 reads back as the same number. For 1.005 neither 1.00 nor
  // 1.01 does, so all three decimals stay.
  const Case cases[] = {{"1", "1.00"},         {"101", "101.00"},
                        {"99999", "99999.00"}, {"549755813887", "549755813887.00"},
                        {"230.5", "230.50"},   {"0.1", "0.10"},
                        {"1.005", "1.005"}};
  for (const Case& c : cases) EXPECT_EQ(CourseNumberText(Number(c.Decimal)), c.Want) << c.Decimal;
  // Every whole number the fast way gives what the parse would.
  for (int64_t n = 1; n < 200000; n += 7) {
    // Steps of 7 take some 28,600 numbers below 200,000, with Float48ToFixed as the reference for
    // the shortcut.
    const Float48 v = Float48FromInt(n);
    EXPECT_EQ(CourseNumberText(v), Float48ToFixed(v, 2)) << n;
  }
}
