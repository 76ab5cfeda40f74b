// grades report: one row per semester, in the order the semesters first appear, with each
// semester's figures and the cumulative figures through it, then the G screen's total.
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cli/commands.h"
#include "cli/course_key.h"
#include "cli/grade_words.h"
#include "cli/json_out.h"
#include "cli/output_file.h"
#include "cli/record_read.h"
#include "cli/svg_chart.h"
#include "cli/text_form.h"
#include "codec/csv.h"
#include "domain/course_list.h"
#include "domain/float48_text.h"
#include "domain/grading.h"

namespace {

struct Member {
  size_t Place;  // in the list, from 1
  const CourseRecord* Rec;
};

struct SemesterRow {
  std::string Text;  // as stored
  int64_t Classes = 0;
  int64_t NotCounted = 0;
  GpaTotals Own;         // its classes, in list order
  GpaTotals Cumulative;  // the classes of the semesters up to it, in list order
  GpaTotals Before;      // every class in front of its first class
  size_t First = 0;      // places of its first and last class
  size_t Last = 0;
  std::vector<Member> Members;  // with --classes
};

// Semesters by their exact text: the last few found are tried first, since the classes of
// one semester mostly lie together.
class SemesterIndex {
 public:
  explicit SemesterIndex(std::vector<SemesterRow>& rows) : rows_(rows) {}

  // The semester's row, made when the text is new (then Created is set).
  size_t Find(std::string_view text, bool& Created) {
    Created = false;
    for (size_t r : recent_)
      if (r != None && rows_[r].Text == text) return r;
    auto found = byText_.find(std::string(text));
    size_t row;
    if (found != byText_.end()) {
      row = found->second;
    } else {
      row = rows_.size();
      rows_.emplace_back();
      rows_.back().Text = std::string(text);
      byText_.emplace(rows_.back().Text, row);
      Created = true;
    }
    recent_[next_] = row;
    next_ = (next_ + 1) % Recent;
    return row;
  }

 private:
  static constexpr size_t None = static_cast<size_t>(-1);
  static constexpr size_t Recent = 4;
  std::vector<SemesterRow>& rows_;
  std::unordered_map<std::string, size_t> byText_;
  size_t recent_[Recent] = {None, None, None, None};
  size_t next_ = 0;
};

struct Report {
  std::vector<SemesterRow> Rows;
  GpaTotals Total;
  int64_t Classes = 0;
  int64_t NotCounted = 0;
};

// One pass in list order; a second only for the semesters whose classes are mixed with a
// later semester's, whose cumulative sums must then be formed on their own.
Report Compute(bool keepClasses) {
  Report rep;
  if (CourseListEmpty()) return rep;
  SemesterIndex index(rep.Rows);
  size_t place = 0;
  for (const CourseRecord* rec = Head(); rec != nullptr; rec = NextCourse(rec), ++place) {
    bool created = false;
    size_t s = index.Find(rec->Semester.View(), created);
    SemesterRow& row = rep.Rows[s];
    if (created) {
      row.First = place;
      row.Before = rep.Total;
    }
    row.Last = place;
    ++row.Classes;
    if (keepClasses) row.Members.push_back({place + 1, rec});
    int grade = ScaleIndex(rec->Grade.View());
    if (grade < 0) {
      ++row.NotCounted;
      continue;
    }
    int credits = CreditsOf(rec->Credits);
    CountGraded(row.Own, credits, static_cast<size_t>(grade));
    CountGraded(rep.Total, credits, static_cast<size_t>(grade));
  }
  rep.Classes = static_cast<int64_t>(place);

  // The classes of the first k semesters are a prefix of the list exactly when none of
  // them lies behind the first class of semester k+1; their sum is then the running sum
  // in front of it.
  std::vector<size_t> mixed;
  size_t lastSoFar = 0;
  for (size_t k = 0; k < rep.Rows.size(); ++k) {
    rep.NotCounted += rep.Rows[k].NotCounted;
    lastSoFar = std::max(lastSoFar, rep.Rows[k].Last);
    if (k + 1 == rep.Rows.size())
      rep.Rows[k].Cumulative = rep.Total;
    else if (k == 0)
      rep.Rows[k].Cumulative = rep.Rows[k].Own;  // the same classes, summed in the same order
    else if (lastSoFar < rep.Rows[k + 1].First)
      rep.Rows[k].Cumulative = rep.Rows[k + 1].Before;
    else
      mixed.push_back(k);
  }
  if (mixed.empty()) return rep;
  std::vector<GpaTotals> sums(mixed.size());
  for (const CourseRecord* rec = Head(); rec != nullptr; rec = NextCourse(rec)) {
    int grade = ScaleIndex(rec->Grade.View());
    if (grade < 0) continue;
    bool created = false;
    size_t s = index.Find(rec->Semester.View(), created);
    int credits = CreditsOf(rec->Credits);
    for (size_t m = 0; m < mixed.size(); ++m)
      if (s <= mixed[m]) CountGraded(sums[m], credits, static_cast<size_t>(grade));
  }
  for (size_t m = 0; m < mixed.size(); ++m) rep.Rows[mixed[m]].Cumulative = sums[m];
  return rep;
}

constexpr int BarWidth = 40;  // 0 to 4 grade points, 10 columns to a grade point

// A bar of a GPA in hundredths (none: -1): whole columns of '#', or block characters to an
// eighth of a column.
std::string Bar(int64_t hundredths, bool fine) {
  const int h = hundredths < 0 ? 0 : static_cast<int>(hundredths);
  int whole = h / 10;
  std::string out;
  if (!fine)
    return std::string(static_cast<size_t>(whole), '#') +
           std::string(static_cast<size_t>(BarWidth - whole), ' ');
  static const char* const Eighths[] = {"", "▏", "▎", "▍", "▌", "▋", "▊", "▉"};
  for (int i = 0; i < whole; ++i) out += "█";
  int eighths = (h % 10) * 8 / 10;
  out += Eighths[eighths];
  return PadRight(out, BarWidth);
}

constexpr size_t Columns = 80;

// A class under its semester: place, section, number, name (cut to fit), credits, grade,
// grade points and quality points; why it does not count, or counts with 0 credits, on
// the lines below. The header above a semester's classes is laid out by the same code.
std::string CourseColumns(const std::string& place, const std::string& section,
                          const std::string& number, const std::string& name,
                          const std::string& credits, const std::string& grade,
                          const std::string& points, const std::string& quality) {
  const std::string head =
      "  " + PadLeft(place, 6) + "  " + PadRight(section, 4) + " " + PadLeft(number, 10) + "  ";
  const std::string tail = "  " + PadRight(credits, 2) + " " + PadRight(grade, 5) + " " +
                           PadLeft(points, 6) + " " + PadLeft(quality, 7);
  // The name takes what the line leaves; a very long number takes from it.
  const size_t used = GlyphWidth(head) + GlyphWidth(tail);
  const size_t nameWidth = used + 8 < Columns ? Columns - used : 8;
  return head + PadRight(CutText(name, nameWidth), nameWidth) + tail + "\n";
}

std::string CourseHeader() {
  return CourseColumns("#", "SECT", "NUMBER", "COURSE NAME", "CR", "GRADE", "POINTS", "QUALITY");
}

std::string CourseLineText(size_t place, const CourseRecord& rec) {
  const CourseFigures c = FiguresOf(rec);
  const bool counted = c.Index >= 0;
  const size_t g = static_cast<size_t>(counted ? c.Index : 0);
  std::string line = CourseColumns(
      IntText(static_cast<int64_t>(place)), Glyphs(rec.Section.View()),
      CourseNumberText(rec.CourseNumber), Glyphs(rec.CourseName.View()), Glyphs(rec.Credits.View()),
      Glyphs(rec.Grade.View()), counted ? Float48ToFixed(ScalePoints(g), 2) : "-",
      counted ? Float48ToFixed(QualityOf(c.Credits, g), 2) : "-");
  if (!c.Reason.empty()) {
    const std::string why = counted ? c.Reason : "not counted: " + c.Reason;
    line += std::string(10, ' ') + WrapText(why, 12, Columns, 10) + "\n";
  }
  return line;
}

void WriteText(CommandIo& io, const Report& rep, bool classes, bool fine) {
  std::FILE* out = io.Out;
  auto row = [&](const std::string& name, int64_t n, int64_t credits, int64_t skipped,
                 const std::string& gpa, const std::string& cumCredits, const std::string& cumGpa) {
    std::string line = PadRight(name, 12) + PadLeft(IntText(n), 8) + PadLeft(IntText(credits), 9) +
                       PadLeft(IntText(skipped), 13) + PadLeft(gpa, 6);
    if (!cumCredits.empty()) line += PadLeft(cumCredits, 13) + PadLeft(cumGpa, 9);
    Put(out, line + "\n");
  };
  Put(out, "SEMESTER     CLASSES  CREDITS  NOT COUNTED   GPA  CUM CREDITS  CUM GPA\n");
  for (const SemesterRow& r : rep.Rows) {
    row(Glyphs(r.Text), r.Classes, r.Own.Credits, r.NotCounted, GpaText(r.Own),
        IntText(r.Cumulative.Credits), GpaText(r.Cumulative));
    if (classes) {
      Put(out, CourseHeader());
      for (const Member& m : r.Members) Put(out, CourseLineText(m.Place, *m.Rec));
      Put(out, "\n");
    }
  }
  row("TOTAL", rep.Classes, rep.Total.Credits, rep.NotCounted, GpaText(rep.Total), "", "");
  if (rep.Rows.empty()) return;
  Put(out, std::string("\nGPA per semester on a scale of 0 to 4, ") +
               (fine ? "a full block" : "each #") + " a tenth of a grade point:\n");
  const char* edge = fine ? "│" : "|";
  for (const SemesterRow& r : rep.Rows)
    Put(out, PadRight(Glyphs(r.Text), 12) + edge + Bar(ShownHundredths(r.Own), fine) + edge + " " +
                 PadLeft(GpaText(r.Own), 4) + "  cumulative " + GpaText(r.Cumulative) + "\n");
}

// One table: a row per semester (and per class with --classes) and the total row. A class
// row carries the export's seven fields under the export's names (credits as stored), and
// its own figures in the totals' columns.
const char* const CsvHeader[] = {"kind",
                                 "semester",
                                 "class_count",
                                 "credits",
                                 "not_counted",
                                 "quality_points",
                                 "gpa",
                                 "gpa_text",
                                 "cumulative_credits",
                                 "cumulative_quality_points",
                                 "cumulative_gpa",
                                 "cumulative_gpa_text"};
const char* const CsvCourseHeader[] = {
    "place",       "section", "course_number",   "teacher",      "grade",
    "course_name", "counted", "counted_credits", "grade_points", "reason"};

std::string CsvGpa(const GpaTotals& t) {
  Float48 average;
  return AverageOf(t, average) ? Float48ToShortest(average) : "";
}

void WriteCsv(CommandIo& io, const Report& rep, bool classes, bool excel) {
  const CsvStyle style{true, excel};
  auto line = [&](const std::vector<std::string>& fields) {
    std::vector<std::string_view> views(fields.begin(), fields.end());
    std::string text;
    CsvAppendRow(text, views.data(), views.size(), style);
    Put(io.Out, text);
  };
  std::vector<std::string> header(std::begin(CsvHeader), std::end(CsvHeader));
  if (classes) header.insert(header.end(), std::begin(CsvCourseHeader), std::end(CsvCourseHeader));
  if (excel) Put(io.Out, CsvByteOrderMark);
  line(header);
  const size_t width = header.size();
  auto totalsRow = [&](const char* kind, const std::string& name, int64_t n, int64_t skipped,
                       const GpaTotals& own, const GpaTotals* cum) {
    std::vector<std::string> f = {kind,
                                  name,
                                  IntText(n),
                                  IntText(own.Credits),
                                  IntText(skipped),
                                  Float48ToShortest(own.Quality),
                                  CsvGpa(own),
                                  GpaText(own)};
    if (cum != nullptr) {
      f.insert(f.end(), {IntText(cum->Credits), Float48ToShortest(cum->Quality), CsvGpa(*cum),
                         GpaText(*cum)});
    }
    f.resize(width);
    line(f);
  };
  for (const SemesterRow& r : rep.Rows) {
    std::string name = Glyphs(r.Text);
    totalsRow("semester", name, r.Classes, r.NotCounted, r.Own, &r.Cumulative);
    if (!classes) continue;
    for (const Member& m : r.Members) {
      const CourseRecord& rec = *m.Rec;
      CourseFigures c = FiguresOf(rec);
      const bool counted = c.Index >= 0;
      const size_t g = static_cast<size_t>(counted ? c.Index : 0);
      std::vector<std::string> f(std::size(CsvHeader));
      f[0] = "class";
      f[1] = name;
      f[2] = "1";
      f[3] = Glyphs(rec.Credits.View());
      f[4] = counted ? "0" : "1";
      f[5] = counted ? Float48ToShortest(QualityOf(c.Credits, g)) : "";
      f.insert(f.end(),
               {IntText(static_cast<int64_t>(m.Place)), Glyphs(rec.Section.View()),
                Float48ToShortest(rec.CourseNumber), Glyphs(rec.Teacher.View()),
                Glyphs(rec.Grade.View()), Glyphs(rec.CourseName.View()), counted ? "yes" : "no",
                IntText(c.Credits), counted ? Float48ToShortest(ScalePoints(g)) : "", c.Reason});
      line(f);
    }
  }
  totalsRow("total", "", rep.Classes, rep.NotCounted, rep.Total, nullptr);
}

// A class as report's JSON gives it: the export's seven fields, then its figures.
std::string CourseJson(size_t place, const CourseRecord& rec) {
  const CourseFigures c = FiguresOf(rec);
  JsonObject k;
  k.Int("place", static_cast<int64_t>(place));
  AddCourseFields(k, rec);
  k.Bool("counted", c.Index >= 0).Int("counted_credits", c.Credits);
  if (c.Index >= 0) {
    const size_t g = static_cast<size_t>(c.Index);
    k.Number("grade_points", ScalePoints(g)).Number("quality_points", QualityOf(c.Credits, g));
  } else {
    k.Null("grade_points").Null("quality_points");
  }
  if (c.Reason.empty())
    k.Null("reason");
  else
    k.String("reason", c.Reason);
  return k.Close();
}

void WriteJson(CommandIo& io, const Report& rep, bool classes) {
  Put(io.Out, "{\n  \"file\": " + JsonString(FileName()) + ",\n  \"semesters\": [");
  JsonArray semesters{io.Out};
  for (const SemesterRow& r : rep.Rows) {
    JsonObject j;
    j.String("semester", Glyphs(r.Text))
        .Int("class_count", r.Classes)
        .Int("not_counted", r.NotCounted);
    AddTotals(j, r.Own);
    AddTotals(j, r.Cumulative, "cumulative_");
    if (!classes) {
      semesters.Element(j.Close());
      continue;
    }
    // A semester's classes are few beside the list; each is still one element.
    semesters.Separate();
    Put(io.Out, j.Text + ",\"classes\":[");
    JsonArray list{io.Out, "\n      "};
    for (const Member& m : r.Members) list.Element(CourseJson(m.Place, *m.Rec));
    list.Close("\n    ");
    Put(io.Out, "}");
  }
  semesters.Close();
  JsonObject total;
  total.Int("class_count", rep.Classes).Int("not_counted", rep.NotCounted);
  AddTotals(total, rep.Total);
  Put(io.Out, ",\n  \"total\": " + total.Close() + "\n}\n");
}

// The picture: each semester's shown GPA and counted credits, the cumulative GPA, and the
// grade scale's points on its axis.
int WriteSvg(CommandIo& io, const Report& rep, const std::optional<std::string>& output) {
  Chart chart;
  chart.Title = "GPA per semester: " + FileName();
  for (size_t i = 0; i < ScaleSize; ++i) {
    int64_t points = 0;
    for (char c : Float48ToFixed(ScalePoints(i), 2))
      if (c >= '0' && c <= '9') points = points * 10 + (c - '0');
    chart.Scale.push_back({std::string(ScaleGrade(i)), points});
  }
  for (const SemesterRow& r : rep.Rows)
    chart.Semesters.push_back(
        {Glyphs(r.Text), ShownHundredths(r.Own), r.Own.Credits, ShownHundredths(r.Cumulative)});
  const std::string svg = ChartSvg(chart);
  if (!output) {
    Put(io.Out, svg);
    return ExitOk;
  }
  const auto produce = [](const void* text, ByteSink sink, void* context) {
    const auto& s = *static_cast<const std::string*>(text);
    sink(s.data(), s.size(), context);
  };
  return WriteOutput(*output, {produce, &svg}, io);
}

}  // namespace

int RunReport(const CommandArgs& Args, CommandIo& Io) {
  const bool classes = Args.Report.Classes;
  Report rep = Compute(classes);
  switch (Args.Form.value_or(OutputForm::Text)) {
    case OutputForm::Text:
      WriteText(Io, rep, classes, Io.Utf8Locale && !Args.Report.Ascii);
      break;
    case OutputForm::Csv:
      WriteCsv(Io, rep, classes, Args.Report.Excel);
      break;
    case OutputForm::Json:
      WriteJson(Io, rep, classes);
      break;
    case OutputForm::Svg:
      return WriteSvg(Io, rep, Args.Report.Output);
  }
  return ExitOk;
}
