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

bool IsBlankLine(const CsvRow& row) {
  return row.Count == 1 && row.Fields[0].Text.empty() && !row.Fields[0].Quoted;
}

}  // namespace

void ImportCsv(std::istream& in, Importer& im) {
  CsvReader reader;
  reader.MaxFieldBytes = 256;  // far beyond the longest field's UTF-8
  reader.MaxFields = 64;
  CsvOpen(reader, in);
  CsvRow row;
  CsvError error;
  CsvStatus st = CsvReadRow(reader, row, error);
  if (st == CsvStatus::End) return im.Problem(0, 0, "", "no header row");
  if (st == CsvStatus::Error) return im.Problem(error.Line, error.Column, "", error.Message);
  std::vector<std::string_view> names;
  for (size_t i = 0; i < row.Count && i < row.Fields.size(); ++i)
    names.push_back(row.Fields[i].Text);
  int columns[CourseFieldCount];
  std::vector<HeaderProblem> headerProblems;
  if (!MapCourseHeader(names, columns, headerProblems)) {
    for (const HeaderProblem& p : headerProblems)
      im.Problem(row.Line, p.Column == 0 ? 0 : row.Fields[p.Column - 1].Column, "", p.Message);
    return;
  }
  const size_t width = names.size();
  for (;;) {
    st = CsvReadRow(reader, row, error);
    if (st == CsvStatus::End) return;
    if (st == CsvStatus::Error) {
      im.Problem(error.Line, error.Column, "", error.Message);
      continue;
    }
    if (IsBlankLine(row)) continue;
    if (row.Count != width) {
      im.Problem(row.Line, 0, "",
                 std::to_string(row.Count) + (row.Count == 1 ? " field" : " fields") +
                     " where the header has " + std::to_string(width));
      continue;
    }
    im.StartCourse();
    bool good = true;
    for (int f = 0; f < CourseFieldCount; ++f) {
      if (columns[f] < 0) continue;  // an optional field left out: empty, as StartCourse made it
      const CsvField& field = row.Fields[static_cast<size_t>(columns[f])];
      FieldProblem p;
      // A spreadsheet's CSV (export --excel) has its guarding apostrophes taken off.
      const std::string_view text =
          reader.HadByteOrderMark && f != FieldCourseNumber ? CsvUnguard(field.Text) : field.Text;
      if (!SetCourseField(im.Scratch, f, text, p, field.Cut)) {
        good = false;
        const size_t guard = field.Text.size() - text.size();
        im.Problem(field.Line, p.Position == 0 ? field.Column : ColumnOf(field, p.Position + guard),
                   std::string(CourseFieldNames[f]), p.Message);
      }
    }
    if (good) im.AddScratchCourse(row.Line);
  }
}
