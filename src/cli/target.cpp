// grades target: the average needed over N more credits for the GPA to show at least a
// target, the lowest single grade of the rules' scale that gets there, and the fewest
// credits of its top grade that do, each verified by the G screen's own truncating
// arithmetic on the list with the credits appended.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/grade_words.h"
#include "cli/json_out.h"
#include "cli/option_values.h"
#include "cli/record_read.h"
#include "cli/rules_words.h"
#include "cli/text_form.h"
#include "domain/course_list.h"
#include "domain/grading.h"
#include "domain/rules.h"

namespace {

// The fewest credits of one grade that, added as the U screen adds them (classes of 9, then
// one of the rest), make the shown GPA at least Target: 0 when it is already, -1 when no
// number up to MaxTargetCredits does. The classes are added one by one, so the search
// costs one sum per credit.
int64_t FewestCredits(const GradingScale& scale, const GpaTotals& now, size_t grade, int target) {
  if (ShownHundredths(now) >= target) return 0;
  const Float48& points = scale.Graded[grade].Points;
  Float48 quality[10];
  for (int c = 0; c < 10; ++c) quality[c] = Float48Mul(Float48FromInt(c), points);
  GpaTotals nines = now;
  for (int64_t done = 0; done < MaxTargetCredits; done += 9) {
    for (int rest = 1; rest <= 9 && done + rest <= MaxTargetCredits; ++rest) {
      GpaTotals t = nines;
      t.Credits += rest;
      t.Quality = Float48Add(t.Quality, quality[rest]);
      if (ShownHundredths(t) >= target) return done + rest;
    }
    nines.Credits += 9;
    nines.Quality = Float48Add(nines.Quality, quality[9]);
  }
  return -1;
}

}  // namespace

int RunTarget(const CommandArgs& Args, CommandIo& Io) {
  const Rules& rule = Args.Rule;
  const GradingScale& scale = rule.Scale;
  const int target = Args.Target.GpaHundredths;
  const int64_t credits = Args.Target.Credits;  // 0: the fewest are asked for
  if (CourseListEmpty())
    return DataError(Io, FileName() + ": the record holds no class: there is no GPA to build on");
  RulesReport figures;
  if (!EvaluateForCommand(rule, {.Cumulative = false}, Io, figures)) return ExitData;
  const GpaTotals now = figures.Total.Gpa;

  // The scale's graded grades from the fewest points up.
  std::vector<size_t> upward(scale.Graded.size());
  for (size_t i = 0; i < upward.size(); ++i) upward[i] = i;
  std::stable_sort(upward.begin(), upward.end(), [&](size_t a, size_t b) {
    return Float48Compare(scale.Graded[a].Points, scale.Graded[b].Points) < 0;
  });
  const size_t top = TopGrade(scale), bottom = upward.front();
  const std::string topName = Glyphs(scale.Graded[top].Grade);
  const std::string bottomName = Glyphs(scale.Graded[bottom].Grade);
  auto shown = [&](size_t g) {
    return ShownHundredths(WithCredits(scale, figures.Total, credits, g).Gpa);
  };
  // The lowest grade that gets there over the credits given.
  int lowest = -1;
  int64_t shownWithLowest = -1;
  if (credits > 0)
    for (size_t g : upward)
      if (const int64_t v = shown(g); v >= target) {
        lowest = static_cast<int>(g);
        shownWithLowest = v;
        break;
      }
  const int64_t withBottom = credits > 0 ? shown(bottom) : -1;
  const int64_t withTop = credits > 0 ? shown(top) : -1;
  // The fewest credits of the top grade, when the credits given do not reach the target or
  // none were given (the target is at most what the top grade shows alone); -1 when no
  // number up to the limit does.
  int64_t fewest = -1;
  if (credits == 0 || lowest < 0) fewest = FewestCredits(scale, now, top, target);
  const char* status = credits == 0                         ? (fewest == 0  ? "certain"
                                                               : fewest > 0 ? "reachable"
                                                                            : "unreachable")
                       : lowest < 0                         ? "unreachable"
                       : lowest == static_cast<int>(bottom) ? "certain"
                                                            : "reachable";

  // What an average over the new credits must be for the shown GPA to round up to the
  // target: an estimate in hundredths, rounded up; the grades above are the exact answer.
  std::string neededText;
  if (credits > 0) {
    double needed = ((target - 0.5) / 100.0 * static_cast<double>(now.Credits + credits) -
                     Float48ToDouble(now.Quality)) /
                    static_cast<double>(credits);
    int64_t neededHundredths = static_cast<int64_t>(std::ceil(needed * 100.0 - 1e-9));
    if (neededHundredths < 0) neededHundredths = 0;
    neededText = HundredthsText(neededHundredths);
  }
  const std::string targetText = HundredthsText(target);
  auto fewestGives = [&] {
    return HundredthsText(ShownHundredths(WithCredits(scale, figures.Total, fewest, top).Gpa));
  };

  if (Args.Form == OutputForm::Json) {
    JsonObject current;
    AddTotals(current, now);
    JsonObject j;
    if (const std::string rules = RulesJson(rule); !rules.empty()) j.Raw("rules", rules);
    j.Raw("current", current.Close()).String("target_gpa_text", targetText);
    if (credits > 0)
      j.Int("more_credits", credits).String("needed_average_text", neededText);
    else
      j.Null("more_credits").Null("needed_average_text");
    j.String("status", status);
    if (lowest < 0) {
      j.Null("lowest_grade").Null("gpa_text_with_lowest_grade");
    } else {
      j.String("lowest_grade", Glyphs(scale.Graded[static_cast<size_t>(lowest)].Grade));
      j.String("gpa_text_with_lowest_grade", HundredthsText(shownWithLowest));
    }
    if (credits > 0) {
      j.String("gpa_text_with_all_f", HundredthsText(withBottom));
      j.String("gpa_text_with_all_a", HundredthsText(withTop));
    } else {
      j.Null("gpa_text_with_all_f").Null("gpa_text_with_all_a");
    }
    j.String("top_grade", topName);
    if (fewest < 0)
      j.Null("fewest_credits_at_top_grade");
    else
      j.Int("fewest_credits_at_top_grade", fewest);
    if (const std::string progress = ProgressJson(rule, figures.Total.Earned); !progress.empty())
      j.Raw("progress", progress);
    Put(Io.Out, j.Close() + "\n");
    return ExitOk;
  }
  PutRulesLine(Io, rule);
  auto say = [&](const std::string& text) { Put(Io.Out, WrapText(text, 2, 80) + "\n"); };
  auto creditWord = [](int64_t n) { return IntText(n) + " more credit" + (n == 1 ? "" : "s"); };
  const std::string more = creditWord(credits);
  say("Now: " + IntText(now.Credits) + " credits, GPA " + GpaText(now));
  say("Target: at least " + targetText + (credits > 0 ? " after " + more : ""));
  // The fewest credits of the top grade that get there, or that none do.
  auto fewestLine = [&] {
    if (fewest < 0)
      say("Not within " + creditWord(MaxTargetCredits) + " of " + topName);
    else
      say("The fewest that get there: " + creditWord(fewest) + " of " + topName + ", which give " +
          fewestGives());
  };
  if (credits == 0) {
    if (fewest == 0)
      say("Already there: the GPA shows " + GpaText(now));
    else
      fewestLine();
  } else if (lowest < 0) {
    say("Not reachable: it needs an average of " + neededText + " grade points, and " + topName +
        " on all " + more + " gives " + HundredthsText(withTop));
    fewestLine();
  } else if (lowest == static_cast<int>(bottom)) {
    say("Already certain: even " + bottomName + " on all " + more + " gives " +
        HundredthsText(withBottom));
  } else {
    say("Needed: an average of " + neededText + " grade points over the " + more);
    say("Lowest single grade that gets there: " +
        Glyphs(scale.Graded[static_cast<size_t>(lowest)].Grade) + " on all " + more + " gives " +
        HundredthsText(shownWithLowest));
  }
  if (const std::string p = ProgressText(rule, figures.Total.Earned); !p.empty())
    Put(Io.Out, p + "\n");
  return ExitOk;
}
