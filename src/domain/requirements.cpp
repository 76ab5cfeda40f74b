// The audit: one walk of the list finds which requirements may take each class; classes
// one requirement alone takes (or none) are settled; the rest are placed by an exact
// branch-and-bound search in each group of requirements they tie together.
#include "domain/requirements.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

#include "domain/course_list.h"
#include "domain/float48_text.h"

// ---- the placement

bool BetterPlacement(const PlacementScore& A, const PlacementScore& B) {
  if (A.Met != B.Met) return A.Met > B.Met;
  if (A.Credits != B.Credits) return A.Credits > B.Credits;
  if (A.Classes != B.Classes) return A.Classes > B.Classes;
  return A.Moved < B.Moved;
}

namespace {

bool Satisfied(const PlacementNeed& n, int64_t credits, int64_t classes) {
  return credits >= n.Credits && classes >= n.Classes;
}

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
  std::vector<PlacementNeed> Needs;  // local to the group
  std::vector<int64_t> Credits, Classes;  // counted so far
  std::vector<int64_t> LeftCredits, LeftClasses;  // of the items still to place
  struct Item {
    int Credits;
    std::vector<uint16_t> Fits;  // local requirement numbers; Fits[0] the home
    bool SameAsPrevious;
  };
  std::vector<Item> Items;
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
    b.Met = metNow + std::min(within(shortCredits, TotalCredits), within(shortClasses, TotalClasses));
    b.Credits = std::min(b.Credits, capCredits + TotalCredits);
    b.Classes = std::min(b.Classes, capClasses + TotalClasses);
    b.Moved = Moved;
    return b;
  }

  void Place(size_t at) {
    if (Stopped) return;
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
    if (HaveBest && !BetterPlacement(Bound(), BestScore)) return;
    const Item& it = Items[at];
    for (const uint16_t r : it.Fits) {
      LeftCredits[r] -= it.Credits;
      LeftClasses[r] -= 1;
    }
    TotalCredits -= it.Credits;
    TotalClasses -= 1;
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

  int64_t MaxAuditStepsBudget = MaxAuditSteps;
};

size_t FindRoot(std::vector<size_t>& parent, size_t x) {
  while (parent[x] != x) x = parent[x] = parent[parent[x]];
  return x;
}

}  // namespace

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
  // The groups: requirements tied together by the open classes.
  std::vector<size_t> parent(nr);
  std::iota(parent.begin(), parent.end(), size_t{0});
  for (size_t i : open)
    for (uint16_t r : Classes[i].Fits)
      parent[FindRoot(parent, r)] = FindRoot(parent, Classes[i].Fits[0]);
  std::unordered_map<size_t, std::vector<size_t>> groups;  // root: its open classes
  for (size_t i : open) groups[FindRoot(parent, Classes[i].Fits[0])].push_back(i);
  std::vector<size_t> roots;
  for (const auto& [root, members] : groups) roots.push_back(root);
  std::sort(roots.begin(), roots.end());
  int64_t budget = Steps;
  for (size_t root : roots) {
    std::vector<size_t>& members = groups[root];
    Search s;
    std::vector<int> local(nr, -1);
    std::vector<uint16_t> global;
    for (size_t r = 0; r < nr; ++r)
      if (FindRoot(parent, r) == root) {
        local[r] = static_cast<int>(global.size());
        global.push_back(static_cast<uint16_t>(r));
        PlacementNeed n = Needs[r];
        s.Needs.push_back(n);
        s.Credits.push_back(credits[r]);
        s.Classes.push_back(classes[r]);
      }
    s.LeftCredits.assign(global.size(), 0);
    s.LeftClasses.assign(global.size(), 0);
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
      first.MaxAuditStepsBudget = static_cast<int64_t>(s.Items.size()) + 2;
      for (Search::Item& it : first.Items) it.Fits.resize(1);
      first.Place(0);
      s.Best = first.Best;
      s.BestScore = first.BestScore;
      s.HaveBest = first.HaveBest;
    }
    s.MaxAuditStepsBudget = std::max<int64_t>(budget, 1);
    s.Place(0);
    budget -= s.Steps;
    if (s.Stopped) Proven = false;
    for (size_t k = 0; k < members.size(); ++k)
      place[members[k]] = Classes[members[k]].Fits[static_cast<size_t>(s.Best[k])];
  }
  return place;
}
