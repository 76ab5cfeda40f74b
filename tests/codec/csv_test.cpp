/*
 * Drives the CSV reader and writer through strings in memory. Reading means CsvOpen on a stream,
 * then CsvReadRow with the same row and error objects until it answers End; the separator and the
 * limits must be set on the reader before the first row is read. ReadAll and Dump flatten that
 * loop into text, so that tables of cases, and two ways of reading one line, can be compared with
 * ==. The writer's tests append rows to a string with CsvAppendRow, and one feeds the result back
 * to the reader. The last tests choose a separator from the header and check the mark for
 * printable rows.
 */
#include "codec/csv.h"

#include <gtest/gtest.h>

#include <ios>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace {

// Each row as "line:field|field|...", each error as "E line:column message".
std::vector<std::string> ReadAll(const std::string& input, CsvReader reader = {}) {
  // The reader comes in by value, so a caller can set its separator first and CsvOpen leaves that
  // setting in place.
  std::istringstream in(input);
  CsvOpen(reader, in);
  CsvRow row;
  CsvError error;
  std::vector<std::string> out;
  for (;;) {
    const CsvStatus st = CsvReadRow(reader, row, error);
    if (st == CsvStatus::End) break;
    if (st == CsvStatus::Error) {
      out.push_back("E" + std::to_string(error.Line) + ":" + std::to_string(error.Column) + " " +
                    error.Message);
      continue;
    }
    std::string r = std::to_string(row.Line) + ":";
    // Count is how many fields the line had, not how many were kept, so indexing up to it needs
    // inputs that stay within the reader's MaxFields.
    for (size_t i = 0; i < row.Count; ++i) r += (i ? "|" : "") + std::string(row.Fields[i].Text);
    out.push_back(r);
  }
  return out;
}

using Rows = std::vector<std::string>;

TEST(CsvReaderTest, Table) {
  struct Case {
    const char* Name;
    std::string Input;
    Rows Expected;
  };
  const Case cases[] = {
      {"plain", "a,b,c\n1,2,3\n", {"1:a|b|c", "2:1|2|3"}},
      {"quoted", "\"a\",\"b c\"\n", {"1:a|b c"}},
      {"doubled quotes", "\"say \"\"hi\"\"\",\"\"\"\"\n", {"1:say \"hi\"|\""}},
      {"comma inside quotes", "\"a,b\",c\n", {"1:a,b|c"}},
      {"CR inside quotes", "\"a\rb\",c\nd\n", {"1:a\rb|c", "3:d"}},
      {"LF inside quotes", "\"a\nb\",c\nd\n", {"1:a\nb|c", "3:d"}},
      {"CRLF inside quotes", "\"a\r\nb\"\r\nc\r\n", {"1:a\r\nb", "3:c"}},
      {"byte order mark",
       "\xEF\xBB\xBF"
       "a,b\n",
       {"1:a|b"}},
      {"a mark later is text", "a\n\xEF\xBB\xBF\n", {"1:a", "2:\xEF\xBB\xBF"}},
      {"empty fields", ",,\n\"\",x\n", {"1:||", "2:|x"}},
      {"an empty line is one empty field", "a\n\nb\n", {"1:a", "2:", "3:b"}},
      {"ragged rows", "a,b\nc\nd,e,f\n", {"1:a|b", "2:c", "3:d|e|f"}},
      {"last line without a line end", "a,b\nc,d", {"1:a|b", "2:c|d"}},
      {"last field empty at the end", "a,", {"1:a|"}},
      {"LF, CRLF and a lone CR end lines", "a\r\nb\rc\nd", {"1:a", "2:b", "3:c", "4:d"}},
      {"unterminated quote", "a,\"bc\nd\n", {"E1:3 a quote is never closed"}},
      {"unterminated after a doubled quote",
       "x\n\"ab\"\"",
       {"1:x", "E2:1 a quote is never closed"}},
      {"invalid UTF-8",
       "ok,b\xFF"
       "d\nnext\n",
       {"E1:5 not valid UTF-8", "2:next"}},
      {"UTF-8 cut short", "\"\xC3\",x\n", {"E1:2 not valid UTF-8"}},
      {"columns count characters", "é─,\"x\n", {"E1:4 a quote is never closed"}},
      {"multi-byte text", "é─,☺\n", {"1:é─|☺"}},
      {"quote inside a plain field",
       "ab\"c,d\nx\n",
       {"E1:3 a quote inside a field that does not start with one", "2:x"}},
      {"text after a closing quote",
       "\"ab\"c,d\nx\n",
       {"E1:5 text after the closing quote of a field", "2:x"}},
      {"nothing at all", "", {}},
      {"only a byte order mark", "\xEF\xBB\xBF", {}},
      {"a row that starts on a later line", "\"a\nb\nc\",d\ne\n", {"1:a\nb\nc|d", "4:e"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadAll(c.Input), c.Expected) << c.Name;
}

TEST(CsvReaderTest, LongFieldsAndRowsAreCountedNotKept) {
  // Small limits, so that one short row passes both: ten bytes against 8, and five fields against
  // 3.
  CsvReader reader;
  reader.MaxFieldBytes = 8;
  reader.MaxFields = 3;
  std::istringstream in("0123456789,\"ab\ncdefghij\",x,y,z\nshort\n");
  CsvOpen(reader, in);
  CsvRow row;
  CsvError error;
  ASSERT_EQ(CsvReadRow(reader, row, error), CsvStatus::Row);
  EXPECT_EQ(row.Count, 5u);
  // Fields may hold fewer entries than Count, so its size is checked before it is indexed.
  ASSERT_GE(row.Fields.size(), 3u);
  EXPECT_TRUE(row.Fields[0].Cut);
  EXPECT_EQ(row.Fields[0].Text, "01234567");
  EXPECT_TRUE(row.Fields[1].Cut);
  EXPECT_FALSE(row.Fields[2].Cut);
  EXPECT_EQ(row.Fields[2].Text, "x");
  EXPECT_EQ(row.Fields[2].Line, 2);
  EXPECT_EQ(row.Fields[2].Column, 11);
  ASSERT_EQ(CsvReadRow(reader, row, error), CsvStatus::Row);
  EXPECT_EQ(row.Count, 1u);
  EXPECT_EQ(row.Line, 3);
  EXPECT_EQ(row.Fields[0].Text, "short");
  // The row object is used again, so the mark of the cut field before it must not linger.
  EXPECT_FALSE(row.Fields[0].Cut);
  EXPECT_EQ(CsvReadRow(reader, row, error), CsvStatus::End);
}

// Far more than one buffer, with multi-byte characters and quotes across its edges.
// Every field's text, place and marks, and every error, row by row (the first row left out).
std::string Dump(const std::string& input, size_t maxFieldBytes, size_t maxFields) {
  std::istringstream in(input);
  CsvReader reader;
  reader.MaxFieldBytes = maxFieldBytes;
  reader.MaxFields = maxFields;
  CsvOpen(reader, in);
  CsvRow row;
  CsvError error;
  std::string out;
  for (bool first = true;; first = false) {
    const CsvStatus st = CsvReadRow(reader, row, error);
    if (st == CsvStatus::End) break;
    // The first row is filler whose length differs between the runs being compared. It takes one
    // line in both, so the line numbers after it still agree.
    if (first) continue;
    if (st == CsvStatus::Error) {
      out += "E" + std::to_string(error.Line) + ":" + std::to_string(error.Column) + " " +
             error.Message + "\n";
      continue;
    }
    out += "R" + std::to_string(row.Line) + " " + std::to_string(row.Count) + ":";
    // Both bounds are needed: Count may exceed the fields kept, and Fields may be larger than this
    // row.
    for (size_t i = 0; i < row.Count && i < row.Fields.size(); ++i) {
      const CsvField& f = row.Fields[i];
      out += " [" + std::string(f.Text) + "]" + std::to_string(f.Line) + "." +
             std::to_string(f.Column) + (f.Cut ? "c" : "") + (f.Quoted ? "q" : "");
    }
    out += "\n";
  }
  return out;
}

// A line that lies whole in the reader's buffer is split in one pass; one that runs past
// the buffer's end is read a byte at a time. Both must read every line alike.
TEST(CsvReaderTest, ALineReadsTheSameWholeInTheBufferOrAcrossItsEnd) {
  // With the limits 5 and 4 used below, 12345 just fits and 123456 is one byte too long, while
  // 1,2,3,4,5,6 has two fields too many. Other inputs put a quote pair, a CRLF or a two-byte
  // character where the buffer's end can split it.
  const std::string inputs[] = {
      "a,b,c\n",
      "SPRING 1990,A1,1,PROFESSOR HILDEGARD MEIER,0,A,INTRODUCTION TO THE THEORY\r\n",
      "\"a, b\",\"\",c,\n",
      "\"say \"\"hi\"\"\",x\n",
      "a\"b,c\n",
      "\"a\"b,c\n",
      "\"a\rb\",c\n",
      "a\rb,c\n",
      "a\r\r\nb\n",
      "\xC3\xA9,x\n",
      "x,\xC3\n",
      "\t,\x01,\x7F\n",
      "\n",
      ",\n",
      "12345,123456,1,2\n",
      "1,2,3,4,5,6\n",
      "\"unterminated,x\ny\n",
      "last line without an end",
  };
  for (const std::string& input : inputs) {
    for (const size_t maxFieldBytes : {size_t{5}, size_t{256}}) {
      const size_t maxFields = maxFieldBytes == 5 ? 4 : 64;
      const std::string whole = Dump("p\n" + input, maxFieldBytes, maxFields);
      for (size_t k = 1; k <= input.size(); ++k) {
        // The buffer's 64 KiB end falls k bytes into the input.
        const std::string pad(size_t{1} << 16, 'p');
        // The filler and its line end take 65536 - k bytes. For k = 1 that is 65534 times p and a
        // newline, so just the first byte of the input still fits; at k = input.size() the input
        // ends exactly with the buffer.
        const std::string across = pad.substr(0, pad.size() - 1 - k) + "\n" + input;
        ASSERT_EQ(Dump(across, maxFieldBytes, maxFields), whole)
            << "input " << testing::PrintToString(input) << ", " << k << " bytes before the end";
      }
    }
  }
}

TEST(CsvReaderTest, StreamsRowAfterRow) {
  std::string input;
  const int rows = 30000;
  for (int i = 0; i < rows; ++i) input += "é─" + std::to_string(i) + ",\"x,\"\"y\"\"\r\nz\"\r\n";
  std::istringstream in(input);
  CsvReader reader;
  CsvOpen(reader, in);
  CsvRow row;
  CsvError error;
  for (int i = 0; i < rows; ++i) {
    ASSERT_EQ(CsvReadRow(reader, row, error), CsvStatus::Row) << i;
    ASSERT_EQ(row.Count, 2u);
    ASSERT_EQ(row.Fields[0].Text, "é─" + std::to_string(i));
    ASSERT_EQ(row.Fields[1].Text, "x,\"y\"\r\nz");
    ASSERT_EQ(row.Line, 1 + 2 * i);
  }
  EXPECT_EQ(CsvReadRow(reader, row, error), CsvStatus::End);
}

TEST(CsvReaderTest, AReadErrorIsReportedOnce) {
  struct Broken : std::streambuf {
    // A stream buffer may report a failed read by throwing; the input functions of std::istream
    // catch that and set badbit.
    int_type underflow() override { throw std::ios_base::failure("EIO"); }
  } broken;
  std::istream in(&broken);
  CsvReader reader;
  CsvOpen(reader, in);
  CsvRow row;
  CsvError error;
  ASSERT_EQ(CsvReadRow(reader, row, error), CsvStatus::Error);
  EXPECT_EQ(error.Message, "the input could not be read");
  // End must follow, or a loop that carries on after an error, as ReadAll does, would not stop.
  EXPECT_EQ(CsvReadRow(reader, row, error), CsvStatus::End);
}

// Bit i of numbers marks field i as a number, counting from the lowest bit.
std::string Write(std::vector<std::string_view> fields, CsvStyle style, uint64_t numbers = 0) {
  std::string out;
  CsvAppendRow(out, fields.data(), fields.size(), style, numbers);
  return out;
}

TEST(CsvWriterTest, QuotesOnlyWhereNeeded) {
  const CsvStyle lf{};
  const CsvStyle crlf{true, false};
  const CsvStyle excel{true, true};
  EXPECT_EQ(Write({"a", "b c", "é"}, lf), "a,b c,é\n");
  // A lone CR ends a line for the reader, so a text that holds one needs quotes just as LF does.
  EXPECT_EQ(Write({"a,b", "say \"x\"", "l1\nl2", "cr\r"}, lf),
            "\"a,b\",\"say \"\"x\"\"\",\"l1\nl2\",\"cr\r\"\n");
  EXPECT_EQ(Write({"", ""}, lf), ",\n");
  EXPECT_EQ(Write({"a"}, crlf), "a\r\n");
  // The mask 0b10 marks field 1, so -3 stays a number while the unmarked -z gets an apostrophe.
  // The first character decides: a=b is left as it is.
  EXPECT_EQ(Write({"=SUM(A1)", "-3", "+x", "@y", "-z", "a=b", "\tt"}, excel, 0b10),
            "'=SUM(A1),-3,'+x,'@y,'-z,a=b,'\tt\r\n");
  // The apostrophe is part of the text and so goes inside the quotes.
  EXPECT_EQ(Write({"=a,b", "\rx"}, excel), "\"'=a,b\",\"'\rx\"\r\n");
  EXPECT_EQ(Write({"=1"}, crlf), "=1\r\n");  // only Excel mode makes texts inert
}

// Whatever is written reads back as the same fields.
TEST(CsvWriterTest, ReadsBackAsWritten) {
  // A fixed seed gives the same rows on each run, so a failure can be repeated.
  std::mt19937 rng(99);
  const std::string alphabet = "ab ,\"\r\n=é";
  std::string text;
  std::vector<std::vector<std::string>> written;
  for (int r = 0; r < 2000; ++r) {
    std::vector<std::string> fields(1 + rng() % 5);
    for (auto& f : fields) {
      const size_t n = rng() % 6;
      for (size_t i = 0; i < n; ++i) {
        // The alphabet is ten bytes long, the last two being é. k runs from 0 to 8, and 8 adds the
        // whole character; half of it would be invalid UTF-8, which the reader refuses.
        const size_t k = rng() % (alphabet.size() - 1);
        f += k == alphabet.size() - 2 ? std::string("é") : std::string(1, alphabet[k]);
      }
    }
    std::vector<std::string_view> views(fields.begin(), fields.end());
    // Line ends alternate between CRLF and LF. Excel mode stays off because its apostrophes would
    // come back as part of the text.
    CsvAppendRow(text, views.data(), views.size(), CsvStyle{r % 2 == 0, false});
    written.push_back(fields);
  }
  std::istringstream in(text);
  CsvReader reader;
  CsvOpen(reader, in);
  CsvRow row;
  CsvError error;
  for (const auto& fields : written) {
    ASSERT_EQ(CsvReadRow(reader, row, error), CsvStatus::Row) << error.Message;
    ASSERT_EQ(row.Count, fields.size());
    for (size_t i = 0; i < fields.size(); ++i) ASSERT_EQ(row.Fields[i].Text, fields[i]);
  }
  EXPECT_EQ(CsvReadRow(reader, row, error), CsvStatus::End);
}

}  // namespace

namespace {

// A semicolon or a tab separates as the comma does, and the comma is then text; the
// quick path for whole lines and the byte-at-a-time reader agree.
TEST(CsvReaderTest, OtherSeparators) {
  struct Case {
    char Separator;
    std::string Input;
    Rows Expected;
  };
  const Case cases[] = {
      {';', "a;b,c\n\"x;y\";z\n", {"1:a|b,c", "2:x;y|z"}},
      {';', "a;\"q\"\"\";\xC3\xA9,1\n;\n", {"1:a|q\"|\xC3\xA9,1", "2:|"}},
      {';', "\"a\"b;c\nd\n", {"E1:4 text after the closing quote of a field", "2:d"}},
      {'\t', "Term\tGrade\r\nFALL 2023\tA,B\r\n", {"1:Term|Grade", "2:FALL 2023|A,B"}},
      {'\t', "a\t\t\n", {"1:a||"}},
  };
  for (const Case& c : cases) {
    CsvReader reader;
    reader.Separator = c.Separator;
    EXPECT_EQ(ReadAll(c.Input, reader), c.Expected) << c.Input;
  }
}

bool KnownForTest(std::string_view name) {
  return name == "Term" || name == "Grade" || name == "Course Title" || name == "Units";
}

TEST(CsvReaderTest, TheSeparatorIsTheOneThatSplitsTheHeaderBest) {
  struct Case {
    std::string Header;
    char Expected;
  };
  // Known names count first, then the number of fields. In the fourth header the semicolon yields
  // Course Title and Grade, the comma no known name; a,b;c gives two fields either way, and the
  // comma wins.
  const Case cases[] = {
      {"Term,Grade,Units", ','},
      {"Term;Grade;Units", ';'},
      {"Term\tGrade\tUnits", '\t'},
      {"Course Title;Notes, more;Grade", ';'},  // a comma inside a name does not win
      {"\"Term;x\",Grade", ','},                // nor a semicolon inside quotes
      {"a;b;c", ';'},                           // no name known: the most fields
      {"a,b;c", ','},                           // a tie: the comma
      {"", ','},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CsvSniffSeparator(c.Header, KnownForTest), c.Expected) << c.Header;
}

// The first line is looked at without being taken: reading starts with it, behind a mark.
TEST(CsvReaderTest, TheFirstLineIsSeenBeforeItIsRead) {
  std::istringstream in("\xEF\xBB\xBFTerm;Grade\r\nF;A\r\n");
  CsvReader reader;
  CsvOpen(reader, in);
  EXPECT_EQ(CsvFirstLine(reader), "Term;Grade");
  // The separator may still change after CsvFirstLine, since no row has been split yet.
  reader.Separator = ';';
  CsvRow row;
  CsvError error;
  ASSERT_EQ(CsvReadRow(reader, row, error), CsvStatus::Row);
  EXPECT_EQ(row.Count, 2u);
  EXPECT_EQ(row.Fields[0].Text, "Term");
  EXPECT_TRUE(reader.HadByteOrderMark);
}

}  // namespace

namespace {

// A row says when every text is printable ASCII, so that a reader may skip that check;
// it never says so wrongly (saying it less often only costs time).
TEST(CsvReaderTest, APrintableRowIsToldSo) {
  struct Case {
    char Separator;
    std::string Line;
    bool Printable;
  };
  const std::string pad(40, 'x');  // long enough for any way of splitting a line
  // A tab counts against a row when it is text, not when it separates. Two rows of ordinary
  // letters are also expected without the mark: the quoted one, and the a that a lone CR ends.
  const Case cases[] = {
      {',', "a,b,c\n", true},         {',', "a,b\r\n", true},       {',', "a\tb,c\n", false},
      {'\t', "a\tb\tc\n", true},      {',', "\xC3\xA9,x\n", false}, {',', "a\x7F,b\n", false},
      {',', "a\x01,b\n", false},      {',', "a\rb,c\n", false},     {';', "a;b,c;~ \n", true},
      {',', "\"quoted\",x\n", false},
  };
  for (const Case& c : cases) {
    for (const std::string& line : {c.Line, pad + c.Line}) {
      std::istringstream in(line + pad + "\n");
      CsvReader reader;
      reader.Separator = c.Separator;
      CsvOpen(reader, in);
      CsvRow row;
      CsvError error;
      const CsvStatus st = CsvReadRow(reader, row, error);
      // With the padding in front, the quoted case has its quote inside a plain field and ends up
      // here.
      if (st != CsvStatus::Row) continue;  // refused: nothing is said of the row
      if (row.Printable) {
        EXPECT_TRUE(c.Printable) << line;
        // Bytes from 0x80 up fail this test whether char is signed, and they are negative, or
        // unsigned, and they are above 0x7E.
        for (size_t i = 0; i < row.Count; ++i)
          for (const char ch : row.Fields[i].Text) EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << line;
      }
      if (c.Printable) {
        EXPECT_TRUE(row.Printable) << line;
      }
    }
  }
}

}  // namespace
