// The commands and their options, one row each.
#include "cli/command_table.h"

#include "cli/commands.h"
#include "cli/grade_words.h"
#include "cli/option_values.h"
#include "cli/text_form.h"

namespace {

// Commands further down copies these lists while the program starts. Within one source file such
// objects are built in the order they are defined, so the lists must stay above the table; below
// it, the rows would copy vectors not yet built.
const std::vector<std::string> TextCsvJsonSvg = {"text", "csv", "json", "svg"};
const std::vector<std::string> TextJson = {"text", "json"};
const std::vector<std::string> CsvJson = {"csv", "json"};

// A list in FormatRow and ParseOutputForm must know the same words. This function leaves the
// reason unnamed and unfilled, so a word that is in the list but not known to the parser would be
// refused without an explanation. Form stays as it was on failure, and while it was never set each
// command falls back to its own default.
bool SetForm(CommandArgs& a, std::string_view v, std::string&) {
  OutputForm form;
  if (!ParseOutputForm(v, form)) return false;  // the choices have been checked already
  a.Form = form;
  return true;
}

// The lists differ by command, but all of them end in the one field Form. The initializers must
// follow the order in which OptionRow declares its fields, which C++ demands; those left out keep
// their defaults, here no short letter and not required.
OptionRow FormatRow(const std::vector<std::string>& choices, const char* help) {
  return {.Long = "--format",
          .Kind = OptionKind::Value,
          .ValueName = "FORMAT",
          .Help = help,
          .Choices = choices,
          .Update = SetForm};
}

// -o FILE, --output FILE.
OptionRow OutputRow(const char* help, OptionUpdate update) {
  // The field to fill differs between report and export, so each passes its own update.
  // CompletesFiles makes the shell scripts offer file names after -o.
  return {.Long = "--output",
          .Short = 'o',
          .Kind = OptionKind::Value,
          .ValueName = "FILE",
          .Help = help,
          .CompletesFiles = true,
          .Update = update};
}

// Shared by --add, --grade and --drop. All three append to one vector, so the changes keep the
// order in which they were typed even when the options are mixed. A value that does not parse
// leaves the vector untouched and hands back the parser's reason.
bool AddChange(CommandArgs& a, WhatIfChange::Kind what, std::string_view option, std::string_view v,
               std::string& why) {
  WhatIfChange c;
  if (!ParseWhatIfChange(what, option, v, c, why)) return false;
  a.WhatIf.Changes.push_back(std::move(c));
  return true;
}

// The rules' options: the filters alone (export), or every rule (and the credits to earn
// where the command reports them).
std::vector<OptionRow> RuleRows(bool filtersOnly, bool reportsProgress = true) {
  // How many rows come back depends on the flags: nine for report, whatif and target (false),
  // eight for check (false, false), which lacks --need, and five for export (true), which keeps
  // --semester, --from, --to, --section and --config. With filtersOnly set, reportsProgress makes
  // no difference.
  std::vector<OptionRow> rows;
  if (!filtersOnly) {
    rows.push_back({.Long = "--scale",
                    .Kind = OptionKind::Value,
                    .ValueName = "NAME|FILE",
                    .Help = "Grade scale: screen (the default), standard, plus, thirds, the "
                            "configuration's own, or a scale file",
                    .CompletesFiles = true,
                    .Update = [](CommandArgs& a, std::string_view v, std::string&) {
                      // The text is only stored, so this cannot fail here, whether it is a scale's
                      // name or a file. Checks that need the scale itself, such as
                      // WhatIfGradesKnown, read a.Rule instead of a.RulesTyped.
                      a.RulesTyped.Scale = std::string(v);
                      return true;
                    }});
    rows.push_back({.Long = "--repeats",
                    .Kind = OptionKind::Value,
                    .ValueName = "RULE",
                    .Help = "A class taken again: all attempts count (the default), the "
                            "latest, or the highest",
                    .Choices = {"all", "latest", "highest"},
                    .Update = [](CommandArgs& a, std::string_view v, std::string&) {
                      // Parsed into a local first, so a refused word leaves RulesTyped as it was.
                      // The words in Choices and those RepeatRuleNamed accepts must be kept the
                      // same, since a refusal here gives no reason. The same holds for --order and
                      // OrderRuleNamed below.
                      RepeatRule r;
                      if (!RepeatRuleNamed(v, r)) return false;
                      a.RulesTyped.Repeats = r;
                      return true;
                    }});
    rows.push_back({.Long = "--order",
                    .Kind = OptionKind::Value,
                    .ValueName = "ORDER",
                    .Help = "Semester rows in time order where every semester reads as a "
                            "term and year (auto, the default), always (time), or as listed",
                    .Choices = {"auto", "time", "list"},
                    .Update = [](CommandArgs& a, std::string_view v, std::string&) {
                      OrderRule r;
                      if (!OrderRuleNamed(v, r)) return false;
                      a.RulesTyped.Order = r;
                      return true;
                    }});
  }
  rows.push_back({.Long = "--semester",
                  .Kind = OptionKind::Repeated,
                  .ValueName = "TEXT",
                  .Help = "Only this semester (the same text but for case and blanks, or the "
                          "same term and year)",
                  .Update = [](CommandArgs& a, std::string_view v, std::string& why) {
                    // Each --semester adds one entry, and only after it has parsed, so a bad value
                    // never leaves a half-read text in the list. The option's name is passed along
                    // for the reason, as the parsing function serves --from and --to as well.
                    std::string text;
                    if (!ParseSemesterOption("--semester", v, false, text, why)) return false;
                    a.RulesTyped.Semesters.push_back(text);
                    return true;
                  }});
  rows.push_back({.Long = "--from",
                  .Kind = OptionKind::Value,
                  .ValueName = "TEXT",
                  .Help = "Only the semesters from this one on, in time order",
                  .Update = [](CommandArgs& a, std::string_view v, std::string& why) {
                    // There is one lower bound and not a list, so the value goes straight into its
                    // field, and the parser's verdict and reason are returned as they are.
                    return ParseSemesterOption("--from", v, true, a.RulesTyped.From, why);
                  }});
  rows.push_back({.Long = "--to",
                  .Kind = OptionKind::Value,
                  .ValueName = "TEXT",
                  .Help = "Only the semesters up to this one, in time order",
                  .Update = [](CommandArgs& a, std::string_view v, std::string& why) {
                    return ParseSemesterOption("--to", v, true, a.RulesTyped.To, why);
                  }});
  rows.push_back({.Long = "--section",
                  .Kind = OptionKind::Repeated,
                  .ValueName = "TEXT",
                  .Help = "Only classes of this section (upper case, no surrounding blanks)",
                  .Update = [](CommandArgs& a, std::string_view v, std::string& why) {
                    // SectionFilterText writes the form to compare with into the local, and that
                    // text is stored, not the value as typed. Sections being non-empty is also
                    // what WhatIfGradesKnown takes as the sign that a section filter is on.
                    std::string section;
                    if (!SectionFilterText(v, section, why)) return false;
                    a.RulesTyped.Sections.push_back(section);
                    return true;
                  }});
  // Left out for export, which asks for the filters alone, and for check, which passes
  // reportsProgress as false.
  if (!filtersOnly && reportsProgress)
    rows.push_back({.Long = "--need",
                    .Kind = OptionKind::Value,
                    .ValueName = "CREDITS",
                    .Help = "The credits to earn: earned and left in every report",
                    .Update = [](CommandArgs& a, std::string_view v, std::string& why) {
                      // The local keeps a number that failed to parse out of RulesTyped.Need.
                      int64_t need = 0;
                      if (!ParseNeedOption("--need", v, need, why)) return false;
                      a.RulesTyped.Need = need;
                      return true;
                    }});
  // Added whatever the flags say, so export takes a configuration too. This row is the option
  // after a command's name; a --config before any command is a separate one that names the
  // configuration for the screens.
  rows.push_back({.Long = "--config",
                  .Kind = OptionKind::Value,
                  .ValueName = "FILE",
                  .Help = "The rules' configuration (else GRADES_CONFIG, else "
                          "~/.config/grades/config.toml); see grades help rules",
                  .CompletesFiles = true,
                  .Update = [](CommandArgs& a, std::string_view v, std::string&) {
                    a.RulesTyped.Config = std::string(v);
                    return true;
                  }});
  return rows;
}

// rows is taken by value and serves as the result, so the caller's list is not changed. The order
// counts: UsageLine and the completion scripts follow it, so a command's own options come first
// and the shared rule options after them.
std::vector<OptionRow> With(std::vector<OptionRow> rows, const std::vector<OptionRow>& more) {
  rows.insert(rows.end(), more.begin(), more.end());
  return rows;
}

// Every grade whatif gives must be one the rules' scale knows.
bool WhatIfGradesKnown(const CommandArgs& a, std::string& why) {
  // Runs when a.Rule is settled, since the same grade can be known to one scale and not to
  // another. The first change that fails ends the check, and its typed text opens the message, so
  // the user can tell which of several changes is meant.
  for (const WhatIfChange& c : a.WhatIf.Changes) {
    // A dropped class gets no new grade, so there is nothing to look up.
    if (c.What == WhatIfChange::Kind::Drop) continue;
    int index = -1;
    // Only Unknown is refused; a grade of any other kind passes, even one that is not among the
    // scale's graded ones. KindOf demands the index argument, but the check has no use for its
    // value.
    if (KindOf(a.Rule.Scale, c.NewGrade, index) == GradeKind::Unknown) {
      why = c.Typed + ": grade '" + Glyphs(c.NewGrade) + "' is not on the scale (" +
            ScaleGradesText(a.Rule.Scale) + ")";
      return false;
    }
    // With --section CS, an added 3:A has no section and would be filtered out again, so the
    // change would seem to do nothing. It is refused instead, while CS:3:A gets through this test.
    // Without a section filter both forms are accepted.
    if (c.What == WhatIfChange::Kind::Add && c.Section.empty() && !a.Rule.Sections.empty()) {
      why = c.Typed + ": the added class has no section, so the section filter leaves it out; " +
            "give it one, as in --add CS:3:A";
      return false;
    }
  }
  return true;
}

// A GPA above the scale's top grade cannot be reached by any number of credits.
bool TargetWithinScale(const CommandArgs& a, std::string& why) {
  // An index into Rule.Scale.Graded, needed only to name the top grade in the message.
  const size_t top = TopGrade(a.Rule.Scale);
  // Both sides are whole hundredths, so the comparison has no rounding. If the top grade shows as
  // 4.00, most is 400: a GPA of 4.00 (400) passes and 4.01 (401) is refused.
  const int64_t most = TopGradeShown(a.Rule.Scale);
  if (a.Target.GpaHundredths <= most) return true;
  // Zeros are cut from the end, then a point left bare: 3.50 becomes 3.5, and 4.00 becomes 4. and
  // then 4. The loop relies on the text having a decimal point, which stops it before the whole
  // part; 10 written without one would shrink to 1.
  std::string limit = HundredthsText(most);
  while (limit.back() == '0') limit.pop_back();
  if (limit.back() == '.') limit.pop_back();
  why = "GPA '" + a.Target.GpaTyped + "' must lie between 0 and " + limit + " (" +
        Glyphs(a.Rule.Scale.Graded[top].Grade) + ", the scale's top grade), with at most two " +
        "decimals";
  return false;
}

// Used by every command but import. Export with -o also belongs here: it writes a file of its own,
// not the data file, so it needs no lock.
FileUse ReadsTheList(const CommandArgs&) {
  return {ListStart::Read, false};
}

// A dry run writes nothing, so like every reader it takes no lock.
FileUse ImportUses(const CommandArgs& a) {
  // The two options act independently. Plain import gives ReadToWrite with the lock, --dry-run
  // gives ReadToWrite without it, --replace gives Empty with the lock, and both together give
  // Empty without it. ReadToWrite lets a first import work before the data file exists. With
  // --replace the old list is not needed, so the file is not read.
  return {a.Import.Replace ? ListStart::Empty : ListStart::ReadToWrite, !a.Import.DryRun};
}

// Form is an optional, and an empty one compares unequal to Svg, so -o without any --format is
// refused as well. The test stands here and not in the update of -o because --format may come
// after it on the command line. --format svg without -o passes.
bool ReportCheck(const CommandArgs& a, std::string& why) {
  if (a.Report.Output && a.Form != OutputForm::Svg) {
    why = "-o FILE is where the picture goes: give --format svg";
    return false;
  }
  return true;
}

// Here the empty Form must pass: --excel alone goes with the default, CSV. Only an explicit
// --format json clashes with it.
bool ExportCheck(const CommandArgs& a, std::string& why) {
  if (a.Export.Excel && a.Form == OutputForm::Json) {
    why = "--excel is a form of CSV, not of JSON";
    return false;
  }
  return true;
}

// Completion offers the commands in the order of these rows. Each update is a lambda without
// captures, because OptionUpdate is a plain function pointer. A flag's update returns its own
// assignment, which both sets the field and yields the true that reports success. Every row sets
// Uses and Run, whose defaults are null; Check, CheckRules and Notes may stay null. Import leaves
// Rules at None and so has none of the rule options.
const CommandRow Commands[] = {
    {.Name = "report",
     .Help = "Credits and GPA per semester, cumulative, and the G screen's total.",
     .Options =
         With({{.Long = "--classes",
                .Help = "Each class under its semester, with its grade points",
                .Update = [](CommandArgs& a, std::string_view,
                             std::string&) { return a.Report.Classes = true; }},
               {.Long = "--ascii",
                .Help = "Bars of plain # even where the locale is UTF-8",
                .Update = [](CommandArgs& a, std::string_view,
                             std::string&) { return a.Report.Ascii = true; }},
               FormatRow(TextCsvJsonSvg, "Output form (default text); svg: a picture"),
               OutputRow("Write the picture to FILE (replaced whole or not at all), not stdout",
                         [](CommandArgs& a, std::string_view v, std::string&) {
                           // Only the name is kept; no file is touched while the options are
                           // parsed, so a later usage error leaves an existing picture alone.
                           a.Report.Output = std::string(v);
                           return true;
                         })},
              RuleRows(false)),
     .Uses = ReadsTheList,
     .Check = ReportCheck,
     .Rules = RuleUse::All,
     .Run = RunReport},
    {.Name = "whatif",
     .Help = "Total credits and GPA before and after changes that are never saved.",
     .Options =
         With({{.Long = "--add",
                .Kind = OptionKind::Repeated,
                .ValueName = "[SECTION:]CREDITS:GRADE",
                .Help = "Add a class of CREDITS (0-9) with GRADE at the end of the list, in a "
                        "semester after every other",
                .Update =
                    [](CommandArgs& a, std::string_view v, std::string& why) {
                      // The kind and the option's name are spelled out in each of the three
                      // lambdas, since they cannot capture them. The name must match Long in the
                      // same row, or messages would speak of another option.
                      return AddChange(a, WhatIfChange::Kind::Add, "--add", v, why);
                    }},
               {.Long = "--grade",
                .Kind = OptionKind::Repeated,
                .ValueName = "SECTION:NUMBER=GRADE",
                .Help = "Give the class of SECTION and course NUMBER another grade",
                .Update =
                    [](CommandArgs& a, std::string_view v, std::string& why) {
                      return AddChange(a, WhatIfChange::Kind::Grade, "--grade", v, why);
                    }},
               {.Long = "--drop",
                .Kind = OptionKind::Repeated,
                .ValueName = "SECTION:NUMBER",
                .Help = "Leave out the class of SECTION and course NUMBER",
                .Update =
                    [](CommandArgs& a, std::string_view v, std::string& why) {
                      return AddChange(a, WhatIfChange::Kind::Drop, "--drop", v, why);
                    }},
               FormatRow(TextJson, "Output form (default text)")},
              RuleRows(false)),
     .Uses = ReadsTheList,
     .Rules = RuleUse::All,
     .CheckRules = WhatIfGradesKnown,
     .Run = RunWhatIf},
    {.Name = "target",
     .Help = "The average needed over N more credits for the G screen to show at least GPA.",
     .Options = With({{.Long = "GPA",
                       .Kind = OptionKind::Positional,
                       .ValueName = "GPA",
                       .Help = "The GPA to reach, 0 to 4 with at most two decimals",
                       .Update =
                           [](CommandArgs& a, std::string_view v, std::string& why) {
                             // The spelling is stored before parsing because TargetWithinScale
                             // runs later and quotes it; the hundredths alone could not tell 3.5
                             // from 3.50.
                             a.Target.GpaTyped = std::string(v);
                             return ParseTargetGpa(v, a.Target.GpaHundredths, why);
                           }},
                      {.Long = "--credits",
                       .Kind = OptionKind::Value,
                       .ValueName = "N",
                       .Help = "The credits still to be taken (a positive integer); without it, "
                               "the fewest at the scale's top grade that reach GPA",
                       .Update =
                           [](CommandArgs& a, std::string_view v, std::string& why) {
                             // Without --credits this is not called and Target.Credits keeps its
                             // initial state, which stands for the other question, the fewest
                             // credits that reach the GPA.
                             return ParseTargetCredits("--credits", v, a.Target.Credits, why);
                           }},
                      FormatRow(TextJson, "Output form (default text)")},
                     RuleRows(false)),
     .Uses = ReadsTheList,
     .Rules = RuleUse::All,
     .CheckRules = TargetWithinScale,
     .Run = RunTarget},
    {.Name = "check",
     .Help = "Every class the G screen does not count or the screens cannot reach, and why.",
     .Options = With({FormatRow(TextJson, "Output form (default text)")}, RuleRows(false, false)),
     .Uses = ReadsTheList,
     .Rules = RuleUse::All,
     .Run = RunCheck},
    {.Name = "export",
     .Help = "Every class with every field, as CSV or JSON, for spreadsheets and for import.",
     .Options = With({FormatRow(CsvJson, "Output form (default csv)"),
                      {.Long = "--excel",
                       .Help = "CSV for spreadsheets: byte order mark, CRLF, formulas made inert",
                       .Update = [](CommandArgs& a, std::string_view,
                                    std::string&) { return a.Export.Excel = true; }},
                      OutputRow("Write FILE (replaced whole or not at all), not stdout",
                                [](CommandArgs& a, std::string_view v, std::string&) {
                                  // Kept apart from Report.Output, so ReportCheck's rule that -o
                                  // needs svg does not touch export.
                                  a.Export.Output = std::string(v);
                                  return true;
                                })},
                     RuleRows(true)),
     .Uses = ReadsTheList,
     .Check = ExportCheck,
     .Rules = RuleUse::Filters,
     .Run = RunExport},
    {.Name = "import",
     .Help = "Classes from CSV or JSON as export writes them, checked before anything is saved.",
     .Options = {{.Long = "FILE",
                  .Kind = OptionKind::OptionalPositional,
                  .ValueName = "FILE|-",
                  .Help = "The CSV or JSON to read (default -, standard input)",
                  .CompletesFiles = true,
                  .Update =
                      [](CommandArgs& a, std::string_view v, std::string&) {
                        // A lone - is stored like any other text; the update does not tell it from
                        // a file name.
                        a.Import.Source = std::string(v);
                        return true;
                      }},
                 FormatRow(CsvJson, "Input form (default: json for a .json FILE, else csv)"),
                 {.Long = "--replace",
                  .Help = "Put the classes in place of the list instead of after it",
                  .Update = [](CommandArgs& a, std::string_view,
                               std::string&) { return a.Import.Replace = true; }},
                 {.Long = "--dry-run",
                  .Help = "Check and show what would be added; write nothing",
                  .Update = [](CommandArgs& a, std::string_view,
                               std::string&) { return a.Import.DryRun = true; }}},
     .Uses = ImportUses,
     .Run = RunImport,
     .Undone = "nothing imported"},
};

// Builds one option's part of the usage line. Brackets mean it may be left out, and dots after
// them that it may be repeated. Report's format row gives [--format text|csv|json|svg], its output
// row [-o FILE], whatif's drop row [--drop SECTION:NUMBER]..., and target's positional just GPA.
std::string UsagePiece(const OptionRow& o) {
  std::string value = o.ValueName;
  // Where the values are a fixed set, the set itself replaces ValueName, so FORMAT never shows in
  // a usage line. The bar is put before each choice but the first, while value is still empty.
  if (!o.Choices.empty()) {
    value.clear();
    for (const std::string& c : o.Choices) value += (value.empty() ? "" : "|") + c;
  }
  // The short form wins when there is one, to keep the line brief. Short is a single char, so the
  // string must start from "-" for the two to be joined as text.
  const std::string name = o.Short != 0 ? std::string("-") + o.Short : std::string(o.Long);
  switch (o.Kind) {
    case OptionKind::Flag:
      return "[" + name + "]";
    case OptionKind::Value:
      // A required value loses its brackets, as it cannot be left out.
      return o.Required ? name + " " + value : "[" + name + " " + value + "]";
    case OptionKind::Repeated:
      return "[" + name + " " + value + "]...";
    case OptionKind::Positional:
      return value;
    case OptionKind::OptionalPositional:
      return "[" + value + "]";
  }
  // Each kind returns above; this line only gives the function a value on every path.
  return "";
}

}  // namespace

// The span points into the static array, so callers may keep it for the whole run. The rows hold
// vectors that are filled during startup, so another file's static initializer must not count on
// them being ready.
std::span<const CommandRow> CommandTable() {
  return Commands;
}

// The pieces follow the order of the rows. Import gives: usage: grades [-f FILE] import [FILE|-]
// [--format csv|json] [--replace] [--dry-run]
std::string UsageLine(const CommandRow& Command) {
  std::string out = std::string("usage: grades [-f FILE] ") + Command.Name;
  for (const OptionRow& o : Command.Options) out += " " + UsagePiece(o);
  return out;
}
