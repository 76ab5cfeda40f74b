// grades target: the average needed over N more credits for the G screen to show at least
// a GPA, and the lowest single grade that gets there, verified by the G screen's own
// arithmetic on the list with the credits appended.
#include <cmath>
#include <string>

#include "cli/commands.h"
#include "cli/grade_words.h"
#include "cli/json_out.h"
#include "cli/record_read.h"
#include "cli/text_form.h"
#include "domain/course_list.h"
#include "domain/grading.h"

namespace {

// The list's totals with Credits more credits of one scale grade, added as the U screen
// would add them: classes of 9 credits, then one of the rest.
GpaTotals TotalsWithCredits(GpaTotals Totals, int64_t Credits, size_t Grade) {
  for (int64_t left = Credits; left > 0; left -= 9)
    CountGraded(Totals, static_cast<int>(left < 9 ? left : 9), Grade);
  return Totals;
}

}  // namespace

int RunTarget(const CommandArgs& Args, CommandIo& Io) {
  const int target = Args.Target.GpaHundredths;
  const int64_t credits = Args.Target.Credits;
  if (CourseListEmpty())
    return DataError(Io, FileName() + ": the record holds no class: there is no GPA to build on");

  GpaTotals now = ListTotals();
  // The shown GPA with all the credits at each grade, each worked out at most once.
  int64_t shownWith[ScaleSize] = {};
  bool known[ScaleSize] = {};
  auto shown = [&](size_t g) {
    if (!known[g]) shownWith[g] = ShownHundredths(TotalsWithCredits(now, credits, g));
    known[g] = true;
    return shownWith[g];
  };
  // The lowest grade that gets there: the scale from F upward.
  int lowest = -1;
  int64_t shownWithLowest = -1;
  for (size_t g = ScaleSize; g-- > 0;) {
    if (shown(g) >= target) {
      lowest = static_cast<int>(g);
      shownWithLowest = shown(g);
      break;
    }
  }
  const size_t F = ScaleSize - 1;
  int64_t withF = shown(F);
  int64_t withA = shown(0);
  const char* status = lowest < 0                      ? "unreachable"
                       : lowest == static_cast<int>(F) ? "certain"
                                                       : "reachable";

  // What an average over the new credits must be for the shown GPA to round up to the
  // target: an estimate in hundredths, rounded up; the grades above are the exact answer.
  double needed = ((target - 0.5) / 100.0 * static_cast<double>(now.Credits + credits) -
                   Float48ToDouble(now.Quality)) /
                  static_cast<double>(credits);
  int64_t neededHundredths = static_cast<int64_t>(std::ceil(needed * 100.0 - 1e-9));
  if (neededHundredths < 0) neededHundredths = 0;
  std::string neededText = HundredthsText(neededHundredths);
  std::string targetText = HundredthsText(target);

  if (Args.Form == OutputForm::Json) {
    JsonObject current;
    AddTotals(current, now);
    JsonObject j;
    j.Raw("current", current.Close()).String("target_gpa_text", targetText);
    j.Int("more_credits", credits).String("needed_average_text", neededText);
    j.String("status", status);
    if (lowest < 0) {
      j.Null("lowest_grade").Null("gpa_text_with_lowest_grade");
    } else {
      j.String("lowest_grade", ScaleGrade(static_cast<size_t>(lowest)));
      j.String("gpa_text_with_lowest_grade", HundredthsText(shownWithLowest));
    }
    j.String("gpa_text_with_all_f", HundredthsText(withF));
    j.String("gpa_text_with_all_a", HundredthsText(withA));
    Put(Io.Out, j.Close() + "\n");
    return ExitOk;
  }
  auto say = [&](const std::string& text) { Put(Io.Out, WrapText(text, 2, 80) + "\n"); };
  std::string more = IntText(credits) + " more credit" + (credits == 1 ? "" : "s");
  say("Now: " + IntText(now.Credits) + " credits, GPA " + GpaText(now));
  say("Target: at least " + targetText + " after " + more);
  if (lowest < 0) {
    say("Not reachable: it needs an average of " + neededText + " grade points, and A on all " +
        more + " gives " + HundredthsText(withA));
  } else if (lowest == static_cast<int>(F)) {
    say("Already certain: even F on all " + more + " gives " + HundredthsText(withF));
  } else {
    say("Needed: an average of " + neededText + " grade points over the " + more);
    say("Lowest single grade that gets there: " +
        std::string(ScaleGrade(static_cast<size_t>(lowest))) + " on all " + more + " gives " +
        HundredthsText(shownWithLowest));
  }
  return ExitOk;
}
