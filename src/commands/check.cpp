// grades check: every class that the rules (by default the G screen's) do not count or
// count with 0 credits, every attempt another replaces, every class the deletion and change
// screens cannot reach, and semesters that differ only in case or blanks. Faults are told
// from notes: a pass or neutral grade the scale names, or an attempt the repeats rule
// replaces, is the rules at work, not a fault.
#include <cstring>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "cli/json_out.h"
#include "cli/record_read.h"
#include "cli/rules_words.h"
#include "codec/grade_words.h"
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
  std::string Reason;
  bool Note = false;  // the rules at work, not a fault
};

// The text form names a class once, on a line that fits 80 columns (its name cut to fit),
// and gives each finding below it.
struct Emitter {
  CommandIo& Io;
  OutputForm Format;
  JsonArray Array;
  size_t LastPlace = 0;
  // Course numbers' texts by their bytes, the last few: each is a search of decimals, and
  // a long record names the same numbers again and again.
  struct NumberText {
    uint8_t Bytes[6];
    bool Made;
    std::string Text;
  };
  NumberText Numbers[64] = {};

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

  void operator()(const Finding& f) {
    const CourseRecord& r = *f.Rec;
    if (Format == OutputForm::Json) {
      JsonObject j;
      j.Int("place", static_cast<int64_t>(f.Place));
      AddCourseFields(j, r);
      j.String("kind", f.Kind).String("severity", f.Note ? "note" : "fault");
      j.String("reason", f.Reason);
      Array.Element(j.Close());
      return;
    }
    if (f.Place != LastPlace) {
      const std::string head = "class " + IntText(static_cast<int64_t>(f.Place)) + " (" +
                               Glyphs(r.Semester.View()) + ", section " + Glyphs(r.Section.View()) +
                               ", number " + NumberTextOf(r.CourseNumber) + ", ";
      const size_t used = GlyphWidth(head) + 2;
      const size_t room = used + 10 < 80 ? 80 - used : 10;
      Put(Io.Out, WrapText(head + CutText(Glyphs(r.CourseName.View()), room) + "):", 2, 80) + "\n");
      LastPlace = f.Place;
    }
    Put(Io.Out, "  " + WrapText((f.Note ? "note: " : "") + f.Reason, 4, 80, 2) + "\n");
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
  if (format == OutputForm::Json) {
    std::string head = "{\n  \"file\": " + JsonString(FileName()) + ",\n";
    if (const std::string rules = RulesJson(rule); !rules.empty())
      head += "  \"rules\": " + rules + ",\n";
    Put(Io.Out, head + "  \"findings\": [");
  } else {
    PutRulesLine(Io, rule);
  }

  size_t found = 0, notes = 0;
  auto emit = [&](const Finding& f) {
    ++found;
    notes += f.Note ? 1 : 0;
    emitter(f);
  };
  if (!CourseListEmpty()) {
    // The classes the filters pick whose section and number a class before them has.
    struct Picker {
      const PreparedQuery& Filter;
      static bool Takes(const CourseRecord& rec, void* self) {
        const PreparedQuery& f = static_cast<Picker*>(self)->Filter;
        return !FiltersAnything(f) || Matches(f, rec);
      }
    } picker{filter};
    const KeyGroups keys = GroupKeys(Picker::Takes, &picker);
    std::map<std::string, std::string> semesterSeen;  // folded text: first exact text
    std::unordered_set<std::string_view> spellings;   // exact texts met, in the records
    const Float48 thousand = Float48FromInt(1000);
    const bool filters = FiltersAnything(filter);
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
      const CourseVerdict v = VerdictOf(rule, figures, *rec, place - 1, true);
      const std::string words = VerdictWords(rule, v, *rec);
      if (v.Replaced)
        emit({place, rec, "replaced", words, true});
      else if (CountsNowhere(v))
        emit({place, rec, "grade", "not counted: " + words, v.Kind == GradeKind::Neutral});
      else if (v.Kind == GradeKind::Pass)
        emit({place, rec, "pass", words, true});
      else if (!words.empty())
        emit({place, rec, "credits", words});
      if (Float48IsZero(rec->CourseNumber))
        emit({place, rec, "number",
              "course number 0 marks the empty list: left as the only class, this class "
              "cannot be saved (a file of one record numbered 0 reads back as no class); give it "
              "a course number other than 0"});
      // What the course-number field makes of digits typed over its starting 0.00.
      else if (Float48Compare(rec->CourseNumber, thousand) >= 0)
        emit({place, rec, "number",
              "course number " + CourseNumberText(rec->CourseNumber) +
                  " is 1000 or more: the course number field starts as 0.00 in overwrite mode "
                  "and keeps digits it was not given (450 typed over 0.00 stores 4500); type "
                  "it again after Ctrl+X, which clears the field"});

      // Under a repeats rule a class taken again is an attempt the rules name.
      if (const uint32_t g = keys.GroupOf[place - 1]; g != 0 && keys.First[g - 1] != place - 1)
        emit({place, rec, "unreachable",
              "the deletion and change screens cannot reach it: class " +
                  IntText(static_cast<int64_t>(keys.First[g - 1]) + 1) +
                  " has the same section and course number",
              rule.Repeats != RepeatRule::All});

      // Each further spelling of a semester is told once, at its first class.
      const std::string_view view = rec->Semester.View();
      if (!spellings.insert(view).second) continue;
      const std::string text(view);
      auto [seen, first] = semesterSeen.emplace(Folded(text), text);
      if (!first)
        emit({place, rec, "semester",
              "semester '" + Glyphs(text) + "' differs from '" + Glyphs(seen->second) +
                  "' only in case or blanks; the report shows them apart"});
    }
  }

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
