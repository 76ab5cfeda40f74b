// grades report: one row per semester, in time order where every semester reads as a term
// and a year (else as the semesters first appear), with each semester's figures and the
// cumulative figures through it, then the total: under the default rules the G screen's.
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "cli/grade_words.h"
#include "cli/json_out.h"
#include "cli/output_file.h"
#include "cli/record_read.h"
#include "cli/rules_words.h"
#include "cli/svg_chart.h"
#include "cli/text_form.h"
#include "domain/course_list.h"
#include "domain/float48_text.h"
#include "domain/grading.h"
#include "domain/rules.h"

namespace {

struct Report {
  const Rules& Rule;
  RulesReport Figures;
};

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

// A class's points and quality points under the rules' scale ("-" for none).
struct ClassNumbers {
  CourseVerdict Verdict;
  bool Graded;
  Float48 Points, Quality;
  std::string Words;
};

ClassNumbers NumbersOf(const Report& rep, const CoursePlace& m) {
  ClassNumbers n{};
  n.Verdict = VerdictOf(rep.Rule, rep.Figures, *m.Rec, m.Place, true);
  n.Graded = n.Verdict.Kind == GradeKind::Graded;
  if (n.Graded) {
    n.Points = rep.Rule.Scale.Graded[static_cast<size_t>(n.Verdict.GradeIndex)].Points;
    n.Quality = Float48Mul(Float48FromInt(n.Verdict.Credits), n.Points);
  }
  n.Words = VerdictWords(rep.Rule, n.Verdict, *m.Rec);
  return n;
}

std::string ClassLineText(const Report& rep, const CoursePlace& m) {
  const CourseRecord& rec = *m.Rec;
  const ClassNumbers n = NumbersOf(rep, m);
  const std::string points = n.Graded ? Float48ToFixed(n.Points, 2) : "-";
  const std::string quality = n.Graded ? Float48ToFixed(n.Quality, 2) : "-";
  std::string line = "  " + PadLeft(IntText(static_cast<int64_t>(m.Place + 1)), 6) + "  " +
                     PadRight(Glyphs(rec.Section.View()), 4) + " " +
                     PadLeft(CourseNumberText(rec.CourseNumber), 7) + "  " +
                     PadRight(Glyphs(rec.CourseName.View()), 40) + " " +
                     PadRight(Glyphs(rec.Credits.View()), 2) + " " +
                     PadRight(Glyphs(rec.Grade.View()), 2) + " " + PadLeft(points, 5) + " " +
                     PadLeft(quality, 6);
  if (CountsNowhere(n.Verdict))
    line += "  not counted: " + n.Words;
  else if (!n.Words.empty())
    line += "  " + n.Words;
  return line + "\n";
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
      for (const CoursePlace& m : r.Members) Put(out, ClassLineText(rep, m));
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
  if (const std::string progress = ProgressText(rep.Rule, f.Total.Earned); !progress.empty())
    Put(out, "\n" + progress + "\n");
  if (f.Rows.empty()) return;
  Put(out, std::string("\nGPA per semester on a scale of 0 to 4, ") +
               (fine ? "a full block" : "each #") + " a tenth of a grade point:\n");
  const char* edge = fine ? "│" : "|";
  for (const SemesterFigures& r : f.Rows)
    Put(out, PadRight(Glyphs(r.Text), 12) + edge + Bar(ShownHundredths(r.Own.Gpa), fine) + edge +
                 " " + PadLeft(GpaText(r.Own.Gpa), 4) + "  cumulative " +
                 GpaText(r.Cumulative.Gpa) + "\n");
}

const char* const CsvHeader[] = {"kind",
                                 "semester",
                                 "classes",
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
                                 "cumulative_earned"};
const char* const CsvClassHeader[] = {"place",        "section",        "number",       "name",
                                      "credits_text", "grade",          "grade_points", "counted",
                                      "replaced",     "earned_credits", "reason"};

std::string CsvGpa(const GpaTotals& t) {
  Float48 average;
  return AverageOf(t, average) ? DoubleText(average) : "";
}

void WriteCsv(CommandIo& io, const Report& rep, bool classes) {
  const RulesReport& fig = rep.Figures;
  const std::string rules = Glyphs(RulesText(rep.Rule));
  const bool need = rep.Rule.Need >= 0;
  std::vector<std::string> header(std::begin(CsvHeader), std::end(CsvHeader));
  if (!rules.empty()) header.push_back("rules");
  if (need) header.insert(header.end(), {"need", "left"});
  const size_t totalsWidth = header.size();
  if (classes) header.insert(header.end(), std::begin(CsvClassHeader), std::end(CsvClassHeader));
  Put(io.Out, CsvLine(header));
  const size_t width = header.size();
  // The rules and progress columns of a row; Earned: the credits earned through it.
  auto tail = [&](std::vector<std::string>& f, int64_t earned) {
    f.resize(std::size(CsvHeader));
    if (!rules.empty()) f.push_back(rules);
    if (need) f.insert(f.end(), {IntText(rep.Rule.Need), IntText(CreditsLeft(rep.Rule, earned))});
  };
  auto totalsRow = [&](const char* kind, const std::string& name, int64_t n, int64_t skipped,
                       int64_t replaced, const CreditFigures& own, const CreditFigures* cum) {
    std::vector<std::string> f = {kind,
                                  name,
                                  IntText(n),
                                  IntText(own.Gpa.Credits),
                                  IntText(skipped),
                                  DoubleText(own.Gpa.Quality),
                                  CsvGpa(own.Gpa),
                                  GpaText(own.Gpa)};
    if (cum != nullptr)
      f.insert(f.end(), {IntText(cum->Gpa.Credits), DoubleText(cum->Gpa.Quality), CsvGpa(cum->Gpa),
                         GpaText(cum->Gpa)});
    f.resize(12);
    f.insert(f.end(), {IntText(replaced), IntText(own.Attempted), IntText(own.Earned)});
    if (cum != nullptr) f.insert(f.end(), {IntText(cum->Attempted), IntText(cum->Earned)});
    tail(f, cum != nullptr ? cum->Earned : own.Earned);
    f.resize(width);
    Put(io.Out, CsvLine(f));
  };
  for (const SemesterFigures& r : fig.Rows) {
    std::string name = Glyphs(r.Text);
    totalsRow("semester", name, r.Classes, r.NotCounted, r.Replaced, r.Own, &r.Cumulative);
    if (!classes) continue;
    for (const CoursePlace& m : r.Members) {
      const CourseRecord& rec = *m.Rec;
      const ClassNumbers n = NumbersOf(rep, m);
      const CourseVerdict& v = n.Verdict;
      std::vector<std::string> f(std::size(CsvHeader));
      f[0] = "class";
      f[1] = name;
      f[3] = IntText(v.Credits);
      f[4] = v.InGpa ? "0" : "1";
      f[5] = v.InGpa ? DoubleText(n.Quality) : "";
      f[12] = v.Replaced ? "1" : "0";
      tail(f, 0);
      f.resize(totalsWidth);
      f.insert(f.end(), {IntText(static_cast<int64_t>(m.Place + 1)), Glyphs(rec.Section.View()),
                         CourseNumberText(rec.CourseNumber), Glyphs(rec.CourseName.View()),
                         Glyphs(rec.Credits.View()), Glyphs(rec.Grade.View()),
                         n.Graded ? DoubleText(n.Points) : "", v.InGpa ? "yes" : "no",
                         v.Replaced ? "yes" : "no", IntText(v.Earns ? v.Credits : 0), n.Words});
      Put(io.Out, CsvLine(f));
    }
  }
  totalsRow("total", "", fig.Classes, fig.NotCounted, fig.Replaced, fig.Total, nullptr);
}

Json TotalsJson(const CreditFigures& t, const char* prefix) {
  std::string p(prefix);
  Json j;
  j[p + "credits"] = t.Gpa.Credits;
  j[p + "quality_points"] = Float48ToDouble(t.Gpa.Quality);
  j[p + "gpa"] = GpaNumber(t.Gpa);
  j[p + "gpa_text"] = GpaText(t.Gpa);
  j[p + "attempted"] = t.Attempted;
  j[p + "earned"] = t.Earned;
  return j;
}

void WriteJson(CommandIo& io, const Report& rep, bool classes) {
  const RulesReport& fig = rep.Figures;
  std::string head = "{\n  \"file\": " + JsonDump(FileName()) + ",\n";
  if (const Json rules = RulesJson(rep.Rule); !rules.is_null())
    head += "  \"rules\": " + JsonDump(rules) + ",\n";
  head += std::string("  \"order\": \"") + (fig.TimeOrdered ? "time" : "list") + "\",\n";
  Put(io.Out, head + "  \"semesters\": [");
  JsonArray semesters{io.Out};
  for (const SemesterFigures& r : fig.Rows) {
    Json j;
    j["semester"] = Glyphs(r.Text);
    j["classes"] = r.Classes;
    j["not_counted"] = r.NotCounted;
    j["replaced"] = r.Replaced;
    j.update(TotalsJson(r.Own, ""));
    j.update(TotalsJson(r.Cumulative, "cumulative_"));
    if (classes) {
      // A semester's classes are few beside the list; each is still one element.
      std::string members = JsonDump(j);
      members.pop_back();  // the closing brace: the classes go in before it
      semesters.Separate();
      Put(io.Out, members + ",\"class_list\":[");
      bool first = true;
      for (const CoursePlace& m : r.Members) {
        const CourseRecord& rec = *m.Rec;
        const ClassNumbers n = NumbersOf(rep, m);
        const CourseVerdict& v = n.Verdict;
        Json k;
        k["place"] = m.Place + 1;
        k["section"] = Glyphs(rec.Section.View());
        k["number"] = CourseNumberText(rec.CourseNumber);
        k["name"] = Glyphs(rec.CourseName.View());
        k["credits_text"] = Glyphs(rec.Credits.View());
        k["credits"] = v.Credits;
        k["grade"] = Glyphs(rec.Grade.View());
        k["counted"] = v.InGpa;
        k["replaced"] = v.Replaced;
        k["earned_credits"] = v.Earns ? v.Credits : 0;
        if (n.Graded) {
          k["grade_points"] = Float48ToDouble(n.Points);
          k["quality_points"] = Float48ToDouble(n.Quality);
        } else {
          k["grade_points"] = nullptr;
          k["quality_points"] = nullptr;
        }
        k["reason"] = n.Words.empty() ? Json(nullptr) : Json(n.Words);
        Put(io.Out, (first ? "\n      " : ",\n      ") + JsonDump(k));
        first = false;
      }
      Put(io.Out, first ? "]}" : "\n    ]}");
      continue;
    }
    semesters.Element(j);
  }
  semesters.Close();
  Json total;
  total["classes"] = fig.Classes;
  total["not_counted"] = fig.NotCounted;
  total["replaced"] = fig.Replaced;
  total.update(TotalsJson(fig.Total, ""));
  std::string tailText = ",\n  \"total\": " + JsonDump(total);
  if (const Json progress = ProgressJson(rep.Rule, fig.Total.Earned); !progress.is_null())
    tailText += ",\n  \"progress\": " + JsonDump(progress);
  Put(io.Out, tailText + "\n}\n");
}

// The picture: each semester's shown GPA and counted credits, the cumulative GPA, and the
// grade scale's points on its axis.
int WriteSvg(CommandIo& io, const Report& rep, const std::optional<std::string>& output) {
  Chart chart;
  chart.Title = "GPA per semester: " + FileName();
  if (const std::string rules = RulesText(rep.Rule); !rules.empty())
    chart.Title += " (rules: " + Glyphs(rules) + ")";
  for (const ScaleGradePoints& g : rep.Rule.Scale.Graded) {
    int64_t points = 0;
    for (char c : Float48ToFixed(g.Points, 2))
      if (c >= '0' && c <= '9') points = points * 10 + (c - '0');
    chart.Scale.push_back({Glyphs(g.Grade), points});
  }
  for (const SemesterFigures& r : rep.Figures.Rows)
    chart.Semesters.push_back({Glyphs(r.Text), ShownHundredths(r.Own.Gpa), r.Own.Gpa.Credits,
                               ShownHundredths(r.Cumulative.Gpa)});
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
  Report rep{Args.Rule, {}};
  if (!EvaluateForCommand(Args.Rule, {nullptr, classes}, Io, rep.Figures)) return ExitData;
  switch (Args.Form.value_or(OutputForm::Text)) {
    case OutputForm::Text:
      WriteText(Io, rep, classes, Io.Utf8Locale && !Args.Report.Ascii);
      break;
    case OutputForm::Csv:
      WriteCsv(Io, rep, classes);
      break;
    case OutputForm::Json:
      WriteJson(Io, rep, classes);
      break;
    case OutputForm::Svg:
      return WriteSvg(Io, rep, Args.Report.Output);
  }
  return ExitOk;
}
