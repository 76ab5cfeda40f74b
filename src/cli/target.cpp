// grades target: the average needed over N more credits for the G screen to show at least
// a GPA, and the lowest single grade that gets there, verified by the G screen's own
// arithmetic on the list with the credits appended.
#include <cmath>
#include <string>

#include "cli/command.h"
#include "cli/json_out.h"
#include "domain/course_list.h"
#include "domain/grading.h"

namespace {

// More credits than any degree needs: the verification adds one class per 9 of them.
constexpr int64_t MaxCredits = 100000;

// "3.5", "3.50", "4", ".5": hundredths, or -1.
int ParseGpa(const std::string& text) {
  size_t i = 0;
  int whole = 0, digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 3) {
    whole = whole * 10 + (text[i++] - '0');
    ++digits;
  }
  int frac = 0, fracDigits = 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && fracDigits < 2) {
      frac = frac * 10 + (text[i++] - '0');
      ++fracDigits;
    }
  }
  if (i != text.size() || digits + fracDigits == 0) return -1;
  if (fracDigits == 1) frac *= 10;
  return whole * 100 + frac;
}

int64_t ParseCredits(const std::string& text) {
  if (text.empty() || text.size() > 9) return -1;
  int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

// The list's totals with Credits more credits of one scale grade, added as the U screen
// would add them: classes of 9 credits, then one of the rest.
GpaTotals TotalsWithCredits(GpaTotals Totals, int64_t Credits, size_t Grade) {
  for (int64_t left = Credits; left > 0; left -= 9)
    CountGraded(Totals, static_cast<int>(left < 9 ? left : 9), Grade);
  return Totals;
}

}  // namespace

int RunTarget(const CommandArgs& Args, CommandIo& Io) {
  std::string gpaTyped = Args.Get("GPA");
  int target = ParseGpa(gpaTyped);
  if (target < 0 || target > 400)
    return UsageError(Io,
                      "GPA '" + gpaTyped + "' must lie between 0 and 4, with at most two decimals");
  if (!Args.Has("--credits")) return UsageError(Io, "--credits N is required");
  std::string creditsTyped = Args.Get("--credits");
  int64_t credits = ParseCredits(creditsTyped);
  if (credits <= 0 || credits > MaxCredits)
    return UsageError(Io, "--credits '" + creditsTyped + "' must be a whole number from 1 to " +
                              IntText(MaxCredits));
  if (!ReadCourseList(Io)) return ExitData;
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

  if (FormatOf(Args) == Format::Json) {
    Json j;
    j["current"] = {{"credits", now.Credits}, {"gpa", GpaNumber(now)}, {"gpa_text", GpaText(now)}};
    j["target_gpa_text"] = targetText;
    j["more_credits"] = credits;
    j["needed_average_text"] = neededText;
    j["status"] = status;
    j["lowest_grade"] =
        lowest < 0 ? Json(nullptr) : Json(std::string(ScaleGrade(static_cast<size_t>(lowest))));
    j["gpa_text_with_lowest_grade"] =
        lowest < 0 ? Json(nullptr) : Json(HundredthsText(shownWithLowest));
    j["gpa_text_with_all_f"] = HundredthsText(withF);
    j["gpa_text_with_all_a"] = HundredthsText(withA);
    Put(Io.Out, JsonDump(j) + "\n");
    return Finish(Io, ExitOk);
  }
  std::string more = IntText(credits) + " more credit" + (credits == 1 ? "" : "s");
  Put(Io.Out, "Now: " + IntText(now.Credits) + " credits, GPA " + GpaText(now) + "\n");
  Put(Io.Out, "Target: at least " + targetText + " after " + more + "\n");
  if (lowest < 0) {
    Put(Io.Out, "Not reachable: it needs an average of " + neededText +
                    " grade points, and A on all " + more + " gives " + HundredthsText(withA) +
                    "\n");
  } else if (lowest == static_cast<int>(F)) {
    Put(Io.Out,
        "Already certain: even F on all " + more + " gives " + HundredthsText(withF) + "\n");
  } else {
    Put(Io.Out, "Needed: an average of " + neededText + " grade points over the " + more + "\n");
    Put(Io.Out, "Lowest single grade that gets there: " +
                    std::string(ScaleGrade(static_cast<size_t>(lowest))) + " on all " + more +
                    " gives " + HundredthsText(shownWithLowest) + "\n");
  }
  return Finish(Io, ExitOk);
}
