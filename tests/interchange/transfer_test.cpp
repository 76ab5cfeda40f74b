/*
 * Exports the course list to CSV or JSON text, imports such text back, and compares the results
 * byte by byte or field by field. The list is shared program state: the fixture gives a test an
 * empty one, SetList or Import fills it, and ListNow copies it out for comparison. Export gathers
 * the writer's output in a string, while Import runs the reader over a string and keeps the
 * reported problems as finished messages. Import adds to whatever the list holds, so a test that
 * imports more than once resets the list in between, unless it checks that a failed import leaves
 * the list alone.
 */
#include "interchange/transfer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "codec/csv.h"
#include "codec/text_codec.h"
#include "domain/course_list.h"
#include "domain/course_number_rule.h"
#include "domain/float48_text.h"
#include "interchange/transfer_formats.h"
#include "support/command_run.h"
#include "support/fixture.h"

namespace {

// Appends by size instead of up to a terminator, so output handed over in several pieces joins up
// and a NUL byte in it would be kept. The context must point to a std::string.
void ToString(const char* bytes, size_t size, void* context) {
  static_cast<std::string*>(context)->append(bytes, size);
}

std::string Export(const ExportStyle& style) {
  std::string out;
  ExportCourseList(style, ToString, &out);
  return out;
}

// Returns copies, so a test can keep the result while it empties the list and imports again. The
// empty check has to come first: an empty list still has its placeholder head, which would
// otherwise be returned as a class.
std::vector<CourseRecord> ListNow() {
  std::vector<CourseRecord> out;
  if (CourseListEmpty()) return out;
  for (const CourseRecord* r = Head(); r != nullptr; r = NextCourse(r)) out.push_back(*r);
  return out;
}

// Warnings are kept apart from Problems, so a test that expects no problems, or an exact list of
// them, is not upset by a warning.
struct Imported {
  ImportOutcome Outcome;
  std::vector<std::string> Problems;
  std::vector<std::string> Warnings;
};

// Turns the problem into text during the call, so nothing the problem refers to has to outlive it.
// The context must be the Imported that Import passes along.
void Collect(const ImportProblem& p, void* context) {
  auto& im = *static_cast<Imported*>(context);
  (p.Warning ? im.Warnings : im.Problems).push_back(DescribeProblem(p));
}

// Collect fills the two message lists of out while ImportCourses runs; Outcome is assigned once it
// returns. The list is not cleared first, so classes already there stay in front of the imported
// ones.
Imported Import(const std::string& text, TransferFormat format, ImportOptions options = {}) {
  std::istringstream in(text);
  Imported out{};
  out.Outcome = ImportCourses(in, format, Collect, &out, options);
  return out;
}

// The list outlives a single test, so it is made anew before and released after each one;
// otherwise classes would leak from one test into the next.
class TransferTest : public ::testing::Test {
 protected:
  void SetUp() override { CreatePlaceholderHead(); }
  void TearDown() override { ReleaseCourseList(); }
};

// The column order the export writes. It is 64 characters long, so in the error test the comma
// before an added "room" is column 65 and the unknown name is reported at column 66.
const char* const kHeader = "semester,section,course_number,teacher,credits,grade,course_name";

TEST_F(TransferTest, CsvExport) {
  // MakeCourse takes name, grade, credits and teacher in that order, while the export writes
  // teacher, credits, grade, name. "SPR\xC4" and "91" are separate literals because a hex escape
  // swallows all the hex digits that follow it.
  SetList({MakeCourse("FALL 1990", "01", "101", "INTRO, PART \"ONE\"", "A", "3", "SMITH"),
           MakeCourse("SPR\xC4"
                      "91",
                      "=2", "230.5", "-x", "B+", "4", "@DR\x82")});
  // Plain style: only the field with a comma and quotes is quoted, its inner quotes doubled. Bytes
  // C4 and 82 come out as the UTF-8 for ─ and é, and =2 and -x stay as they are.
  EXPECT_EQ(Export({}), std::string(kHeader) +
                            "\n"
                            "FALL 1990,01,101,SMITH,3,A,\"INTRO, PART \"\"ONE\"\"\"\n"
                            "SPR─91,=2,230.5,@DRé,4,B+,-x\n");
  // Excel style adds the byte order mark, CRLF line ends and an apostrophe before a field that
  // starts with =, @ or -, which a spreadsheet could take for a formula. B+ gets none, as its sign
  // is not in front.
  EXPECT_EQ(Export({TransferFormat::Csv, true}), "\xEF\xBB\xBF" + std::string(kHeader) +
                                                     "\r\n"
                                                     "FALL 1990,01,101,SMITH,3,A,\"INTRO, PART "
                                                     "\"\"ONE\"\"\"\r\n"
                                                     "SPR─91,'=2,230.5,'@DRé,4,B+,'-x\r\n");
}

// The export's own row writer against the CSV writer over the glyph texts: every length of
// the course name, with one byte that needs quotes, a glyph or Excel's apostrophe at every
// place in it (the writer tests eight bytes at a time).
TEST_F(TransferTest, CsvRowsAreTheCsvWritersRows) {
  for (const bool excel : {false, true}) {
    for (const char odd : {',', '"', '\x82', '\n', '\0', '='}) {
      std::vector<CourseRecord> list;
      std::string want =
          std::string(excel ? "\xEF\xBB\xBF" : "") + kHeader + (excel ? "\r\n" : "\n");
      // Sizes 1 to 40, up to the longest course name, with the odd byte at each position make 820
      // rows per byte and style. Size 17 with the byte at 16, for example, puts it just behind two
      // full groups of eight.
      for (size_t size = 1; size <= 40; ++size) {
        for (size_t at = 0; at < size; ++at) {
          std::string name(size, 'N');
          name[at] = odd;
          list.push_back(MakeCourse("F90", "01", "101", name, "A", "3", "T"));
          // Needs a name of its own: fields holds only a view of it, which would dangle if the
          // converted text were a temporary.
          const std::string glyphs = GlyphsUtf8(name);
          const std::string_view fields[] = {"F90", "01", "101", "T", "3", "A", glyphs};
          CsvAppendRow(want, fields, 7, CsvStyle{excel, excel}, 1 << 2);
        }
      }
      SetList(list);
      // The byte is printed as a number because a quote, newline or NUL would garble the message.
      EXPECT_EQ(Export({TransferFormat::Csv, excel}), want) << int(odd) << " " << excel;
    }
  }
}

TEST_F(TransferTest, EmptyListExportsNoClasses) {
  EXPECT_EQ(Export({}), std::string(kHeader) + "\n");
  // Comparing parsed documents leaves spacing and key order free. An empty list must still give a
  // "classes" array, not leave the key out.
  const auto doc = nlohmann::json::parse(Export({TransferFormat::Json, false}));
  EXPECT_EQ(doc, nlohmann::json::parse(R"({"format":"grades","version":1,"classes":[]})"));
}

TEST_F(TransferTest, JsonExport) {
  CourseRecord odd = MakeCourse("S\"\\", "\x00\xFF", "101.1", "NAME", "C-", "", "T");
  // Assigned again with an explicit size: the literal given to MakeCourse ends at its leading NUL,
  // so neither byte would arrive. With size 2 both do, and they export as U+2400 and U+00A0.
  odd.Section.Assign(std::string("\x00\xFF", 2));
  SetList({MakeCourse("FALL 1990", "01", "101", "INTRO", "A", "3", "SMITH"), odd});
  const std::string text = Export({TransferFormat::Json, false});
  // Checked in the raw text because parsing would hide the spelling: 101.10 would compare equal to
  // 101.1 in the document.
  EXPECT_NE(text.find("\"course_number\":101.1,"), std::string::npos) << text;
  const auto doc = nlohmann::json::parse(text);
  const auto want = nlohmann::json::parse(R"({"format":"grades","version":1,"classes":[
    {"semester":"FALL 1990","section":"01","course_number":101,"teacher":"SMITH",
     "credits":"3","grade":"A","course_name":"INTRO"},
    {"semester":"S\"\\","section":"\u2400\u00a0","course_number":101.1,"teacher":"T",
     "credits":"","grade":"C-","course_name":"NAME"}]})");
  EXPECT_EQ(doc, want);
}

// Every byte value in every text field, course numbers across the accepted range.
std::vector<CourseRecord> RandomList(std::mt19937_64& rng, int n) {
  std::vector<CourseRecord> out;
  // Each field runs through the byte values on its own, so each meets all 256.
  unsigned next[6] = {};
  for (int i = 0; i < n; ++i) {
    CourseRecord r;
    // Clears the reserved bytes and the space behind short texts too, not just the fields filled
    // below.
    std::memset(&r, 0, sizeof r);
    // The counter runs on from record to record and the cast wraps it at 256. If one record ends a
    // field with byte 4, the next record's text in that field starts with 5. Lengths run from 0 to
    // the full capacity, so empty and full texts both occur.
    auto fill = [&](auto& s, unsigned& counter) {
      s.Length = static_cast<uint8_t>(rng() % (s.Cap + 1));
      for (uint8_t k = 0; k < s.Length; ++k) s.Chars[k] = static_cast<uint8_t>(counter++);
    };
    fill(r.Section, next[0]);
    fill(r.Teacher, next[1]);
    fill(r.Credits, next[2]);
    fill(r.Grade, next[3]);
    fill(r.CourseName, next[4]);
    fill(r.Semester, next[5]);
    // Every course number the screens can store: whole numbers, what can be typed into
    // the six characters of the field (4500 and 1E37 among them), any value in range.
    if (i % 3 == 0) {
      r.CourseNumber = Float48FromInt(static_cast<int64_t>(1 + rng() % 9999));
    } else if (i % 3 == 1) {
      // Draws one to six random keys until the rule accepts the text, so something like "E-+" is
      // thrown away and drawn again. The -1 keeps the terminating NUL of Keys out of the draw.
      CourseNumberReading typed{};
      do {
        static const char Keys[] = "0123456789.E-+";
        std::string text(1 + rng() % 6, ' ');
        for (char& c : text) c = Keys[rng() % (sizeof Keys - 1)];
        typed = ReadCourseNumber(text);
      } while (typed.Fault != CourseNumberFault::None);
      r.CourseNumber = typed.Value;
    } else {
      // Builds the six bytes directly: the first, the exponent, from 02 to FB, and the other five
      // from bits 16 to 55 of the random word. That span reaches a little past the accepted range,
      // hence the redraw when a value falls outside it.
      do {
        const uint64_t bits = rng();
        r.CourseNumber.Bytes[0] = static_cast<uint8_t>(0x02 + bits % (0xFB - 0x02 + 1));
        for (int b = 1; b < 6; ++b)
          r.CourseNumber.Bytes[b] = static_cast<uint8_t>(bits >> (8 * b + 8));
        // Clears the sign bit, the top bit of the last byte, since negative numbers are out of
        // range.
        r.CourseNumber.Bytes[5] &= 0x7F;
      } while (Float48Compare(r.CourseNumber, RealFieldMax) > 0 ||
               Float48Compare(r.CourseNumber, RealFieldMin) < 0);
    }
    out.push_back(r);
  }
  // Guards the claim that all byte values occur, so n must be large enough. Credits takes at most
  // one byte per record, about 400 over 800 records; with 300 records it would reach only about
  // 150 and fail here.
  for (const unsigned counter : next) EXPECT_GE(counter, 256u);
  return out;
}

TEST_F(TransferTest, RoundTripInBothForms) {
  std::mt19937_64 rng(1990);
  const std::vector<CourseRecord> original = RandomList(rng, 800);
  for (const TransferFormat format : {TransferFormat::Csv, TransferFormat::Json}) {
    SetList(original);
    const std::string text = Export({format, false});
    // Without this the import would append to the originals and ListNow would return 1600 classes
    // instead of 800.
    CreatePlaceholderHead();
    const Imported im = Import(text, format);
    // The streamed front() is evaluated only when the check fails, so it is not called on an empty
    // vector.
    EXPECT_TRUE(im.Problems.empty()) << im.Problems.front();
    EXPECT_EQ(im.Outcome.Classes, original.size());
    const std::vector<CourseRecord> back = ListNow();
    ExpectSameClasses(back, original);
    // Made as the entry screen makes them: zero-filled before the fields are set.
    for (const CourseRecord& r : back) {
      for (const uint8_t b : r.Reserved) ASSERT_EQ(b, 0);
      // Length is the index of the first unused character: a three-letter name is checked from
      // Chars[3] to the end of the array.
      for (size_t k = r.CourseName.Length; k < sizeof r.CourseName.Chars; ++k)
        ASSERT_EQ(r.CourseName.Chars[k], 0);
    }
    // And what comes back exports to the same text.
    EXPECT_EQ(Export({format, false}), text);
  }
}

// The quick JSON reader takes the export's document, blanks and escapes and all, as the
// full reader does; anything else it leaves to the full reader, which then tells the fault.
TEST_F(TransferTest, TheQuickJsonReaderTakesTheExportAndNothingElse) {
  std::mt19937_64 rng(26);
  const std::vector<CourseRecord> original = RandomList(rng, 800);
  SetList(original);
  const std::string text = Export({TransferFormat::Json, false});
  std::string spaced;  // the same document with blanks between its parts
  bool inText = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    spaced += c;
    // Copies the escaped character along with its backslash. Otherwise the quote in \" would flip
    // inText, and from there on blanks would be put inside texts, changing their values.
    if (inText && c == '\\') {
      spaced += text[++i];
    } else if (c == '"') {
      inText = !inText;
    } else if (!inText && (c == ',' || c == '{' || c == '[' || c == ':')) {
      spaced += "\n\t ";
    }
  }
  // Makes sure the random texts really held a quote and a backslash; without them the escape
  // handling would go untested.
  ASSERT_NE(text.find("\\\""), std::string::npos) << "no escape in the document";
  ASSERT_NE(text.find("\\\\"), std::string::npos) << "no escape in the document";
  // Calls the quick reader directly, since through Import a document it turned down would go on to
  // the full reader and the difference would not show. Discard drops the records it gathered, so
  // the list is not touched.
  auto quick = [](const std::string& document) {
    const ImportOptions options;
    Importer im{};
    im.Report = [](const ImportProblem&, void*) {};
    im.Options = &options;
    const bool taken = ImportJsonQuickly(document, im);
    im.Discard();
    return taken;
  };
  EXPECT_TRUE(quick(text));
  EXPECT_TRUE(quick(spaced));
  // Ends right behind the course_number key, so each entry below supplies the number and whatever
  // follows it.
  const std::string head = R"({"format":"grades","version":1,"classes":[{"semester":"F",)"
                           R"("section":"1","credits":"3","grade":"A","course_number":)";
  const std::string others[] = {
      head + "1}]}x",
      head + "01}]}",
      head + "1e999}]}",
      head + "-1}]}",
      head + "1,\"teacher\":\"\\u00e9\"}]}",
      head + "1E38}]}",
      head + "1,\"grade\":\"B\"}]}",
      R"({"version":2,"classes":[]})",
      R"({"classes":[]})",
      head + "1}]}" + std::string(1, '\0'),
  };
  for (const std::string& other : others) {
    EXPECT_FALSE(quick(other)) << other;
    // The full reader says what is wrong (or, for the \u escape, takes it).
    CreatePlaceholderHead();
    const Imported full = Import(other, TransferFormat::Json);
    EXPECT_EQ(full.Problems.empty(), other.find("\\u00e9") != std::string::npos) << other;
  }
  CreatePlaceholderHead();
  const Imported full = Import(spaced, TransferFormat::Json);
  ASSERT_TRUE(full.Problems.empty()) << full.Problems.front();
  ExpectSameClasses(ListNow(), original);
}

TEST_F(TransferTest, ImportAppendsBehindTheList) {
  const CourseRecord kept = MakeCourse("FALL 1990", "01", "101", "INTRO", "A", "3");
  SetList({kept});
  const Imported im =
      Import(std::string(kHeader) + "\nSPR 91,02,102,T,4,B,NEXT\n", TransferFormat::Csv);
  ASSERT_TRUE(im.Problems.empty());
  ExpectSameClasses(ListNow(), {kept, MakeCourse("SPR 91", "02", "102", "NEXT", "B", "4", "T")});
  // First names the first class the import added, not the head of the list. With one class kept in
  // front, that is the second record.
  EXPECT_EQ(im.Outcome.First, NextCourse(Head()));
}

TEST_F(TransferTest, CsvColumnsInAnyOrderWithMarkAndCrlf) {
  // The header decides which column is which. The mark before course_name must not become part of
  // that name, and the blanks around 101 are dropped before it is read as a number.
  const Imported im = Import(
      "\xEF\xBB\xBF"
      "course_name,grade,credits,teacher,course_number,section,semester\r\n"
      "\"A, B\",A,3,SMITH, 101 ,01,FALL 1990\r\n"
      "\r\n",  // a blank line carries no class
      TransferFormat::Csv);
  ASSERT_TRUE(im.Problems.empty()) << im.Problems.front();
  ExpectSameClasses(ListNow(), {MakeCourse("FALL 1990", "01", "101", "A, B", "A", "3", "SMITH")});
}

// One case per fault, with the line and column (or field) it must be reported at.
TEST_F(TransferTest, CsvImportErrors) {
  const std::string h = std::string(kHeader) + "\n";
  const std::string good = "F90,01,101,T,3,A,N\n";
  // An empty Problems list means that the input must be accepted.
  struct Case {
    std::string Input;
    std::vector<std::string> Problems;
  };
  // Columns count from 1 in characters: in the good row the section starts at 5, the number at 8,
  // the teacher at 12, credits at 14, the grade at 16 and the name at 18. A text that is too long
  // is reported at its field's start, a bad character at its own place: the € in Jos€ is 12 + 3 =
  // 15. Quotes count as well, so the tab in "a ""b""⇥c" is at 20.
  const Case cases[] = {
      {"", {"no header row"}},
      {"semester,section\n",
       {"line 1: no column \"course_number\"", "line 1: no column \"credits\"",
        "line 1: no column \"grade\""}},
      {std::string(kHeader) + ",room\n", {"line 1, column 66: unknown column \"room\""}},
      {h + good + "F90,01,101,T,3,A\n", {"line 3: 6 fields where the header has 7"}},
      {h + "F90,01,101,T,3,A,N,extra\n", {"line 2: 8 fields where the header has 7"}},
      {h + "F90,01,101,T,3,A,\"N\n", {"line 2, column 18: a quote is never closed"}},
      {h + "F90,01,101,T,3,A,N\xE9\n", {"line 2, column 19: not valid UTF-8"}},
      {h + "F90,ABCDE,101,T,3,A,N\n", {"line 2, column 5 (section): longer than 4 characters"}},
      {h + "F90,01,101," + std::string(26, 't') + ",3,A,N\n",
       {"line 2, column 12 (teacher): longer than 25 characters"}},
      {h + "F90,01,101,T,10,A,N\n",
       {"line 2, column 14 (credits): credits 10 are above 9: the data file holds one digit (0 "
        "to 9)"}},
      {h + "F90,01,101,T,3,A+-,N\n", {"line 2, column 16 (grade): longer than 2 characters"}},
      {h + "F90,01,101,T,3,A," + std::string(41, 'n') + "\n",
       {"line 2, column 18 (course_name): longer than 40 characters"}},
      {h + "FALL 1990 XY,01,101,T,3,A,N\n",
       {"line 2, column 1 (semester): longer than 11 characters"}},
      {h + "F90,01,101,Jos€,3,A,N\n",
       {"line 2, column 15 (teacher): the character U+20AC has no code page 437 glyph"}},
      {h + "F90,01,101,\"a \"\"b\"\"\tc\",3,A,N\n",
       {"line 2, column 20 (teacher): the character U+0009 has no code page 437 glyph"}},
      {h + "F90,01,\"1\n01\",T,3,A,N\n",
       // As read: the message is escaped where it is written.
       {"line 2, column 10 (course_number): \"1\n01\" is not a number"}},
      {h + "F90,01,10x,T,3,A,N\n", {"line 2, column 10 (course_number): \"10x\" is not a number"}},
      {h + "F90,01,0,T,3,A,N\n", {}},  // numbered 0, as the export writes such a class
      {h + "F90,01,1E38,T,3,A,N\n",
       {"line 2, column 8 (course_number): the course number 1E38 is out of range: the screens "
        "take 1.0E-38 to 1.0E+37"}},
      {h + "F90,01,-1,T,3,A,N\n",
       {"line 2, column 8 (course_number): the course number -1 is out of range: the screens take "
        "1.0E-38 to 1.0E+37"}},
      {h + "F90,01,,T,3,A,N\n", {"line 2, column 8 (course_number): the course number is empty"}},
      {h + "F90,01,101,T,3,A,N\n\"x\"y,01,101,T,3,A,N\n" + good + "ABCDEFGHIJKL,01,101,T,3,A,N\n",
       {"line 3, column 4: text after the closing quote of a field",
        "line 5, column 1 (semester): longer than 11 characters"}},
      {h + "F90,ABCDE,0,T,33,A,N\n",
       {"line 2, column 5 (section): longer than 4 characters",
        "line 2, column 15 (credits): credits 33 are above 9: the data file holds one digit (0 to "
        "9)"}},
  };
  for (const Case& c : cases) {
    // An accepted case leaves its class in the list, which would then show up in the checks of the
    // next case.
    CreatePlaceholderHead();
    const Imported im = Import(c.Input, TransferFormat::Csv);
    EXPECT_EQ(im.Problems, c.Problems) << c.Input;
    EXPECT_EQ(im.Outcome.Problems, c.Problems.size()) << c.Input;
    // Nothing past the first fault joins the list.
    for (const CourseRecord& r : ListNow()) EXPECT_EQ(std::string(r.CourseName.View()), "N");
  }
}

// The classes are held apart while the input is read: a fault in the last row leaves the
// list as it was, and the records made for it are let go.
TEST_F(TransferTest, AFaultLeavesTheListAsItWas) {
  const CourseRecord kept = MakeCourse("FALL 1990", "01", "101", "INTRO", "A", "3");
  SetList({kept});
  // Taken after SetList, so both figures already include the kept class and any difference comes
  // from the import.
  const size_t live = LiveCourseRecords();
  const uint64_t generation = CourseListGeneration();
  for (const TransferFormat format : {TransferFormat::Csv, TransferFormat::Json}) {
    // In both forms a good class comes before the faulty one, so a record has been made by the
    // time the fault shows.
    const std::string text =
        format == TransferFormat::Csv
            ? std::string(kHeader) + "\nSPR 91,02,102,T,4,B,NEXT\nSPR 91,02,103,T,4,B,N\xE9\n"
            : R"({"format":"grades","version":1,"classes":[)"
              R"({"semester":"S","section":"1","course_number":1,"credits":"3","grade":"A"},)"
              R"({"semester":"S","section":"1","course_number":1E38,"credits":"3","grade":"A"}]})";
    const Imported im = Import(text, format);
    EXPECT_EQ(im.Problems.size(), 1u);
    EXPECT_EQ(im.Outcome.First, nullptr);
    ExpectSameClasses(ListNow(), {kept});
    // An equal count shows that the good record was released too, not merely left out of the list;
    // the unchanged generation below shows that the list was not altered and then restored.
    EXPECT_EQ(LiveCourseRecords(), live);
    EXPECT_EQ(CourseListGeneration(), generation);
  }
}

// A file in another encoding, sniffed and converted block by block, reads as its UTF-8
// twin, past the reader's first block and its last.
TEST_F(TransferTest, AnotherEncodingReadsAsItsUtf8) {
  // Neither the semicolon nor the column names, which differ from kHeader (Term for semester,
  // Units for credits), are given in the options, so the importer has to recognise both by itself.
  std::string cp1252 = "Term;Subject;Number;Instructor;Units;Grade;Title\r\n";
  std::string utf8 = "Term,Subject,Number,Instructor,Units,Grade,Title\r\n";
  // 3000 rows of about 54 bytes make some 160 KB. Each Ü is one byte here and two in UTF-8, so
  // converted text grows by two bytes a row.
  for (int i = 1; i <= 3000; ++i) {
    const std::string n = std::to_string(i);
    cp1252 += "HERBST 1990;INF;" + n + ";PROF. M\xDCLLER;3;A;EINF\xDCHRUNG " + n + "\r\n";
    utf8 += "HERBST 1990,INF," + n + ",PROF. M\xC3\x9CLLER,3,A,EINF\xC3\x9CHRUNG " + n + "\r\n";
  }
  ImportOptions options;
  options.Encoding = "windows-1252";
  const Imported converted = Import(cp1252, TransferFormat::Csv, options);
  ASSERT_TRUE(converted.Problems.empty()) << converted.Problems.front();
  EXPECT_EQ(converted.Outcome.Classes, 3000u);
  // Copied out before the list is emptied for the UTF-8 twin, whose classes are compared with
  // these.
  const std::vector<CourseRecord> got = ListNow();
  CreatePlaceholderHead();
  const Imported plain = Import(utf8, TransferFormat::Csv);
  ASSERT_TRUE(plain.Problems.empty()) << plain.Problems.front();
  ExpectSameClasses(got, ListNow());
}

TEST_F(TransferTest, JsonImportErrors) {
  // 42 characters long, so the brace of the first class is column 43. A repeated "semester" after
  // "semester":"F90" then has its closing quote at column 70, and a lone "room" key has its
  // closing quote at 49.
  const std::string top = R"({"format":"grades","version":1,"classes":[)";
  const std::string good =
      R"({"semester":"F90","section":"01","course_number":101,"teacher":"T","credits":"3","grade":"A","course_name":"N"})";
  // The two length limits show in the columns: the 70 digits start at column 60, so the 65th, the
  // first beyond 64, is at 124; the long name's text starts at 59, so its byte 1025 is at 1083.
  struct Case {
    std::string Input;
    std::vector<std::string> Problems;
  };
  // The column is that of the last character read when the fault showed: for a number the
  // one behind it, for a key its closing quote.
  const Case cases[] = {
      {top + good + "]}", {}},
      {top + good + ",\n" +
           R"({"semester":"F90","section":"01","course_number":"230.5","teacher":"T","credits":"3","grade":"A","course_name":"N"}]})",
       {}},
      {"", {"line 1: the document ends before it is complete"}},
      {"[]", {"line 1, column 1: unexpected array"}},
      {R"({"version":2,"classes":[]})",
       {"line 1, column 13: \"version\" must be the number 1, not 2 (this program reads version "
        "1)"}},
      {R"({"version":"1","classes":[]})",
       {"line 1, column 14: \"version\" must be the number 1, not the text \"1\""}},
      {R"({"format":"other","version":1,"classes":[]})",
       {"line 1, column 17: \"format\" is not \"grades\""}},
      {R"({"version":1})", {"line 1, column 13: no \"classes\""}},
      {R"({"classes":[]})", {"line 1, column 14: no \"version\""}},
      {R"({"version":1,"classes":[],"more":1})", {"line 1, column 32: unknown key \"more\""}},
      {top + "\n" +
           R"({"semester":"F90","section":"ABCDE","course_number":101,"teacher":"T","credits":"3","grade":"A","course_name":"N"}]})",
       {"line 2 (section): longer than 4 characters"}},
      {top + "\n" +
           R"({"semester":"F90","section":"01","course_number":0,"teacher":"T","credits":"3","grade":"A","course_name":"N"}]})",
       {}},
      {top + "\n" +
           R"({"semester":"F90","section":"01","course_number":1e38,"teacher":"T","credits":"3","grade":"A","course_name":"N"}]})",
       {"line 2 (course_number): the course number 1e38 is out of range: the screens take "
        "1.0E-38 to 1.0E+37"}},
      {top +
           R"({"semester":"F\u20ac","section":"01","course_number":101,"teacher":"T","credits":"3","grade":"A","course_name":"N"}]})",
       {"line 1 (semester): the character U+20AC has no code page 437 glyph"}},
      {top +
           R"({"semester":"F90","section":"01","course_number":101,"teacher":"T","credits":3,"grade":"A","course_name":"N"}]})",
       {"line 1, column 121: \"credits\" must be a string"}},
      {top +
           R"({"semester":"F90","section":"01","course_number":101,"teacher":"T","credits":"3","course_name":"N"}]})",
       {"line 1 (grade): missing from the class"}},
      // teacher and course_name may be left out, as in a CSV header.
      {top + R"({"semester":"F90","section":"01","course_number":101,"credits":"3","grade":"A"}]})",
       {}},
      {top + R"({"semester":"F90","semester":"F91"}]})",
       {"line 1, column 70: \"semester\" appears twice in a class"}},
      {top + R"({"room":"1"}]})", {"line 1, column 49: unknown key \"room\" in a class"}},
      {top + good + "]} x", {"line 1, column 157: more follows the end of the document: \"x\""}},
      // A NUL byte, which the parser alone would take for the end of the input.
      {top + good + "]}" + std::string(1, '\0') + "anything",
       {"line 1, column 156: a NUL byte, which JSON never holds (written as \\u0000 inside a "
        "text)"}},
      {top + std::string("{\"semester\":\"F") + std::string(1, '\0') + "\"}]}",
       {"line 1, column 57: a NUL byte, which JSON never holds (written as \\u0000 inside a "
        "text)"}},
      {top + good + ",\n" + "{\"semester\":\"\xFF\"}]}",
       {"line 2, column 14 (semester): not valid UTF-8"}},
      {top + good, {"line 1, column 153: the document ends before it is complete"}},
      // Numbers the parser would refuse in its own words, or convert at length.
      {top + R"({"semester":"F90","section":"01","course_number":1e400}]})",
       {"line 1, column 97 (course_number): the course number 1e400 is out of range: the "
        "screens take 1.0E-38 to 1.0E+37"}},
      {top +
           R"({"semester":"F90","section":"01","course_number":123e45,"teacher":"T","credits":"3","grade":"A","course_name":"N"}]})",
       {"line 1 (course_number): the course number 123e45 is out of range: the screens take "
        "1.0E-38 to 1.0E+37"}},
      {top + R"({"course_number":)" + std::string(70, '1') + "}]}",
       {"line 1, column 124: a number longer than 64 characters, longer than any course "
        "number"}},
      {top + R"({"course_name":")" + std::string(2000, 'n') + "\"}]}",
       {"line 1, column 1083: a text longer than 1024 bytes, longer than any field holds"}},
  };
  for (const Case& c : cases) {
    CreatePlaceholderHead();
    const Imported im = Import(c.Input, TransferFormat::Json);
    EXPECT_EQ(im.Problems, c.Problems) << c.Input;
    // No reported problem is not enough: an accepted document must also have put its class in the
    // list. One case holds two classes, hence at least one instead of exactly one.
    if (c.Problems.empty()) {
      EXPECT_GE(ListNow().size(), 1u);
    }
  }
}

}  // namespace
