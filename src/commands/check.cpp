// grades check: every class that the rules (by default the G screen's) do not count or
// count with 0 credits, every attempt another replaces, every class the deletion and change
// screens cannot reach, and semesters that differ only in case or blanks. Faults are told
// from notes: a pass or neutral grade the scale names, or an attempt the repeats rule
// replaces, is the rules at work, not a fault.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "cli/json_out.h"
#include "cli/record_read.h"
#include "cli/rules_words.h"
#include "codec/grade_words.h"
#include "codec/text_codec.h"
#include "codec/text_form.h"
#include "commands/commands.h"
#include "domain/class_query.h"
#include "domain/course_list.h"
#include "domain/grading.h"
#include "domain/repeated_keys.h"
#include "domain/text_fold.h"
#include "interchange/course_key.h"

namespace {

struct Finding {
  size_t Place;
  const CourseRecord* Rec;
  const char* Kind;  // "grade", "pass", "credits", "replaced", "number", "unreachable",
                     // "semester"
  std::string_view Reason;
  bool Note = false;  // the rules at work, not a fault
};

// What the rules say of a class, which depends only on whether it was replaced and on its
// grade's and credits' bytes: worked out once for each such set, with its finding's lines.
// Kind is null when there is nothing to say.
struct VerdictText {
  uint64_t Key = UINT64_MAX;
  const char* Kind = nullptr;
  bool Note = false;
  std::string Reason;
  std::string Lines;  // the text form's, line ends included
};

uint64_t VerdictKey(bool Replaced, const CourseRecord& Rec) {
  uint64_t k = Replaced ? 1 : 0;
  for (const std::string_view v : {Rec.Grade.View(), Rec.Credits.View()}) {
    k = k << 2 | v.size();
    for (char c : v) k = k << 8 | static_cast<uint8_t>(c);
  }
  return k;  // at most 1 + 2 + 16 + 2 + 8 bits
}

// The text form names a class once, on a line that fits 80 columns (its name cut to fit),
// and gives each finding below it. Text is gathered in one buffer and written in large
// pieces; what repeats from class to class (the verdicts' lines, course numbers' texts,
// the unreachable finding's lines) is made once and copied.
struct Emitter {
  CommandIo& Io;
  OutputForm Format;
  JsonArray Array;
  size_t LastPlace = 0;
  std::string Text = {};     // waiting to be written
  std::string Scratch = {};  // one line before it is wrapped
  static constexpr size_t Block = 1 << 20;
  // Course numbers' texts by their bytes, the last few: each is a search of decimals, and
  // a long record names the same numbers again and again.
  struct NumberText {
    uint8_t Bytes[6];
    bool Made;
    std::string Text;
  };
  NumberText Numbers[64] = {};
  VerdictText Verdicts[1024] = {};

  const std::string& NumberTextOf(const Float48& n) {
    NumberText& t =
        Numbers[(n.Bytes[0] ^ n.Bytes[1] * 7u ^ n.Bytes[5] * 31u ^ n.Bytes[4] * 131u) % 64];
    if (!t.Made || std::memcmp(t.Bytes, n.Bytes, 6) != 0) {
      std::memcpy(t.Bytes, n.Bytes, 6);
      t.Made = true;
      t.Text = CourseNumberText(n);
    }
    return t.Text;
  }

  const VerdictText& VerdictOfClass(const Rules& Rule, const RulesReport& Figures,
                                    const CourseRecord& Rec, size_t Place) {
    const uint64_t key = VerdictKey(IsReplaced(Figures, Place), Rec);
    VerdictText& t = Verdicts[(key * 0x9E3779B97F4A7C15u) >> 54];
    if (t.Key == key) return t;
    t.Key = key;
    const CourseVerdict v = VerdictOf(Rule, Figures, Rec, Place, true);
    t.Reason = VerdictWords(Rule, v, Rec);
    t.Note = true;
    if (v.Replaced) {
      t.Kind = "replaced";
    } else if (CountsNowhere(v)) {
      t.Kind = "grade";
      t.Reason.insert(0, "not counted: ");
      t.Note = v.Kind == GradeKind::Neutral;
    } else if (v.Kind == GradeKind::Pass) {
      t.Kind = "pass";
    } else {
      t.Kind = t.Reason.empty() ? nullptr : "credits";
      t.Note = false;
    }
    t.Lines.clear();
    if (t.Kind != nullptr) AppendLines(t.Lines, t.Note, t.Reason);
    return t;
  }

  // The unreachable finding's lines by the width of the class number it names: where the
  // lines break depends only on that width, so each is made once with a stand-in for the
  // digits, which are written over it.
  struct Template {
    std::string Lines;
    size_t At = 0;
  };
  Template Unreachable[24] = {};

  void UnreachableLines(bool Note, size_t First) {
    char digits[24];
    const size_t n =
        static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, First).ptr - digits);
    Template& t = Unreachable[n];
    if (t.Lines.empty()) {
      const std::string_view head = "the deletion and change screens cannot reach it: class ";
      std::string reason(head);
      reason.append(n, '#');  // no other character of the lines is a '#'
      reason += " has the same section and course number";
      AppendLines(t.Lines, Note, reason);
      t.At = t.Lines.find('#');
    }
    const size_t at = Text.size() + t.At;
    Text += t.Lines;
    Text.replace(at, n, digits, n);
  }

  // "  " and the finding wrapped to 80 columns under it.
  void AppendLines(std::string& Out, bool Note, std::string_view Reason) {
    Out += "  ";
    if (Note) {
      Scratch.assign("note: ");
      Scratch += Reason;
      AppendWrapped(Out, Scratch, 4, 80, 2);
    } else {
      AppendWrapped(Out, Reason, 4, 80, 2);
    }
    Out += '\n';
  }

  void Head(const Finding& f) {
    const CourseRecord& r = *f.Rec;
    const size_t from = Text.size();
    char digits[24];
    const std::string_view place(
        digits,
        static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, f.Place).ptr - digits));
    const std::string_view semester = r.Semester.View(), section = r.Section.View();
    const std::string& number = NumberTextOf(r.CourseNumber);
    Text += "class ";
    Text += place;
    Text += " (";
    AppendGlyphsUtf8(Text, semester);
    Text += ", section ";
    AppendGlyphsUtf8(Text, section);
    Text += ", number ";
    Text += number;
    Text += ", ";
    // Every stored byte is one glyph, and the number's text is ASCII.
    const size_t used =
        6 + place.size() + 2 + semester.size() + 10 + section.size() + 9 + number.size() + 2 + 2;
    const size_t room = used + 10 < 80 ? 80 - used : 10;
    const std::string_view name = r.CourseName.View();
    if (name.size() <= room) {
      AppendGlyphsUtf8(Text, name);
    } else {
      AppendGlyphsUtf8(Text, name.substr(0, room - 1));
      Text += "…";
    }
    Text += "):";
    // The line fits 80 columns as made, unless its room is the least a name is given;
    // wrapping would also join doubled blanks, which only the fields can bring (the
    // section and the name each follow a blank).
    auto doubled = [](std::string_view field) {
      for (size_t i = 0; i + 1 < field.size(); ++i)
        if (field[i] == ' ' && field[i + 1] == ' ') return true;
      return false;
    };
    const std::string_view shown = name.substr(0, name.size() <= room ? room : room - 1);
    if (used + 10 >= 80 || doubled(semester) || doubled(section) || doubled(shown) ||
        section.starts_with(' ') || shown.starts_with(' ')) {
      Scratch.assign(Text, from);
      Text.resize(from);
      AppendWrapped(Text, Scratch, 2, 80);
    }
    Text += '\n';
  }

  // A finding whose lines are already made (Lines, or the unreachable finding's when
  // First is given), or made here from its reason.
  void operator()(const Finding& f, std::string_view Lines = {}, size_t First = 0) {
    if (Format == OutputForm::Json) {
      JsonObject j;
      j.Int("place", static_cast<int64_t>(f.Place));
      AddCourseFields(j, *f.Rec);
      j.String("kind", f.Kind).String("severity", f.Note ? "note" : "fault");
      j.String("reason", f.Reason);
      Array.Element(j.Close());
      return;
    }
    if (f.Place != LastPlace) {
      Head(f);
      LastPlace = f.Place;
    }
    if (First != 0)
      UnreachableLines(f.Note, First);
    else if (!Lines.empty())
      Text += Lines;
    else
      AppendLines(Text, f.Note, f.Reason);
    if (Text.size() >= Block) Flush();
  }

  void Flush() {
    Put(Io.Out, Text);
    Text.clear();
  }
};

}  // namespace

int RunCheck(const CommandArgs& Args, CommandIo& Io) {
  const Rules& rule = Args.Rule;
  const OutputForm format = Args.Form.value_or(OutputForm::Text);
  RulesReport figures;
  // A time order that cannot be had is a check that could not be made: 2, not "found"; a
  // filter that picks nothing is 1, as for every command.
  if (!EvaluateForCommand(rule, {.Cumulative = false}, Io, figures))
    return figures.Status == RulesStatus::Unreadable ? ExitUsage : ExitData;
  const PreparedQuery filter = PrepareRulesQuery(rule);
  Emitter emitter{Io, format, JsonArray{Io.Out}};
  emitter.Text.reserve(Emitter::Block + 4096);
  if (format == OutputForm::Json) {
    std::string head = "{\n  \"file\": " + JsonString(FileName()) + ",\n";
    if (const std::string rules = RulesJson(rule); !rules.empty())
      head += "  \"rules\": " + rules + ",\n";
    Put(Io.Out, head + "  \"findings\": [");
  } else {
    PutRulesLine(Io, rule);
  }

  size_t found = 0, notes = 0;
  auto emit = [&](const Finding& f, std::string_view lines = {}, size_t first = 0) {
    ++found;
    notes += f.Note ? 1 : 0;
    emitter(f, lines, first);
  };
  std::string reason;  // a finding's text, made again for each
  if (!CourseListEmpty()) {
    // The classes the filters pick whose section and number a class before them has.
    struct Picker {
      const PreparedQuery& Filter;
      static bool Takes(const CourseRecord& rec, void* self) {
        const PreparedQuery& f = static_cast<Picker*>(self)->Filter;
        return Matches(f, rec);
      }
    } picker{filter};
    const bool filters = FiltersAnything(filter);
    const KeyGroups keys = GroupKeys(filters ? Picker::Takes : nullptr, &picker);
    std::map<std::string, std::string> semesterSeen;  // folded text: first exact text
    std::unordered_set<std::string_view> spellings;   // exact texts met, in the records
    // The texts met last, by a hash of their bytes, so most classes pass without the set.
    std::string_view recent[256] = {};
    const Float48 thousand = Float48FromInt(1000);
    size_t place = 0;
    std::string_view lastSemester;
    bool lastPicked = true;
    for (const CourseRecord* rec = Head(); rec != nullptr; rec = NextCourse(rec)) {
      ++place;
      // Only the classes the filters pick (a semester's classes mostly lie together).
      if (filters && (place == 1 || rec->Semester.View() != lastSemester)) {
        lastSemester = rec->Semester.View();
        lastPicked = MatchesSemester(filter, lastSemester);
      }
      if (!lastPicked || !MatchesClass(filter, *rec) || !MatchesGrade(filter, rec->Grade.View()))
        continue;
      if (const VerdictText& t = emitter.VerdictOfClass(rule, figures, *rec, place - 1);
          t.Kind != nullptr)
        emit({place, rec, t.Kind, t.Reason, t.Note}, t.Lines);
      if (Float48IsZero(rec->CourseNumber))
        emit({place, rec, "number",
              "course number 0 marks the empty list: left as the only class, this class "
              "cannot be saved (a file of one record numbered 0 reads back as no class); give it "
              "a course number other than 0"});
      // What the course-number field makes of digits typed over its starting 0.00.
      else if (Float48Compare(rec->CourseNumber, thousand) >= 0)
        emit({place, rec, "number",
              reason.assign("course number ")
                  .append(emitter.NumberTextOf(rec->CourseNumber))
                  .append(" is 1000 or more: the course number field starts as 0.00 in "
                          "overwrite mode and keeps digits it was not given (450 typed over "
                          "0.00 stores 4500); type it again after Ctrl+X, which clears the "
                          "field")});

      // Under a repeats rule a class taken again is an attempt the rules name.
      if (const uint32_t g = keys.GroupOf[place - 1]; g != 0 && keys.First[g - 1] != place - 1)
        emit({place, rec, "unreachable",
              reason.assign("the deletion and change screens cannot reach it: class ")
                  .append(IntText(static_cast<int64_t>(keys.First[g - 1]) + 1))
                  .append(" has the same section and course number"),
              rule.Repeats != RepeatRule::All},
             {}, keys.First[g - 1] + 1);

      // Each further spelling of a semester is told once, at its first class.
      const std::string_view view = rec->Semester.View();
      uint64_t head = 0, tail = 0;  // the first eight bytes and the last eight
      std::memcpy(&head, view.data(), std::min<size_t>(view.size(), 8));
      if (view.size() > 8) std::memcpy(&tail, view.data() + view.size() - 8, 8);
      const uint64_t h = (head ^ tail * 0x9E3779B97F4A7C15u ^ view.size()) * 0xBF58476D1CE4E5B9u;
      std::string_view& last = recent[h >> 56];
      if (last.data() != nullptr && last == view) continue;
      last = view;
      if (!spellings.insert(view).second) continue;
      const std::string text(view);
      auto [seen, first] = semesterSeen.emplace(Folded(text), text);
      if (!first)
        emit(
            {place, rec, "semester",
             reason.assign("semester '" + Glyphs(text) + "' differs from '" + Glyphs(seen->second) +
                           "' only in case or blanks; the report shows them apart")});
    }
  }

  emitter.Flush();
  if (format == OutputForm::Json) {
    emitter.Array.Close();
    Put(Io.Out, ",\n  \"count\": " + IntText(static_cast<int64_t>(found)) +
                    ",\n  \"faults\": " + IntText(static_cast<int64_t>(found - notes)) +
                    ",\n  \"notes\": " + IntText(static_cast<int64_t>(notes)) + "\n}\n");
  } else if (found == 0) {
    Put(Io.Out, WrapText(FileName() + ": nothing found: every class counts as " +
                             (RulesText(rule).empty() ? "the GPA screen (G) counts it"
                                                      : "the rules count it"),
                         2, 80) +
                    "\n");
  } else if (found == notes) {
    Put(Io.Out,
        WrapText(FileName() + ": no fault found: " + IntText(static_cast<int64_t>(notes)) +
                     (notes == 1 ? " note" : " notes") +
                     " on pass and neutral grades or replaced attempts, which the " + "rules name",
                 2, 80) +
            "\n");
  }
  // 1 says that a fault was found: a report that could not be written says nothing.
  if (!OutputWritten(Io)) return ExitUsage;
  return found == notes ? ExitOk : ExitData;
}
