// grades check: every class that the G screen does not count or counts with 0 credits,
// every class the deletion and change screens cannot reach, and semesters that differ
// only in case or blanks.
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cli/commands.h"
#include "cli/grade_words.h"
#include "cli/json_out.h"
#include "cli/record_read.h"
#include "cli/text_form.h"
#include "domain/course_list.h"
#include "domain/grading.h"

namespace {

struct Finding {
  size_t Place;
  const CourseRecord* Rec;
  const char* Kind;  // "grade", "credits", "unreachable", "semester"
  std::string Reason;
};

// A class's section and course number as one key (the number's six bytes as stored,
// zero read as zero).
std::string KeyOf(const CourseRecord& rec) {
  std::string key(rec.Section.View());
  key += '\0';
  if (!Float48IsZero(rec.CourseNumber))
    key.append(reinterpret_cast<const char*>(rec.CourseNumber.Bytes), 6);
  return key;
}

void Emit(CommandIo& io, OutputForm format, JsonArray& array, const Finding& f) {
  const CourseRecord& r = *f.Rec;
  if (format == OutputForm::Json) {
    Json j;
    j["place"] = f.Place;
    j["semester"] = Glyphs(r.Semester.View());
    j["section"] = Glyphs(r.Section.View());
    j["number"] = CourseNumberText(r.CourseNumber);
    j["name"] = Glyphs(r.CourseName.View());
    j["kind"] = f.Kind;
    j["reason"] = f.Reason;
    array.Element(j);
    return;
  }
  Put(io.Out, "class " + IntText(static_cast<int64_t>(f.Place)) + " (" + Glyphs(r.Semester.View()) +
                  ", section " + Glyphs(r.Section.View()) + ", number " +
                  CourseNumberText(r.CourseNumber) + ", " + Glyphs(r.CourseName.View()) +
                  "): " + f.Reason + "\n");
}

}  // namespace

int RunCheck(const CommandArgs& Args, CommandIo& Io) {
  const OutputForm format = Args.Form.value_or(OutputForm::Text);
  JsonArray array{Io.Out};
  if (format == OutputForm::Json)
    Put(Io.Out, "{\n  \"file\": " + JsonDump(FileName()) + ",\n  \"findings\": [");

  size_t found = 0;
  auto emit = [&](const Finding& f) {
    ++found;
    Emit(Io, format, array, f);
  };
  if (!CourseListEmpty()) {
    std::unordered_map<std::string, size_t> firstOf;  // section and number: first place
    std::map<std::string, std::string> semesterSeen;  // folded text: first exact text
    std::unordered_set<std::string> spellings;        // exact texts met
    size_t place = 0;
    for (const CourseRecord* rec = Head(); rec != nullptr; rec = NextCourse(rec)) {
      ++place;
      const ClassFigures c = FiguresOf(*rec);
      if (c.Index < 0)
        emit({place, rec, "grade", "not counted: " + c.Reason});
      else if (!c.Reason.empty())
        emit({place, rec, "credits", c.Reason});

      auto [at, fresh] = firstOf.emplace(KeyOf(*rec), place);
      if (!fresh)
        emit({place, rec, "unreachable",
              "the deletion and change screens cannot reach it: class " +
                  IntText(static_cast<int64_t>(at->second)) +
                  " has the same section and course number"});

      // Each further spelling of a semester is told once, at its first class.
      std::string text(rec->Semester.View());
      if (!spellings.insert(text).second) continue;
      auto [seen, first] = semesterSeen.emplace(Normalised(text), text);
      if (!first)
        emit({place, rec, "semester",
              "semester '" + Glyphs(text) + "' differs from '" + Glyphs(seen->second) +
                  "' only in case or blanks; the report shows them apart"});
    }
  }

  if (format == OutputForm::Json) {
    array.Close();
    Put(Io.Out, ",\n  \"count\": " + IntText(static_cast<int64_t>(found)) + "\n}\n");
  } else if (found == 0) {
    Put(Io.Out, FileName() + ": nothing found: every class counts as the G screen counts it\n");
  }
  return found == 0 ? ExitOk : ExitData;
}
