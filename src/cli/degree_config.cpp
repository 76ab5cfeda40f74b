/*
 * Checks the degree and standing rules against a grading scale and turns the first fault into a
 * message that starts with its place in the configuration file. The validators say which part is
 * wrong; the places recorded in DegreeConfig turn that into a line and column, falling back to the
 * enclosing table when a key has none. The degree rules go first, so a standing fault shows only
 * once they pass. The help for these tables is kept here too.
 */
#include "cli/degree_config.h"

#include "codec/text_form.h"

namespace {

// Returns a reference to one of its arguments, so both must outlive the use of the result; the
// callers here pass members of the configuration.
const std::string& Either(const std::string& spot, const std::string& fallback) {
  return spot.empty() ? fallback : spot;
}

}  // namespace

bool CheckDegreeConfig(const DegreeConfig& Config, const GradingScale& Scale, std::string& Error) {
  RequirementFault fault;
  // Runs whether or not there is a [degree] table, since requirements can be listed without one.
  // Error is written only on failure.
  if (!ValidateDegreeRules(Config.Degree, Scale, fault)) {
    std::string at;
    if (fault.Part == RequirementPart::Major) {
      // For a major fault, Index counts the names in the major list, not the requirements; past
      // the recorded places the [degree] table is named.
      at = fault.Index < Config.MajorAt.size() ? Config.MajorAt[fault.Index] : Config.DegreeAt;
    } else if (fault.Requirement < Config.RequirementAt.size()) {
      const DegreeConfig::RequirementSpots& s = Config.RequirementAt[fault.Requirement];
      switch (fault.Part) {
        case RequirementPart::Name:
          at = Either(s.Name, s.Table);
          break;
        case RequirementPart::Needs:
          at = Either(s.Needs, s.Table);
          break;
        case RequirementPart::Numbers:
          // With two recorded ranges, Index 1 takes the place of the second, and Index 2 falls
          // back to the requirement's table.
          at = fault.Index < s.Numbers.size() ? s.Numbers[fault.Index] : s.Table;
          break;
        case RequirementPart::MinGrade:
          at = Either(s.MinGrade, s.Table);
          break;
        // Already handled before the switch; the case is here so that every part is named.
        case RequirementPart::Major:
          break;
      }
    } else if (!Config.RequirementAt.empty()) {
      at = Config.RequirementAt.back().Table;  // one requirement too many: the last
    }
    Error = at + Glyphs(fault.Reason);
    return false;
  }
  if (!Config.HasStanding) return true;
  std::string reason;
  if (!ValidateStanding(Config.Standing, Scale, reason)) {
    // The place is chosen by the wording of the reason: a text containing "lowest grade" points at
    // the dean's list key, any other at the honours. Rewording that message in ValidateStanding
    // would move the reported place.
    const bool lowest = reason.find("lowest grade") != std::string::npos;
    Error = Either(lowest ? Config.DeansLowestAt : Config.HonoursAt, Config.StandingAt) +
            Glyphs(reason);
    return false;
  }
  return true;
}

// A raw literal, so its line breaks and columns reach the reader just as they are typed here. The
// string lives as long as the program.
const char* DegreeHelpText() {
  return R"(Degree requirements and standing

grades audit places each class in the requirements the configuration lists,
the placement that meets the most requirements (then counts the most credits,
then moves the fewest classes from the first requirement that fits them), and
says why each class is where it is. A class is never split; a shared
requirement takes classes that count elsewhere too. Classes with no grade yet
are planned: shown, and counted apart.

  [[requirement]]                  # one table per requirement, in order
  name = "CS core"
  credits = 6                      # credits needed, and/or
  classes = 2                      # classes needed
  courses = ["CS:101", "CS:102"]   # these classes, and/or
  sections = ["CS"]                # classes of these sections
  numbers = ["100-199", "210"]     # with course numbers in these ranges
  semesters = ["FALL 2022"]        # only these semesters
  min_grade = "C"                  # no grade below C counts here
  pass = false                     # pass grades (P) count here: default false
  shared = false                   # counting here, may count elsewhere too

  [degree]
  credits = 120                    # earned credits in all
  gpa = 2.0                        # the least cumulative GPA
  major = ["CS core"]              # the requirements whose classes form the major
  major_gpa = 2.5                  # the least GPA over the major's classes

  [standing]                       # report marks each semester and the record
  deans_list_gpa = 3.5             # a semester GPA at or above this
  deans_list_credits = 12          # with at least this many GPA credits
  deans_list_lowest = "B"          # and no grade below this one
  probation_below = 2.0            # cumulative GPA below this after a semester
  honours = { "cum laude" = 3.5, "magna cum laude" = 3.7, "summa cum laude" = 3.9 }

Every threshold is compared with the GPA's value in fact, not its two-decimal
text: 3.4966 shows as 3.50 and is below 3.5. honours replaces the three
default bands shown (honours = {} gives none). A requirement that can never
be met (a range no course number falls in, a lowest grade not on the scale, a
name used twice, a major naming no requirement) is refused with its line and
column, exit status 2, as every fault of the file is.
)";
}
