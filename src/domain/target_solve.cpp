/*
 * Works out how a GPA target can be met, in two senses kept side by side: the average as shown in
 * hundredths, and the Float48 average itself. SolveTarget tries the graded grades over the asked
 * credits, then searches for the fewest credits of the top grade, and takes the status from the
 * shown figures alone. The scale must have at least one graded grade, since its lowest and top
 * entries are read without a check.
 */
#include "domain/target_solve.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

bool ReachesInFact(const GpaTotals& t, const Float48& target) {
  Float48 average;
  return AverageOf(t, average) && Float48Compare(average, target) >= 0;
}

Float48 ValueOf(const GpaTotals& t) {
  Float48 average = Float48Zero;
  AverageOf(t, average);
  return average;
}

}  // namespace

const char* TargetStatusName(TargetStatus Status) {
  switch (Status) {
    case TargetStatus::Certain:
      return "certain";
    case TargetStatus::Reachable:
      return "reachable";
    case TargetStatus::Unreachable:
      break;
  }
  return "unreachable";
}

TargetAnswer SolveTarget(const GradingScale& Scale, const CreditFigures& Now,
                         const TargetQuestion& Question) {
  TargetAnswer a;
  const int target = Question.TargetHundredths;
  const int64_t credits = Question.Credits;
  // Each decimal is cut out by itself so that zeros survive: 305 gives "3", "0" and "5", thus
  // "3.05". The target must not be negative.
  const std::string digits = std::to_string(target / 100) + "." +
                             static_cast<char>('0' + target / 10 % 10) +
                             static_cast<char>('0' + target % 10);
  PointsFromText(digits, a.Target);

  // The graded grades from the fewest points up.
  std::vector<size_t> upward(Scale.Graded.size());
  for (size_t i = 0; i < upward.size(); ++i) upward[i] = i;
  // Indexes are sorted, not the grades, because the answers are places in Scale.Graded. Being
  // stable, the sort lets the first listed of equal grades win.
  std::stable_sort(upward.begin(), upward.end(), [&](size_t x, size_t y) {
    return Float48Compare(Scale.Graded[x].Points, Scale.Graded[y].Points) < 0;
  });
  a.Top = TopGrade(Scale);
  a.Bottom = upward.front();
  auto with = [&](size_t g) { return WithCredits(Scale, Now, credits, g).Gpa; };

  if (credits > 0) {
    // Going upward, the first grade that reaches a threshold is the lowest one; the tests for a
    // negative index keep later grades from replacing it.
    for (size_t g : upward) {
      const GpaTotals t = with(g);
      if (a.LowestGrade < 0 && AverageHundredths(t) >= target) {
        a.LowestGrade = static_cast<int>(g);
        a.ShownWithLowest = AverageHundredths(t);
      }
      if (a.LowestGradeInFact < 0 && ReachesInFact(t, a.Target)) {
        a.LowestGradeInFact = static_cast<int>(g);
        a.ValueWithLowestInFact = ValueOf(t);
      }
    }
    a.ShownWithBottom = AverageHundredths(with(a.Bottom));
    const GpaTotals top = with(a.Top);
    a.ShownWithTop = AverageHundredths(top);
    a.ValueWithTop = ValueOf(top);
    // What an average over the new credits must be for the shown GPA to round up to the
    // target: an estimate in hundredths, rounded up; the grades above are the exact answer.
    const double needed = ((target - 0.5) / 100.0 * static_cast<double>(Now.Gpa.Credits + credits) -
                           Float48ToDouble(Now.Gpa.Quality)) /
                          static_cast<double>(credits);
    // With target 350, 30 credits holding 90 points and 15 new credits: (3.495 * 45 - 90) / 15 =
    // 4.485, so 449. The tiny subtraction keeps double noise from lifting a whole number by one; a
    // negative need becomes 0.
    a.NeededHundredths =
        std::max<int64_t>(0, static_cast<int64_t>(std::ceil(needed * 100.0 - 1e-9)));
  }

  // The fewest credits of the top grade for both thresholds, a credit at a time, as the U
  // screen would add them: one sum per credit.
  const Float48& points = Scale.Graded[a.Top].Points;
  const GpaTotals now = Now.Gpa;
  // Credits worth no more than the target cannot lift a lower average up to it, so the search need
  // not wait for that. Without credits so far, the first new ones set the average, hence the test
  // on Credits.
  a.InFactNever =
      !ReachesInFact(now, a.Target) && now.Credits > 0 && Float48Compare(points, a.Target) <= 0;
  // Stores the first count that meets each threshold and returns true once nothing is left to
  // find.
  auto note = [&](int64_t n, const GpaTotals& t) {
    if (a.ShownFrom < 0 && AverageHundredths(t) >= target) {
      a.ShownFrom = n;
      a.ShownFromGives = AverageHundredths(t);
      a.ValueAtShownFrom = ValueOf(t);
    }
    if (a.InFactFrom < 0 && ReachesInFact(t, a.Target)) a.InFactFrom = n;
    return a.ShownFrom >= 0 && (a.InFactFrom >= 0 || a.InFactNever);
  };
  if (!note(0, now)) {
    Float48 quality[10];
    for (int c = 0; c < 10; ++c) quality[c] = Float48Mul(Float48FromInt(c), points);
    GpaTotals nines = now;
    bool done = false;
    // Sums truncate, so each count is built afresh from whole nines plus a rest: 20 credits are
    // two nines and 2.
    for (int64_t n = 0; n < Question.Limit && !done; n += 9) {
      for (int rest = 1; rest <= 9 && n + rest <= Question.Limit && !done; ++rest) {
        GpaTotals t = nines;
        t.Credits += rest;
        t.Quality = Float48Add(t.Quality, quality[rest]);
        done = note(n + rest, t);
      }
      nines.Credits += 9;
      nines.Quality = Float48Add(nines.Quality, quality[9]);
    }
  }

  // Without asked credits, unreachable means not within Question.Limit. Otherwise the target is
  // certain when even the bottom grade shows it.
  if (credits == 0)
    a.Status = a.ShownFrom == 0  ? TargetStatus::Certain
               : a.ShownFrom > 0 ? TargetStatus::Reachable
                                 : TargetStatus::Unreachable;
  else
    a.Status = a.LowestGrade < 0                             ? TargetStatus::Unreachable
               : a.LowestGrade == static_cast<int>(a.Bottom) ? TargetStatus::Certain
                                                             : TargetStatus::Reachable;
  return a;
}
