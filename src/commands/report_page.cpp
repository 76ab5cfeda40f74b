// report --format html: an unofficial transcript a student can attach to an e-mail or print.
// One self-contained page (styles inline; no script, no image file, no font to fetch) that
// prints on Letter and on A4 alike: the page size is left to the printer, no table row is
// cut, a table's head repeats on every page, and no heading is left at a page's foot.
#include "commands/report_page.h"

#include <cstdlib>
#include <ctime>
#include <string_view>

#include "cli/output_file.h"
#include "cli/rules_words.h"
#include "cli/standing_words.h"
#include "codec/grade_words.h"
#include "codec/markup_text.h"
#include "codec/text_codec.h"
#include "codec/text_form.h"
#include "commands/audit.h"
#include "domain/class_query.h"
#include "domain/course_list.h"
#include "domain/float48_text.h"
#include "interchange/course_key.h"

// Works out one class's figures from its verdict under the rules. GradeIndex is read only when the
// verdict is Graded, as it indexes Scale.Graded; for other kinds Points and Quality keep what the
// empty initialiser gave them. Quality is credits times points, so 3 credits at 4.00 points give
// 12.00. The words are made for each kind of verdict, graded or not.
CourseNumbers NumbersOf(const Rules& Rule, const RulesReport& Figures, const CoursePlace& m) {
  CourseNumbers n{};
  n.Verdict = VerdictOf(Rule, Figures, *m.Rec, m.Place, true);
  n.Graded = n.Verdict.Kind == GradeKind::Graded;
  if (n.Graded) {
    n.Points = Rule.Scale.Graded[static_cast<size_t>(n.Verdict.GradeIndex)].Points;
    n.Quality = Float48Mul(Float48FromInt(n.Verdict.Credits), n.Points);
  }
  n.Words = VerdictWords(Rule, n.Verdict, *m.Rec);
  return n;
}

namespace {

// Points in hundredths, from their shown text.
int64_t PointsHundredths(const Float48& Points) {
  // Reading the digits of the two-decimal text, and not scaling the number itself, gives the chart
  // the same rounding as the printed scale: "3.70" is read as 3, 37, 370, with the dot skipped.
  int64_t points = 0;
  for (char c : Float48ToFixed(Points, 2))
    if (c >= '0' && c <= '9') points = points * 10 + (c - '0');
  return points;
}

// Serves as the first sentence of the chart's subtitle. It ends without a full stop, because
// RecordChart adds one before the rules.
std::string TotalsWords(const RulesReport& Figures) {
  const CreditFigures& t = Figures.Total;
  return IntText(t.Earned) + " credits earned, " + IntText(t.Gpa.Credits) +
         " in the GPA, cumulative GPA " + GpaText(t.Gpa);
}

}  // namespace

// Turns the report's figures into the data a chart is drawn from; ChartSection uses it for the
// page. Grade names and semester texts go through Glyphs because they are kept as stored bytes,
// while GPAs and scale points are handed over as whole hundredths. Semesters keep the order of
// Figures.Rows.
Chart RecordChart(const Rules& Rule, const RulesReport& Figures, const StudentInfo& Student) {
  Chart chart;
  chart.Title =
      Student.Name.empty() ? std::string("GPA per semester") : Student.Name + ": GPA per semester";
  chart.Subtitle = TotalsWords(Figures) + ". Rules: " + RulesWords(Rule) + ".";
  for (const ScaleGradePoints& g : Rule.Scale.Graded)
    chart.Scale.push_back({Glyphs(g.Grade), PointsHundredths(g.Points)});
  for (const SemesterFigures& r : Figures.Rows)
    chart.Semesters.push_back({Glyphs(r.Text), ShownHundredths(r.Own.Gpa), r.Own.Earned,
                               ShownHundredths(r.Cumulative.Gpa)});
  // Set whenever a filter is in force and the course list holds classes, without a look at
  // Figures.Rows. It is therefore no sign by itself that the chart is empty. With an empty course
  // list the filter is not to blame, so the text stays unset.
  if (const std::string filter = FilterOptions(Rule); !filter.empty() && !CourseListEmpty())
    chart.Nothing = "No class matches " + filter + ": there is nothing to draw.";
  return chart;
}

namespace {

// Black on white and dark greys only, every pair above 7:1; the table heads' tint too.
constexpr const char* Style = R"(
:root { color: #1a1a1a; background: #ffffff; }
body { font: 11pt/1.4 "DejaVu Sans", "Liberation Sans", Arial, sans-serif; max-width: 62rem;
  margin: 1.5rem auto; padding: 0 1rem; }
h1 { font-size: 1.6rem; margin: 0 0 .5rem; }
h2 { font-size: 1.25rem; margin: 1.5rem 0 .5rem; border-bottom: 1px solid #767676; }
h3 { font-size: 1.05rem; margin: 1rem 0 .3rem; }
h2, h3 { break-after: avoid; page-break-after: avoid; }
dl.facts { display: grid; grid-template-columns: max-content 1fr; gap: .1rem 1rem; margin: 0; }
dl.facts dt { font-weight: bold; }
dl.facts dd { margin: 0; }
table { border-collapse: collapse; width: 100%; margin: .25rem 0 .5rem; font-size: .92em; }
caption { text-align: left; font-weight: bold; padding: .2rem 0; }
th, td { border: 1px solid #8c8c8c; padding: .15rem .35rem; text-align: left;
  vertical-align: top; overflow-wrap: break-word; }
table.facts { width: auto; min-width: 50%; }
.w { overflow-wrap: anywhere; min-width: 5em; }
thead th { background: #e6ecf5; }
th[scope=row] { font-weight: normal; }
.n, .r { text-align: right; }
.n { white-space: nowrap; }
.s { white-space: nowrap; }
thead { display: table-header-group; }
tr, .keep { break-inside: avoid; page-break-inside: avoid; }
p.totals { margin: 0 0 .8rem; }
figure { margin: .5rem 0; }
figure svg { display: block; max-width: 100%; height: auto; }
footer { margin-top: 2rem; color: #4d4d4d; font-size: .9em; }
@page { margin: 14mm 12mm; }
@media print { body { max-width: none; margin: 0; padding: 0; font-size: 9.5pt; } }
)";

// The page as it is made, handed to Sink a piece at a time: never held whole.
struct Page {
  // Flush passes Context back to Sink untouched with each piece; what it points to is the caller's
  // business and must stay valid until the last Flush.
  ByteSink Sink;
  void* Context;
  std::string Html;
  std::string Scratch;  // a stored text's glyphs on their way in, kept to spare allocations
  // A threshold and not a limit: Html may grow past it between two calls of Breathe, and the whole
  // of it then goes out in one call of Sink.
  static constexpr size_t Piece = 32768;
  // Must be called once more after the last markup. Page has no destructor that does it, so what
  // is still in Html would otherwise be lost.
  void Flush() {
    Sink(Html.data(), Html.size(), Context);
    Html.clear();
  }
  // Called after table rows and between sections, so that the buffer stays near Piece in size
  // however many classes the page lists.
  void Breathe() {
    if (Html.size() >= Piece) Flush();
  }
  // Markup, as it stands.
  Page& operator<<(std::string_view Markup) {
    // Nothing is escaped here, so only fixed markup, numbers, the date and finished SVG may come
    // this way. Names and other free text go through Text, Element or Stored.
    Html += Markup;
    return *this;
  }
  // Text, escaped.
  Page& Text(std::string_view Utf8) {
    AppendMarkupText(Html, Utf8);
    return *this;
  }
  // Open and Close are written as they stand and only the middle is escaped, so a caller may put
  // attributes in Open but must never build it from a student's or a class's text.
  Page& Element(const char* Open, std::string_view Utf8, const char* Close) {
    Html += Open;
    AppendMarkupText(Html, Utf8);
    Html += Close;
    return *this;
  }
  // Stored bytes (code page 437) as their glyphs, escaped.
  Page& Stored(const char* Open, std::string_view Bytes, const char* Close) {
    // Scratch is emptied before Bytes is read, so Bytes must not be a view into Scratch.
    // Converting comes before escaping, since the escaping in Element works on UTF-8.
    Scratch.clear();
    AppendGlyphsUtf8(Scratch, Bytes);
    return Element(Open, Scratch, Close);
  }
};

// The texts of a graded class's points and quality points, made once for each grade of
// the scale and each digit of credits: a page shows the same few again and again.
struct PointTexts {
  std::vector<std::string> Points;
  std::vector<std::string> Quality;  // [grade * 10 + credits]
  // Fills both lists in the order of Scale.Graded, so a verdict's GradeIndex finds its texts
  // directly. Each grade takes ten places in Quality: grade index 2 with 3 credits is at 2 * 10 +
  // 3 = 23. Credits outside 0 to 9 have no place here, and ClassRow checks for that before it
  // looks.
  explicit PointTexts(const GradingScale& Scale) {
    for (const ScaleGradePoints& g : Scale.Graded) {
      Points.push_back(Float48ToFixed(g.Points, 2));
      for (int64_t c = 0; c < 10; ++c)
        Quality.push_back(Float48ToFixed(Float48Mul(Float48FromInt(c), g.Points), 2));
    }
  }
};

// The date the page was made: SOURCE_DATE_EPOCH (in UTC) when set, for a page that a build
// or a test must make the same twice; else today where the student is.
std::string PageDate() {
  // The clock's time is the default, and it is replaced only by a usable SOURCE_DATE_EPOCH.
  std::time_t when = std::time(nullptr);
  std::tm parts{};
  const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
  char* end = nullptr;
  const long long fixed = epoch != nullptr ? std::strtoll(epoch, &end, 10) : -1;
  // The null test must come first, as end is set only when strtoll ran. An empty value, one with
  // anything after the number, such as "12x", and a negative one are all passed over in favour of
  // today's local date.
  if (epoch != nullptr && *epoch != '\0' && *end == '\0' && fixed >= 0) {
    when = static_cast<std::time_t>(fixed);
    gmtime_r(&when, &parts);
  } else {
    localtime_r(&when, &parts);
  }
  // A date such as 2001-02-03 takes ten characters and the closing zero, so 16 is enough. The
  // result is copied into the returned string before this array goes away.
  char text[16];
  return std::strftime(text, sizeof text, "%Y-%m-%d", &parts) == 0 ? "" : text;
}

// Puts the scale on one line, for instance "A 4.00, B 3.00; pass P; neutral W". The graded part is
// separated by commas, and each further list opens with a semicolon and its name.
std::string ScaleWords(const GradingScale& Scale) {
  std::string out;
  for (const ScaleGradePoints& g : Scale.Graded)
    out += (out.empty() ? "" : ", ") + Glyphs(g.Grade) + " " + Float48ToFixed(g.Points, 2);
  auto list = [&](const char* what, const std::vector<std::string>& grades) {
    // A scale without pass or neutral grades gets no dangling "; pass" or "; neutral".
    if (grades.empty()) return;
    out += std::string("; ") + what;
    for (size_t i = 0; i < grades.size(); ++i) out += (i == 0 ? " " : ", ") + Glyphs(grades[i]);
  };
  list("pass", Scale.Pass);
  list("neutral", Scale.Neutral);
  return out;
}

// Writes one name and value pair of the facts list, or nothing at all when the value is empty, so
// a student who gave no school has no blank line. Name is written unescaped and must be fixed
// text.
void Fact(Page& p, const char* Name, std::string_view Utf8) {
  if (Utf8.empty()) return;
  p << "<dt>" << Name << "</dt>";
  p.Element("<dd>", Utf8, "</dd>\n");
}

// Opens the page with its title and the facts about the student. Without a name the title drops
// its colon and Fact drops the Student line. Date comes from outside, so that the header and the
// footer of one page cannot differ; it is written unescaped, being only digits and hyphens.
void Heading(Page& p, const CommandArgs& Args, const std::string& Date) {
  const StudentInfo& s = Args.Student;
  p << "<header>\n";
  p.Element("<h1>", s.Name.empty() ? "Unofficial transcript" : "Unofficial transcript: " + s.Name,
            "</h1>\n");
  p << "<dl class=\"facts\">\n";
  Fact(p, "Student", s.Name);
  Fact(p, "School", s.School);
  Fact(p, "Programme", s.Programme);
  p << "<dt>Date</dt><dd><time datetime=\"" << Date << "\">" << Date << "</time></dd>\n";
  Fact(p, "Rules", RulesWords(Args.Rule));
  Fact(p, "Grade scale", ScaleWords(Args.Rule.Scale));
  p << "</dl>\n</header>\n";
}

// Value is escaped, while Name and Class are not. The default class "n" aligns right and never
// wraps, which suits numbers; sentences are passed with "w", which lets them break anywhere in a
// narrow column.
void Row(Page& p, const char* Name, std::string_view Value, const char* Class = "n") {
  p << "<tr><th scope=\"row\">" << Name << "</th><td class=\"" << Class << "\">";
  p.Text(Value) << "</td></tr>\n";
}

// Writes the totals as a table, then the progress sentence when there is one. The totals are those
// of the picked classes, while the rows on needed and left credits rest on everything earned.
// Marks may be null, and the standing rows are then left out; otherwise each appears only if the
// standing rules ask for it.
void Summary(Page& p, const CommandArgs& Args, const RulesReport& f, const StandingReport* Marks) {
  p << "<section id=\"summary\" class=\"keep\">\n<h2>Summary</h2>\n"
       "<table class=\"facts\">\n<caption>Totals of the record</caption>\n<tbody>\n";
  Row(p, "Classes", IntText(f.Classes));
  Row(p, "Credits attempted", IntText(f.Total.Attempted));
  Row(p, "Credits earned", IntText(f.Total.Earned));
  Row(p, "Credits in the GPA", IntText(f.Total.Gpa.Credits));
  Row(p, "Quality points", Float48ToFixed(f.Total.Gpa.Quality, 2));
  Row(p, "Cumulative GPA", GpaText(f.Total.Gpa));
  // A negative Need means that no goal is set. A goal of 0 is still a goal and gets its two rows.
  if (Args.Rule.Need >= 0) {
    // Progress counts every credit earned, whatever the filters pick.
    const int64_t earned = EarnedInAll(Args.Rule, f);
    Row(p, "Credits needed", IntText(Args.Rule.Need));
    Row(p, "Credits left", IntText(CreditsLeft(Args.Rule, earned)));
  }
  if (Marks != nullptr) {
    const StandingRules& s = Args.Degree.Standing;
    if (s.DeansList) {
      int64_t on = 0;
      for (const SemesterStanding& m : Marks->Semesters) on += m.DeansList ? 1 : 0;
      Row(p, "Semesters on the dean's list",
          IntText(on) + " of " + IntText(static_cast<int64_t>(Marks->Semesters.size())));
    }
    // The last semester is read only when OnProbation is true, so that flag must never be set on a
    // report with no semesters. The reason is kept as stored bytes and needs Glyphs.
    if (s.Probation)
      Row(p, "On probation",
          Marks->OnProbation ? "yes: " + Glyphs(Marks->Semesters.back().ProbationWhy)
                             : std::string("no"),
          "w");
    if (!s.Honours.empty()) Row(p, "Honours", HonoursWords(s, f, *Marks), "w");
  }
  p << "</tbody>\n</table>\n";
  // The credits of the picked classes matter to the progress text only when a filter narrows the
  // record; -1 tells it that none does, which 0 could not, as a filter may well pick classes that
  // earned nothing.
  const int64_t picked = FiltersAnything(PrepareRulesQuery(Args.Rule)) ? f.Total.Earned : -1;
  if (const std::string progress =
          ProgressText(Args.Rule, Args.Rule.Need >= 0 ? EarnedInAll(Args.Rule, f) : 0, picked);
      !progress.empty())
    p.Element("<p>", progress, "</p>\n");
  p << "</section>\n";
}

// "6 credits, 2 classes"; "-" for nothing.
std::string CreditsAndClasses(int64_t Credits, int64_t Classes, bool CreditsAsked,
                              bool ClassesAsked) {
  // The asked flags decide what is shown, not the amounts: an asked amount of 0 is written as "0
  // credits", and "-" appears only when neither was asked for. One of a kind takes the singular,
  // as in "1 credit, 2 classes".
  std::string out;
  auto part = [&](bool asked, int64_t n, const char* one, const char* many) {
    if (!asked) return;
    out += (out.empty() ? "" : ", ") + IntText(n) + " " + (n == 1 ? one : many);
  };
  part(CreditsAsked, Credits, "credit", "credits");
  part(ClassesAsked, Classes, "class", "classes");
  return out.empty() ? "-" : out;
}

// Met is tested first, so the planned classes are mentioned only where they make the difference.
std::string MetWords(const RequirementAudit& a) {
  if (a.Met) return "met";
  return a.MetWithPlanned ? "not met; met with the planned classes" : "not met";
}

// Seven columns, in the order in which AuditClassRow writes its cells; a change to one needs the
// same change in the other. Both the requirement tables and the table of classes counted nowhere
// use it.
constexpr const char* AuditClassHead =
    "<thead><tr><th scope=\"col\">Semester</th><th scope=\"col\">Section</th>"
    "<th scope=\"col\" class=\"r\">Number</th><th scope=\"col\">Class</th>"
    "<th scope=\"col\" class=\"r\">Credits</th><th scope=\"col\">Grade</th>"
    "<th scope=\"col\">Why</th></tr></thead>\n";

// A class in the audit; a planned one (no grade yet) says so in its grade's place.
void AuditClassRow(Page& p, const CourseRecord& Rec, bool Planned, const std::string& Why) {
  // The cells go through Stored because the record and Why hold stored bytes; the course number is
  // the exception, being made into text first. The class's name is the row's header, though it
  // stands fourth.
  p.Stored("<tr><td class=\"s\">", Rec.Semester.View(), "</td>");
  p.Stored("<td class=\"s\">", Rec.Section.View(), "</td>");
  p.Element("<td class=\"n\">", CourseNumberText(Rec.CourseNumber), "</td>");
  p.Stored("<th scope=\"row\" class=\"w\">", Rec.CourseName.View(), "</th>");
  p.Stored("<td class=\"n\">", Rec.Credits.View(), "</td>");
  if (Planned)
    p << "<td class=\"s\"><em>planned</em></td>";
  else
    p.Stored("<td class=\"s\">", Rec.Grade.View(), "</td>");
  p.Stored("<td class=\"w\">", Why, "</td></tr>\n");
  p.Breathe();
}

// Sets the degree's credits and GPAs against their minimums. The credits row is always there and
// says "no minimum" when none is set, whereas a GPA row appears only if that GPA is asked for.
void DegreeTable(Page& p, const CommandArgs& Args, const DegreeAudit& d) {
  p << "<section class=\"keep\">\n<h3>The degree</h3>\n<table class=\"facts\">\n"
       "<caption>The degree's totals against its minimums</caption>\n<thead><tr>"
       "<th scope=\"col\">Figure</th><th scope=\"col\" class=\"r\">Reached</th>"
       "<th scope=\"col\" class=\"r\">At least</th><th scope=\"col\">Met</th></tr>"
       "</thead>\n<tbody>\n";
  p << "<tr><th scope=\"row\">Credits earned</th><td class=\"n\">" << IntText(d.CreditsEarned)
    << "</td>";
  if (d.CreditsNeeded > 0)
    p << "<td class=\"n\">" << IntText(d.CreditsNeeded) << "</td><td>"
      << (d.CreditsMet ? std::string("met") : "not met: " + IntText(d.CreditsLeft) + " left")
      << "</td></tr>\n";
  else
    p << "<td class=\"n\">-</td><td>no minimum</td></tr>\n";
  // Known is false while no credits count in the GPA: the value is then "-" and the last cell
  // gives that as the reason, so that it does not read as a GPA that is too low.
  auto gpa = [&](const std::string& name, const GpaCheck& g) {
    if (!g.Asked) return;
    p.Element("<tr><th scope=\"row\">", name, "</th>");
    p.Element("<td class=\"n\">", g.Known ? GpaCheckValueText(g) : std::string("-"), "</td>");
    p << "<td class=\"n\">" << ThresholdText(g.Needed) << "</td><td>"
      << (g.Met     ? "met"
          : g.Known ? "not met"
                    : "not met: no GPA credits yet")
      << "</td></tr>\n";
  };
  gpa("GPA", d.Gpa);
  // The list of names is built even when no major GPA is asked for; the gpa helper then drops the
  // row.
  std::string major;
  for (const std::string& n : Args.Degree.Degree.Degree.Major)
    major += (major.empty() ? "" : ", ") + Glyphs(n);
  gpa("Major GPA (" + major + ")", d.Major);
  p << "</tbody>\n</table>\n</section>\n";
}

// The degree audit (commands/audit): the requirements with what counts toward each and
// why, the degree's totals and GPAs, and the classes that count nowhere. Written only when
// the configuration has requirements or a [degree].
void Requirements(Page& p, const CommandArgs& Args, const AuditReport* Audit) {
  // WritePage passes null when there is neither a requirement nor a degree to audit, and the page
  // then has no such section at all.
  if (Audit == nullptr) return;
  const AuditReport& a = *Audit;
  p << "<section id=\"requirements\">\n<h2>Degree requirements</h2>\n";
  // Builds a sentence such as "3 of 5 requirements met (4 with the planned classes); the degree is
  // not complete yet." The part in brackets appears only when planned classes change the count.
  // The end follows Degree.Met and not the count, since the degree also has totals of its own.
  std::string head = IntText(a.RequirementsMet) + " of " +
                     IntText(static_cast<int64_t>(a.Requirements.size())) +
                     (a.Requirements.size() == 1 ? " requirement" : " requirements") + " met";
  if (a.RequirementsMetWithPlanned != a.RequirementsMet)
    head += " (" + IntText(a.RequirementsMetWithPlanned) + " with the planned classes)";
  head += a.Degree.Met ? "; the degree is complete." : "; the degree is not complete yet.";
  p.Element("<p>", head, "</p>\n");
  // The search for a placement is bounded, so the reader is told when it ended before it could
  // prove its result.
  if (!a.Proven)
    p.Element("<p>",
              "The search for the best placement stopped after " + IntText(MaxAuditSteps) +
                  " steps: this placement is the best it found, not proven the best.",
              "</p>\n");
  if (!a.Requirements.empty()) {
    p << "<table>\n<caption>Each requirement</caption>\n<thead><tr>"
         "<th scope=\"col\">Requirement</th><th scope=\"col\">Needed</th>"
         "<th scope=\"col\">Counted</th><th scope=\"col\">Left</th>"
         "<th scope=\"col\">Planned</th><th scope=\"col\">Met</th></tr></thead>\n<tbody>\n";
    for (const RequirementAudit& r : a.Requirements) {
      // A need of 0 means that the requirement does not ask for that kind of amount. Needed and
      // Left show only the kinds asked for, while Counted shows credits in any case: one asking
      // for 2 classes may read "2 classes" under Needed and "3 credits, 1 class" under Counted.
      const bool credits = r.CreditsNeeded > 0, classes = r.ClassesNeeded > 0;
      p.Element("<tr><th scope=\"row\" class=\"w\">",
                Glyphs(r.Name) + (r.Shared ? " (shared)" : ""), "</th>");
      p.Element("<td>", CreditsAndClasses(r.CreditsNeeded, r.ClassesNeeded, credits, classes),
                "</td>");
      p.Element("<td>", CreditsAndClasses(r.CreditsCounted, r.ClassesCounted, true, classes),
                "</td>");
      p.Element("<td>", CreditsAndClasses(r.CreditsLeft, r.ClassesLeft, credits, classes), "</td>");
      p.Element("<td>",
                r.ClassesPlanned > 0
                    ? CreditsAndClasses(r.CreditsPlanned, r.ClassesPlanned, true, true)
                    : std::string("-"),
                "</td>");
      p.Element("<td>", MetWords(r), "</td></tr>\n");
    }
    p << "</tbody>\n</table>\n";
  }
  // A second pass over the same requirements, giving the classes behind each row of the table
  // above.
  for (const RequirementAudit& r : a.Requirements) {
    const std::string name = Glyphs(r.Name);
    p << "<section class=\"requirement\">\n";
    p.Element("<h3>", name, "</h3>\n");
    if (r.Classes.empty()) {
      p << "<p>No class counts here yet.</p>\n</section>\n";
      // The section is closed just before this, as the jump passes over the closing tags at the
      // loop's end.
      continue;
    }
    p << "<table>\n";
    p.Element("<caption>", "Classes counted toward " + name, "</caption>\n");
    p << AuditClassHead << "<tbody>\n";
    for (const AuditClass& c : r.Classes) AuditClassRow(p, *c.Rec, c.Planned, c.Why);
    p << "</tbody>\n</table>\n</section>\n";
  }
  DegreeTable(p, Args, a.Degree);
  // Every class counting nowhere, as audit --classes lists them, while they are few;
  // else those some requirement picks and the number of the rest.
  const bool all = a.FitsNone <= MaxPageNowhere;
  // Tells whether the section has been opened. The callback opens it at the first class it is
  // given, so no empty table is written when there is none.
  bool listed = false;
  // With all set, each class that counts nowhere is asked for; without it, only those that some
  // requirement picks. The callback changes p and listed by reference, so the order of the calls
  // is the order of the rows.
  EachNowhere(Args, a, all,
              [&](size_t, const CourseRecord& rec, bool planned, const std::string& why) {
                if (!listed)
                  p << "<section>\n<h3>Counted nowhere</h3>\n<table>\n<caption>Classes that "
                       "count toward no requirement</caption>\n"
                    << AuditClassHead << "<tbody>\n";
                listed = true;
                AuditClassRow(p, rec, planned, why);
              });
  if (listed) p << "</tbody>\n</table>\n";
  // The rest are given as a number only. The heading may still be missing here, if no class
  // reached the callback, and is then written first; the table, if there was one, is already
  // closed.
  if (!all) {
    if (!listed) p << "<section>\n<h3>Counted nowhere</h3>\n";
    listed = true;
    p.Element("<p>",
              IntText(a.FitsNone) + (a.FitsNone == 1 ? " class fits" : " classes fit") +
                  " no requirement; each is listed under its semester below.",
              "</p>\n");
  }
  // Closes the inner section only if one of the two places above opened it; the next line closes
  // the outer one in any case.
  if (listed) p << "</section>\n";
  p << "</section>\n";
}

// Draws the chart and repeats its figures as a table, for readers who cannot see the drawing or
// want exact values. The SVG goes in unescaped, as markup within the page. With no semesters the
// drawing is still asked for, and only the table is left out.
void ChartSection(Page& p, const CommandArgs& Args, const RulesReport& f) {
  const Chart chart = RecordChart(Args.Rule, f, Args.Student);
  p << "<section id=\"chart\" class=\"keep\">\n<h2>GPA per semester</h2>\n<figure>\n";
  p << ChartSvg(chart, ChartForm::Inline);
  p << "<figcaption>The bars are each semester's GPA, the line the cumulative GPA, the lower "
       "band the credits earned; the table gives the same figures.</figcaption>\n";
  if (!f.Rows.empty()) {
    p << "<table>\n<caption>The chart's figures</caption>\n<thead><tr><th scope=\"col\">"
         "Semester</th><th scope=\"col\" class=\"r\">GPA</th><th scope=\"col\" class=\"r\">"
         "Cumulative GPA</th><th scope=\"col\" class=\"r\">Credits earned</th></tr></thead>\n"
         "<tbody>\n";
    for (const SemesterFigures& r : f.Rows) {
      p.Element("<tr><th scope=\"row\">", Glyphs(r.Text), "</th>");
      p.Element("<td class=\"n\">", GpaText(r.Own.Gpa), "</td>");
      p.Element("<td class=\"n\">", GpaText(r.Cumulative.Gpa), "</td>");
      p << "<td class=\"n\">" << IntText(r.Own.Earned) << "</td></tr>\n";
    }
    p << "</tbody>\n</table>\n";
  }
  p << "</figure>\n</section>\n";
}

// Nine columns, which must match the cells of ClassRow in number and order.
constexpr const char* ClassHead =
    "<thead><tr><th scope=\"col\">Section</th><th scope=\"col\" class=\"r\">Number</th>"
    "<th scope=\"col\">Class</th><th scope=\"col\">Teacher</th>"
    "<th scope=\"col\" class=\"r\">Credits</th><th scope=\"col\">Grade</th>"
    "<th scope=\"col\" class=\"r\">Grade points</th><th scope=\"col\" class=\"r\">Quality "
    "points</th><th scope=\"col\">Under the rules</th></tr></thead>\n";

// Writes one class under ClassHead. The first cells show the record as it is stored, and the last
// three show what the rules make of it, so a class that does not count still appears with its own
// grade and credits.
void ClassRow(Page& p, const CommandArgs& Args, const RulesReport& f, const PointTexts& texts,
              const CoursePlace& m) {
  const CourseRecord& rec = *m.Rec;
  const CourseVerdict v = VerdictOf(Args.Rule, f, rec, m.Place, true);
  p.Stored("<tr><td class=\"s\">", rec.Section.View(), "</td>");
  p.Element("<td class=\"n\">", CourseNumberText(rec.CourseNumber), "</td>");
  p.Stored("<th scope=\"row\" class=\"w\">", rec.CourseName.View(), "</th>");
  p.Stored("<td class=\"w\">", rec.Teacher.View(), "</td>");
  p.Stored("<td class=\"n\">", rec.Credits.View(), "</td>");
  p.Stored("<td class=\"s\">", rec.Grade.View(), "</td>");
  // GradeIndex means something only for a graded class, and texts.Quality has places for 0 to 9
  // credits alone, so both are tested before the lookup. Grade index 1 with 4 credits reads
  // Quality[14]. Anything else gets two dashes, which keep the row at nine cells.
  if (v.Kind == GradeKind::Graded && v.Credits >= 0 && v.Credits < 10) {
    const auto g = static_cast<size_t>(v.GradeIndex);
    p << "<td class=\"n\">" << texts.Points[g] << "</td><td class=\"n\">"
      << texts.Quality[g * 10 + static_cast<size_t>(v.Credits)] << "</td>";
  } else {
    p << "<td class=\"n\">-</td><td class=\"n\">-</td>";
  }
  const std::string words = VerdictWords(Args.Rule, v, rec);
  p << "<td class=\"w\">";
  // The prefix needs words to follow it, so a verdict without any leaves the cell empty.
  if (!words.empty() && CountsNowhere(v)) p << "not counted: ";
  p.Text(words) << "</td></tr>\n";
}

// A semester's standing after its totals: on the dean's list or not and why, and
// probation with why.
void SemesterMarks(Page& p, const StandingRules& s, const SemesterFigures& Row,
                   const SemesterStanding& m) {
  // Nothing is written, not even the label, when the dean's list is not in the rules and the
  // semester is not on probation. The dean's list is reported either way once the rules have it,
  // but probation only when it applies.
  if (!s.DeansList && !m.Probation) return;
  p << " <strong>Standing:</strong> ";
  std::string words;
  if (s.DeansList)
    words = m.DeansList ? "Dean's list: " + DeansListReason(s, Row, m) + "."
                        : "Not on the dean's list: " + Glyphs(m.DeansWhy) + ".";
  if (m.Probation)
    words += (words.empty() ? "" : " ") + std::string("Probation: ") + Glyphs(m.ProbationWhy) + ".";
  p.Text(words);
}

void Semesters(Page& p, const CommandArgs& Args, const RulesReport& f,
               const StandingReport* Marks) {
  // Made once here and shared by every row of the page, so the multiplying and formatting are not
  // repeated for each class.
  const PointTexts texts(Args.Rule.Scale);
  p << "<section id=\"semesters\">\n<h2>Semesters</h2>\n";
  // A filter is named as the cause only if the course list holds classes for it to turn away;
  // otherwise the record is simply empty. The loop below then has nothing to do.
  if (f.Rows.empty()) {
    const std::string filter = FilterOptions(Args.Rule);
    p.Element("<p>",
              !filter.empty() && !CourseListEmpty() ? "No class matches " + filter + "."
                                                    : std::string("No classes yet."),
              "</p>\n");
  }
  for (const SemesterFigures& r : f.Rows) {
    const std::string name = Glyphs(r.Text);
    p << "<section class=\"semester\">\n";
    // A class may have a blank semester; its group still needs a heading, or the section would
    // have an empty one.
    p.Element("<h3>", name.empty() ? "No semester" : name, "</h3>\n");
    p << "<table>\n" << ClassHead << "<tbody>\n";
    for (const CoursePlace& m : r.Members) {
      ClassRow(p, Args, f, texts, m);
      // Within the loop over classes, so that even one very long semester goes out in pieces.
      p.Breathe();
    }
    p << "</tbody>\n</table>\n<p class=\"totals\"><strong>Semester:</strong> ";
    p.Text(IntText(r.Own.Attempted) + " credits attempted, " + IntText(r.Own.Earned) + " earned, " +
           IntText(r.Own.Gpa.Credits) + " in the GPA, " + Float48ToFixed(r.Own.Gpa.Quality, 2) +
           " quality points, GPA " + GpaText(r.Own.Gpa) + ". ");
    p << "<strong>Cumulative:</strong> ";
    p.Text(IntText(r.Cumulative.Earned) + " credits earned, " + IntText(r.Cumulative.Gpa.Credits) +
           " in the GPA, GPA " + GpaText(r.Cumulative.Gpa) + ".");
    // Marks->Semesters must run parallel to f.Rows, one entry for each row in the same order. The
    // row's position is found from its address in the vector, which works only because r is a
    // reference and not a copy.
    if (Marks != nullptr)
      SemesterMarks(p, Args.Degree.Standing, r,
                    Marks->Semesters[static_cast<size_t>(&r - f.Rows.data())]);
    p << "</p>\n</section>\n";
  }
  p << "</section>\n";
}

}  // namespace

namespace {

// What ProducePage needs, packed so that it can pass through a single untyped pointer. Apart from
// the date it only refers to things owned elsewhere, which must outlive the writing.
struct PageJob {
  const CommandArgs& Args;
  const RulesReport& Figures;
  const StandingReport* Marks;
  const AuditReport* Audit;
  std::string Date;
};

// Writes the whole page in reading order, for a file and for a stream alike. What must point to a
// PageJob, as the cast cannot check it. All that varies comes from the job, the date included, and
// the output leaves only through Sink.
void ProducePage(const void* What, ByteSink Sink, void* Context) {
  const auto& job = *static_cast<const PageJob*>(What);
  const CommandArgs& Args = job.Args;
  Page p{Sink, Context, {}, {}};
  // The extra 4096 leaves room for the row that carries the buffer past Piece, so that the string
  // seldom has to grow.
  p.Html.reserve(Page::Piece + 4096);
  p << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  p.Element("<title>",
            Args.Student.Name.empty() ? "Unofficial transcript"
                                      : "Unofficial transcript: " + Args.Student.Name,
            "</title>\n");
  p << "<style>" << Style << "</style>\n</head>\n<body>\n";
  Heading(p, Args, job.Date);
  p << "<main>\n";
  Summary(p, Args, job.Figures, job.Marks);
  Requirements(p, Args, job.Audit);
  p.Breathe();
  ChartSection(p, Args, job.Figures);
  p.Breathe();
  Semesters(p, Args, job.Figures, job.Marks);
  p << "</main>\n<footer>\n<p>Unofficial: made on " << job.Date
    << " by grades from the student's own record, not issued by the school.</p>\n"
       "</footer>\n</body>\n</html>\n";
  // Sends what has gathered since the last Breathe; a short page may go out here in one piece.
  p.Flush();
}

}  // namespace

// Makes the page and sends it to the file asked for, or else to the command's output stream. The
// size limit is tested before anything is computed or written, so a refused page leaves no partial
// output.
int WritePage(CommandIo& Io, const CommandArgs& Args, const RulesReport& Figures,
              const StandingReport* Marks) {
  if (Figures.Classes > MaxPageClasses)
    return DataError(Io, "a page holds at most " + IntText(MaxPageClasses) + " classes; " +
                             IntText(Figures.Classes) +
                             " are picked: pick fewer (--semester, --from, --to, --section) "
                             "or take export --format csv");
  // Kept in this function because the job holds only a pointer to it; it must live until the page
  // is written. It stays empty when nothing is configured to audit, and the job then gets null.
  std::optional<AuditReport> audit;
  if (!Args.Degree.Degree.Requirements.empty() || Args.Degree.HasDegree)
    audit = AuditOfList(Args, Figures);
  const PageJob job{Args, Figures, Marks, audit ? &*audit : nullptr, PageDate()};
  if (Args.Report.Output) return WriteOutput(*Args.Report.Output, {ProducePage, &job}, Io);
  // Captures nothing, so the stream has to travel as the context pointer, which is turned back
  // into a FILE here.
  const auto toStream = [](const char* Bytes, size_t Size, void* Out) {
    Put(static_cast<std::FILE*>(Out), std::string_view(Bytes, Size));
  };
  ProducePage(&job, toStream, Io.Out);
  return ExitOk;
}
