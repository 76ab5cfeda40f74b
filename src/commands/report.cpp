// grades report: one row per semester, in time order where every semester reads as a term
// and a year (else as the semesters first appear), with each semester's figures and the
// cumulative figures through it, then the total: under the default rules the G screen's.
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cli/json_out.h"
#include "cli/output_file.h"
#include "cli/record_read.h"
#include "cli/rules_words.h"
#include "cli/standing_words.h"
#include "cli/svg_chart.h"
#include "codec/csv.h"
#include "codec/grade_words.h"
#include "codec/text_form.h"
#include "commands/commands.h"
#include "commands/report_page.h"
#include "domain/course_list.h"
#include "domain/float48_text.h"
#include "domain/grading.h"
#include "domain/rules.h"
#include "domain/standing.h"
#include "interchange/course_key.h"

namespace {

struct Report {
  const Rules& Rule;
  RulesReport Figures;
  const StandingRules* Standing = nullptr;  // when the configuration has [standing]
  StandingReport Marks;
  // Under filters, with --need: the credits earned on the whole record in all and through
  // each semester row, by its text, since progress counts them all.
  bool Filtered = false;
  int64_t EarnedInAll = 0;
  std::unordered_map<std::string, int64_t> EarnedThrough;
};

// The credits earned on the whole record through a row (its own when nothing filters).
int64_t EarnedThrough(const Report& rep, const SemesterFigures& row) {
  if (!rep.Filtered) return row.Cumulative.Earned;
  const auto found = rep.EarnedThrough.find(row.Text);
  return found != rep.EarnedThrough.end() ? found->second : row.Cumulative.Earned;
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

CourseNumbers NumbersOf(const Report& rep, const CoursePlace& m) {
  return NumbersOf(rep.Rule, rep.Figures, m);
}

std::string CourseLineText(const Report& rep, const CoursePlace& m) {
  const CourseRecord& rec = *m.Rec;
  const CourseNumbers n = NumbersOf(rep, m);
  std::string line = CourseColumns(
      IntText(static_cast<int64_t>(m.Place + 1)), Glyphs(rec.Section.View()),
      CourseNumberText(rec.CourseNumber), Glyphs(rec.CourseName.View()), Glyphs(rec.Credits.View()),
      Glyphs(rec.Grade.View()), n.Graded ? Float48ToFixed(n.Points, 2) : "-",
      n.Graded ? Float48ToFixed(n.Quality, 2) : "-");
  if (!n.Words.empty()) {
    const std::string why = CountsNowhere(n.Verdict) ? "not counted: " + n.Words : n.Words;
    line += std::string(10, ' ') + WrapText(why, 12, Columns, 10) + "\n";
  }
  return line;
}

void WriteText(CommandIo& io, const Report& rep, bool classes, bool fine) {
  std::FILE* out = io.Out;
  const RulesReport& f = rep.Figures;
  PutRulesLine(io, rep.Rule);
  auto row = [&](const std::string& name, int64_t n, int64_t credits, int64_t skipped,
                 const std::string& gpa, const std::string& cumCredits, const std::string& cumGpa) {
    std::string line = PadRight(name, 12) + PadLeft(IntText(n), 8) + PadLeft(IntText(credits), 9) +
                       PadLeft(IntText(skipped), 13) + PadLeft(gpa, 6);
    if (!cumCredits.empty()) line += PadLeft(cumCredits, 13) + PadLeft(cumGpa, 9);
    Put(out, line + "\n");
  };
  Put(out, "SEMESTER     CLASSES  CREDITS  NOT COUNTED   GPA  CUM CREDITS  CUM GPA\n");
  for (const SemesterFigures& r : f.Rows) {
    row(Glyphs(r.Text), r.Classes, r.Own.Gpa.Credits, r.NotCounted, GpaText(r.Own.Gpa),
        IntText(r.Cumulative.Gpa.Credits), GpaText(r.Cumulative.Gpa));
    if (classes) {
      Put(out, CourseHeader());
      for (const CoursePlace& m : r.Members) Put(out, CourseLineText(rep, m));
      Put(out, "\n");
    }
  }
  row("TOTAL", f.Classes, f.Total.Gpa.Credits, f.NotCounted, GpaText(f.Total.Gpa), "", "");

  // Credits told apart: attempted, earned, in the GPA, and the quality points.
  auto credits = [&](const std::string& name, const CreditFigures& c, const std::string& cum) {
    Put(out, PadRight(name, 12) + PadLeft(IntText(c.Attempted), 10) +
                 PadLeft(IntText(c.Earned), 8) + PadLeft(IntText(c.Gpa.Credits), 13) +
                 PadLeft(Float48ToFixed(c.Gpa.Quality, 2), 16) +
                 (cum.empty() ? "" : PadLeft(cum, 12)) + "\n");
  };
  Put(out, "\nSEMESTER     ATTEMPTED  EARNED  GPA CREDITS  QUALITY POINTS  CUM EARNED\n");
  for (const SemesterFigures& r : f.Rows)
    credits(Glyphs(r.Text), r.Own, IntText(r.Cumulative.Earned));
  credits("TOTAL", f.Total, "");
  if (const std::string progress =
          ProgressText(rep.Rule, rep.EarnedInAll, rep.Filtered ? f.Total.Earned : -1);
      !progress.empty())
    Put(out, "\n" + WrapText(progress, 2, 80) + "\n");
  if (rep.Standing != nullptr) PutStandingText(io, *rep.Standing, f, rep.Marks);
  if (f.Rows.empty()) return;
  Put(out, std::string("\nGPA per semester on a scale of 0 to 4, ") +
               (fine ? "a full block" : "each #") + " a tenth of a grade point:\n");
  const char* edge = fine ? "│" : "|";
  for (const SemesterFigures& r : f.Rows)
    Put(out, PadRight(Glyphs(r.Text), 12) + edge + Bar(ShownHundredths(r.Own.Gpa), fine) + edge +
                 " " + PadLeft(GpaText(r.Own.Gpa), 4) + "  cumulative " +
                 GpaText(r.Cumulative.Gpa) + "\n");
}

// One table: a row per semester (and per class with --classes) and the total row. A class
// row carries the export's seven fields under the export's names (credits as stored), and
// its own figures in the totals' columns. Under rules other than the default a rules
// column names them, and with a need the credits needed and those left through each row.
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
                                 "cumulative_gpa_text",
                                 "replaced",
                                 "attempted",
                                 "earned",
                                 "cumulative_attempted",
                                 "cumulative_earned",
                                 "quality_points_text",
                                 "cumulative_quality_points_text"};
constexpr size_t CsvGpaColumns = 12;   // the columns up to cumulative_gpa_text
constexpr size_t CsvQualityText = 17;  // quality_points_text, then the cumulative one
// With [standing]: each semester's marks and why (empty for a rule not set); on the total
// row, probation after the last semester and the honours band reached.
const char* const CsvStandingHeader[] = {"deans_list", "deans_list_why", "probation",
                                         "probation_why", "honours"};
const char* const CsvCourseHeader[] = {
    "place",        "section", "course_number",    "teacher",  "grade",
    "course_name",  "counted", "counted_credits",  "replaced", "earned_credits",
    "grade_points", "reason",  "grade_points_text"};

std::string CsvGpa(const GpaTotals& t) {
  Float48 average;
  return AverageOf(t, average) ? Float48ToShortest(average) : "";
}

void WriteCsv(CommandIo& io, const Report& rep, bool classes, bool excel) {
  const RulesReport& fig = rep.Figures;
  const std::string rules = Glyphs(RulesText(rep.Rule));
  const bool need = rep.Rule.Need >= 0;
  const CsvStyle style{true, excel};
  auto line = [&](const std::vector<std::string>& fields) {
    std::vector<std::string_view> views(fields.begin(), fields.end());
    std::string text;
    CsvAppendRow(text, views.data(), views.size(), style);
    Put(io.Out, text);
  };
  std::vector<std::string> header(std::begin(CsvHeader), std::end(CsvHeader));
  if (!rules.empty()) header.push_back("rules");
  if (need) header.insert(header.end(), {"need", "left"});
  const size_t standingAt = header.size();
  if (rep.Standing != nullptr)
    header.insert(header.end(), std::begin(CsvStandingHeader), std::end(CsvStandingHeader));
  const size_t totalsWidth = header.size();
  if (classes) header.insert(header.end(), std::begin(CsvCourseHeader), std::end(CsvCourseHeader));
  if (excel) Put(io.Out, CsvByteOrderMark);
  line(header);
  const size_t width = header.size();
  // The rules and progress columns of a row; Earned: the credits earned through it on the
  // whole record.
  auto tail = [&](std::vector<std::string>& f, int64_t earned) {
    f.resize(std::size(CsvHeader));
    if (!rules.empty()) f.push_back(rules);
    if (need) f.insert(f.end(), {IntText(rep.Rule.Need), IntText(CreditsLeft(rep.Rule, earned))});
  };
  // The standing columns of a semester's row (Semester) or of the total row (nullptr).
  auto standing = [&](std::vector<std::string>& f, const SemesterStanding* semester) {
    if (rep.Standing == nullptr) return;
    const StandingRules& s = *rep.Standing;
    f.resize(totalsWidth);
    auto yes = [](bool b) { return std::string(b ? "yes" : "no"); };
    if (semester != nullptr) {
      if (s.DeansList) {
        f[standingAt] = yes(semester->DeansList);
        f[standingAt + 1] = Glyphs(semester->DeansWhy);
      }
      if (s.Probation) {
        f[standingAt + 2] = yes(semester->Probation);
        f[standingAt + 3] = Glyphs(semester->ProbationWhy);
      }
      return;
    }
    if (s.Probation) f[standingAt + 2] = yes(rep.Marks.OnProbation);
    if (rep.Marks.Honours >= 0)
      f[standingAt + 4] = Glyphs(s.Honours[static_cast<size_t>(rep.Marks.Honours)].Name);
  };
  auto totalsRow = [&](const char* kind, const std::string& name, int64_t n, int64_t skipped,
                       int64_t replaced, const CreditFigures& own, const CreditFigures* cum,
                       int64_t earned, const SemesterStanding* semester) {
    std::vector<std::string> f = {kind,
                                  name,
                                  IntText(n),
                                  IntText(own.Gpa.Credits),
                                  IntText(skipped),
                                  Float48ToShortest(own.Gpa.Quality),
                                  CsvGpa(own.Gpa),
                                  GpaText(own.Gpa)};
    if (cum != nullptr)
      f.insert(f.end(), {IntText(cum->Gpa.Credits), Float48ToShortest(cum->Gpa.Quality),
                         CsvGpa(cum->Gpa), GpaText(cum->Gpa)});
    f.resize(CsvGpaColumns);
    f.insert(f.end(), {IntText(replaced), IntText(own.Attempted), IntText(own.Earned)});
    if (cum != nullptr) f.insert(f.end(), {IntText(cum->Attempted), IntText(cum->Earned)});
    f.resize(std::size(CsvHeader));
    f[CsvQualityText] = Float48ToFixed(own.Gpa.Quality, 2);
    if (cum != nullptr) f[CsvQualityText + 1] = Float48ToFixed(cum->Gpa.Quality, 2);
    tail(f, earned);
    standing(f, semester);
    f.resize(width);
    line(f);
  };
  for (const SemesterFigures& r : fig.Rows) {
    std::string name = Glyphs(r.Text);
    const SemesterStanding* marks =
        rep.Standing != nullptr ? &rep.Marks.Semesters[static_cast<size_t>(&r - fig.Rows.data())]
                                : nullptr;
    totalsRow("semester", name, r.Classes, r.NotCounted, r.Replaced, r.Own, &r.Cumulative,
              EarnedThrough(rep, r), marks);
    if (!classes) continue;
    for (const CoursePlace& m : r.Members) {
      const CourseRecord& rec = *m.Rec;
      const CourseNumbers n = NumbersOf(rep, m);
      const CourseVerdict& v = n.Verdict;
      std::vector<std::string> f(std::size(CsvHeader));
      f[0] = "class";
      f[1] = name;
      f[2] = "1";
      f[3] = Glyphs(rec.Credits.View());
      f[4] = v.InGpa ? "0" : "1";
      f[5] = v.InGpa ? Float48ToShortest(n.Quality) : "";
      f[12] = v.Replaced ? "1" : "0";
      f[CsvQualityText] = v.InGpa ? Float48ToFixed(n.Quality, 2) : "";
      tail(f, 0);
      f.resize(totalsWidth);
      f.insert(f.end(),
               {IntText(static_cast<int64_t>(m.Place + 1)), Glyphs(rec.Section.View()),
                Float48ToShortest(rec.CourseNumber), Glyphs(rec.Teacher.View()),
                Glyphs(rec.Grade.View()), Glyphs(rec.CourseName.View()), v.InGpa ? "yes" : "no",
                IntText(v.Credits), v.Replaced ? "yes" : "no", IntText(v.Earns ? v.Credits : 0),
                n.Graded ? Float48ToShortest(n.Points) : "", n.Words,
                n.Graded ? Float48ToFixed(n.Points, 2) : ""});
      line(f);
    }
  }
  totalsRow("total", "", fig.Classes, fig.NotCounted, fig.Replaced, fig.Total, nullptr,
            rep.EarnedInAll, nullptr);
}

// A class as report's JSON gives it: the export's seven fields, then its figures.
std::string CourseJson(const Report& rep, const CoursePlace& m) {
  const CourseNumbers n = NumbersOf(rep, m);
  const CourseVerdict& v = n.Verdict;
  JsonObject k;
  k.Int("place", static_cast<int64_t>(m.Place + 1));
  AddCourseFields(k, *m.Rec);
  k.Bool("counted", v.InGpa).Int("counted_credits", v.Credits);
  k.Bool("replaced", v.Replaced).Int("earned_credits", v.Earns ? v.Credits : 0);
  if (n.Graded) {
    k.Number("grade_points", n.Points).Number("quality_points", n.Quality);
    k.String("grade_points_text", Float48ToFixed(n.Points, 2));
    k.String("quality_points_text", Float48ToFixed(n.Quality, 2));
  } else {
    k.Null("grade_points").Null("quality_points");
    k.Null("grade_points_text").Null("quality_points_text");
  }
  if (n.Words.empty())
    k.Null("reason");
  else
    k.String("reason", n.Words);
  return k.Close();
}

void WriteJson(CommandIo& io, const Report& rep, bool classes) {
  const RulesReport& fig = rep.Figures;
  std::string head = "{\n  \"file\": " + JsonString(FileName()) + ",\n";
  if (const std::string rules = RulesJson(rep.Rule); !rules.empty())
    head += "  \"rules\": " + rules + ",\n";
  head += std::string("  \"order\": \"") + (fig.TimeOrdered ? "time" : "list") + "\",\n";
  if (rep.Rule.Repeats != RepeatRule::All)
    head += std::string("  \"repeats_order\": \"") + (fig.RepeatsInListOrder ? "list" : "time") +
            "\",\n";
  Put(io.Out, head + "  \"semesters\": [");
  JsonArray semesters{io.Out};
  for (const SemesterFigures& r : fig.Rows) {
    JsonObject j;
    j.String("semester", Glyphs(r.Text))
        .Int("class_count", r.Classes)
        .Int("not_counted", r.NotCounted)
        .Int("replaced", r.Replaced);
    AddCreditFigures(j, r.Own);
    AddCreditFigures(j, r.Cumulative, "cumulative_");
    if (rep.Standing != nullptr)
      j.Raw("standing",
            SemesterStandingJson(*rep.Standing,
                                 rep.Marks.Semesters[static_cast<size_t>(&r - fig.Rows.data())]));
    if (!classes) {
      semesters.Element(j.Close());
      continue;
    }
    // A semester's classes are few beside the list; each is still one element.
    semesters.Separate();
    Put(io.Out, j.Text + ",\"classes\":[");
    JsonArray list{io.Out, "\n      "};
    for (const CoursePlace& m : r.Members) list.Element(CourseJson(rep, m));
    list.Close("\n    ");
    Put(io.Out, "}");
  }
  semesters.Close();
  JsonObject total;
  total.Int("class_count", fig.Classes).Int("not_counted", fig.NotCounted);
  total.Int("replaced", fig.Replaced);
  AddCreditFigures(total, fig.Total);
  if (rep.Standing != nullptr)
    total.Bool("on_probation", rep.Marks.OnProbation)
        .Raw("honours", HonoursJson(*rep.Standing, rep.Marks));
  std::string tailText = ",\n  \"total\": " + total.Close();
  if (const std::string progress =
          ProgressJson(rep.Rule, rep.EarnedInAll, rep.Filtered ? fig.Total.Earned : -1);
      !progress.empty())
    tailText += ",\n  \"progress\": " + progress;
  Put(io.Out, tailText + "\n}\n");
}

// The picture of the record, as the page shows it too.
int WriteSvg(CommandIo& io, const Report& rep, const CommandArgs& Args) {
  const std::string svg = ChartSvg(RecordChart(rep.Rule, rep.Figures, Args.Student));
  const std::optional<std::string>& output = Args.Report.Output;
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
  const bool classes = Args.Report.Classes || Args.Form == OutputForm::Html;
  Report rep{Args.Rule, {}, nullptr, {}, false, 0, {}};
  // A lowest grade for the dean's list is judged on each semester's classes.
  const bool standing = Args.Degree.HasStanding;
  const bool keep = classes || (standing && !Args.Degree.Standing.DeansLowest.empty());
  // A picture or a page that filters empty still says so in itself ("No class matches
  // --section CSS"), besides the line and the status every form gives then.
  const bool drawn = Args.Form == OutputForm::Svg || Args.Form == OutputForm::Html;
  if (!EvaluateForCommand(Args.Rule, {nullptr, keep}, Io, rep.Figures, false, drawn))
    return ExitData;
  const bool pickedNothing = drawn && FiltersPickNothing(Args.Rule, rep.Figures);
  rep.EarnedInAll = rep.Figures.Total.Earned;
  RulesReport all;
  if (Args.Rule.Need >= 0 && WithoutFilters(Args.Rule, {}, all)) {
    rep.Filtered = true;
    rep.EarnedInAll = all.Total.Earned;
    for (const SemesterFigures& r : all.Rows) rep.EarnedThrough[r.Text] = r.Cumulative.Earned;
  }
  if (standing) {
    rep.Standing = &Args.Degree.Standing;
    rep.Marks = EvaluateStanding(Args.Degree.Standing, Args.Rule, rep.Figures);
  }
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
    case OutputForm::Html: {
      const int status =
          Args.Form == OutputForm::Svg
              ? WriteSvg(Io, rep, Args)
              : WritePage(Io, Args, rep.Figures, rep.Standing != nullptr ? &rep.Marks : nullptr);
      if (status != ExitOk || !pickedNothing) return status;
      return SayFiltersPickNothing(Io, Args.Rule, "; the picture says so");
    }
  }
  return ExitOk;
}
