/*
 * Evaluates a command's rules over the class list and words the outcome: refusals and notices,
 * then the rules, filters and credit progress as text or JSON. EvaluateForCommand comes first,
 * since the RulesReport it fills is what FiltersPickNothing and EarnedInAll read. Progress counts
 * the whole record, so under filters WithoutFilters evaluates a second time with them cleared.
 * Semester and section texts stay as stored until Glyphs converts them for output.
 */
#include "cli/rules_words.h"

#include "cli/json_out.h"
#include "cli/record_read.h"
#include "codec/text_form.h"
#include "domain/class_query.h"
#include "domain/course_list.h"

namespace {

// Semester texts in a message: quoted, at most a few, then how many more.
std::string Named(const std::vector<std::string>& texts) {
  constexpr size_t Shown = 8;
  std::string out;
  for (size_t i = 0; i < texts.size() && i < Shown; ++i)
    out += (i == 0 ? "'" : ", '") + Glyphs(texts[i]) + "'";
  // Eleven texts give eight quoted ones, then " and 3 more".
  if (texts.size() > Shown)
    out += " and " + IntText(static_cast<int64_t>(texts.size() - Shown)) + " more";
  return out;
}

// The filters alone, in the words of the rules line.
std::string FilterText(const Rules& Rule) {
  // Everything but the filters keeps its default here, so RulesText finds nothing else to name.
  Rules only;
  only.Semesters = Rule.Semesters;
  only.From = Rule.From;
  only.To = Rule.To;
  only.Sections = Rule.Sections;
  return RulesText(only);
}

}  // namespace

bool FiltersPickNothing(const Rules& Rule, const RulesReport& Report) {
  // A count of 0 is not enough: the list itself may be empty, or the rules may filter nothing, and
  // neither is the filters' doing.
  return Report.Classes == 0 && !CourseListEmpty() && FiltersAnything(PrepareRulesQuery(Rule));
}

int SayFiltersPickNothing(CommandIo& Io, const Rules& Rule, std::string_view Aside) {
  return DataError(Io, FileName() + ": the filters pick no class (" + Glyphs(FilterText(Rule)) +
                           ")" + std::string(Aside) +
                           "; --no-filters turns the configuration's off");
}

bool EvaluateForCommand(const Rules& Rule, const EvaluateOptions& Options, CommandIo& Io,
                        RulesReport& Report, bool Told, bool MayPickNothing) {
  // Report is filled before any check, so it holds this evaluation even when the result is false.
  Report = EvaluateRules(Rule, Options);
  if (Report.Status == RulesStatus::Unreadable) {
    DataError(Io, FileName() + ": time order needs every semester read as a term and a year " +
                      "(FALL 2021, F21, 2021 FALL); not read: " + Named(Report.Unread));
    return false;
  }
  // An empty answer would pass for a record with nothing in it.
  if (!MayPickNothing && FiltersPickNothing(Rule, Report)) {
    SayFiltersPickNothing(Io, Rule);
    return false;
  }
  // Only auto order can fall back unasked; a user who chose list order needs no notice.
  if (!Told && Rule.Order == OrderRule::Auto && !Report.TimeOrdered && !Report.Unread.empty())
    Put(Io.Err, "grades: semesters in list order: not read as a term and a year: " +
                    Named(Report.Unread) + "\n");
  // Tested apart from the notice above, so one evaluation can print both. Latest is decided wholly
  // by list position here, while the other wording covers only ties between equal attempts.
  if (!Told && Report.RepeatsInListOrder)
    Put(Io.Err, std::string("grades: repeats ") + RepeatRuleName(Rule.Repeats) + ": " +
                    (Rule.Repeats == RepeatRule::Latest ? "the attempt listed last counts"
                                                        : "of equal attempts the one listed "
                                                          "last counts") +
                    ", as not every semester reads as a term and a year: " + Named(Report.Unread) +
                    "\n");
  return true;
}

void PutRulesLine(CommandIo& Io, const Rules& Rule) {
  const std::string text = RulesText(Rule);
  if (!text.empty()) Put(Io.Out, WrapText("rules: " + Glyphs(text), 2, 80) + "\n");
}

std::string RulesJson(const Rules& Rule) {
  // The same text decides whether PutRulesLine prints, so the JSON object and the text line appear
  // for the same rules.
  if (RulesText(Rule).empty()) return "";
  auto texts = [](const std::vector<std::string>& v) {
    std::string a = "[";
    // The opening bracket already makes the size 1, so the comma starts with the second element.
    for (const std::string& s : v) a += (a.size() > 1 ? "," : "") + JsonString(Glyphs(s));
    return a + "]";
  };
  std::vector<std::string> terms;
  // Place maps a term to its position in the year; the loops invert that to list names by
  // position. Three terms at places 2, 0 and 1 come out as the second, the third, then the first.
  for (int place = 0; place < TermCount; ++place)
    for (int t = 0; t < TermCount; ++t)
      if (Rule.Terms.Place[t] == place) terms.push_back(TermName(static_cast<Term>(t)));
  JsonObject j;
  j.String("scale", Glyphs(Rule.Scale.Name));
  j.String("repeats", RepeatRuleName(Rule.Repeats)).String("order", OrderRuleName(Rule.Order));
  j.Raw("terms", texts(terms)).Raw("attempted", texts(Rule.Attempted));
  j.Raw("semesters", texts(Rule.Semesters));
  // A bound that is not set is written as null, so both keys are present in every object.
  for (const auto& [name, text] : {std::pair{"from", &Rule.From}, std::pair{"to", &Rule.To}}) {
    if (text->empty())
      j.Null(name);
    else
      j.String(name, Glyphs(*text));
  }
  j.Raw("sections", texts(Rule.Sections));
  return j.Close();
}

void AddCreditFigures(JsonObject& Object, const CreditFigures& Figures, std::string_view Prefix) {
  AddTotals(Object, Figures.Gpa, Prefix);
  // The two credit keys take the same prefix as the totals: "all_" would give "all_attempted" and
  // "all_earned".
  const std::string p(Prefix);
  Object.Int(p + "attempted", Figures.Attempted).Int(p + "earned", Figures.Earned);
}

int64_t CreditsLeft(const Rules& Rule, int64_t Earned) {
  // Comparing first keeps the result from going negative: 130 earned of 120 leaves 0, not -10.
  return Earned >= Rule.Need ? 0 : Rule.Need - Earned;
}

bool WithoutFilters(const Rules& Rule, const EvaluateOptions& Options, RulesReport& All) {
  if (!FiltersAnything(PrepareRulesQuery(Rule))) return false;
  // Only the filters are cleared in the copy; scale, repeats, order and terms still shape the
  // totals.
  Rules all = Rule;
  all.Semesters.clear();
  all.From.clear();
  all.To.clear();
  all.Sections.clear();
  // AddedFrom is carried over from the caller's options, but the second option is false whatever
  // the caller had.
  All = EvaluateRules(all, {Options.AddedFrom, false});
  return true;
}

int64_t EarnedInAll(const Rules& Rule, const RulesReport& Picked, const EvaluateOptions& Options) {
  RulesReport all;
  // The condition runs before either branch is read, so all is filled by then; without filters it
  // stays empty and Picked serves.
  return WithoutFilters(Rule, Options, all) ? all.Total.Earned : Picked.Total.Earned;
}

std::string ProgressText(const Rules& Rule, int64_t Earned, int64_t Picked) {
  // A negative Need means no goal was given; a Need of 0 still gets a sentence, with none to go.
  if (Rule.Need < 0) return "";
  const int64_t left = CreditsLeft(Rule, Earned);
  std::string text = "Progress: " + IntText(Earned) + " of " + IntText(Rule.Need) +
                     " credits earned, " + (left == 0 ? std::string("none") : IntText(left)) +
                     " to go.";
  // Picked of 0 is a real answer and is said; only a negative value means there are no filters.
  if (Picked >= 0) text += " Of the classes the filters pick: " + IntText(Picked) + " earned.";
  return text;
}

std::string ProgressJson(const Rules& Rule, int64_t Earned, int64_t Picked) {
  if (Rule.Need < 0) return "";
  JsonObject j;
  j.Int("need", Rule.Need).Int("earned", Earned).Int("left", CreditsLeft(Rule, Earned));
  if (Picked >= 0) j.Int("earned_picked", Picked);
  return j.Close();
}

std::string RulesWords(const Rules& Rule) {
  std::vector<std::string> parts;
  // Scale and repeats are worded even at their defaults, unlike in the rules line; the parts after
  // them appear only when set.
  parts.push_back(ScaleIsScreen(Rule.Scale) ? std::string("the GPA screen's scale")
                                            : "the " + Glyphs(Rule.Scale.Name) + " scale");
  switch (Rule.Repeats) {
    case RepeatRule::All:
      parts.push_back("every attempt of a class counts");
      break;
    case RepeatRule::Latest:
      parts.push_back("a class taken again counts its latest attempt");
      break;
    case RepeatRule::Highest:
      parts.push_back("a class taken again counts its best attempt");
      break;
  }
  if (Rule.Order == OrderRule::List) parts.push_back("semesters in the list's order");
  if (!TermOrderIsDefault(Rule.Terms)) {
    // Same inversion of Place as in RulesJson, so the terms read in the order of the year.
    std::string terms = "a year of";
    for (int place = 0; place < TermCount; ++place)
      for (int t = 0; t < TermCount; ++t)
        if (Rule.Terms.Place[t] == place)
          terms += std::string(place == 0 ? " " : ", ") + TermName(static_cast<Term>(t));
    parts.push_back(terms);
  }
  // Sections CS and MA become "only the sections CS, MA"; an empty filter adds no part.
  auto only = [&](const char* one, const char* many, const std::vector<std::string>& texts) {
    if (texts.empty()) return;
    std::string s = std::string("only ") + (texts.size() == 1 ? one : many);
    for (size_t i = 0; i < texts.size(); ++i) s += (i == 0 ? " " : ", ") + Glyphs(texts[i]);
    parts.push_back(s);
  };
  only("the semester", "the semesters", Rule.Semesters);
  if (!Rule.From.empty()) parts.push_back("semesters from " + Glyphs(Rule.From));
  if (!Rule.To.empty()) parts.push_back("semesters up to " + Glyphs(Rule.To));
  only("the section", "the sections", Rule.Sections);
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : ", ") + p;
  return out;
}

std::string FilterOptions(const Rules& Rule) {
  std::string out;
  // A filter with several values repeats its option, as in "--section CS --section MA".
  auto add = [&](const char* option, const std::string& text) {
    out += (out.empty() ? "" : " ") + std::string(option) + " " + Glyphs(text);
  };
  for (const std::string& s : Rule.Semesters) add("--semester", s);
  if (!Rule.From.empty()) add("--from", Rule.From);
  if (!Rule.To.empty()) add("--to", Rule.To);
  for (const std::string& s : Rule.Sections) add("--section", s);
  return out;
}
