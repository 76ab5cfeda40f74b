// The audit: one walk of the list finds which requirements may take each class; classes
// one requirement alone takes (or none) are settled; the rest are placed by an exact
// branch-and-bound search in each group of requirements they tie together.
#include "domain/requirements.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <numeric>
#include <unordered_map>

#include "domain/course_list.h"
#include "domain/course_number_rule.h"
#include "domain/float48_text.h"

// ---- the placement

bool BetterPlacement(const PlacementScore& A, const PlacementScore& B) {
  // The figures are compared in strict order, so a later one matters only on a tie in those before
  // it: meeting one more requirement beats any gain in credits, and fewer moves settles only a
  // full tie. Equal scores give false, which lets a search keep the placement it found first.
  if (A.Met != B.Met) return A.Met > B.Met;
  if (A.Credits != B.Credits) return A.Credits > B.Credits;
  if (A.Classes != B.Classes) return A.Classes > B.Classes;
  return A.Moved < B.Moved;
}

namespace {

// Both needs must hold together. A need of zero is met from the start, so a requirement that asks
// only for credits is judged by credits alone.
bool Satisfied(const PlacementNeed& n, int64_t credits, int64_t classes) {
  return credits >= n.Credits && classes >= n.Classes;
}

// Credits and classes past a need score nothing: 12 credits in a requirement of 9 add 9. The
// totals passed in must already include whatever counted before the search, as nothing is added
// here from the needs.
PlacementScore ScoreOfTotals(const std::vector<PlacementNeed>& needs,
                             const std::vector<int64_t>& credits,
                             const std::vector<int64_t>& classes, int64_t moved) {
  PlacementScore s;
  for (size_t r = 0; r < needs.size(); ++r) {
    s.Met += Satisfied(needs[r], credits[r], classes[r]) ? 1 : 0;
    s.Credits += std::min(credits[r], needs[r].Credits);
    s.Classes += std::min(classes[r], needs[r].Classes);
  }
  s.Moved = moved;
  return s;
}

// One group of requirements and the classes that tie them, searched depth first. Items
// are in search order: most credits first, equal classes (same credits, same fits) side
// by side, so that of equal classes only placements in non-decreasing order of choice
// are tried (any other is one of those with the classes swapped).
struct Search {
  std::vector<PlacementNeed> Needs;               // local to the group
  std::vector<int64_t> Credits, Classes;          // counted so far
  // An item is counted in every requirement it fits, so these sums overlap: a 3-credit class that
  // fits two requirements adds 3 to each, but only 3 to TotalCredits. Bound needs both views.
  std::vector<int64_t> LeftCredits, LeftClasses;  // of the items still to place
  struct Item {
    int Credits;
    std::vector<uint16_t> Fits;  // local requirement numbers; Fits[0] the home
    bool SameAsPrevious;
  };
  std::vector<Item> Items;
  // Choice is meaningful only for items above the current depth, the rest being left from earlier
  // branches. Best is copied from it at a leaf, when every entry is set.
  std::vector<int> Choice, Best;  // index into Fits
  PlacementScore BestScore;
  bool HaveBest = false;
  int64_t Moved = 0, TotalCredits = 0, TotalClasses = 0;
  int64_t Steps = 0;
  bool Stopped = false;

  bool Full(size_t r) const { return Satisfied(Needs[r], Credits[r], Classes[r]); }

  // The best any completion can score. Met: requirements within reach of every class
  // left that fits them, and no more than the smallest shortfalls the classes left can
  // cover in all; credits and classes alike; moves as they stand.
  PlacementScore Bound() const {
    // The figure may be too high but must not be too low, or Place would cut off a better
    // placement. Example: two requirements each lack 3 credits and one 3-credit class is left that
    // fits both. Each alone is within reach, but the 3 credits cover one shortfall, so Met rises
    // by one and not by two.
    PlacementScore b;
    int64_t metNow = 0, capCredits = 0, capClasses = 0;
    std::vector<int64_t> shortCredits, shortClasses;
    for (size_t r = 0; r < Needs.size(); ++r) {
      const PlacementNeed& n = Needs[r];
      if (Full(r)) {
        ++metNow;
      } else if (Credits[r] + LeftCredits[r] >= n.Credits &&
                 Classes[r] + LeftClasses[r] >= n.Classes) {
        shortCredits.push_back(std::max<int64_t>(0, n.Credits - Credits[r]));
        shortClasses.push_back(std::max<int64_t>(0, n.Classes - Classes[r]));
      }
      b.Credits += std::min(n.Credits, Credits[r] + LeftCredits[r]);
      b.Classes += std::min(n.Classes, Classes[r] + LeftClasses[r]);
      capCredits += std::min(n.Credits, Credits[r]);
      capClasses += std::min(n.Classes, Classes[r]);
    }
    // Taking the smallest shortfalls first gives the largest number that the total can cover.
    // Which class fits which requirement is ignored, which can only raise the result. The vector
    // is sorted in place.
    auto within = [](std::vector<int64_t>& shorts, int64_t total) {
      std::sort(shorts.begin(), shorts.end());
      int64_t k = 0;
      for (int64_t s : shorts) {
        if (s > total) break;
        total -= s;
        ++k;
      }
      return k;
    };
    // A requirement has to be short of neither credits nor classes, so the lower of the two counts
    // limits how many more can be met.
    b.Met =
        metNow + std::min(within(shortCredits, TotalCredits), within(shortClasses, TotalClasses));
    b.Credits = std::min(b.Credits, capCredits + TotalCredits);
    b.Classes = std::min(b.Classes, capClasses + TotalClasses);
    b.Moved = Moved;
    return b;
  }

  void Place(size_t at) {
    if (Stopped) return;
    // Each call counts as one step, leaves and pruned branches included. Once Stopped is set, the
    // calls above leave their loops but still undo their changes, and Best keeps the best
    // placement found so far.
    if (++Steps > MaxAuditStepsBudget) {
      Stopped = true;
      return;
    }
    if (at == Items.size()) {
      const PlacementScore s = ScoreOfTotals(Needs, Credits, Classes, Moved);
      if (!HaveBest || BetterPlacement(s, BestScore)) {
        BestScore = s;
        Best = Choice;
        HaveBest = true;
      }
      return;
    }
    // A branch that could only equal the best is cut too, so among equal scores the first one
    // found stays. Moved in the bound is the count so far, which deeper calls can only raise.
    if (HaveBest && !BetterPlacement(Bound(), BestScore)) return;
    const Item& it = Items[at];
    for (const uint16_t r : it.Fits) {
      // The item leaves the unplaced totals before its choices are tried, so Bound in the deeper
      // call sees only the items after it. The loop after the choices puts back the same amounts;
      // the two must stay mirror images.
      LeftCredits[r] -= it.Credits;
      LeftClasses[r] -= 1;
    }
    TotalCredits -= it.Credits;
    TotalClasses -= 1;
    // Three equal classes with two choices are tried as 000, 001, 011 and 111, four placements in
    // place of eight. This reads the choice of the item just before, so equal items must be
    // adjacent.
    const size_t first = it.SameAsPrevious ? static_cast<size_t>(Choice[at - 1]) : 0;
    for (size_t c = first; c < it.Fits.size() && !Stopped; ++c) {
      const uint16_t r = it.Fits[c];
      // A class in a full requirement other than its home gains nothing and is moved: at
      // home it would do at least as well.
      if (c > 0 && Full(r)) continue;
      Choice[at] = static_cast<int>(c);
      Credits[r] += it.Credits;
      Classes[r] += 1;
      Moved += c > 0 ? 1 : 0;
      // Everything changed for this choice is undone right after the call, so the next choice
      // starts from the same totals. Choice needs no undoing, as it is overwritten before it is
      // read again.
      Place(at + 1);
      Moved -= c > 0 ? 1 : 0;
      Credits[r] -= it.Credits;
      Classes[r] -= 1;
    }
    for (const uint16_t r : it.Fits) {
      LeftCredits[r] += it.Credits;
      LeftClasses[r] += 1;
    }
    TotalCredits += it.Credits;
    TotalClasses += 1;
  }

  // Each search carries its own limit, which PlaceOptimally sets before it calls Place; the
  // default holds only until then.
  int64_t MaxAuditStepsBudget = MaxAuditSteps;
};

constexpr size_t MaxSearchDepth = 20000;

// A root is its own parent. On the way up each visited entry is pointed at its grandparent, which
// shortens later lookups, so even a lookup changes the vector, though not which root is found.
size_t FindRoot(std::vector<size_t>& parent, size_t x) {
  while (parent[x] != x) x = parent[x] = parent[parent[x]];
  return x;
}

}  // namespace

// Scores a finished placement by the same totals the search uses, starting from what the needs
// already have. Placement must have an entry for each class; a negative one puts the class
// nowhere, and that counts as a move if the class had a home. A class with no fits is not counted
// as moved.
PlacementScore ScorePlacement(const std::vector<PlacementNeed>& Needs,
                              const std::vector<PlacementClass>& Classes,
                              const std::vector<int>& Placement) {
  std::vector<int64_t> credits(Needs.size()), classes(Needs.size());
  for (size_t r = 0; r < Needs.size(); ++r) {
    credits[r] = Needs[r].HaveCredits;
    classes[r] = Needs[r].HaveClasses;
  }
  int64_t moved = 0;
  for (size_t i = 0; i < Classes.size(); ++i) {
    const int r = Placement[i];
    if (!Classes[i].Fits.empty() && r != Classes[i].Fits[0]) ++moved;
    if (r < 0) continue;
    credits[static_cast<size_t>(r)] += Classes[i].Credits;
    classes[static_cast<size_t>(r)] += 1;
  }
  return ScoreOfTotals(Needs, credits, classes, moved);
}

// The result runs parallel to Classes and holds indexes into Needs, or -1 for a class that fits
// nothing. Fits[0] is taken as the home, so the order of Fits decides what counts as a move. Steps
// is one budget for all groups together; Proven turns false if the search of any group is cut
// short.
std::vector<int> PlaceOptimally(const std::vector<PlacementNeed>& Needs,
                                const std::vector<PlacementClass>& Classes, bool& Proven,
                                int64_t Steps) {
  Proven = true;
  const size_t nr = Needs.size();
  std::vector<int> place(Classes.size(), -1);
  std::vector<int64_t> credits(nr), classes(nr);
  for (size_t r = 0; r < nr; ++r) {
    credits[r] = Needs[r].HaveCredits;
    classes[r] = Needs[r].HaveClasses;
  }
  // Settled first: a class one requirement alone takes goes there; so does a class whose
  // other requirements are full without it (elsewhere it would gain nothing and be moved).
  // Each settled class may fill a requirement, so this runs until nothing changes.
  std::vector<size_t> open;
  for (size_t i = 0; i < Classes.size(); ++i) {
    if (Classes[i].Fits.empty()) continue;
    if (Classes[i].Fits.size() == 1) {
      place[i] = Classes[i].Fits[0];
      credits[Classes[i].Fits[0]] += Classes[i].Credits;
      classes[Classes[i].Fits[0]] += 1;
    } else {
      open.push_back(i);
    }
  }
  // Totals only grow here, so a requirement once full stays full and a settled class needs no
  // second look. Sending a class home to A may fill A, which can then settle a class of home C
  // whose only other choice is A. A pass that settles nothing ends the loop.
  for (bool changed = true; changed;) {
    changed = false;
    std::vector<size_t> still;
    for (size_t i : open) {
      const std::vector<uint16_t>& fits = Classes[i].Fits;
      bool othersFull = true;
      for (size_t c = 1; c < fits.size() && othersFull; ++c)
        othersFull = Satisfied(Needs[fits[c]], credits[fits[c]], classes[fits[c]]);
      if (!othersFull) {
        still.push_back(i);
        continue;
      }
      place[i] = fits[0];
      credits[fits[0]] += Classes[i].Credits;
      classes[fits[0]] += 1;
      changed = true;
    }
    open.swap(still);
  }
  // Of equal classes (same credits, same requirements) no more go elsewhere than those
  // other requirements can use: past the number that fills one, a class there could go
  // home and be moved no more. The rest go home now.
  {
    std::map<std::pair<int, std::vector<uint16_t>>, std::vector<size_t>> equal;
    for (size_t i : open) equal[{Classes[i].Credits, Classes[i].Fits}].push_back(i);
    std::vector<size_t> still;
    for (auto& [key, members] : equal) {
      const int c = key.first;
      const std::vector<uint16_t>& fits = key.second;
      int64_t room = 0;
      for (size_t k = 1; k < fits.size(); ++k) {
        const PlacementNeed& n = Needs[fits[k]];
        // The credit part is rounded up: a need of 10 credits and 2 classes has room for max((10 +
        // 3) / 4, 2) = 3 classes of 4 credits, so of five equal ones three stay open and two go
        // home. What is already counted is not subtracted, so the room may be too large but not
        // too small. Classes of zero credits can help only the class count, and dividing by them
        // is avoided.
        room += std::max(c > 0 ? (n.Credits + c - 1) / c : 0, n.Classes);
      }
      const size_t keep =
          static_cast<size_t>(std::min<int64_t>(room, static_cast<int64_t>(members.size())));
      for (size_t k = 0; k < members.size(); ++k) {
        if (k < keep) {
          still.push_back(members[k]);
          continue;
        }
        place[members[k]] = fits[0];
        credits[fits[0]] += c;
        classes[fits[0]] += 1;
      }
    }
    // The map hands the classes back grouped by credits and fits; sorting restores the order of
    // the input.
    std::sort(still.begin(), still.end());
    open.swap(still);
  }
  // The groups: requirements tied together by the open classes.
  std::vector<size_t> parent(nr);
  // Every requirement starts as a group of its own. Each open class then joins all it fits, so two
  // requirements end up together even if only a chain of classes links them, and no class reaches
  // across two groups.
  std::iota(parent.begin(), parent.end(), size_t{0});
  for (size_t i : open)
    for (uint16_t r : Classes[i].Fits)
      parent[FindRoot(parent, r)] = FindRoot(parent, Classes[i].Fits[0]);
  std::unordered_map<size_t, std::vector<size_t>> groups;  // root: its open classes
  for (size_t i : open) groups[FindRoot(parent, Classes[i].Fits[0])].push_back(i);
  std::vector<size_t> roots;
  for (const auto& [root, members] : groups) roots.push_back(root);
  // The order of an unordered_map is not specified. As the groups share one budget, sorting the
  // roots keeps it from deciding which group runs out of steps.
  std::sort(roots.begin(), roots.end());
  int64_t budget = Steps;
  for (size_t root : roots) {
    std::vector<size_t>& members = groups[root];
    Search s;
    std::vector<int> local(nr, -1);
    std::vector<uint16_t> global;
    for (size_t r = 0; r < nr; ++r)
      if (FindRoot(parent, r) == root) {
        // Search numbers its requirements from zero, and local translates to that numbering. Those
        // outside the group stay -1, but are not looked up, since all the fits of a member lie in
        // its group.
        local[r] = static_cast<int>(global.size());
        global.push_back(static_cast<uint16_t>(r));
        PlacementNeed n = Needs[r];
        s.Needs.push_back(n);
        // The search starts from the totals with the settled classes in them, not from zero, so it
        // sees requirements that are already full.
        s.Credits.push_back(credits[r]);
        s.Classes.push_back(classes[r]);
      }
    s.LeftCredits.assign(global.size(), 0);
    s.LeftClasses.assign(global.size(), 0);
    // Ordering by credits and then by fits puts equal classes side by side, which SameAsPrevious
    // relies on. The stable sort keeps equal ones in input order.
    std::stable_sort(members.begin(), members.end(), [&](size_t a, size_t b) {
      if (Classes[a].Credits != Classes[b].Credits) return Classes[a].Credits > Classes[b].Credits;
      return Classes[a].Fits < Classes[b].Fits;
    });
    for (size_t k = 0; k < members.size(); ++k) {
      const PlacementClass& c = Classes[members[k]];
      Search::Item it{c.Credits, {}, false};
      for (uint16_t r : c.Fits) {
        it.Fits.push_back(static_cast<uint16_t>(local[r]));
        s.LeftCredits[static_cast<size_t>(local[r])] += c.Credits;
        s.LeftClasses[static_cast<size_t>(local[r])] += 1;
      }
      it.SameAsPrevious = k > 0 && Classes[members[k - 1]].Credits == c.Credits &&
                          Classes[members[k - 1]].Fits == c.Fits;
      s.TotalCredits += c.Credits;
      s.TotalClasses += 1;
      s.Items.push_back(std::move(it));
    }
    s.Choice.assign(s.Items.size(), 0);
    // Every class at home is the first placement held, so a search cut short still
    // gives a whole one.
    {
      Search first = s;
      // With one choice for each item, n items take n + 1 calls, the last being the leaf that
      // stores the placement. The limit leaves one step over, so this run is not cut short by its
      // budget.
      first.MaxAuditStepsBudget = static_cast<int64_t>(s.Items.size()) + 2;
      for (Search::Item& it : first.Items) it.Fits.resize(1);
      first.Place(0);
      s.Best = first.Best;
      s.BestScore = first.BestScore;
      s.HaveBest = first.HaveBest;
    }
    // Even with the budget used up, a group gets one step. That is enough to compare Bound with
    // the all-home placement: if nothing can beat it, the group still counts as proven; if
    // something might, the next call stops the search.
    s.MaxAuditStepsBudget = std::max<int64_t>(budget, 1);
    // The search goes one call deeper for each class: a group past MaxSearchDepth keeps
    // every class at home, unproven.
    if (s.Items.size() > MaxSearchDepth)
      s.Stopped = true;
    else
      s.Place(0);
    budget -= s.Steps;
    if (s.Stopped) Proven = false;
    for (size_t k = 0; k < members.size(); ++k)
      place[members[k]] = Classes[members[k]].Fits[static_cast<size_t>(s.Best[k])];
  }
  return place;
}

// ---- validation

bool ValidateDegreeRules(const DegreeRules& Rules, const GradingScale& Scale,
                         RequirementFault& Fault) {
  // Always returns false, so a check can record its fault and leave in one statement. Only the
  // first fault found is reported, and Fault is left untouched when the rules pass.
  auto fail = [&](size_t at, RequirementPart part, size_t index, std::string reason) {
    Fault = {at, part, index, std::move(reason)};
    return false;
  };
  const std::vector<Requirement>& reqs = Rules.Requirements;
  // The audit keeps sets of requirements as bits of a uint64_t, so their number has to be limited.
  // The fault points at the first requirement past the limit.
  if (reqs.size() > MaxRequirements)
    return fail(MaxRequirements, RequirementPart::Name, 0,
                "more than " + std::to_string(MaxRequirements) + " requirements");
  for (size_t i = 0; i < reqs.size(); ++i) {
    const Requirement& q = reqs[i];
    if (q.Name.empty()) return fail(i, RequirementPart::Name, 0, "a requirement needs a name");
    for (size_t j = 0; j < i; ++j)
      if (reqs[j].Name == q.Name)
        return fail(i, RequirementPart::Name, 0,
                    "requirement '" + q.Name + "' is named twice: names tell them apart");
    if (q.Credits < 0 || q.Classes < 0)
      return fail(i, RequirementPart::Needs, 0,
                  "requirement '" + q.Name + "' needs a negative number");
    // Such a requirement would count as met before any class is placed. One of the two needs may
    // still be zero.
    if (q.Credits == 0 && q.Classes == 0)
      return fail(i, RequirementPart::Needs, 0,
                  "requirement '" + q.Name + "' needs neither credits nor classes");
    for (size_t k = 0; k < q.Which.Numbers.size(); ++k)
      if (!RangeCanHold(q.Which.Numbers[k]))
        return fail(i, RequirementPart::Numbers, k,
                    "no course number can fall in range " +
                        Float48ToShortest(q.Which.Numbers[k].Low) + "-" +
                        Float48ToShortest(q.Which.Numbers[k].High) + " (course numbers run from " +
                        Float48ToShortest(RealFieldMin) + " to " + Float48ToShortest(RealFieldMax) +
                        "), so '" + q.Name + "' could never be met");
    // An empty lowest grade sets no limit and is passed over. KindOf needs somewhere to put the
    // index, but only the kind is used here.
    int index = -1;
    if (!q.Which.MinGrade.empty() && KindOf(Scale, q.Which.MinGrade, index) != GradeKind::Graded)
      return fail(i, RequirementPart::MinGrade, 0,
                  "lowest grade '" + q.Which.MinGrade + "' of '" + q.Name +
                      "' is not a graded grade of scale " + Scale.Name);
  }
  for (size_t m = 0; m < Rules.Degree.Major.size(); ++m) {
    // The position in this fault counts the names of the major, not the requirements. The name
    // must match a requirement exactly, letter case included.
    const std::string& name = Rules.Degree.Major[m];
    if (std::none_of(reqs.begin(), reqs.end(),
                     [&](const Requirement& q) { return q.Name == name; }))
      return fail(m, RequirementPart::Major, m, "the major names '" + name + "', no requirement");
  }
  return true;
}

// ---- the audit

namespace {

// A class some requirement may take, as the walk found it.
struct Candidate {
  size_t Place;
  const CourseRecord* Rec;
  int Credits;
  bool Planned;
  // Bit r stands for requirement r in listed order, shared ones included, so the lowest bit
  // outside the shared ones is the home of the class. Requirements that refuse the grade are
  // already left out.
  uint64_t Fits;  // the requirements that may take it, one bit each
};

// The argument must stay below 64, as a wider shift is undefined. The one is 64 bits wide so that
// bits past 31 work too.
constexpr uint64_t Bit(size_t r) {
  return uint64_t{1} << r;
}

std::string ListNames(const std::vector<Requirement>& reqs, uint64_t mask) {
  std::string out;
  for (size_t r = 0; r < reqs.size(); ++r)
    if ((mask & Bit(r)) != 0) out += (out.empty() ? "" : ", ") + reqs[r].Name;
  return out;
}

// A graded class added to GPA totals, its quality points the Float48 product as the rules
// engine forms them.
void CountWithScale(GpaTotals& totals, int credits, const Float48& points) {
  totals.Credits += credits;
  totals.Quality = Float48Add(totals.Quality, Float48Mul(Float48FromInt(credits), points));
}

// A GPA that is not asked for counts as met. One that is asked for fails while no average can be
// formed, and an average equal to the needed one passes. Value should be read only when Known is
// true.
GpaCheck CheckGpa(bool asked, const Float48& needed, const GpaTotals& totals) {
  GpaCheck g;
  g.Asked = asked;
  g.Needed = needed;
  g.Totals = totals;
  g.Known = AverageOf(totals, g.Value);
  g.Met = !asked || (g.Known && Float48Compare(g.Value, needed) >= 0);
  return g;
}

}  // namespace

AuditReport AuditDegree(const DegreeRules& Degree, const Rules& Rule, const RulesReport& Figures) {
  AuditReport rep;
  const std::vector<Requirement>& reqs = Degree.Requirements;
  // Capped here as well, so the bit masks hold even if the rules were not validated first.
  const size_t nr = std::min(reqs.size(), MaxRequirements);
  std::vector<PreparedQuery> queries;
  queries.reserve(nr);
  for (size_t r = 0; r < nr; ++r)
    queries.push_back(PrepareQuery(reqs[r].Which, Rule.Scale, Rule.Terms));
  const PreparedQuery rules = PrepareRulesQuery(Rule);
  const bool filters = FiltersAnything(rules);
  uint64_t majorMask = 0;
  for (const std::string& name : Degree.Degree.Major)
    for (size_t r = 0; r < nr; ++r)
      if (reqs[r].Name == name) majorMask |= Bit(r);

  // What a section may concern, kept by its stored bytes (sections are few, classes
  // many): the requirements that judge a class by MatchesClass (those naming no section
  // or naming this one), and the classes of this section that requirements of listed
  // classes alone name, by the course number's bytes.
  uint64_t listedOnly = 0, anySection = 0;
  // A requirement that names only courses can be settled by section and number alone. One with
  // neither sections nor courses, or with number ranges but no sections, has to look at classes of
  // every section. One that names sections gets no bit here and is sorted out for each section
  // when it first turns up.
  for (size_t r = 0; r < nr; ++r) {
    const ClassQuery& w = reqs[r].Which;
    if (w.Sections.empty() && w.Numbers.empty() && !w.Courses.empty())
      listedOnly |= Bit(r);
    else if (w.Sections.empty())
      anySection |= Bit(r);
  }
  // Bits in Judged still need MatchesClass for each class. A pair in Listed is decided by
  // comparing number bits, so only the semester remains to be checked.
  struct SectionEntry {
    uint64_t Judged = 0;
    std::vector<std::pair<uint64_t, uint64_t>> Listed;  // number bits: requirements
  };
  std::vector<SectionEntry> entries;
  std::unordered_map<uint64_t, size_t> entryOf;  // stored bytes: entry
  // All ones marks an unused slot. A real key holds a length and at most four characters, and its
  // remaining bytes are zero, so it cannot equal that.
  uint64_t recentKey[4] = {~uint64_t{0}, ~uint64_t{0}, ~uint64_t{0}, ~uint64_t{0}};
  size_t recentEntry[4] = {0, 0, 0, 0}, nextRecent = 0;
  auto numberBits = [](const Float48& n) {
    uint64_t bits = 0;
    // Zero is given one pattern whatever its other bytes hold, so that equal numbers compare equal
    // as bits.
    if (!Float48IsZero(n)) std::memcpy(&bits, n.Bytes, 6);
    return bits;
  };
  // The reference points into entries, which may move when a later call adds a section, so it must
  // not be kept past the next call. The walk uses it only within one class.
  auto sectionEntry = [&](const CountedString<4>& section) -> const SectionEntry& {
    uint64_t raw = section.Size();
    std::memcpy(reinterpret_cast<char*>(&raw) + 1, section.Chars, section.Size());
    for (size_t k = 0; k < 4; ++k)
      if (recentKey[k] == raw) return entries[recentEntry[k]];
    // The map stores the index the new entry is about to get, so the push_back below must follow
    // before anything else is added. An index stays right when the vector grows; a pointer would
    // not.
    auto [at, fresh] = entryOf.try_emplace(raw, entries.size());
    if (fresh) {
      SectionEntry e;
      e.Judged = anySection;
      const std::string key = SectionKey(section.View());
      for (size_t r = 0; r < nr; ++r) {
        const ClassQuery& w = reqs[r].Which;
        if ((listedOnly & Bit(r)) != 0) {
          for (const ListedClass& c : w.Courses)
            if (c.Section == key) e.Listed.emplace_back(numberBits(c.Number), Bit(r));
        } else if (std::find(w.Sections.begin(), w.Sections.end(), key) != w.Sections.end()) {
          e.Judged |= Bit(r);
        } else if (std::any_of(w.Courses.begin(), w.Courses.end(),
                               [&](const ListedClass& c) { return c.Section == key; })) {
          e.Judged |= Bit(r);
        }
      }
      entries.push_back(std::move(e));
    }
    recentKey[nextRecent] = raw;
    recentEntry[nextRecent] = at->second;
    nextRecent = (nextRecent + 1) % 4;
    return entries[at->second];
  };
  // The same for semesters, by text: which requirements' semester parts pick it, and
  // whether the rules' filters do.
  struct SemesterMasks {
    uint64_t Requirements;
    bool Picked;
  };
  std::unordered_map<std::string, SemesterMasks> bySemester;
  // These views point at the keys of bySemester, not at the text passed in. An unordered_map does
  // not move its elements when it grows, so they stay valid as long as nothing is erased.
  std::string_view recentText[4];
  SemesterMasks recentMasks[4] = {};
  size_t recentCount = 0, nextText = 0;
  auto semesterMasks = [&](std::string_view text) {
    // Only slots already filled are compared, since an unset view would match an empty text.
    for (size_t k = 0; k < recentCount; ++k)
      if (recentText[k] == text) return recentMasks[k];
    auto [at, fresh] = bySemester.try_emplace(std::string(text), SemesterMasks{0, true});
    if (fresh) {
      for (size_t r = 0; r < nr; ++r)
        if (MatchesSemester(queries[r], text)) at->second.Requirements |= Bit(r);
      at->second.Picked = MatchesSemester(rules, text);
    }
    recentText[nextText] = at->first;
    recentMasks[nextText] = at->second;
    nextText = (nextText + 1) % 4;
    recentCount = std::min<size_t>(recentCount + 1, 4);
    return at->second;
  };

  // One walk: what each class may count toward.
  std::vector<Candidate> candidates;
  GpaTotals major;
  uint32_t place = 0;
  // Starts as the number of all classes and drops by one for each class some requirement picks, so
  // classes the walk skips early need no work of their own.
  rep.FitsNone = CourseListEmpty() ? 0 : static_cast<int64_t>(CourseCount());
  // One bit for each class: 130 classes take 130 / 64 + 1 = 3 words, and place 129 is bit 1 of
  // word 2. The extra one leaves a word even for an empty list.
  rep.Picked.assign(static_cast<size_t>(rep.FitsNone) / 64 + 1, 0);
  for (const CourseRecord* rec = CourseListEmpty() ? nullptr : Head(); rec != nullptr;
       rec = NextCourse(rec), ++place) {
    const SectionEntry& entry = sectionEntry(rec->Section);
    uint64_t fits = 0;
    if (!entry.Listed.empty()) {
      const uint64_t bits = numberBits(rec->CourseNumber);
      for (const auto& [number, mask] : entry.Listed)
        if (number == bits) fits |= mask;
    }
    if (fits == 0 && entry.Judged == 0) continue;
    const SemesterMasks sem = semesterMasks(rec->Semester.View());
    fits &= sem.Requirements;
    // Clearing the lowest bit each time visits only the set ones: from binary 1010, r is 1, then
    // 3, then the mask is zero. The loop test also keeps zero from __builtin_ctzll, whose result
    // is undefined for it.
    for (uint64_t m = entry.Judged & sem.Requirements; m != 0; m &= m - 1) {
      const size_t r = static_cast<size_t>(__builtin_ctzll(m));
      if (MatchesClass(queries[r], *rec)) fits |= Bit(r);
    }
    if (fits == 0) continue;
    // Marked before the filters and the grade are looked at, so a class turned away by those still
    // counts as picked and is listed in Nowhere with its reason.
    rep.Picked[place / 64] |= uint64_t{1} << (place % 64);
    --rep.FitsNone;
    const bool planned = IsPlanned(*rec);
    if (filters && !(sem.Picked && MatchesClass(rules, *rec))) {
      rep.Nowhere.push_back({rec, place, NowhereReason::FilteredOut, planned, -1});
      continue;
    }
    const CourseVerdict v = VerdictOf(Rule, Figures, *rec, place, true);
    // Uses fits, before any requirement's lowest grade is applied, so a grade too low for a major
    // requirement still weighs on the major GPA. A class picked by several major requirements is
    // added once.
    if (v.InGpa && (fits & majorMask) != 0)
      CountWithScale(major, v.Credits, Rule.Scale.Graded[static_cast<size_t>(v.GradeIndex)].Points);
    // A planned class has no grade to earn credits with, so it passes here unless it is replaced.
    if (v.Replaced || (!planned && !v.Earns)) {
      rep.Nowhere.push_back({rec, place,
                             v.Replaced ? NowhereReason::Replaced : NowhereReason::NoCredit,
                             planned, -1});
      continue;
    }
    uint64_t graded = 0;
    for (uint64_t m = fits; m != 0; m &= m - 1) {
      const size_t r = static_cast<size_t>(__builtin_ctzll(m));
      if (MatchesGrade(queries[r], rec->Grade.View())) graded |= Bit(r);
    }
    if (graded == 0) {
      // Reported only when every requirement that picks the class refuses its grade. The first of
      // them is stored, and NowhereWords names it in the text.
      rep.Nowhere.push_back({rec, place, NowhereReason::GradeRefused, planned,
                             static_cast<int16_t>(__builtin_ctzll(fits))});
      continue;
    }
    candidates.push_back({place, rec, v.Credits, planned, graded});
  }

  // The requirements' figures, shared ones taking every class they pick.
  rep.Requirements.resize(nr);
  for (size_t r = 0; r < nr; ++r) {
    RequirementAudit& a = rep.Requirements[r];
    a.Name = reqs[r].Name;
    a.Shared = reqs[r].Shared;
    a.CreditsNeeded = reqs[r].Credits;
    a.ClassesNeeded = reqs[r].Classes;
  }
  uint64_t sharedMask = 0;
  for (size_t r = 0; r < nr; ++r)
    if (reqs[r].Shared) sharedMask |= Bit(r);
  // Placement of the graded classes, then of the planned ones around them.
  std::vector<int> placed(candidates.size(), -1);
  // Only requirements that are not shared compete for classes, so the placement numbers just
  // those. Listed order is kept, which makes the first fit of a class its home. Shared ones stay
  // -1 in localOf and are masked out before it is read.
  std::vector<uint16_t> globalOf;  // non-shared requirements in order
  std::vector<int> localOf(nr, -1);
  for (size_t r = 0; r < nr; ++r)
    if (!reqs[r].Shared) {
      localOf[r] = static_cast<int>(globalOf.size());
      globalOf.push_back(static_cast<uint16_t>(r));
    }
  std::vector<PlacementNeed> needs(globalOf.size());
  for (size_t l = 0; l < globalOf.size(); ++l) {
    needs[l].Credits = reqs[globalOf[l]].Credits;
    needs[l].Classes = reqs[globalOf[l]].Classes;
  }
  // Graded classes are placed first and added to what the needs have, so planned ones cannot push
  // them aside. With 9 credits needed and 6 placed from graded classes, the planned pass sees 3
  // still open.
  for (const bool planned : {false, true}) {
    std::vector<PlacementClass> classes;
    std::vector<size_t> which;
    for (size_t i = 0; i < candidates.size(); ++i) {
      const uint64_t own = candidates[i].Fits & ~sharedMask;
      if (candidates[i].Planned != planned || own == 0) continue;
      PlacementClass c;
      c.Credits = candidates[i].Credits;
      for (uint64_t m = own; m != 0; m &= m - 1)
        c.Fits.push_back(static_cast<uint16_t>(localOf[static_cast<size_t>(__builtin_ctzll(m))]));
      classes.push_back(std::move(c));
      which.push_back(i);
    }
    bool proven = true;
    const std::vector<int> got = PlaceOptimally(needs, classes, proven);
    rep.Proven = rep.Proven && proven;
    for (size_t k = 0; k < which.size(); ++k) {
      if (got[k] < 0) continue;
      const size_t r = globalOf[static_cast<size_t>(got[k])];
      placed[which[k]] = static_cast<int>(r);
      needs[static_cast<size_t>(got[k])].HaveCredits += classes[k].Credits;
      needs[static_cast<size_t>(got[k])].HaveClasses += 1;
    }
  }

  // The classes in their places, each with why it is there.
  std::vector<int64_t> doneCredits(nr), doneClasses(nr);
  // All totals must be complete before the next loop, which asks whether a requirement would fall
  // short without a given class. A class adds to every shared requirement it fits and to at most
  // one other.
  for (size_t i = 0; i < candidates.size(); ++i) {
    const Candidate& c = candidates[i];
    uint64_t in = c.Fits & sharedMask;
    if (placed[i] >= 0) in |= Bit(static_cast<size_t>(placed[i]));
    for (uint64_t m = in; m != 0; m &= m - 1) {
      const size_t r = static_cast<size_t>(__builtin_ctzll(m));
      RequirementAudit& a = rep.Requirements[r];
      (c.Planned ? a.CreditsPlanned : a.CreditsCounted) += c.Credits;
      (c.Planned ? a.ClassesPlanned : a.ClassesCounted) += 1;
    }
  }
  for (size_t i = 0; i < candidates.size(); ++i) {
    const Candidate& c = candidates[i];
    const uint64_t own = c.Fits & ~sharedMask;
    // Isolates the lowest set bit, the first listed requirement that could take the class: binary
    // 1100 gives 0100. Zero stays zero, for a class that fits only shared requirements.
    const uint64_t home = own & (~own + 1);
    uint64_t in = c.Fits & sharedMask;
    if (placed[i] >= 0) in |= Bit(static_cast<size_t>(placed[i]));
    for (uint64_t m = in; m != 0; m &= m - 1) {
      const size_t r = static_cast<size_t>(__builtin_ctzll(m));
      RequirementAudit& a = rep.Requirements[r];
      AuditClass out{c.Place, c.Rec, c.Credits, c.Planned, false, ""};
      // Names only the other requirements that compete for the class; shared ones are left out
      // because they take it in any case.
      const std::string also = ListNames(reqs, own & ~Bit(r));
      if (reqs[r].Shared) {
        out.Why = "counts here too: " + a.Name + " is shared";
      } else if (Bit(r) != home) {
        out.Moved = true;
        // Would the requirement fall short without this class?
        const bool needed = a.CreditsCounted + a.CreditsPlanned - c.Credits < a.CreditsNeeded ||
                            a.ClassesCounted + a.ClassesPlanned - 1 < a.ClassesNeeded;
        out.Why = "also fits " + also + "; used here because " + a.Name +
                  (needed ? " needs it" : " gains by it");
      } else if (!also.empty()) {
        out.Why = "also fits " + also + "; counted here, the first listed of them";
      } else {
        out.Why = "no other requirement could take it instead";
      }
      if (c.Planned) out.Why = "planned (no grade yet); " + out.Why;
      rep.Moved += out.Moved ? 1 : 0;
      a.Classes.push_back(std::move(out));
    }
  }
  for (RequirementAudit& a : rep.Requirements) {
    a.Met = a.CreditsCounted >= a.CreditsNeeded && a.ClassesCounted >= a.ClassesNeeded;
    a.MetWithPlanned = a.CreditsCounted + a.CreditsPlanned >= a.CreditsNeeded &&
                       a.ClassesCounted + a.ClassesPlanned >= a.ClassesNeeded;
    // Planned classes do not lower what is left: with 12 credits needed, 6 counted and 6 planned,
    // the requirement is met with planned but still shows 6 left.
    a.CreditsLeft = std::max<int64_t>(0, a.CreditsNeeded - a.CreditsCounted);
    a.ClassesLeft = std::max<int64_t>(0, a.ClassesNeeded - a.ClassesCounted);
    rep.RequirementsMet += a.Met ? 1 : 0;
    rep.RequirementsMetWithPlanned += a.MetWithPlanned ? 1 : 0;
  }

  DegreeAudit& d = rep.Degree;
  d.CreditsNeeded = Degree.Degree.Credits;
  // Taken from the totals of the rules report, not summed over requirements, where a class in a
  // shared requirement can count twice and one that fits none is absent.
  d.CreditsEarned = Figures.Total.Earned;
  d.CreditsLeft = std::max<int64_t>(0, d.CreditsNeeded - d.CreditsEarned);
  d.CreditsMet = d.CreditsLeft == 0;
  d.Gpa = CheckGpa(Degree.Degree.HasGpa, Degree.Degree.Gpa, Figures.Total.Gpa);
  d.Major = CheckGpa(Degree.Degree.HasMajorGpa, Degree.Degree.MajorGpa, major);
  // Planned classes do not help here: every requirement must be met by graded ones. With no
  // requirements at all, that part holds by itself.
  d.Met =
      rep.RequirementsMet == static_cast<int64_t>(nr) && d.CreditsMet && d.Gpa.Met && d.Major.Met;
  return rep;
}

// A place past the stored words gives false rather than reading outside the vector.
bool PickedByAny(const AuditReport& Report, size_t Place) {
  return Place / 64 < Report.Picked.size() && (Report.Picked[Place / 64] >> (Place % 64) & 1) != 0;
}

std::string NowhereWords(const DegreeRules& Degree, const GradingScale& Scale,
                         const UncountedClass& Class) {
  std::string words;
  switch (Class.Reason) {
    // The audit only counts these classes and puts none in Nowhere; PickedByAny tells which they
    // are.
    case NowhereReason::FitsNone:
      words = "fits no requirement";
      break;
    case NowhereReason::FilteredOut:
      words = "the rules' filters leave it out";
      break;
    case NowhereReason::Replaced:
      words = "replaced: another attempt of the same class counts instead";
      break;
    case NowhereReason::NoCredit:
      words = "grade '" + std::string(Class.Rec->Grade.View()) +
              "' earns no credits, so it counts toward no requirement";
      break;
    case NowhereReason::GradeRefused: {
      // Requirement is a valid index only for this reason; the audit stores -1 with the others.
      // Degree must be the rules the audit ran with, or the index names the wrong requirement.
      const Requirement& q = Degree.Requirements[static_cast<size_t>(Class.Requirement)];
      int index = -1;
      // A pass grade has no place among graded ones, so where passes are not taken the text says
      // so instead of quoting a lowest grade.
      const bool pass = KindOf(Scale, Class.Rec->Grade.View(), index) == GradeKind::Pass;
      words = "grade '" + std::string(Class.Rec->Grade.View()) + "' is not enough for " + q.Name +
              (pass && !q.Which.PassAllowed ? " (it takes no pass grades)"
                                            : " (lowest grade " + q.Which.MinGrade + ")");
      break;
    }
  }
  return Class.Planned ? "planned (no grade yet); " + words : words;
}
