#pragma once
// Comma-separated values as RFC 4180 has them, read and written a row at a time.
//
// Reading: fields separated by commas (or the reader's Separator), rows by LF, CRLF or a
// lone CR; a field that starts
// with a quote runs to the next single quote, doubled quotes inside standing for one, and
// may hold commas and line breaks. A byte order mark at the very start is skipped. Rows may
// differ in their number of fields. Text must be strict UTF-8. Memory stays bounded: the
// reader holds one buffer and one row, and keeps at most MaxFieldBytes of a field and
// MaxFields fields of a row (the rest is counted, not kept).
#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

struct CsvField {
  // The field's text, good until the next row is read: a view of the reader's buffer, or
  // of Kept where the text is not the input's bytes as they stand (quotes, line breaks).
  std::string_view Text;
  std::string Kept;
  long Line;    // where the field starts, 1-based
  long Column;  // in characters, 1-based
  bool Cut;     // longer than MaxFieldBytes; Text holds its start
  bool Quoted;
};

struct CsvRow {
  long Line;                     // where the row starts
  size_t Count;                  // fields in the row; the first min(Count, MaxFields) are in Fields
  std::vector<CsvField> Fields;  // reused from row to row: may hold more than Count
  bool Printable = false;        // every field's text is printable ASCII (0x20 to 0x7E) alone
};

struct CsvError {
  long Line;
  long Column;
  std::string Message;
};

// Bytes for the reader from elsewhere than a stream (a converter, say): up to Room (16 or
// more) bytes into Out, their number returned, 0 at the end; Failed set on a read error.
using CsvRead = size_t (*)(void* Context, char* Out, size_t Room, bool& Failed);

struct CsvReader {
  std::istream* In = nullptr;
  size_t MaxFieldBytes = 1 << 16;
  size_t MaxFields = 1 << 10;
  char Separator = ',';    // ';' and tab are spreadsheets' other choices
  CsvRead Read = nullptr;  // when set, the bytes come from it, not from In
  void* ReadContext = nullptr;
  // The rest is the reader's own.
  std::vector<char> Buffer;
  size_t Before = 0;  // bytes of the input in front of Buffer[0]
  size_t Pos = 0;
  size_t End = 0;
  bool AtEnd = false;
  bool Failed = false;  // the stream reported a read error
  bool Started = false;
  bool HadByteOrderMark = false;  // the input began with one, as a spreadsheet's CSV does
  long Line = 1;
  long Column = 1;
};

// Starts reading In (or, with Read set, what it gives); the limits, the separator and
// Read stay as set.
void CsvOpen(CsvReader& Reader, std::istream& In);

// The first line's bytes (behind a byte order mark, without its line break) as far as the
// reader's buffer holds them, before any row is read: what a caller looks at to choose
// the separator. Reading then starts with that line.
std::string_view CsvFirstLine(CsvReader& Reader);

enum class CsvStatus { Row, End, Error };

// Bytes of the input taken so far (rows read, and a byte order mark).
inline size_t CsvBytesTaken(const CsvReader& Reader) {
  return Reader.Before + Reader.Pos;
}

// Reads the next row. Error: the row is unusable and Error says why and where; reading may
// go on with the next row (after an error inside an unquoted field or behind a closing
// quote the rest of that line is skipped; an unterminated quote runs to the end). End: no
// more rows (an input that ends just after a line break has no empty row behind it). A
// read error of the stream is an Error at the line where it struck, and ends the input.
CsvStatus CsvReadRow(CsvReader& Reader, CsvRow& Row, CsvError& Error);

// The separator a header line is most likely written with (',', ';' or tab): the one that
// gives the most fields Known takes as column names, then the most fields; ',' on a tie.
// Quotes are honoured as the reader honours them.
char CsvSniffSeparator(std::string_view HeaderLine, bool (*Known)(std::string_view Name));

// Writing. A field is quoted only when it holds a comma, a quote, CR or LF. Excel: a text
// that CsvNeedsGuard would be taken for a formula, so it gets an apostrophe in front;
// fields whose bit is set in Numbers are left as they are.
struct CsvStyle {
  bool Crlf = false;
  bool Excel = false;
};
inline constexpr std::string_view CsvByteOrderMark = "\xEF\xBB\xBF";

void CsvAppendRow(std::string& Out, const std::string_view* Fields, size_t Count,
                  const CsvStyle& Style, uint64_t Numbers = 0);

// The same rules a field at a time, for writers that put rows straight into their own
// block. A byte of a field's text that makes the field quoted:
inline bool CsvByteNeedsQuotes(char c) {
  return c == ',' || c == '"' || c == '\r' || c == '\n';
}
// A first byte that a spreadsheet takes for the start of a formula.
inline bool CsvFormulaStart(char c) {
  return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
}
// A text a spreadsheet would take for a formula: its first byte other than a blank starts
// one, or it is an apostrophe in front of such a text (so that taking one guarding
// apostrophe away on reading gives back every text exactly).
bool CsvNeedsGuard(std::string_view Text);
// Reading a spreadsheet's CSV: the text without the apostrophe the writer put in front.
std::string_view CsvUnguard(std::string_view Text);
// Writes Text as one field (quoted, its quotes doubled, when Quote; with the apostrophe in
// front when Inert) into Out, which has room for 2 * Text.size() + 3 bytes; returns the end.
char* CsvWriteField(char* Out, std::string_view Text, bool Quote, bool Inert);
char* CsvWriteLineEnd(char* Out, const CsvStyle& Style);
