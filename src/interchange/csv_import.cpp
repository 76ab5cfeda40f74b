// Classes read from CSV: a header naming the columns, then one row per class.
#include <string>
#include <vector>

#include "codec/csv.h"
#include "codec/text_codec.h"
#include "interchange/course_fields.h"
#include "interchange/transfer_formats.h"

namespace {

// The column of the Position-th character of a field's text in its line.
long ColumnOf(const CsvField& field, size_t position) {
  long column = field.Column + (field.Quoted ? 1 : 0);
  size_t i = 0;
  for (size_t n = 1; n < position && i < field.Text.size(); ++n) {
    char32_t c;
    const size_t len = DecodeUtf8(field.Text, i, c);
    column += field.Quoted && field.Text[i] == '"' ? 2 : 1;
    i += len == 0 ? 1 : len;
  }
  return column;
}

// A row without a value: a blank line, or only separators (a spreadsheet's empty row).
bool IsEmptyRow(const CsvRow& row) {
  const size_t kept = row.Count < row.Fields.size() ? row.Count : row.Fields.size();
  if (kept < row.Count) return false;
  for (size_t i = 0; i < kept; ++i)
    if (!row.Fields[i].Text.empty() || row.Fields[i].Cut) return false;
  return true;
}

// Rows read before the rest of the input is reckoned from their length.
constexpr size_t kSampleRows = 4096;

bool IsInvalidUtf8(const CsvError& error) {
  return error.Message == "not valid UTF-8";
}

}  // namespace

void ImportCsv(std::istream& in, TextDecoder* decoder, Importer& im) {
  CsvReader reader;
  reader.MaxFieldBytes = 256;  // far beyond the longest field's UTF-8
  reader.MaxFields = 64;
  if (decoder != nullptr) {
    reader.Read = ReadDecoded;
    reader.ReadContext = decoder;
  }
  CsvOpen(reader, in);
  reader.Separator = im.Options->Separator != 0
                         ? im.Options->Separator
                         : CsvSniffSeparator(CsvFirstLine(reader), KnownColumnName);
  CsvRow row;
  CsvError error;
  CsvStatus st;
  // Empty rows above the header (a title a spreadsheet left blank) are no header.
  do {
    st = CsvReadRow(reader, row, error);
  } while (st == CsvStatus::Row && IsEmptyRow(row));
  if (st == CsvStatus::End) return im.Problem(0, 0, "", "no header row");
  if (st == CsvStatus::Error)
    return im.Problem(error.Line, error.Column, "", error.Message,
                      IsInvalidUtf8(error) ? ImportHint::Encoding : ImportHint::None);
  std::vector<std::string_view> names;
  for (size_t i = 0; i < row.Count && i < row.Fields.size(); ++i)
    names.push_back(row.Fields[i].Text);
  // Columns at the end without a name are a spreadsheet's, and carry no field.
  while (!names.empty() && names.back().find_first_not_of(" \t") == std::string_view::npos) {
    names.pop_back();
    ++im.Outcome.EmptyColumns;
  }
  int columns[CourseFieldCount];
  std::vector<HeaderProblem> headerProblems;
  if (!MapCourseHeader(names, columns, headerProblems)) {
    for (const HeaderProblem& p : headerProblems)
      im.Problem(row.Line, p.Column == 0 ? 0 : row.Fields[p.Column - 1].Column, "", p.Message);
    return;
  }
  const bool courseWhole =
      columns[FieldSection] >= 0 && columns[FieldSection] == columns[FieldCourseNumber];
  const size_t width = names.size();
  const size_t fullWidth = row.Count;
  size_t rows = 0;
  for (;;) {
    st = CsvReadRow(reader, row, error);
    if (st == CsvStatus::End) return;
    if (st == CsvStatus::Error) {
      // A file in another encoding fails on most rows: told once, and read no further.
      if (IsInvalidUtf8(error))
        return im.Problem(error.Line, error.Column, "", error.Message, ImportHint::Encoding);
      im.Problem(error.Line, error.Column, "", error.Message);
      continue;
    }
    if (IsEmptyRow(row)) {
      ++im.Outcome.EmptyRows;
      continue;
    }
    bool extraValue = false;
    for (size_t i = width; i < row.Count && i < row.Fields.size(); ++i)
      extraValue = extraValue || !row.Fields[i].Text.empty() || row.Fields[i].Cut;
    if (row.Count < width || (row.Count > width && (row.Count > fullWidth || extraValue))) {
      im.Problem(row.Line, 0, "",
                 std::to_string(row.Count) + (row.Count == 1 ? " field" : " fields") +
                     " where the header has " + std::to_string(fullWidth));
      continue;
    }
    im.StartCourse();
    bool good = true;
    auto set = [&](int f, const CsvField& field, std::string_view text, size_t offset) {
      FieldProblem p;
      if (im.SetField(f, text, p, row.Line, field.Cut)) return;
      good = false;
      im.FieldProblemAt(
          field.Line, p.Position == 0 ? field.Column : ColumnOf(field, p.Position + offset), f, p);
    };
    for (int f = 0; f < CourseFieldCount; ++f) {
      if (columns[f] < 0) continue;  // an optional field left out: empty, as StartCourse made it
      const CsvField& field = row.Fields[static_cast<size_t>(columns[f])];
      if (courseWhole && (f == FieldSection || f == FieldCourseNumber)) {
        const CourseCode code = SplitCourseCode(field.Text);
        if (f == FieldSection) set(f, field, code.Section, 0);
        if (f == FieldCourseNumber) set(f, field, code.Number, code.NumberAt - 1);
        continue;
      }
      // A spreadsheet's CSV (export --excel) has its guarding apostrophes taken off.
      const std::string_view text =
          reader.HadByteOrderMark && f != FieldCourseNumber ? CsvUnguard(field.Text) : field.Text;
      if (!field.Cut && SetPlainCourseText(im.Scratch, f, text, row.Printable)) {
        im.Given |= 1u << f;
        continue;
      }
      set(f, field, text, field.Text.size() - text.size());
    }
    if (good) im.AddScratchCourse(row.Line);
    // The first rows tell about how many the input holds.
    if (++rows == kSampleRows && im.InputBytes > 0) {
      const size_t taken = CsvBytesTaken(reader);
      if (taken < im.InputBytes) im.Expect((im.InputBytes - taken) / (taken / rows + 1));
    }
  }
}
