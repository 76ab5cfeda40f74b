// The rules engine. One walk of the list in list order sums every figure; a second walk
// comes first only when repeated classes are settled (which attempt counts must be known
// before any sum is formed, since truncating sums cannot be undone; the key groups take
// walks of their own), and a last one, the nested sums, only for cumulative rows whose
// classes do not form a front part of the list.
#include "domain/rules.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

#include "domain/class_query.h"
#include "domain/course_list.h"
#include "domain/float48_text.h"
#include "domain/nested_sums.h"
#include "domain/repeated_keys.h"
#include "domain/text_fold.h"

namespace {

// ---- scales

GradingScale MakeScale(const char* name,
                       std::initializer_list<std::pair<const char*, const char*>> points) {
  GradingScale s;
  s.Name = name;
  for (const auto& [grade, decimal] : points) {
    Float48 p{};
    PointsFromText(decimal, p);
    s.Graded.push_back({grade, p});
  }
  s.Pass = DefaultPassGrades();
  s.Neutral = DefaultNeutralGrades();
  return s;
}

struct BuiltIns {
  GradingScale Screen, Standard, Plus, Thirds;
  BuiltIns() {
    Screen.Name = "screen";
    for (size_t i = 0; i < ScaleSize; ++i)
      Screen.Graded.push_back({std::string(ScaleGrade(i)), ScalePoints(i)});
    Screen.Pass = DefaultPassGrades();
    Screen.Neutral = DefaultNeutralGrades();
    Standard = MakeScale("standard", {{"A", "4.0"},
                                      {"A-", "3.7"},
                                      {"B+", "3.3"},
                                      {"B", "3.0"},
                                      {"B-", "2.7"},
                                      {"C+", "2.3"},
                                      {"C", "2.0"},
                                      {"C-", "1.7"},
                                      {"D+", "1.3"},
                                      {"D", "1.0"},
                                      {"D-", "0.7"},
                                      {"F", "0"}});
    Plus = Standard;
    Plus.Name = "plus";
    Plus.Graded.insert(Plus.Graded.begin(), Standard.Graded[0]);
    Plus.Graded[0].Grade = "A+";
    PointsFromText("4.3", Plus.Graded[0].Points);
    Thirds = MakeScale("thirds", {{"A", "4.0"},
                                  {"A-", "3.67"},
                                  {"B+", "3.33"},
                                  {"B", "3.0"},
                                  {"B-", "2.67"},
                                  {"C+", "2.33"},
                                  {"C", "2.0"},
                                  {"C-", "1.67"},
                                  {"D+", "1.33"},
                                  {"D", "1.0"},
                                  {"D-", "0.7"},
                                  {"F", "0"}});
  }
};

const BuiltIns& Scales() {
  static const BuiltIns scales;
  return scales;
}

// A grade of at most two characters as one number: 0 empty, 1 + b one character,
// 257 + 256 b1 + b2 two.
constexpr size_t GradeCodes = 1 + 256 + 65536;
size_t GradeCode(std::string_view g) {
  if (g.empty()) return 0;
  const auto b0 = static_cast<uint8_t>(g[0]);
  if (g.size() == 1) return 1 + size_t{b0};
  return 257 + size_t{b0} * 256 + static_cast<uint8_t>(g[1]);
}

// A scale ready for a million classes: what each grade is, by table, and the products of
// credits and points formed once, by the Float48 product, as the G screen forms them.
// CodeAttempted: a neutral grade whose credits the rules count as attempted.
constexpr uint8_t CodeUnknown = 0, CodePass = 1, CodeNeutral = 2, CodeAttempted = 3, CodeGraded = 4;

struct ScaleTable {
  std::vector<uint8_t> Code;     // by GradeCode: CodeUnknown, CodePass, CodeNeutral,
                                 // CodeAttempted, or
                                 // CodeGraded + the index in Graded
  std::vector<Float48> Quality;  // [credits * graded + index]
  std::vector<uint8_t> Earns;    // by index: points above 0
  std::vector<uint32_t> Rank;    // by index: the order of attempts under "highest"
  size_t Graded = 0;

  ScaleTable(const GradingScale& s, const std::vector<std::string>& attempted)
      : Code(GradeCodes, CodeUnknown) {
    Graded = s.Graded.size();
    // Later lists never overwrite an earlier one: a grade is what it is first.
    for (size_t i = Graded; i-- > 0;)
      Code[GradeCode(s.Graded[i].Grade)] = static_cast<uint8_t>(CodeGraded + i);
    for (const std::string& g : s.Pass)
      if (Code[GradeCode(g)] == CodeUnknown) Code[GradeCode(g)] = CodePass;
    for (const std::string& g : s.Neutral)
      if (Code[GradeCode(g)] == CodeUnknown) Code[GradeCode(g)] = CodeNeutral;
    for (const std::string& g : attempted)
      if (Code[GradeCode(g)] == CodeNeutral) Code[GradeCode(g)] = CodeAttempted;
    Quality.resize(10 * Graded);
    Earns.resize(Graded);
    Rank.resize(Graded);
    for (size_t i = 0; i < Graded; ++i) {
      const Float48& p = s.Graded[i].Points;
      for (int c = 0; c < 10; ++c)
        Quality[static_cast<size_t>(c) * Graded + i] = Float48Mul(Float48FromInt(c), p);
      Earns[i] = !Float48IsZero(p) && !Float48IsNegative(p);
    }
    // Under "highest": 0 for no points, 1 a pass grade's place, then each positive value
    // from 2 up (equal points, equal places).
    std::vector<Float48> positive;
    for (size_t i = 0; i < Graded; ++i)
      if (Earns[i]) positive.push_back(s.Graded[i].Points);
    auto less = [](const Float48& a, const Float48& b) { return Float48Compare(a, b) < 0; };
    std::sort(positive.begin(), positive.end(), less);
    positive.erase(std::unique(positive.begin(), positive.end(), Float48Equal), positive.end());
    for (size_t i = 0; i < Graded; ++i) {
      const auto at = std::lower_bound(positive.begin(), positive.end(), s.Graded[i].Points, less);
      Rank[i] = Earns[i] ? 2 + static_cast<uint32_t>(at - positive.begin()) : 0;
    }
  }
};

// ---- semesters by their exact text, in a table of their stored bytes

struct RowWork {
  std::string Text;
  bool Known = false;
  SemesterTime Time{};
  int32_t Key = 0;  // time key, when known
  bool Picked = true;
  bool Added = false;
  size_t First = 0, Last = 0;    // places of its first and last picked class
  Float48 Before = Float48Zero;  // quality points of the picked classes before First
  SemesterFigures Figures;
};

class SemesterIndex {
 public:
  explicit SemesterIndex(std::vector<RowWork>& rows) : rows_(rows), slots_(256) {}

  // The semester's row, made when the text is new (then Created is set).
  size_t Find(const CountedString<11>& semester, bool& created) {
    created = false;
    // The length byte and the characters, zero behind them, as 12 bytes.
    uint8_t b[12] = {};
    const std::string_view text = semester.View();
    b[0] = static_cast<uint8_t>(text.size());
    std::memcpy(b + 1, text.data(), text.size());
    uint64_t lo;
    uint32_t hi;
    std::memcpy(&lo, b, 8);
    std::memcpy(&hi, b + 8, 4);
    if (last_ != 0 && lastLo_ == lo && lastHi_ == hi) return last_ - 1;
    if ((rows_.size() + 1) * 2 > slots_.size()) Grow();
    const size_t mask = slots_.size() - 1;
    size_t i = Slot(lo, hi);
    while (slots_[i].Row != 0 && (slots_[i].Lo != lo || slots_[i].Hi != hi)) i = (i + 1) & mask;
    if (slots_[i].Row == 0) {
      slots_[i] = {lo, hi, static_cast<uint32_t>(rows_.size() + 1)};
      rows_.emplace_back();
      rows_.back().Text = std::string(text);
      created = true;
    }
    lastLo_ = lo;
    lastHi_ = hi;
    last_ = slots_[i].Row;
    return last_ - 1;
  }

 private:
  struct Entry {
    uint64_t Lo = 0;
    uint32_t Hi = 0;
    uint32_t Row = 0;  // + 1; 0 empty
  };
  size_t Slot(uint64_t lo, uint32_t hi) const {
    const uint64_t h = lo * 0x9E3779B97F4A7C15ULL ^ hi * 0xC2B2AE3D27D4EB4FULL;
    return static_cast<size_t>(h >> 40) & (slots_.size() - 1);
  }
  void Grow() {
    std::vector<Entry> old(slots_.size() * 2);
    old.swap(slots_);
    const size_t mask = slots_.size() - 1;
    for (const Entry& e : old) {
      if (e.Row == 0) continue;
      size_t i = Slot(e.Lo, e.Hi);
      while (slots_[i].Row != 0) i = (i + 1) & mask;
      slots_[i] = e;
    }
  }
  std::vector<RowWork>& rows_;
  std::vector<Entry> slots_;
  uint64_t lastLo_ = 0;
  uint32_t lastHi_ = 0;
  uint32_t last_ = 0;  // row + 1 of the last text found; 0 none
};

// ---- filters

// What the walks after the first need of a class.
struct ClassNote {
  uint32_t Row;
  uint8_t Code;  // of ScaleTable
  uint8_t Credits;
  bool SectionPicked;
};

// ---- repeated classes

// Two ways of telling the latest attempt apart while the order is not settled yet: [0]
// semesters in list order, [1] in time order.
constexpr int ListWay = 0, TimeWay = 1;

struct Attempts {
  // One group for each key that more than one class counted here has.
  struct Group {
    uint32_t Best[2] = {0, 0};  // place + 1 of the attempt counting so far
    uint64_t Score[2] = {0, 0};
  };
  KeyGroups Keys;
  std::vector<Group> Groups;
  std::vector<uint64_t> Replaced[2];

  // The bits of every place, made once for the list's length.
  void Reserve(size_t places) {
    for (std::vector<uint64_t>& bits : Replaced) bits.assign(places / 64 + 1, 0);
  }

  static void Mark(std::vector<uint64_t>& bits, size_t place) {
    if (place / 64 >= bits.size()) bits.resize(place / 64 + 1, 0);  // never, once reserved
    bits[place / 64] |= uint64_t{1} << (place % 64);
  }

  // The attempt at Place with its Score under one way: the later of equals counts.
  void Offer(Group& g, int way, size_t place, uint64_t score) {
    if (g.Best[way] != 0 && score < g.Score[way]) {
      Mark(Replaced[way], place);
      return;
    }
    if (g.Best[way] != 0) Mark(Replaced[way], g.Best[way] - 1);
    g.Best[way] = static_cast<uint32_t>(place + 1);
    g.Score[way] = score;
  }
};

bool IsMarked(const std::vector<uint64_t>& bits, size_t place) {
  return place / 64 < bits.size() && (bits[place / 64] >> (place % 64) & 1) != 0;
}

// What one class adds to its row and the total.
void Count(CreditFigures& f, int credits, uint8_t code, const ScaleTable& t) {
  if (code == CodeAttempted) {
    f.Attempted += credits;
    return;
  }
  if (code == CodePass) {
    f.Attempted += credits;
    f.Earned += credits;
    return;
  }
  const size_t i = code - CodeGraded;
  f.Attempted += credits;
  if (t.Earns[i]) f.Earned += credits;
  f.Gpa.Credits += credits;
  f.Gpa.Quality = Float48Add(f.Gpa.Quality, t.Quality[static_cast<size_t>(credits) * t.Graded + i]);
}

void AddInts(CreditFigures& into, const CreditFigures& f) {
  into.Attempted += f.Attempted;
  into.Earned += f.Earned;
  into.Gpa.Credits += f.Gpa.Credits;
}

}  // namespace

// ---- scales

// The built-in scales in the order their names are listed.
static std::array<const GradingScale*, 4> BuiltInScales() {
  const BuiltIns& s = Scales();
  return {&s.Screen, &s.Standard, &s.Plus, &s.Thirds};
}

const GradingScale* BuiltInScale(std::string_view Name) {
  for (const GradingScale* scale : BuiltInScales())
    if (scale->Name == Name) return scale;
  return nullptr;
}

const GradingScale& ScreenScale() {
  return Scales().Screen;
}

std::vector<std::string> BuiltInScaleNameList() {
  std::vector<std::string> names;
  for (const GradingScale* scale : BuiltInScales()) names.push_back(scale->Name);
  return names;
}

std::string BuiltInScaleNames() {
  std::string names;
  for (const std::string& name : BuiltInScaleNameList())
    names += (names.empty() ? "" : ", ") + name;
  return names;
}

std::vector<std::string> DefaultPassGrades() {
  return {"P", "S", "CR"};
}

std::vector<std::string> DefaultNeutralGrades() {
  return {"W", "I", "AU", "NR"};
}

bool PointsFromText(std::string_view Decimal, Float48& Points) {
  const RealParse r = ParseReal(Decimal);
  if (Decimal.empty() || r.ErrorPos != 0) return false;
  Points = r.Value;
  return true;
}

namespace {

// The rules' names, by their enumerators' values.
constexpr const char* RepeatNames[] = {"all", "latest", "highest"};
constexpr const char* OrderNames[] = {"auto", "time", "list"};

template <typename Rule, size_t N>
bool Named(const char* const (&names)[N], std::string_view name, Rule& rule) {
  for (size_t i = 0; i < N; ++i)
    if (name == names[i]) {
      rule = static_cast<Rule>(i);
      return true;
    }
  return false;
}

}  // namespace

const char* RepeatRuleName(RepeatRule Rule) {
  return RepeatNames[static_cast<size_t>(Rule)];
}

const char* OrderRuleName(OrderRule Rule) {
  return OrderNames[static_cast<size_t>(Rule)];
}

bool RepeatRuleNamed(std::string_view Name, RepeatRule& Rule) {
  return Named(RepeatNames, Name, Rule);
}

bool OrderRuleNamed(std::string_view Name, OrderRule& Rule) {
  return Named(OrderNames, Name, Rule);
}

bool ScaleIsScreen(const GradingScale& Scale) {
  const GradingScale& s = ScreenScale();
  if (Scale.Graded.size() != s.Graded.size() || Scale.Pass != s.Pass || Scale.Neutral != s.Neutral)
    return false;
  for (size_t i = 0; i < s.Graded.size(); ++i)
    if (Scale.Graded[i].Grade != s.Graded[i].Grade ||
        std::memcmp(Scale.Graded[i].Points.Bytes, s.Graded[i].Points.Bytes, 6) != 0)
      return false;
  return true;
}

std::string SectionKey(std::string_view Section) {
  return UpperCased(TrimBlanks(Section));
}

std::string RulesText(const Rules& Rule) {
  std::vector<std::string> parts;
  if (!ScaleIsScreen(Rule.Scale)) parts.push_back("scale " + Rule.Scale.Name);
  if (Rule.Repeats != RepeatRule::All)
    parts.push_back(std::string("repeats ") + RepeatRuleName(Rule.Repeats));
  if (Rule.Order != OrderRule::Auto)
    parts.push_back(std::string("order ") + OrderRuleName(Rule.Order));
  if (!TermOrderIsDefault(Rule.Terms)) {
    std::string terms = "terms";
    for (int place = 0; place < TermCount; ++place)
      for (int t = 0; t < TermCount; ++t)
        if (Rule.Terms.Place[t] == place)
          terms += std::string(" ") + TermName(static_cast<Term>(t));
    parts.push_back(terms);
  }
  if (!Rule.Attempted.empty()) {
    std::string attempted = "attempted";
    for (const std::string& g : Rule.Attempted) attempted += " " + g;
    parts.push_back(attempted);
  }
  for (const std::string& s : Rule.Semesters) parts.push_back("semester " + s);
  if (!Rule.From.empty()) parts.push_back("from " + Rule.From);
  if (!Rule.To.empty()) parts.push_back("to " + Rule.To);
  if (!Rule.Sections.empty()) {
    std::string sections = "sections";
    for (const std::string& s : Rule.Sections) sections += " " + s;
    parts.push_back(sections);
  }
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : ", ") + p;
  return out;
}

// ---- the figures

bool IsReplaced(const RulesReport& Report, size_t Place) {
  return IsMarked(Report.ReplacedPlaces, Place);
}

RulesReport EvaluateRules(const Rules& Rule, const EvaluateOptions& Options) {
  RulesReport rep;
  const CourseRecord* const AddedFrom = Options.AddedFrom;
  const PreparedQuery picker = PrepareRulesQuery(Rule);
  if (!picker.Readable) {
    rep.Status = RulesStatus::Unreadable;
    for (const std::string* t : {&Rule.From, &Rule.To}) {
      SemesterTime time{};
      if (!t->empty() && !ReadSemester(*t, time)) rep.Unread.push_back(*t);
    }
    return rep;
  }
  if (CourseListEmpty()) return rep;
  const ScaleTable table(Rule.Scale, Rule.Attempted);
  const bool settle = Rule.Repeats != RepeatRule::All;
  // Only the totals of every class: one walk that reads no semester.
  if (Options.TotalOnly && !settle && !FiltersAnything(picker) && Rule.Order != OrderRule::Time) {
    for (const CourseRecord* rec = Head(); rec != nullptr; rec = NextCourse(rec)) {
      ++rep.Classes;
      const uint8_t code = table.Code[GradeCode(rec->Grade.View())];
      if (code < CodeGraded) {
        ++rep.NotCounted;
        if (code != CodePass && code != CodeAttempted) continue;
      }
      Count(rep.Total, CreditsOf(rec->Credits), code, table);
    }
    return rep;
  }
  const bool timeAsked = Rule.Order == OrderRule::Time || picker.HasFrom || picker.HasTo;
  const bool highest = Rule.Repeats == RepeatRule::Highest;

  std::vector<RowWork> rows;
  SemesterIndex index(rows);
  size_t addedRow = SIZE_MAX;
  bool allKnown = true;
  // The row of a class, made (and read, and judged by the filters) when it is new.
  auto rowOf = [&](const CourseRecord& rec, bool added) {
    if (added) {
      if (addedRow == SIZE_MAX) {
        addedRow = rows.size();
        rows.emplace_back();
        rows.back().Added = rows.back().Known = true;
        rows.back().Key = INT32_MAX;
        rows.back().Figures.Known = true;
      }
      return addedRow;
    }
    bool created = false;
    const size_t r = index.Find(rec.Semester, created);
    if (created) {
      RowWork& w = rows[r];
      w.Known = ReadSemester(w.Text, w.Time);
      if (w.Known) {
        w.Key = TimeKey(w.Time, Rule.Terms);
      } else {
        allKnown = false;
        rep.Unread.push_back(w.Text);
      }
      w.Picked = MatchesSemester(picker, w.Text, w.Known, w.Time, w.Key);
    }
    return r;
  };

  // Which attempt of a repeated class counts: the latest in time wherever every semester
  // reads as a term, whatever order the rows take; in list order only when one does not.
  // Both are kept until the walk knows.
  Attempts attempts;
  const bool listWay = !timeAsked;
  const bool timeWay = true;
  // What the sums need of a class. When repeats are settled first, that walk notes it for
  // each class, so the later walks read no record again.
  auto noteOf = [&](const CourseRecord& rec, bool added) {
    const size_t r = rowOf(rec, added);
    return ClassNote{static_cast<uint32_t>(r), table.Code[GradeCode(rec.Grade.View())],
                     static_cast<uint8_t>(CreditsOf(rec.Credits)),
                     MatchesClass(picker, rec) && MatchesGrade(picker, rec.Grade.View())};
  };
  std::vector<ClassNote> notes;
  if (settle) {
    // The classes that can be replaced: graded or passed, not added, with a key another
    // such class has. Grouped before the notes are made, so the two never take memory
    // at once.
    struct Counted {
      const ScaleTable& Table;
      static bool Takes(const CourseRecord& rec, void* self) {
        const uint8_t code = static_cast<Counted*>(self)->Table.Code[GradeCode(rec.Grade.View())];
        return code == CodePass || code >= CodeGraded;
      }
    } counted{table};
    attempts.Keys = GroupKeys(Counted::Takes, &counted, AddedFrom);
    attempts.Groups.resize(attempts.Keys.First.size());
    notes.reserve(CourseCount());
    attempts.Reserve(CourseCount());
    bool added = false;
    size_t place = 0;
    for (const CourseRecord* rec = Head(); rec != nullptr; rec = NextCourse(rec), ++place) {
      added = added || rec == AddedFrom;
      notes.push_back(noteOf(*rec, added));
      const size_t r = notes.back().Row;
      const uint8_t code = notes.back().Code;
      if (added || (code != CodePass && code < CodeGraded)) continue;
      const uint32_t group = attempts.Keys.GroupOf[place];
      if (group == 0) continue;  // its key's only attempt
      const uint64_t points = !highest ? 0 : code == CodePass ? 1 : table.Rank[code - CodeGraded];
      Attempts::Group& g = attempts.Groups[group - 1];
      if (listWay) attempts.Offer(g, ListWay, place, points << 32 | r);
      if (timeWay && allKnown)
        attempts.Offer(g, TimeWay, place, points << 32 | static_cast<uint32_t>(rows[r].Key));
    }
  }

  // With repeats settled every row is known by now, so is the order, and with it which
  // attempts were replaced; otherwise the rows are made while summing.
  const std::vector<uint64_t>& replaced = attempts.Replaced[allKnown ? TimeWay : ListWay];

  // Every class in list order with its note: from the notes when repeats were settled (and
  // from the records too only when asked), else from the records.
  auto eachClass = [&](bool records, auto&& visit) {
    bool added = false;
    const CourseRecord* rec = settle && !records ? nullptr : Head();
    for (size_t place = 0; settle ? place < notes.size() : rec != nullptr;
         ++place, rec = rec == nullptr ? nullptr : NextCourse(rec)) {
      if (!settle) added = added || rec == AddedFrom;
      visit(place, settle ? notes[place] : noteOf(*rec, added), rec);
    }
  };

  // The sums, in list order.
  CreditFigures total;
  eachClass(Options.KeepClasses, [&](size_t place, const ClassNote& note, const CourseRecord* rec) {
    RowWork& w = rows[note.Row];
    if (!w.Picked || !note.SectionPicked) return;
    SemesterFigures& f = w.Figures;
    if (f.Classes == 0) {
      w.First = place;
      w.Before = total.Gpa.Quality;
    }
    w.Last = place;
    ++f.Classes;
    if (Options.KeepClasses) f.Members.push_back({place, rec});
    if (settle && IsMarked(replaced, place)) {
      ++f.NotCounted;
      ++f.Replaced;
      return;
    }
    if (note.Code < CodeGraded) {
      ++f.NotCounted;
      if (note.Code != CodePass && note.Code != CodeAttempted) return;
    }
    Count(f.Own, note.Credits, note.Code, table);
    Count(total, note.Credits, note.Code, table);
  });

  // The order: time when asked for or when every text is read (auto), else list.
  if (timeAsked && !allKnown) {
    rep.Status = RulesStatus::Unreadable;
    return rep;
  }
  const bool timeOrder = Rule.Order != OrderRule::List && allKnown;
  rep.TimeOrdered = timeOrder;
  rep.RepeatsInListOrder = settle && !allKnown;

  // The rows with a picked class, in the order.
  std::vector<size_t> order;
  for (size_t r = 0; r < rows.size(); ++r)
    if (rows[r].Figures.Classes > 0) order.push_back(r);
  if (timeOrder)
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return rows[a].Key < rows[b].Key; });

  const size_t n = order.size();
  if (Options.Cumulative) {
    // Cumulative figures: the integers add up in any order; the quality points are summed in
    // list order over the classes of the rows so far. Those classes are a front part of the
    // list when none lies behind the first class of a row still to come: their sum is then
    // the running sum in front of that class.
    // The row of the least First among rows k to n - 1.
    std::vector<size_t> firstAfter(n + 1, SIZE_MAX);
    for (size_t k = n; k-- > 0;)
      firstAfter[k] =
          firstAfter[k + 1] != SIZE_MAX && rows[firstAfter[k + 1]].First < rows[order[k]].First
              ? firstAfter[k + 1]
              : order[k];
    std::vector<size_t> mixed;
    std::vector<size_t> position(rows.size(), SIZE_MAX);
    CreditFigures running;
    size_t lastSoFar = 0;
    for (size_t k = 0; k < n; ++k) {
      RowWork& w = rows[order[k]];
      position[order[k]] = k;
      AddInts(running, w.Figures.Own);
      w.Figures.Cumulative = running;
      lastSoFar = std::max(lastSoFar, w.Last);
      if (k + 1 == n) {
        w.Figures.Cumulative.Gpa.Quality = total.Gpa.Quality;
      } else if (k == 0) {
        w.Figures.Cumulative.Gpa.Quality = w.Figures.Own.Gpa.Quality;
      } else if (lastSoFar < rows[firstAfter[k + 1]].First) {
        w.Figures.Cumulative.Gpa.Quality = rows[firstAfter[k + 1]].Before;
      } else {
        mixed.push_back(k);
      }
    }
    if (!mixed.empty()) {
      // What a class adds to the rows from its own on, or nullptr.
      auto addsOf = [&](size_t place, const ClassNote& note) -> const Float48* {
        if (position[note.Row] == SIZE_MAX || !note.SectionPicked) return nullptr;
        if ((settle && IsMarked(replaced, place)) || note.Code < CodeGraded) return nullptr;
        const size_t i = note.Code - CodeGraded;
        return &table.Quality[static_cast<size_t>(note.Credits) * table.Graded + i];
      };
      // Level k of the nested sums is the k-th row in the order and every row before it.
      NestedSums sums;
      StartNestedSums(sums, n);
      eachClass(false, [&](size_t place, const ClassNote& note, const CourseRecord*) {
        if (const Float48* q = addsOf(place, note)) AddFromLevel(sums, position[note.Row], *q);
      });
      std::vector<Float48> cumulative = NestedTotals(sums);
      if (sums.Negative) {
        // Points below 0 (no scale file gives them): each row's sum the plain way.
        std::fill(cumulative.begin(), cumulative.end(), Float48Zero);
        eachClass(false, [&](size_t place, const ClassNote& note, const CourseRecord*) {
          if (const Float48* q = addsOf(place, note))
            for (size_t k = position[note.Row]; k < n; ++k)
              cumulative[k] = Float48Add(cumulative[k], *q);
        });
      }
      for (size_t k : mixed) rows[order[k]].Figures.Cumulative.Gpa.Quality = cumulative[k];
    }
  }

  rep.Rows.reserve(n);
  rep.Classes = 0;
  for (size_t k = 0; k < n; ++k) {
    RowWork& w = rows[order[k]];
    w.Figures.Text = std::move(w.Text);
    w.Figures.Added = w.Added;
    w.Figures.Known = w.Known;
    w.Figures.Time = w.Time;
    rep.Classes += w.Figures.Classes;
    rep.NotCounted += w.Figures.NotCounted;
    rep.Replaced += w.Figures.Replaced;
    rep.Rows.push_back(std::move(w.Figures));
  }
  rep.Total = total;
  if (settle) rep.ReplacedPlaces = replaced;
  return rep;
}

GradeKind KindOf(const GradingScale& Scale, std::string_view Grade, int& GradeIndex) {
  GradeIndex = -1;
  for (size_t i = 0; i < Scale.Graded.size(); ++i)
    if (Scale.Graded[i].Grade == Grade) {
      GradeIndex = static_cast<int>(i);
      return GradeKind::Graded;
    }
  for (const std::string& g : Scale.Pass)
    if (g == Grade) return GradeKind::Pass;
  for (const std::string& g : Scale.Neutral)
    if (g == Grade) return GradeKind::Neutral;
  return GradeKind::Unknown;
}

CourseVerdict VerdictOf(const Rules& Rule, const RulesReport& Report, const CourseRecord& Rec,
                        size_t Place, bool Picked) {
  CourseVerdict v{};
  v.Kind = KindOf(Rule.Scale, Rec.Grade.View(), v.GradeIndex);
  v.Credits = CreditsOf(Rec.Credits);
  v.Replaced = IsReplaced(Report, Place);
  v.Picked = Picked;
  v.InGpa = v.Picked && !v.Replaced && v.Kind == GradeKind::Graded;
  const bool earning =
      v.Kind == GradeKind::Pass ||
      (v.Kind == GradeKind::Graded &&
       !Float48IsZero(Rule.Scale.Graded[static_cast<size_t>(v.GradeIndex)].Points));
  v.Earns = v.Picked && !v.Replaced && earning;
  return v;
}

CreditFigures WithCredits(const GradingScale& Scale, CreditFigures Figures, int64_t Credits,
                          size_t GradeIndex) {
  const Float48& points = Scale.Graded[GradeIndex].Points;
  const bool earns = !Float48IsZero(points);
  for (int64_t left = Credits; left > 0; left -= 9) {
    const int c = static_cast<int>(left < 9 ? left : 9);
    Figures.Attempted += c;
    if (earns) Figures.Earned += c;
    Figures.Gpa.Credits += c;
    Figures.Gpa.Quality = Float48Add(Figures.Gpa.Quality, Float48Mul(Float48FromInt(c), points));
  }
  return Figures;
}

size_t TopGrade(const GradingScale& Scale) {
  size_t top = 0;
  for (size_t i = 1; i < Scale.Graded.size(); ++i)
    if (Float48Compare(Scale.Graded[i].Points, Scale.Graded[top].Points) > 0) top = i;
  return top;
}
