// grades whatif: the total credits and GPA before and after changes applied in the order
// typed, to the list in memory only; nothing is saved.
#include <string>

#include "cli/command.h"
#include "cli/json_out.h"
#include "domain/course_list.h"
#include "domain/course_match.h"
#include "domain/grading.h"

namespace {

bool ParseGrade(std::string_view text, std::string& grade, std::string& reason) {
  if (!ToCp437(text, grade) || ScaleIndex(grade) < 0) {
    reason = "grade '" + std::string(text) + "' is not on the scale (" + ScaleText() + ")";
    return false;
  }
  return true;
}

struct Change {
  enum { Add, Grade, Drop } What;
  std::string NewGrade;
  char Credits = '0';
  ClassKey Key{};
  std::string Typed;
};

bool ParseChange(const std::string& option, const std::string& value, Change& c,
                 std::string& reason) {
  c.Typed = option + " " + value;
  if (option == "--add") {
    c.What = Change::Add;
    size_t colon = value.find(':');
    std::string credits = value.substr(0, colon);
    if (colon == std::string::npos || credits.size() != 1 || credits[0] < '0' || credits[0] > '9') {
      reason = "--add " + value + ": credits must be one digit 0-9 before the ':' (CREDITS:GRADE)";
      return false;
    }
    c.Credits = credits[0];
    return ParseGrade(value.substr(colon + 1), c.NewGrade, reason);
  }
  std::string key = value;
  if (option == "--grade") {
    c.What = Change::Grade;
    size_t eq = value.rfind('=');
    if (eq == std::string::npos) {
      reason = "--grade " + value + ": not SECTION:NUMBER=GRADE";
      return false;
    }
    if (!ParseGrade(value.substr(eq + 1), c.NewGrade, reason)) return false;
    key = value.substr(0, eq);
  } else {
    c.What = Change::Drop;
  }
  if (!ParseClassKey(key, c.Key, reason)) {
    reason = option + " " + value + ": " + reason;
    return false;
  }
  return true;
}

// The change made to the list; false when no class matches.
bool Apply(const Change& c) {
  if (c.What == Change::Add) {
    // As semester entry would add it: a fresh record at the end of the list.
    CourseRecord* rec = NewCourseRecord();
    rec->Credits.Assign(std::string_view(&c.Credits, 1));
    rec->Grade.Assign(c.NewGrade);
    rec->CourseNumber = Float48FromInt(1);
    AddCourse(rec);
    return true;
  }
  CourseRecord* before = nullptr;
  CourseRecord* rec = FindClass(c.Key, &before);
  if (rec == nullptr) return false;
  if (c.What == Change::Grade) {
    rec->Grade.Assign(c.NewGrade);
  } else {
    RemoveMatchedCourse({true, before});
  }
  return true;
}

// The difference of the two averages as the G screen shows them, from their hundredths
// (-1: no average, then no difference either).
std::string Difference(int64_t before, int64_t after) {
  if (before < 0 || after < 0) return "-";
  const int64_t d = after - before;
  return (d > 0 ? "+" : "") + HundredthsText(d);
}

}  // namespace

int RunWhatIf(const CommandArgs& Args, CommandIo& Io) {
  std::vector<Change> changes;
  for (const auto& [option, value] : Args.Values) {
    if (option == "--format") continue;
    Change c;
    std::string reason;
    if (!ParseChange(option, value, c, reason)) return UsageError(Io, reason);
    changes.push_back(c);
  }
  if (!ReadCourseList(Io)) return ExitData;
  GpaTotals before = ListTotals();
  for (const Change& c : changes)
    if (!Apply(c))
      return DataError(Io, FileName() + ": " + c.Typed + ": no class with " + ClassKeyText(c.Key));
  GpaTotals after = ListTotals();
  std::string gpaBefore = GpaText(before), gpaAfter = GpaText(after);
  std::string diff = Difference(ShownHundredths(before), ShownHundredths(after));
  int64_t credits = after.Credits - before.Credits;
  std::string creditDiff = (credits > 0 ? "+" : "") + IntText(credits);

  if (FormatOf(Args) == Format::Json) {
    Json j;
    Json changed = Json::array();
    for (const Change& c : changes) changed.push_back(c.Typed);
    j["changes"] = changed;
    j["before"] = {
        {"credits", before.Credits}, {"gpa", GpaNumber(before)}, {"gpa_text", gpaBefore}};
    j["after"] = {{"credits", after.Credits}, {"gpa", GpaNumber(after)}, {"gpa_text", gpaAfter}};
    j["difference"] = {{"credits", credits}, {"gpa_text", diff}};
    Put(Io.Out, JsonDump(j) + "\n");
  } else {
    Put(Io.Out, "          CREDITS   GPA\n");
    Put(Io.Out, "BEFORE " + PadLeft(IntText(before.Credits), 10) + PadLeft(gpaBefore, 6) + "\n");
    Put(Io.Out, "AFTER  " + PadLeft(IntText(after.Credits), 10) + PadLeft(gpaAfter, 6) + "\n");
    Put(Io.Out, "CHANGE " + PadLeft(creditDiff, 10) + PadLeft(diff, 6) + "\n");
  }
  return Finish(Io, ExitOk);
}
