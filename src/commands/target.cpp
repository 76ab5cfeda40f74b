// grades target: the answer of SolveTarget (domain/target_solve) in words or JSON: the
// average needed over N more credits for the GPA to show at least a target, the lowest
// single grade of the rules' scale that gets there, and the fewest credits of its top
// grade that do, both for what the G screen shows and for the value in fact. Without
// --credits, --need's credits still to go are the horizon, else the configuration's
// [degree] credits still to go.
#include <string>

#include "cli/json_out.h"
#include "cli/option_values.h"
#include "cli/record_read.h"
#include "cli/rules_words.h"
#include "codec/grade_words.h"
#include "codec/text_form.h"
#include "commands/commands.h"
#include "domain/class_query.h"
#include "domain/course_list.h"
#include "domain/float48_text.h"
#include "domain/grading.h"
#include "domain/rules.h"
#include "domain/target_solve.h"

namespace {

// The target as a value ("3.5", "4.0", "3.25"): the decimals that matter, at least one.
std::string ValueTarget(int hundredths) {
  std::string t = HundredthsText(hundredths);
  if (t.back() == '0') t.pop_back();
  return t;
}

}  // namespace

int RunTarget(const CommandArgs& Args, CommandIo& Io) {
  const Rules& rule = Args.Rule;
  const GradingScale& scale = rule.Scale;
  const int target = Args.Target.GpaHundredths;
  if (CourseListEmpty())
    return DataError(Io, FileName() + ": the record holds no class: there is no GPA to build on");
  RulesReport figures;
  if (!EvaluateForCommand(rule, {.Cumulative = false}, Io, figures)) return ExitData;
  // Progress counts every credit earned, whatever the filters pick.
  const int64_t earned = EarnedInAll(rule, figures);
  const int64_t picked = FiltersAnything(PrepareRulesQuery(rule)) ? figures.Total.Earned : -1;
  const GpaTotals now = figures.Total.Gpa;
  // The horizon: --credits, else the credits --need leaves to earn; 0: the fewest are
  // asked for.
  int64_t credits = Args.Target.Credits;
  const char* horizon = credits > 0 ? "credits" : nullptr;
  if (credits == 0 && rule.Need >= 0) {
    credits = CreditsLeft(rule, earned);
    if (credits > 0) horizon = "need";
  }
  // Else the credits the configuration's [degree] still asks for.
  if (const int64_t degree = Args.Degree.Degree.Degree.Credits;
      credits == 0 && rule.Need < 0 && degree > figures.Total.Earned) {
    credits = degree - figures.Total.Earned;
    horizon = "degree";
  }
  const TargetAnswer a = SolveTarget(scale, figures.Total, {target, credits, MaxTargetCredits});
  const int lowest = a.LowestGrade;
  // The fewest credits of the top grade are told when the credits given do not reach the
  // target or none were given.
  const bool tellFewest = credits == 0 || lowest < 0;
  const std::string topName = Glyphs(scale.Graded[a.Top].Grade);
  const std::string bottomName = Glyphs(scale.Graded[a.Bottom].Grade);
  const std::string neededText = credits > 0 ? HundredthsText(a.NeededHundredths) : "";
  const std::string targetText = HundredthsText(target);
  const std::string valueTarget = ValueTarget(target);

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
    if (horizon != nullptr)
      j.String("horizon", horizon);
    else
      j.Null("horizon");
    j.String("status", TargetStatusName(a.Status));
    if (lowest < 0) {
      j.Null("lowest_grade").Null("gpa_text_with_lowest_grade");
    } else {
      j.String("lowest_grade", Glyphs(scale.Graded[static_cast<size_t>(lowest)].Grade));
      j.String("gpa_text_with_lowest_grade", HundredthsText(a.ShownWithLowest));
    }
    if (a.LowestGradeInFact < 0)
      j.Null("lowest_grade_in_fact");
    else
      j.String("lowest_grade_in_fact",
               Glyphs(scale.Graded[static_cast<size_t>(a.LowestGradeInFact)].Grade));
    if (credits > 0) {
      j.String("gpa_text_with_all_f", HundredthsText(a.ShownWithBottom));
      j.String("gpa_text_with_all_a", HundredthsText(a.ShownWithTop));
    } else {
      j.Null("gpa_text_with_all_f").Null("gpa_text_with_all_a");
    }
    j.String("top_grade", topName);
    if (!tellFewest || a.ShownFrom < 0)
      j.Null("fewest_credits_at_top_grade");
    else
      j.Int("fewest_credits_at_top_grade", a.ShownFrom);
    // Both thresholds at the top grade, whatever the horizon.
    if (a.ShownFrom < 0)
      j.Null("shown_from_credits").Null("gpa_at_shown_from");
    else
      j.Int("shown_from_credits", a.ShownFrom).Number("gpa_at_shown_from", a.ValueAtShownFrom);
    j.Bool("in_fact_reachable", !a.InFactNever);
    if (a.InFactFrom < 0)
      j.Null("in_fact_from_credits");
    else
      j.Int("in_fact_from_credits", a.InFactFrom);
    if (const std::string progress = ProgressJson(rule, earned, picked); !progress.empty())
      j.Raw("progress", progress);
    Put(Io.Out, j.Close() + "\n");
    return ExitOk;
  }
  PutRulesLine(Io, rule);
  auto say = [&](const std::string& text) { Put(Io.Out, WrapText(text, 2, 80) + "\n"); };
  auto creditWord = [](int64_t n) { return IntText(n) + " more credit" + (n == 1 ? "" : "s"); };
  const std::string more = creditWord(credits);
  say("Now: " + IntText(now.Credits) + " credits, GPA " + GpaText(now));
  say("Target: at least " + targetText +
      (credits > 0 ? " after " + more +
                         (horizon == std::string("need")     ? " (the credits still to go)"
                          : horizon == std::string("degree") ? " (the degree's credits still to go)"
                                                             : "")
                   : ""));
  // What the value in fact does, when it differs from what the screen shows.
  auto inFactLine = [&] {
    if (a.InFactNever) {
      say("In fact " + valueTarget + " can never be reached: the GPA is below it now, and " +
          topName + " gives no more than " + Float48ToShortest(scale.Graded[a.Top].Points) +
          " points, so more credits only bring it nearer" +
          (a.ShownFrom > 0 ? "; it shows " + targetText + " from " + creditWord(a.ShownFrom) : ""));
    } else if (a.InFactFrom != a.ShownFrom) {
      const std::string shown = a.ShownFrom == 0 ? "It shows " + targetText + " now"
                                                 : targetText + " is shown from " +
                                                       creditWord(a.ShownFrom) + " of " + topName;
      say(shown + ", but the GPA is then " + Float48TextBeside(a.ValueAtShownFrom, a.Target) +
          "; " + valueTarget + " or more in fact " +
          (a.InFactFrom > 0 ? "from " + creditWord(a.InFactFrom) + " of " + topName
                            : "not within " + creditWord(MaxTargetCredits) + " of " + topName));
    }
  };
  // The fewest credits of the top grade that get there, or that none do.
  auto fewestLine = [&] {
    if (a.ShownFrom < 0)
      say("Not within " + creditWord(MaxTargetCredits) + " of " + topName);
    else
      say("The fewest that get there: " + creditWord(a.ShownFrom) + " of " + topName +
          ", which give " + HundredthsText(a.ShownFromGives));
    inFactLine();
  };
  if (credits == 0) {
    if (a.ShownFrom == 0) {
      say("Already there: the GPA shows " + GpaText(now));
      inFactLine();
    } else {
      fewestLine();
    }
  } else if (lowest < 0) {
    say("Not reachable: it needs an average of " + neededText + " grade points, and " + topName +
        " on all " + more + " gives " + HundredthsText(a.ShownWithTop));
    fewestLine();
  } else {
    if (lowest == static_cast<int>(a.Bottom)) {
      say("Already certain: even " + bottomName + " on all " + more + " gives " +
          HundredthsText(a.ShownWithBottom));
    } else {
      say("Needed: an average of " + neededText + " grade points over the " + more);
      say("Lowest single grade that gets there: " +
          Glyphs(scale.Graded[static_cast<size_t>(lowest)].Grade) + " on all " + more + " gives " +
          HundredthsText(a.ShownWithLowest));
    }
    if (a.LowestGradeInFact < 0)
      say("In fact no single grade reaches " + valueTarget + " over the " + more + ": " + topName +
          " on all gives " + Float48TextBeside(a.ValueWithTop, a.Target));
    else if (a.LowestGradeInFact != lowest)
      say("In fact " + valueTarget + " or more needs " +
          Glyphs(scale.Graded[static_cast<size_t>(a.LowestGradeInFact)].Grade) + " on all " + more);
  }
  if (const std::string p = ProgressText(rule, earned, picked); !p.empty()) Put(Io.Out, p + "\n");
  return ExitOk;
}
