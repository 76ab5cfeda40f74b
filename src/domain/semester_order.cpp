// A semester text is cut into runs of letters and runs of digits (blanks, apostrophes and
// hyphens only separate them, and so does a change from letters to digits); then one run
// must name a term, one the year, and a summer may carry its session right behind it.
#include "domain/semester_order.h"

#include "domain/text_fold.h"

namespace {

struct Spelling {
  std::string_view Text;
  Term Season;
};

constexpr Spelling Spellings[] = {
    {"WINTER", Term::Winter}, {"WIN", Term::Winter},    {"WI", Term::Winter},
    {"W", Term::Winter},      {"SPRING", Term::Spring}, {"SPR", Term::Spring},
    {"SP", Term::Spring},     {"SUMMER", Term::Summer}, {"SUM", Term::Summer},
    {"SU", Term::Summer},     {"FALL", Term::Fall},     {"FA", Term::Fall},
    {"F", Term::Fall},        {"AUTUMN", Term::Fall},   {"AUT", Term::Fall},
};

bool SpelledTerm(std::string_view word, Term& season) {
  for (const Spelling& s : Spellings)
    if (s.Text == word) {
      season = s.Season;
      return true;
    }
  return false;
}

// "I" or "II": a summer session.
int SessionOf(std::string_view word) {
  return word == "I" ? 1 : word == "II" ? 2 : 0;
}

// A summer spelling with its session run on ("SUMMERII", "SUI"): the session, else 0.
int SummerWithSession(std::string_view word) {
  for (std::string_view session : {std::string_view("II"), std::string_view("I")}) {
    if (word.size() <= session.size() || !word.ends_with(session)) continue;
    Term season;
    if (SpelledTerm(word.substr(0, word.size() - session.size()), season) && season == Term::Summer)
      return SessionOf(session);
  }
  return 0;
}

bool ReadYear(std::string_view digits, int& year) {
  if (digits.size() != 2 && digits.size() != 4) return false;
  int v = 0;
  for (char c : digits) v = v * 10 + (c - '0');
  if (digits.size() == 2) v += v >= 69 ? 1900 : 2000;
  year = v;
  return true;
}

constexpr size_t MaxRuns = 4;  // a term, its session, a year: anything more is not read

struct Run {
  std::string_view Text;
  bool Letters;
};

}  // namespace

bool TermOrderIsDefault(const TermOrder& Order) {
  for (int t = 0; t < TermCount; ++t)
    if (Order.Place[t] != t) return false;
  return true;
}

bool MakeTermOrder(const Term (&Listed)[TermCount], TermOrder& Order) {
  bool seen[TermCount] = {};
  TermOrder made;
  for (int i = 0; i < TermCount; ++i) {
    const auto t = static_cast<size_t>(Listed[i]);
    if (seen[t]) return false;
    seen[t] = true;
    made.Place[t] = static_cast<uint8_t>(i);
  }
  Order = made;
  return true;
}

bool ReadSemester(std::string_view Text, SemesterTime& Time) {
  // Upper case into a copy; a stored semester holds at most 11 characters, a typed one a
  // few more.
  char upper[64];
  if (Text.size() > sizeof upper) return false;
  auto kind = [](char c) {
    if (c >= 'A' && c <= 'Z') return 1;
    if (c >= '0' && c <= '9') return 2;
    return c == ' ' || c == '\'' || c == '-' ? 0 : -1;
  };
  for (size_t i = 0; i < Text.size(); ++i) {
    const char c = Text[i];
    upper[i] = UpperCp437(c);
    if (kind(upper[i]) < 0) return false;
  }
  Run runs[MaxRuns];
  size_t count = 0;
  for (size_t i = 0; i < Text.size();) {
    const int k = kind(upper[i]);
    if (k == 0) {
      ++i;
      continue;
    }
    const size_t start = i;
    while (i < Text.size() && kind(upper[i]) == k) ++i;
    if (count == MaxRuns) return false;
    runs[count++] = {std::string_view(upper + start, i - start), k == 1};
  }

  bool haveTerm = false, haveYear = false, academic = false;
  size_t termRun = 0, yearRun = 0;
  SemesterTime t{0, Term::Winter, 0};
  for (size_t r = 0; r < count; ++r) {
    const Run& run = runs[r];
    // A session follows its summer at once, as letters or as a digit run of its own.
    const bool afterSummer =
        haveTerm && t.Season == Term::Summer && t.Part == 0 && termRun + 1 == r;
    if (run.Letters) {
      Term season;
      if (!haveTerm && SpelledTerm(run.Text, season)) {
        haveTerm = true;
        termRun = r;
        t.Season = season;
      } else if (!haveTerm && SummerWithSession(run.Text) != 0) {
        haveTerm = true;
        termRun = r;
        t.Season = Term::Summer;
        t.Part = SummerWithSession(run.Text);
      } else if (afterSummer && SessionOf(run.Text) != 0) {
        t.Part = SessionOf(run.Text);
      } else {
        return false;
      }
      continue;
    }
    const char first = run.Text[0];
    if (afterSummer && (first == '1' || first == '2')) {
      // "SUMMER 1 2022" written without blanks: a session digit, then a year.
      if (run.Text.size() == 1) {
        t.Part = first - '0';
        continue;
      }
      if (!haveYear && (run.Text.size() == 3 || run.Text.size() == 5)) {
        t.Part = first - '0';
        if (!ReadYear(run.Text.substr(1), t.Year)) return false;
        haveYear = true;
        continue;
      }
    }
    // An academic year, "2023-24" or "2023-2024": the year after, behind a hyphen.
    if (haveYear && !academic && yearRun + 1 == r) {
      const std::string_view gap(runs[yearRun].Text.data() + runs[yearRun].Text.size(),
                                 static_cast<size_t>(run.Text.data() - runs[yearRun].Text.data()) -
                                     runs[yearRun].Text.size());
      int second = 0;
      if (gap.find('-') != std::string_view::npos && ReadYear(run.Text, second) &&
          (run.Text.size() == 2 ? second % 100 == (t.Year + 1) % 100 : second == t.Year + 1)) {
        academic = true;
        continue;
      }
    }
    if (haveYear || !ReadYear(run.Text, t.Year)) return false;
    haveYear = true;
    yearRun = r;
  }
  if (!haveTerm || !haveYear) return false;
  // An academic year runs from the fall: its other terms fall in the second year.
  if (academic && t.Season != Term::Fall) ++t.Year;
  Time = t;
  return true;
}

bool SameSemester(const SemesterTime& A, const SemesterTime& B) {
  return A.Year == B.Year && A.Season == B.Season && A.Part == B.Part;
}

int32_t TimeKey(const SemesterTime& Time, const TermOrder& Order) {
  return Time.Year * 16 + Order.Place[static_cast<size_t>(Time.Season)] * 4 + Time.Part;
}

bool TermNamed(std::string_view Name, Term& Out) {
  std::string_view names[] = {"WINTER", "SPRING", "SUMMER", "FALL", "AUTUMN"};
  for (size_t i = 0; i < std::size(names); ++i) {
    if (Name.size() != names[i].size()) continue;
    bool same = true;
    for (size_t c = 0; c < Name.size(); ++c) {
      same = same && UpperCp437(Name[c]) == names[i][c];
    }
    if (same) {
      Out = i == 4 ? Term::Fall : static_cast<Term>(i);
      return true;
    }
  }
  return false;
}

const char* TermName(Term Season) {
  static const char* const Names[] = {"WINTER", "SPRING", "SUMMER", "FALL"};
  return Names[static_cast<size_t>(Season)];
}
