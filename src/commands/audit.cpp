// grades audit: the configuration's degree requirements over the record, each class placed
// where it does the most good (domain/requirements), with what is done, what is left, and
// why every class is where it is; then the degree's credits and GPAs, and the classes that
// count nowhere.
#include "commands/audit.h"

#include <string>
#include <string_view>
#include <vector>

#include "cli/json_out.h"
#include "cli/record_read.h"
#include "cli/rules_words.h"
#include "codec/csv.h"
#include "codec/grade_words.h"
#include "codec/text_form.h"
#include "commands/commands.h"
#include "domain/course_list.h"
#include "domain/float48_text.h"
#include "interchange/course_fields.h"
#include "interchange/course_key.h"

namespace {

// The text form is laid out to this width: ClassLine sizes its name column from it, and the
// WrapText calls break lines at it.
constexpr size_t Columns = 80;

// A value's hundredths as the G screen would show it ("3.50" is 350).
int64_t HundredthsOf(const Float48& Value) {
  // Works on the two-decimal text rather than on the value itself, so the result carries the same
  // rounding as that text. Characters other than digits are skipped, which drops the point: "3.50"
  // goes 3, 35, 350.
  int64_t h = 0;
  for (char c : Float48ToFixed(Value, 2))
    if (c >= '0' && c <= '9') h = h * 10 + (c - '0');
  return h;
}

// A word that ends in s takes "es", so "class" gives "classes". Zero takes the plural: "0
// credits", "1 credit", "2 classes".
std::string Plural(int64_t n, std::string_view word) {
  const char* more = word.back() == 's' ? "es" : "s";
  return IntText(n) + " " + std::string(word) + (n == 1 ? "" : more);
}

// "3 of 6 credits (3 left), 1 of 2 classes (1 left)".
std::string NeedsText(const RequirementAudit& a) {
  std::string out;
  // A measure with nothing needed adds no text, so a requirement that asks for classes alone says
  // nothing of credits. The noun follows the needed number, not the counted one: 0 counted of 1
  // needed reads "0 of 1 credit".
  auto part = [&](int64_t counted, int64_t needed, int64_t left, const char* word) {
    if (needed == 0) return;
    if (!out.empty()) out += ", ";
    out += IntText(counted) + " of " + Plural(needed, word);
    if (left > 0) out += " (" + IntText(left) + " left)";
  };
  part(a.CreditsCounted, a.CreditsNeeded, a.CreditsLeft, "credit");
  part(a.ClassesCounted, a.ClassesNeeded, a.ClassesLeft, "class");
  // Either figure above zero brings both into the text, as in "; planned 3 credits in 1 class".
  if (a.CreditsPlanned > 0 || a.ClassesPlanned > 0) {
    out += "; planned " + Plural(a.CreditsPlanned, "credit") + " in " +
           Plural(a.ClassesPlanned, "class");
    // What the planned classes would change is told just for a requirement still open; one already
    // met gets the planned amounts alone.
    if (!a.Met) out += a.MetWithPlanned ? ", which would meet it" : ", still short";
  }
  return out;
}

// Place counts from 0 here and is shown from 1. The semester and the course name share the one
// column that stretches; the others have set widths.
std::string ClassLine(size_t place, const CourseRecord& rec, bool planned) {
  const std::string head = "  " + PadLeft(IntText(static_cast<int64_t>(place + 1)), 6) + "  " +
                           PadRight(Glyphs(rec.Section.View()), 4) + " " +
                           PadLeft(CourseNumberText(rec.CourseNumber), 10) + "  ";
  const std::string tail = "  " + PadRight(Glyphs(rec.Credits.View()), 2) + " " +
                           (planned ? std::string("planned") : Glyphs(rec.Grade.View()));
  // The grade column is as wide as "planned", so the columns line up.
  const size_t used = GlyphWidth(head) + 12;
  // With each column of the head at its set width, the head takes 27, used is 39 and the semester
  // and name get 41. The comparison comes before the subtraction because these are unsigned: a
  // head wider than the line would otherwise wrap round to a huge width. At least 8 columns are
  // kept, even if the line then runs past 80.
  const size_t width = used + 8 < Columns ? Columns - used : 8;
  return head +
         PadRight(
             CutText(Glyphs(rec.Semester.View()) + "  " + Glyphs(rec.CourseName.View()), width),
             width) +
         tail + "\n";
}

// Ten columns is where ClassLine's section column starts (2 blanks, 6 for the place, 2 blanks), so
// the reason stands under the class and not under its number. The three tens belong together.
std::string WhyLine(const std::string& why) {
  return std::string(10, ' ') + WrapText(Glyphs(why), 10, Columns, 10) + "\n";
}

// "GPA 3.12, at least 2.0: met"; the value in fact beside the threshold when not met.
std::string GpaCheckText(const char* what, const GpaCheck& g) {
  std::string out = std::string(what) + " " + GpaCheckValueText(g);
  out += ", at least " + ThresholdText(g.Needed) + ": ";
  // Met is tested first, then Known, so a check without a GPA reads as not met, with its own
  // wording instead of a bare "not met".
  out += g.Met ? "met" : g.Known ? "not met" : "not met, no GPA credits yet";
  return out;
}

std::string MajorNames(const DegreeRules& d) {
  std::string out;
  for (const std::string& n : d.Degree.Major) out += (out.empty() ? "" : ", ") + Glyphs(n);
  return out;
}

// ---- CSV: one table of requirement, class, nowhere, degree and GPA rows.

const char* const CsvHeader[] = {"kind",
                                 "requirement",
                                 "met",
                                 "met_with_planned",
                                 "credits_counted",
                                 "credits_needed",
                                 "credits_left",
                                 "credits_planned",
                                 "classes_counted",
                                 "classes_needed",
                                 "classes_left",
                                 "classes_planned",
                                 "place",
                                 "semester",
                                 "section",
                                 "course_number",
                                 "teacher",
                                 "credits",
                                 "grade",
                                 "course_name",
                                 "planned",
                                 "moved",
                                 "why",
                                 "gpa",
                                 "gpa_text",
                                 "gpa_needed"};
// Both are indexes into CsvHeader, as are the bare numbers in WriteCsv. The header has place at
// 12, seven course fields at 13 to 19, planned, moved and why at 20 to 22, and the GPA columns at
// 23 to 25. A column put in or taken out shifts all those behind it, so the constants and the bare
// numbers must follow.
constexpr size_t CsvPlace = 12;  // the class columns start here
constexpr size_t CsvGpa = 23;

void WriteCsv(CommandIo& io, const CommandArgs& args, const AuditReport& audit, bool all) {
  const CsvStyle style{true, false};
  std::string text;
  // The views point into the caller's strings and last for this one call. The text buffer is
  // shared by the rows, so it is cleared before each is built.
  auto line = [&](const std::vector<std::string>& fields) {
    std::vector<std::string_view> views(fields.begin(), fields.end());
    text.clear();
    CsvAppendRow(text, views.data(), views.size(), style);
    Put(io.Out, text);
  };
  line(std::vector<std::string>(std::begin(CsvHeader), std::end(CsvHeader)));
  const size_t width = std::size(CsvHeader);
  auto yes = [](bool b) { return std::string(b ? "yes" : "no"); };
  // Fills a full-width row, so the requirement's figures (columns 2 to 11) and the GPA columns
  // stay as empty fields and the row keeps the header's column count.
  auto classRow = [&](const char* kind, const std::string& requirement, size_t place,
                      const CourseRecord& rec, bool planned, bool moved, const std::string& why) {
    std::vector<std::string> f(width);
    f[0] = kind;
    f[1] = requirement;
    f[CsvPlace] = IntText(static_cast<int64_t>(place + 1));
    // The field index k doubles as the column offset, so the header's names from semester to
    // course_name must stand in the order of the course field indexes.
    for (int k = 0; k < CourseFieldCount; ++k) AppendCourseField(f[CsvPlace + 1 + k], rec, k);
    f[20] = yes(planned);
    f[21] = yes(moved);
    f[22] = Glyphs(why);
    line(f);
  };
  for (const RequirementAudit& a : audit.Requirements) {
    const std::string name = Glyphs(a.Name);
    std::vector<std::string> f = {"requirement",
                                  name,
                                  yes(a.Met),
                                  yes(a.MetWithPlanned),
                                  IntText(a.CreditsCounted),
                                  IntText(a.CreditsNeeded),
                                  IntText(a.CreditsLeft),
                                  IntText(a.CreditsPlanned),
                                  IntText(a.ClassesCounted),
                                  IntText(a.ClassesNeeded),
                                  IntText(a.ClassesLeft),
                                  IntText(a.ClassesPlanned)};
    f.resize(width);  // the class and GPA columns stay empty
    line(f);
    // Class rows follow their requirement's row and repeat its name, so they can still be matched
    // after the table is sorted or filtered.
    for (const AuditClass& c : a.Classes)
      classRow("class", name, c.Place, *c.Rec, c.Planned, c.Moved, c.Why);
  }
  EachNowhere(args, audit, all,
              [&](size_t place, const CourseRecord& rec, bool planned, const std::string& why) {
                classRow("nowhere", "", place, rec, planned, false, why);
              });
  const DegreeAudit& d = audit.Degree;
  // The degree row borrows the requirement's credit columns: earned goes under credits_counted,
  // beside needed and left. Its other figures stay empty.
  std::vector<std::string> f(width);
  f[0] = "degree";
  f[2] = yes(d.Met);
  f[4] = IntText(d.CreditsEarned);
  f[5] = IntText(d.CreditsNeeded);
  f[6] = IntText(d.CreditsLeft);
  line(f);
  auto gpaRow = [&](const char* kind, const GpaCheck& g) {
    // A threshold that was not asked for gets no row at all. One that was asked for but has no GPA
    // yet gets a row with gpa empty, while gpa_text and gpa_needed are still filled.
    if (!g.Asked) return;
    std::vector<std::string> r(width);
    r[0] = kind;
    r[2] = yes(g.Met);
    r[CsvGpa] = g.Known ? Float48ToShortest(g.Value) : "";
    r[CsvGpa + 1] = GpaText(g.Totals);
    r[CsvGpa + 2] = Float48ToShortest(g.Needed);
    line(r);
  };
  gpaRow("gpa", d.Gpa);
  gpaRow("major_gpa", d.Major);
}

}  // namespace

std::string ThresholdText(const Float48& Value) {
  // A whole number's shortest text has no point, so 2 becomes "2.0", while 3.25 stays as it is.
  std::string t = Float48ToShortest(Value);
  if (t.find('.') == std::string::npos) t += ".0";
  return t;
}

std::string GpaCheckValueText(const GpaCheck& Check) {
  // With a threshold of 3.5, HundredthsOf gives 350. An unmet GPA whose shown hundredths are also
  // 350 would seem to reach it, so the fuller value is added; one shown as 349 explains itself and
  // gets nothing more.
  std::string out = GpaText(Check.Totals);
  // Shown at or above the threshold yet below it in fact: the digits that tell them apart.
  if (Check.Known && !Check.Met && ShownHundredths(Check.Totals) >= HundredthsOf(Check.Needed))
    out += " (in fact " + Float48TextBeside(Check.Value, Check.Needed) + ")";
  return out;
}

// Merges two sources into one run in list order: the entries of Audit.Nowhere and, with All, the
// classes no requirement picks. The merge relies on Audit.Nowhere being in ascending Place. With
// entries at places 2 and 7 and an unpicked class at 4, Visit gets 2, 4, 7.
void EachNowhere(const CommandArgs& Args, const AuditReport& Audit, bool All,
                 const NowhereVisit& Visit) {
  const DegreeRules& d = Args.Degree.Degree;
  size_t next = 0;
  // Visits the waiting entries that lie before upTo. The position in next is kept between calls,
  // so an entry is handed over once.
  auto picked = [&](size_t upTo) {
    for (; next < Audit.Nowhere.size() && Audit.Nowhere[next].Place < upTo; ++next) {
      const UncountedClass& u = Audit.Nowhere[next];
      Visit(static_cast<size_t>(u.Place), *u.Rec, u.Planned, NowhereWords(d, Args.Rule.Scale, u));
    }
  };
  if (All && !CourseListEmpty()) {
    size_t place = 0;
    for (const CourseRecord* rec = Head(); rec != nullptr; rec = NextCourse(rec), ++place) {
      // The loop header still advances place on this skip, so it stays equal to the record's
      // position in the list.
      if (PickedByAny(Audit, place)) continue;
      picked(place);
      // Audit.Nowhere is not the source of these classes, so an entry is made on the spot to let
      // NowhereWords phrase the reason as it does for the others.
      const UncountedClass u{rec, static_cast<uint32_t>(place), NowhereReason::FitsNone,
                             IsPlanned(*rec), -1};
      Visit(place, *rec, u.Planned, NowhereWords(d, Args.Rule.Scale, u));
    }
  }
  // Hands over the entries behind the last unpicked class. Without All this is the one call that
  // does any work, and it visits the whole of Audit.Nowhere.
  picked(SIZE_MAX);
}

AuditReport AuditOfList(const CommandArgs& Args, const RulesReport& Figures) {
  return AuditDegree(Args.Degree.Degree, Args.Rule, Figures);
}

void PutAuditText(CommandIo& Io, const CommandArgs& Args, const AuditReport& Audit,
                  bool AllNowhere) {
  std::FILE* out = Io.Out;
  const size_t total = Audit.Requirements.size();
  std::string head = "Degree audit: " + IntText(Audit.RequirementsMet) + " of " +
                     Plural(static_cast<int64_t>(total), "requirement") + " met";
  // The second count is given just when the planned classes change it.
  if (Audit.RequirementsMetWithPlanned != Audit.RequirementsMet)
    head += " (" + IntText(Audit.RequirementsMetWithPlanned) + " with the planned classes)";
  head += Audit.Degree.Met ? "; the degree is complete." : "; the degree is not complete yet.";
  Put(out, WrapText(head, 2, Columns) + "\n");
  if (!Audit.Proven)
    Put(out, WrapText("The search for the best placement stopped after " + IntText(MaxAuditSteps) +
                          " steps: this placement is the best it found, not proven the best.",
                      2, Columns) +
                 "\n");
  for (const RequirementAudit& a : Audit.Requirements) {
    Put(out, "\n" +
                 WrapText(Glyphs(a.Name) + (a.Shared ? " (shared)" : "") + ": " +
                              (a.Met ? "met" : "not met") + ": " + NeedsText(a),
                          2, Columns) +
                 "\n");
    if (a.Classes.empty()) Put(out, "  no class counts here yet\n");
    for (const AuditClass& c : a.Classes)
      Put(out, ClassLine(c.Place, *c.Rec, c.Planned) + WhyLine(c.Why));
  }
  const DegreeAudit& d = Audit.Degree;
  Put(out, "\nDegree: " + std::string(d.Met ? "met" : "not met") + "\n");
  // A needed amount of 0 means no credit total is asked for, so the earned credits stand alone,
  // without "of" or "left".
  if (d.CreditsNeeded > 0)
    Put(out, "  credits: " + IntText(d.CreditsEarned) + " of " + IntText(d.CreditsNeeded) +
                 " earned" + (d.CreditsLeft > 0 ? ", " + IntText(d.CreditsLeft) + " left" : "") +
                 "\n");
  else
    Put(out, "  credits: " + IntText(d.CreditsEarned) + " earned\n");
  if (d.Gpa.Asked) Put(out, "  " + WrapText(GpaCheckText("GPA", d.Gpa), 4, Columns, 2) + "\n");
  // The string behind c_str() is a temporary that lives until the whole Put expression ends, long
  // enough for GpaCheckText to copy from it.
  if (d.Major.Asked)
    Put(out,
        "  " +
            WrapText(GpaCheckText(("major GPA (" + MajorNames(Args.Degree.Degree) + ")").c_str(),
                                  d.Major),
                     4, Columns, 2) +
            "\n");
  // Serves as a flag: it is empty until the first class is visited. The heading is thus written
  // once, and not at all when there is no class to list.
  std::string nowhere;
  EachNowhere(Args, Audit, AllNowhere,
              [&](size_t place, const CourseRecord& rec, bool planned, const std::string& why) {
                if (nowhere.empty()) Put(out, "\nCounted nowhere:\n");
                nowhere = "x";
                Put(out, ClassLine(place, rec, planned) + WhyLine(why));
              });
  // With AllNowhere these classes have just been listed, so the number is left out. If no heading
  // was written above, the line brings its own blank line to stand apart from the degree's
  // figures.
  if (Audit.FitsNone > 0 && !AllNowhere)
    Put(out, std::string(nowhere.empty() ? "\n" : "") + "  " + Plural(Audit.FitsNone, "class") +
                 (Audit.FitsNone == 1 ? " fits" : " fit") +
                 " no requirement (--classes lists them)\n");
}

void PutAuditJson(CommandIo& Io, const CommandArgs& Args, const AuditReport& Audit, bool AllNowhere,
                  const std::string& Indent) {
  const std::string& in = Indent;
  const std::string elementIndent = in + "  ";
  // A null moved leaves that member out, which is how the classes under "nowhere" differ from
  // those under a requirement.
  auto classJson = [](size_t place, const CourseRecord& rec, bool planned, const std::string& why,
                      const bool* moved) {
    JsonObject k;
    k.Int("place", static_cast<int64_t>(place + 1));
    AddCourseFields(k, rec);
    k.Bool("planned", planned);
    if (moved != nullptr) k.Bool("moved", *moved);
    k.String("why", Glyphs(why));
    return k.Close();
  };
  // Indent begins with the line break, so each comma goes before it. The last member written here
  // has no comma after it; a caller that adds more members must write one first.
  Put(Io.Out, in + "\"met\": " + (Audit.Degree.Met ? "true" : "false") + "," + in +
                  "\"proven\": " + (Audit.Proven ? "true" : "false") + "," + in +
                  "\"requirements_met\": " + IntText(Audit.RequirementsMet) + "," + in +
                  "\"requirements_met_with_planned\": " +
                  IntText(Audit.RequirementsMetWithPlanned) + "," + in + "\"requirements\": [");
  JsonArray reqs{Io.Out, elementIndent.c_str()};
  for (const RequirementAudit& a : Audit.Requirements) {
    JsonObject j;
    j.String("name", Glyphs(a.Name)).Bool("shared", a.Shared).Bool("met", a.Met);
    j.Bool("met_with_planned", a.MetWithPlanned);
    j.Int("credits_counted", a.CreditsCounted).Int("credits_needed", a.CreditsNeeded);
    j.Int("credits_left", a.CreditsLeft).Int("credits_planned", a.CreditsPlanned);
    j.Int("classes_counted", a.ClassesCounted).Int("classes_needed", a.ClassesNeeded);
    j.Int("classes_left", a.ClassesLeft).Int("classes_planned", a.ClassesPlanned);
    // A size of 1 means that just the bracket is there: the first class gets no comma before it,
    // and a requirement without classes closes as "[]" on the same line.
    std::string list = "[";
    for (const AuditClass& c : a.Classes)
      list += (list.size() > 1 ? "," : "") + elementIndent + "  " +
              classJson(c.Place, *c.Rec, c.Planned, c.Why, &c.Moved);
    j.Raw("classes", list + (list.size() > 1 ? elementIndent + "]" : "]"));
    reqs.Element(j.Close());
  }
  reqs.Close(in.c_str());
  const DegreeAudit& d = Audit.Degree;
  JsonObject degree;
  degree.Bool("met", d.Met);
  // Null tells a reader that no credit total is asked for, which a 0 would leave open.
  if (d.CreditsNeeded > 0)
    degree.Int("credits_needed", d.CreditsNeeded);
  else
    degree.Null("credits_needed");
  degree.Int("credits_earned", d.CreditsEarned).Int("credits_left", d.CreditsLeft);
  // Both names are present in either case: null when no threshold was asked for, else an object
  // with the totals, the threshold as "least" and whether it is met.
  auto gpa = [&](const char* name, const GpaCheck& g) {
    if (!g.Asked) {
      degree.Null(name);
      return;
    }
    JsonObject o;
    AddTotals(o, g.Totals);
    o.Number("least", g.Needed).Bool("met", g.Met);
    degree.Raw(name, o.Close());
  };
  gpa("gpa", d.Gpa);
  gpa("major_gpa", d.Major);
  Put(Io.Out, "," + in + "\"degree\": " + degree.Close() + "," + in + "\"nowhere\": [");
  JsonArray nowhere{Io.Out, elementIndent.c_str()};
  EachNowhere(Args, Audit, AllNowhere,
              [&](size_t place, const CourseRecord& rec, bool planned, const std::string& why) {
                nowhere.Element(classJson(place, rec, planned, why, nullptr));
              });
  nowhere.Close(in.c_str());
  // The number is given whether or not AllNowhere put these classes in the array above.
  Put(Io.Out, "," + in + "\"fits_none\": " + IntText(Audit.FitsNone));
}

// Reason is written on failure alone; on success it keeps what it held.
bool RequirementsGiven(const CommandArgs& Args, std::string& Reason) {
  if (!Args.Degree.Degree.Requirements.empty()) return true;
  Reason =
      "the configuration lists no requirement, so there is nothing to audit (add "
      "[[requirement]] tables: grades help rules)";
  return false;
}

int RunAudit(const CommandArgs& Args, CommandIo& Io) {
  RulesReport figures;
  // The figures must be there before the audit, which reads them. On failure the command ends
  // here, before any form has begun its output.
  if (!EvaluateForCommand(Args.Rule, {}, Io, figures)) return ExitData;
  const AuditReport audit = AuditOfList(Args, figures);
  const bool all = Args.Audit.Classes;
  switch (Args.Form.value_or(OutputForm::Text)) {
    case OutputForm::Csv:
      WriteCsv(Io, Args, audit, all);
      break;
    case OutputForm::Json: {
      std::string head = "{\n  \"file\": " + JsonString(FileName()) + ",";
      // When RulesJson has nothing to say, the member is left out rather than written empty, which
      // would break the JSON.
      if (const std::string rules = RulesJson(Args.Rule); !rules.empty())
        head += "\n  \"rules\": " + rules + ",";
      Put(Io.Out, head);
      // The opening brace and the "file" member, with its comma, are already out, and the closing
      // brace follows. The indent given sets the audit's members level with "file".
      PutAuditJson(Io, Args, audit, all, "\n  ");
      Put(Io.Out, "\n}\n");
      break;
    }
    default:
      PutRulesLine(Io, Args.Rule);
      PutAuditText(Io, Args, audit, all);
      break;
  }
  // A degree that is not met ends with ExitOk too: the outcome is told in the output, not by the
  // exit code.
  return ExitOk;
}
