#pragma once
// The configuration file of a student's rules (TOML) and the scale files that it and
// --scale may name. Every fault is refused with the file, line and column before anything
// runs; the values are the same words and limits as the options'.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/degree_config.h"
#include "domain/rules.h"
#include "domain/screen_manners.h"

// Where the configuration is: --config FILE, else $GRADES_CONFIG, else
// $XDG_CONFIG_HOME/grades/config.toml (an absolute XDG_CONFIG_HOME), else
// ~/.config/grades/config.toml. A file named by the option or the variable must exist; the
// usual places may hold none.
struct ConfigPlace {
  std::string Path;  // "" when there is nowhere to look
  bool Named = false;
};
ConfigPlace FindConfig(const std::string& Option);

// Whose record it is, from the configuration's [student] table, for a page or picture to
// send: UTF-8, each "" when not given.
struct StudentInfo {
  std::string Name, School, Programme;
};
inline constexpr size_t MaxStudentText = 120;  // characters of each

// What a configuration holds, over the default rules.
struct ConfigRules {
  Rules Rule;
  bool CustomScale = false;  // Rule.Scale is the file's own [scale]
  ScreenManners Screens;     // the [screens] table
  DegreeConfig Degree;       // [[requirement]], [degree] and [standing]
  std::string Path;          // the file read, "" for none
  StudentInfo Student;
};

// The limit of --need and need.
inline constexpr int64_t MaxNeed = 100000;

// Reads the configuration at Place into Config. False with Error ("FILE:LINE:COLUMN: what
// is wrong", or "FILE: what" for the file as a whole).
bool ReadConfig(const ConfigPlace& Place, ConfigRules& Config, std::string& Error);
// A scale file: the keys of the configuration's [scale] table (name, points, pass,
// neutral) at its top.
bool ReadScaleFile(const std::string& Path, GradingScale& Scale, std::string& Error);
// The scale that --scale names: a built-in one, the configuration's own by its name, or a
// scale file. False with Error.
bool ScaleNamed(std::string_view NameOrFile, const ConfigRules& Config, GradingScale& Scale,
                std::string& Error);

// A section as the filter takes it (upper case, no surrounding blanks, 1 to 4
// characters of code page 437); false with the reason.
bool SectionFilterText(std::string_view Utf8, std::string& Section, std::string& Reason);

// The rules' options as typed (texts already in code page 437), before the configuration
// is read under them.
struct RuleOptions {
  std::string Config;                // --config FILE
  std::optional<std::string> Scale;  // NAME|FILE, as typed
  std::optional<RepeatRule> Repeats;
  std::optional<OrderRule> Order;
  std::vector<std::string> Semesters;
  std::string From, To;
  std::vector<std::string> Sections;  // as SectionFilterText makes them
  std::optional<int64_t> Need;
  bool NoFilters = false;  // --no-filters: none of the configuration's filters
  bool Any() const;        // a rule option was given
  bool Filters() const;    // a filter was given
};

// The values of the options; false with the reason, which names the option as typed.
bool ParseSemesterOption(std::string_view Option, std::string_view Utf8, bool MustRead,
                         std::string& Semester, std::string& Reason);
bool ParseNeedOption(std::string_view Option, std::string_view Text, int64_t& Need,
                     std::string& Reason);

// The rules a command runs by: the configuration's, with the options over them. False with
// Error (a usage error, exit 2): a fault of the file, a scale that is not there, or two
// settings that make no sense together. FiltersOnly (export): only the filters typed, with
// the configuration's term order; the file is read only when a filter is given.
// Student, when given, receives the configuration's [student] table. Degree (when given,
// and not FiltersOnly): the requirements and standing, checked under the scale in effect.
bool ResolveRules(const RuleOptions& Options, bool FiltersOnly, Rules& Rule, std::string& Error,
                  StudentInfo* Student = nullptr, DegreeConfig* Degree = nullptr);

// What `grades help rules` shows: every rule, its options and keys, and a sample file.
const char* RulesHelpText();
// What `grades help screens` shows: the screens' manners and a [screens] table to paste.
const char* ScreensHelpText();
