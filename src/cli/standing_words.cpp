/*
 * Turns standing that has already been judged into text and JSON; no threshold is compared here.
 * Semesters in the StandingReport are matched to the rows of the RulesReport by index, and its
 * Honours is an index into the bands of StandingRules, so the three must belong to the same
 * evaluation.
 */
#include "cli/standing_words.h"

#include "codec/grade_words.h"
#include "codec/json_text.h"
#include "codec/text_form.h"
#include "domain/float48_text.h"

void PutStandingText(CommandIo& Io, const StandingRules& Standing, const RulesReport& Figures,
                     const StandingReport& Report) {
  std::FILE* out = Io.Out;
  if (Standing.DeansList || Standing.Probation) {
    Put(out, "\nSTANDING\n");
    for (size_t i = 0; i < Report.Semesters.size() && i < Figures.Rows.size(); ++i) {
      const SemesterStanding& s = Report.Semesters[i];
      std::string marks;
      auto mark = [&](const std::string& m) { marks += (marks.empty() ? "" : "; ") + m; };
      // The dean's list is marked either way, with the reason when missed, but probation only when
      // it applies. Under the probation rule alone, other semesters show just their name.
      if (Standing.DeansList)
        mark(s.DeansList ? "dean's list" : "not on the dean's list: " + Glyphs(s.DeansWhy));
      if (s.Probation) mark("probation: " + Glyphs(s.ProbationWhy));
      Put(out,
          PadRight(Glyphs(Figures.Rows[i].Text), 12) + " " + WrapText(marks, 13, 80, 13) + "\n");
    }
  }
  if (Standing.Honours.empty()) return;
  std::string line = "Honours: ";
  // Checked first, because without GPA credits there is no cumulative figure to show or to set
  // beside a band.
  if (!Report.CumulativeKnown) {
    line += "none yet (no GPA credits)";
  } else if (Report.Honours >= 0) {
    const HonoursBand& b = Standing.Honours[static_cast<size_t>(Report.Honours)];
    line += Glyphs(b.Name) + " (cumulative GPA " + GpaText(Figures.Total.Gpa) + ", at least " +
            Float48ToShortest(b.Least) + ")";
  } else {
    // The early return on an empty Honours guarantees a front band to name as the one to reach.
    const HonoursBand& b = Standing.Honours.front();
    line += "none (cumulative GPA " + Float48TextBeside(Report.Cumulative, b.Least) + "; " +
            Glyphs(b.Name) + " needs " + Float48ToShortest(b.Least) + ")";
  }
  Put(out, "\n" + WrapText(line, 2, 80) + "\n");
}

std::string SemesterStandingJson(const StandingRules& Standing, const SemesterStanding& Semester) {
  JsonObject j;
  auto mark = [&](const char* name, bool rule, bool on, const std::string& why) {
    const std::string whyName = std::string(name) + "_why";
    // Null for a rule that is not set keeps it apart from false, which means judged and not met.
    if (!rule) {
      j.Null(name).Null(whyName);
      return;
    }
    j.Bool(name, on);
    if (why.empty())
      j.Null(whyName);
    else
      j.String(whyName, Glyphs(why));
  };
  mark("deans_list", Standing.DeansList, Semester.DeansList, Semester.DeansWhy);
  mark("probation", Standing.Probation, Semester.Probation, Semester.ProbationWhy);
  return j.Close();
}

std::string HonoursJson(const StandingRules& Standing, const StandingReport& Report) {
  // A negative index means no band was reached; the bare word null goes into the JSON unquoted.
  if (Report.Honours < 0) return "null";
  return JsonString(Glyphs(Standing.Honours[static_cast<size_t>(Report.Honours)].Name));
}
