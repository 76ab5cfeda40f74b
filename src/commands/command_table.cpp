// The commands and their options, one row each.
#include "commands/command_table.h"

#include "cli/option_values.h"
#include "codec/grade_words.h"
#include "codec/text_form.h"
#include "commands/audit.h"
#include "commands/class_edit.h"
#include "commands/commands.h"
#include "domain/rules.h"
#include "interchange/course_fields.h"
#include "interchange/transfer.h"

namespace {

// Objects in one file are initialised in the order they are defined, so these lists are filled
// before Commands, further down, reads them through FormatRow. A list moved to another file would
// lose that guarantee.
const std::vector<std::string> ReportForms = {"text", "csv", "json", "svg", "html"};
const std::vector<std::string> TextJson = {"text", "json"};
const std::vector<std::string> TextCsvJson = {"text", "csv", "json"};
const std::vector<std::string> CsvJson = {"csv", "json"};

bool SetForm(CommandArgs& a, std::string_view v, std::string&) {
  OutputForm form;
  if (!ParseOutputForm(v, form)) return false;  // the choices have been checked already
  a.Form = form;
  return true;
}

// Each command passes the forms it can take, so one setter serves all of them, and a form the
// command lacks, such as svg for whatif, is stopped by Choices.
OptionRow FormatRow(const std::vector<std::string>& choices, const char* help) {
  return {.Long = "--format",
          .Kind = OptionKind::Value,
          .ValueName = "FORMAT",
          .Help = help,
          .Choices = choices,
          .Update = SetForm};
}

// A flag's row sets its field; a value's row stores the text. Group is the command's part
// of CommandArgs, Field the option's field in it.
template <auto Group, auto Field>
bool SetFlag(CommandArgs& a, std::string_view, std::string&) {
  (a.*Group).*Field = true;
  return true;
}

// Both arguments are pointers to members, so an instance is a plain function with nothing
// captured: with Edit and Key it stores into a.Edit.Key. The text is copied as typed, even when
// empty, and never refused; a value with rules needs another setter or a later check.
template <auto Group, auto Field>
bool SetText(CommandArgs& a, std::string_view v, std::string&) {
  (a.*Group).*Field = std::string(v);
  return true;
}

// -o FILE, --output FILE.
OptionRow OutputRow(const char* help, OptionUpdate update) {
  return {.Long = "--output",
          .Short = 'o',
          .Kind = OptionKind::Value,
          .ValueName = "FILE",
          .Help = help,
          .CompletesFiles = true,
          .Update = update};
}

// The common end of whatif's four change options. The change is parsed into a local and joins
// Changes only when it is good, so a refused value leaves the list as it was. All four kinds share
// one list, which keeps them in the order the options were handled.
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
  // The two flags give three sets of rows. export passes true and gets the filters and --config;
  // audit and check pass false twice and get all but --need; report, whatif and target get every
  // row. The setters write to RulesTyped, while the checks made later read the finished rules in
  // a.Rule.
  std::vector<OptionRow> rows;
  if (!filtersOnly) {
    rows.push_back({.Long = "--scale",
                    .Kind = OptionKind::Value,
                    .ValueName = "NAME|FILE",
                    .Help = "Grade scale: screen (the default), standard, plus, thirds, the "
                            "configuration's own, or a scale file",
                    .Offers = BuiltInScaleNameList(),
                    .CompletesFiles = true,
                    .Update = [](CommandArgs& a, std::string_view v, std::string&) {
                      // Any text is taken here, because the value may be a file name: the built-in
                      // names are Offers and not Choices, so they do not limit what can be typed.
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
                      // The name becomes a rule through a local, so one that RepeatRuleNamed does
                      // not know leaves RulesTyped.Repeats untouched. Choices already limits v to
                      // the three names, and no reason is written on this refusal.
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
  // Repeated rows append: --semester "FALL 2023" --semester "SPRING 2024" leaves two entries in
  // Semesters. Value rows such as --from set one field instead.
  rows.push_back({.Long = "--semester",
                  .Kind = OptionKind::Repeated,
                  .ValueName = "TEXT",
                  .Help = "Only this semester (the same text but for case and blanks, or the "
                          "same term and year)",
                  .Update = [](CommandArgs& a, std::string_view v, std::string& why) {
                    std::string text;
                    // Only a text that parsed is appended, so an entry made here has passed
                    // ParseSemesterOption. The flag is false here and true for --from and --to,
                    // which need a place in time order where this filter may also match by text.
                    if (!ParseSemesterOption("--semester", v, false, text, why)) return false;
                    a.RulesTyped.Semesters.push_back(text);
                    return true;
                  }});
  rows.push_back({.Long = "--from",
                  .Kind = OptionKind::Value,
                  .ValueName = "TEXT",
                  .Help = "Only the semesters from this one on, in time order",
                  .Update = [](CommandArgs& a, std::string_view v, std::string& why) {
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
                    std::string section;
                    if (!SectionFilterText(v, section, why)) return false;
                    a.RulesTyped.Sections.push_back(section);
                    return true;
                  }});
  // The flag does not empty Semesters or Sections; it is a field of its own, to be weighed when
  // the rules are put together, so this setter does not care whether a filter is typed before or
  // after it.
  if (!filtersOnly)
    rows.push_back({.Long = "--no-filters",
                    .Help = "Every class: none of the configuration's filters (its sections)",
                    .Update = [](CommandArgs& a, std::string_view, std::string&) {
                      a.RulesTyped.NoFilters = true;
                      return true;
                    }});
  // Both flags are tested because reportsProgress is true by default: export's RuleRows(true)
  // would otherwise get --need as well.
  if (!filtersOnly && reportsProgress)
    rows.push_back({.Long = "--need",
                    .Kind = OptionKind::Value,
                    .ValueName = "CREDITS",
                    .Help = "The credits to earn: earned and left in every report",
                    .Update = [](CommandArgs& a, std::string_view v, std::string& why) {
                      int64_t need = 0;
                      if (!ParseNeedOption("--need", v, need, why)) return false;
                      a.RulesTyped.Need = need;
                      return true;
                    }});
  // Every set of rows ends with --config, even the filters alone, because the configuration can
  // hold filters too (its sections).
  rows.push_back({.Long = "--config",
                  .Kind = OptionKind::Value,
                  .ValueName = "FILE",
                  .Help = "The rules' configuration (else GRADES_CONFIG, else "
                          "~/.config/grades/config.toml); see grades help rules",
                  .CompletesFiles = true,
                  .Update = [](CommandArgs& a, std::string_view v, std::string& why) {
                    // An empty name would fall back to the usual places unseen.
                    if (v.empty()) {
                      why = "--config needs a file name";
                      return false;
                    }
                    a.RulesTyped.Config = std::string(v);
                    return true;
                  }});
  return rows;
}

// Appends the shared rows after the command's own, so a command's list has its own options first
// and the rules last. rows is taken by value, so a list passed by name is not changed.
std::vector<OptionRow> With(std::vector<OptionRow> rows, const std::vector<OptionRow>& more) {
  rows.insert(rows.end(), more.begin(), more.end());
  return rows;
}

// Every grade whatif gives must be one the rules' scale knows.
bool WhatIfGradesKnown(const CommandArgs& a, std::string& why) {
  // The same test audit has as its CheckRules, made only when --audit is given, so a plain whatif
  // needs no requirements in the configuration.
  if (a.WhatIf.Audit && !RequirementsGiven(a, why)) return false;
  for (const WhatIfChange& c : a.WhatIf.Changes) {
    // A drop gives no new grade, so there is nothing to look up on the scale.
    if (c.What == WhatIfChange::Kind::Drop) continue;
    int index = -1;
    // The scale is the finished one in a.Rule, so this cannot be tested while the options are
    // being read: a grade may be unknown on one scale and known on another. The first bad change
    // ends the check, quoted as typed.
    if (KindOf(a.Rule.Scale, c.NewGrade, index) == GradeKind::Unknown) {
      why = c.Typed + ": grade '" + Glyphs(c.NewGrade) + "' is not on the scale (" +
            ScaleGradesText(a.Rule.Scale) + ")";
      return false;
    }
    // Only a missing section is refused. With --section CS, --add 3:A stops here because no
    // section filter could let it through, while --add CS:3:A goes on; a section that differs from
    // the filter is not refused either.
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
  const size_t top = TopGrade(a.Rule.Scale);
  const int64_t most = TopGradeShown(a.Rule.Scale);
  // Whole hundredths are compared, so there is no rounding: against a limit of 400, a GPA of 4.01
  // is 401 and too high, while 4.00 is equal and passes.
  if (a.Target.GpaHundredths <= most) return true;
  // Trailing zeros go, then a bare point: 4.00 becomes 4. and then 4, and 4.30 becomes 4.3. The
  // loop counts on a decimal point in the text, which stops it at the latest; 0.00 ends as 0.
  std::string limit = HundredthsText(most);
  while (limit.back() == '0') limit.pop_back();
  if (limit.back() == '.') limit.pop_back();
  why = "GPA '" + a.Target.GpaTyped + "' must lie between 0 and " + limit + " (" +
        Glyphs(a.Rule.Scale.Graded[top].Grade) + ", the scale's top grade), with at most two " +
        "decimals";
  return false;
}

// For export, whose CSV or JSON is data for other programs even when --format is not typed, since
// its default is csv and not text.
bool NeverText(const CommandArgs&) {
  return false;
}

// Import's --format names its input: what it writes is text.
bool AlwaysText(const CommandArgs&) {
  return true;
}

FileUse ReadsTheList(const CommandArgs&) {
  // The second member is false for a run that takes no lock: commands with this use read the file
  // and do not write it back.
  return {ListStart::Read, false};
}

FileUse NoFile(const CommandArgs&) {
  return {ListStart::None, false};
}

// A dry run writes nothing, so like every reader it takes no lock.
FileUse ImportUses(const CommandArgs& a) {
  // With --replace the run starts from an empty list; otherwise the list is read first, as the
  // input is added to it or compared with it. A dry run keeps the same start, so that it reports
  // on the same list, and differs only in the second member.
  return {a.Import.Replace ? ListStart::Empty : ListStart::ReadToWrite, !a.Import.DryRun};
}

// --excel is a form of CSV; given alone it asks for CSV.
bool ExcelIsCsv(CommandArgs& a, bool excel, std::string& why) {
  if (!excel) return true;
  // Form must be filled in before the comparison below, and it stays filled in: ReportCheck and
  // the command afterwards see CSV as if --format csv had been typed. Without --excel it is left
  // unset, so the command's own default holds.
  if (!a.Form) a.Form = OutputForm::Csv;
  if (a.Form == OutputForm::Csv) return true;
  why = std::string("--excel is a form of CSV, not of ") + (a.Form == OutputForm::Json   ? "JSON"
                                                            : a.Form == OutputForm::Svg  ? "SVG"
                                                            : a.Form == OutputForm::Html ? "HTML"
                                                                                         : "text");
  return false;
}

bool ReportCheck(CommandArgs& a, std::string& why) {
  // This must come before the test of -o, since it may set Form: --excel -o x without --format
  // becomes CSV here and is then refused below, as only svg and html go to a FILE.
  if (!ExcelIsCsv(a, a.Report.Excel, why)) return false;
  // An unset Form differs from both Svg and Html, so -o without --format is refused too.
  if (a.Report.Output && a.Form != OutputForm::Svg && a.Form != OutputForm::Html) {
    why = "-o FILE is where the picture or the page goes: give --format svg or --format html";
    return false;
  }
  return true;
}

bool ExportCheck(CommandArgs& a, std::string& why) {
  return ExcelIsCsv(a, a.Export.Excel, why);
}

// add, change and remove.
template <int Field>
bool SetEditValue(CommandArgs& a, std::string_view v, std::string&) {
  // Values is indexed by the field constants, in the same order as ChangeOptions. The text is kept
  // as typed and this setter refuses nothing; the lengths named in the help texts are not enforced
  // by the table.
  a.Edit.Values[Field] = std::string(v);
  return true;
}

FileUse EditUses(const CommandArgs& a) {
  // The list is read in both cases, because a dry run too works on it and has FinishEdit count it;
  // only the second member follows --dry-run.
  return {ListStart::ReadToWrite, !a.Edit.DryRun};
}

bool ChangeCheck(CommandArgs& a, std::string& why) {
  // A value counts as given even when its text is empty, so --teacher "" passes this check. The
  // semester typed before SECTION:NUMBER does not count: it is in Edit.Semester and only names the
  // class.
  for (const auto& v : a.Edit.Values)
    if (v) return true;
  why =
      "change needs a new value: --semester, --section, --number, --teacher, --credits, "
      "--grade or --name";
  return false;
}

// The text goes to Edit.Semester and not to Values, because change can be given two semesters: in
// change "FALL 2023" CS:101 --semester "SPRING 2024" the first finds the class and the second, in
// Values, is the new one. FindNamedClass takes an unset Edit.Semester as left out, so an empty
// text typed here is not the same as none.
OptionRow ClassSemesterRow() {
  return {.Long = "SEMESTER",
          .Kind = OptionKind::OptionalPositional,
          .ValueName = "SEMESTER",
          .Help =
              "The class's semester as stored (\"FALL 2023\"); may be left out where "
              "SECTION:NUMBER names one class",
          .Update = [](CommandArgs& a, std::string_view v, std::string&) {
            a.Edit.Semester = std::string(v);
            return true;
          }};
}

OptionRow ClassKeyRow(const char* help) {
  return {.Long = "SECTION:NUMBER",
          .Kind = OptionKind::Positional,
          .ValueName = "SECTION:NUMBER",
          .Help = help,
          .Update = SetText<&CommandArgs::Edit, &EditArgs::Key>};
}

// One field serves add, change and remove: EditUses reads it to leave out the lock, and FinishEdit
// reads it to leave out the save.
OptionRow EditDryRunRow(const char* help) {
  return {
      .Long = "--dry-run", .Help = help, .Update = SetFlag<&CommandArgs::Edit, &EditArgs::DryRun>};
}

// The option's name comes from ChangeOptions, so field has to be a valid index there and must
// match the field of the setter passed as update. FieldGrade with the setter for FieldCredits
// would compile and store --grade as the credits.
OptionRow ChangeRow(int field, const char* valueName, const char* help, OptionUpdate update) {
  return {.Long = ChangeOptions[field],
          .Kind = OptionKind::Value,
          .ValueName = valueName,
          .Help = help,
          .Update = update};
}

constexpr const char* EditExits =
    "Exit status: 0 done, 1 a value refused, no such class, or the data file cannot be used "
    "(nothing written then), 2 usage.";

constexpr const char* ExcelHelp =
    "CSV for spreadsheets: byte order mark, CRLF, formulas made inert (import takes it back)";

// A row carries what tells one command from another, so a new command needs a row and a function
// for Run. The designators must follow the order in which CommandRow declares its members, as
// C++20 requires. Check sees the options as typed and may still fill some in; CheckRules reads
// a.Rule, so it needs the rules worked out before it. Undone is given on the rows that can write
// the data file.
const CommandRow Commands[] = {
    {.Name = "report",
     .Help = "Credits and GPA per semester and cumulative, and the total of the GPA screen (G).",
     .Options =
         With({{.Long = "--classes",
                .Help = "Each class under its semester, with its grade points",
                .Update = SetFlag<&CommandArgs::Report, &ReportArgs::Classes>},
               {.Long = "--ascii",
                .Help = "Bars of plain # even where the locale is UTF-8",
                .Update = SetFlag<&CommandArgs::Report, &ReportArgs::Ascii>},
               FormatRow(ReportForms,
                         "Output form (default text); svg: a picture; html: an unofficial "
                         "transcript to print or send"),
               {.Long = "--excel",
                .Help = ExcelHelp,
                .Update = SetFlag<&CommandArgs::Report, &ReportArgs::Excel>},
               OutputRow("Write the picture or the page to FILE (replaced whole or not at all), "
                         "not stdout",
                         SetText<&CommandArgs::Report, &ReportArgs::Output>)},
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
                      // The kind is fixed per option and the option's name goes along with it, so
                      // that one parser can serve four spellings. --add alone has no LeadingWord,
                      // as a new class has no semester to be found by.
                      return AddChange(a, WhatIfChange::Kind::Add, "--add", v, why);
                    }},
               {.Long = "--grade",
                .Kind = OptionKind::Repeated,
                .ValueName = "[SEMESTER] SECTION:NUMBER=GRADE",
                .Help = "Give the class of SECTION and course NUMBER another grade: the "
                        "attempt that counts, or the one of SEMESTER (a word before)",
                .LeadingWord = true,
                .Update =
                    [](CommandArgs& a, std::string_view v, std::string& why) {
                      return AddChange(a, WhatIfChange::Kind::Grade, "--grade", v, why);
                    }},
               {.Long = "--drop",
                .Kind = OptionKind::Repeated,
                .ValueName = "[SEMESTER] SECTION:NUMBER",
                .Help = "Leave out the class of SECTION and course NUMBER: the attempt that "
                        "counts, or the one of SEMESTER",
                .LeadingWord = true,
                .Update =
                    [](CommandArgs& a, std::string_view v, std::string& why) {
                      return AddChange(a, WhatIfChange::Kind::Drop, "--drop", v, why);
                    }},
               {.Long = "--retake",
                .Kind = OptionKind::Repeated,
                .ValueName = "[SEMESTER] SECTION:NUMBER=GRADE",
                .Help = "Take the class again with GRADE: a new attempt like the one that "
                        "counts, in SEMESTER or the term after the latest",
                .LeadingWord = true,
                .Update =
                    [](CommandArgs& a, std::string_view v, std::string& why) {
                      // Here the semester word says where the new attempt goes, while for --grade
                      // and --drop it picks an existing one.
                      return AddChange(a, WhatIfChange::Kind::Retake, "--retake", v, why);
                    }},
               {.Long = "--audit",
                .Help = "The degree audit after the changes (grades audit)",
                .Update = SetFlag<&CommandArgs::WhatIf, &WhatIfArgs::Audit>},
               FormatRow(TextJson, "Output form (default text)")},
              RuleRows(false)),
     .Uses = ReadsTheList,
     .Rules = RuleUse::All,
     .CheckRules = WhatIfGradesKnown,
     .Run = RunWhatIf},
    {.Name = "target",
     .Help = "The average needed over N more credits for the GPA screen (G) to show at least GPA.",
     .Options = With({{.Long = "GPA",
                       .Kind = OptionKind::Positional,
                       .ValueName = "GPA",
                       .Help = "The GPA to reach, 0 to 4 (or the scale's top) with at most two "
                               "decimals",
                       .Update =
                           [](CommandArgs& a, std::string_view v, std::string& why) {
                             // The text is kept beside the number because TargetWithinScale quotes
                             // it in its message, and v is only a view that need not outlive this
                             // call.
                             a.Target.GpaTyped = std::string(v);
                             return ParseTargetGpa(v, a.Target.GpaHundredths, why);
                           }},
                      {.Long = "--credits",
                       .Kind = OptionKind::Value,
                       .ValueName = "N",
                       .Help = "The credits still to be taken (a positive integer); without it, "
                               "those --need leaves to earn, else the fewest at the scale's top "
                               "grade that reach GPA",
                       .Update =
                           [](CommandArgs& a, std::string_view v, std::string& why) {
                             return ParseTargetCredits("--credits", v, a.Target.Credits, why);
                           }},
                      FormatRow(TextJson, "Output form (default text)")},
                     RuleRows(false)),
     .Uses = ReadsTheList,
     .Rules = RuleUse::All,
     .CheckRules = TargetWithinScale,
     .Run = RunTarget},
    {.Name = "audit",
     .Help = "Each degree requirement of the configuration: what counts toward it, what is "
             "done and left, and why each class is where it is.",
     .Options = With({{.Long = "--classes",
                       .Help = "List one by one the classes no requirement picks too (else "
                               "their number)",
                       .Update = SetFlag<&CommandArgs::Audit, &AuditArgs::Classes>},
                      FormatRow(TextCsvJson, "Output form (default text)")},
                     RuleRows(false, false)),
     .Uses = ReadsTheList,
     .Rules = RuleUse::All,
     .CheckRules = RequirementsGiven,
     .Run = RunAudit,
     .Exits = "Exit status: 0 done (met or not), 1 the data file or its data cannot be used, 2 "
              "usage (no requirement configured, or a fault in the configuration)."},
    {.Name = "check",
     .Help = "Every class the GPA screen (G) does not count or the screens cannot reach, and why.",
     .Options = With({FormatRow(TextJson, "Output form (default text)")}, RuleRows(false, false)),
     .Uses = ReadsTheList,
     .Rules = RuleUse::All,
     .Run = RunCheck,
     .Unreadable = ExitUsage,
     .Exits = "Exit status: 0 nothing found, 1 found something, 2 it could not check (a usage "
              "error, or the data file cannot be read)."},
    {.Name = "export",
     .Help = "Every class with every field, as CSV or JSON, for spreadsheets and for import.",
     .Options = With({FormatRow(CsvJson, "Output form (default csv)"),
                      {.Long = "--excel",
                       .Help = ExcelHelp,
                       .Update = SetFlag<&CommandArgs::Export, &ExportArgs::Excel>},
                      OutputRow("Write FILE (replaced whole or not at all), not stdout",
                                SetText<&CommandArgs::Export, &ExportArgs::Output>)},
                     RuleRows(true)),
     .Uses = ReadsTheList,
     .Check = ExportCheck,
     .Rules = RuleUse::Filters,
     .Run = RunExport,
     .WritesText = NeverText},
    {.Name = "import",
     .Help = "Classes from CSV or JSON, as export writes them or as a spreadsheet does, checked "
             "before anything is saved.",
     .Options = {{.Long = "FILE",
                  .Kind = OptionKind::OptionalPositional,
                  .ValueName = "FILE|-",
                  .Help = "The CSV or JSON to read (default -, standard input)",
                  .CompletesFiles = true,
                  .Update = SetText<&CommandArgs::Import, &ImportArgs::Source>},
                 FormatRow(CsvJson, "Input form (default: json for a .json FILE, else csv)"),
                 {.Long = "--replace",
                  .Help = "Put the classes in place of the list instead of after it",
                  .Update = SetFlag<&CommandArgs::Import, &ImportArgs::Replace>},
                 {.Long = "--dry-run",
                  .Help = "Check and show what would be added (and changed); write nothing",
                  .Update = SetFlag<&CommandArgs::Import, &ImportArgs::DryRun>},
                 {.Long = "--keep-duplicates",
                  .Help = "Add a class even when one with the same seven fields is in the list "
                          "or earlier in the input (else it is skipped and counted)",
                  .Update = SetFlag<&CommandArgs::Import, &ImportArgs::KeepDuplicates>},
                 {.Long = "--update",
                  .Help = "A row naming one class of the list by semester, section and course "
                          "number changes that class's fields the file has columns for; other "
                          "rows are added, nothing is removed",
                  .Update = SetFlag<&CommandArgs::Import, &ImportArgs::Update>},
                 {.Long = "--delimiter",
                  .Kind = OptionKind::Value,
                  .ValueName = "SEP",
                  .Help = "CSV fields separated by comma, semicolon or tab (, ; or a tab "
                          "character also do); default: the one that splits the header best",
                  .Update =
                      [](CommandArgs& a, std::string_view v, std::string& why) {
                        // Names and the characters themselves are both taken, so ; and semicolon
                        // give the same. Anything else, an empty text included, gives the null
                        // character, which stands for no separator.
                        const char sep = v == "comma" || v == ","       ? ','
                                         : v == "semicolon" || v == ";" ? ';'
                                         : v == "tab" || v == "\t"      ? '\t'
                                                                        : '\0';
                        if (sep == 0) why = "--delimiter takes comma, semicolon or tab";
                        // The same 0 stands for no --delimiter in the row's Check, so it must
                        // never be the value of an accepted one.
                        a.Import.Delimiter = sep;
                        return sep != 0;
                      }},
                 {.Long = "--encoding",
                  .Kind = OptionKind::Value,
                  .ValueName = "NAME",
                  .Help = "The file's character encoding, as iconv names it (windows-1252, "
                          "latin1, utf-16, ...); default UTF-8, with or without a byte order "
                          "mark",
                  .Update =
                      [](CommandArgs& a, std::string_view v, std::string& why) {
                        a.Import.Encoding = std::string(v);
                        why = EncodingProblem(a.Import.Encoding);
                        // The prefix is added only to a real problem; on an empty why it would
                        // turn success into a refusal.
                        if (!why.empty()) why = "--encoding: " + why;
                        return why.empty();
                      }},
                 {.Long = "--transliterate",
                  .Help = "Store a character the code page lacks as its nearest letter (o for "
                          "\u00F8, e for \u1EC5), each change told on standard error, instead "
                          "of refusing it",
                  .Update = SetFlag<&CommandArgs::Import, &ImportArgs::Transliterate>}},
     .Uses = ImportUses,
     .Check =
         [](CommandArgs& a, std::string& why) {
           // The tests form one chain, so at most one reason is given. Form is set at this point
           // only by a typed --format, so the second test compares what the user wrote and not a
           // form taken from the file's name.
           if (a.Import.Update && a.Import.Replace)
             why = "--update changes classes of the list, which --replace leaves out";
           else if (a.Import.Delimiter != 0 && a.Form == OutputForm::Json)
             why = "--delimiter is for CSV, not for JSON";
           // The result is read from why, so it must be empty on entry: a text left over from
           // before would refuse good arguments.
           return why.empty();
         },
     .Run = RunImport,
     .WritesText = AlwaysText,
     .Undone = "nothing imported",
     .Notes = ImportColumnsHelp},
    {.Name = "add",
     .Help = "One class at the end of the list, as the semester entry screen (U) adds it.",
     .Options = {{.Long = "SEMESTER",
                  .Kind = OptionKind::Positional,
                  .ValueName = "SEMESTER",
                  .Help = "Semester and year, at most 11 characters (\"FALL 2023\")",
                  .Update = SetEditValue<FieldSemester>},
                 ClassKeyRow("Section (at most 4 characters) and course number (\"CS:101\")"),
                 {.Long = "CREDITS",
                  .Kind = OptionKind::Positional,
                  .ValueName = "CREDITS",
                  .Help = "The credits, one digit",
                  .Update = SetEditValue<FieldCredits>},
                 {.Long = "GRADE",
                  .Kind = OptionKind::Positional,
                  .ValueName = "GRADE",
                  .Help = "The letter grade (\"A\", \"B+\")",
                  .Update = SetEditValue<FieldGrade>},
                 {.Long = "--name",
                  .Kind = OptionKind::Value,
                  .ValueName = "TEXT",
                  .Help = "The full course name, at most 40 characters",
                  .Update = SetEditValue<FieldCourseName>},
                 {.Long = "--teacher",
                  .Kind = OptionKind::Value,
                  .ValueName = "TEXT",
                  .Help = "The teacher's name, at most 25 characters",
                  .Update = SetEditValue<FieldTeacher>},
                 EditDryRunRow("Check and show the class that would be added; write nothing")},
     .Uses = EditUses,
     .Run = RunAdd,
     .Undone = "nothing added",
     .Exits = EditExits},
    {.Name = "change",
     .Help = "Fields of one class, changed in place as the change screens (C) change them.",
     .Options = {ClassSemesterRow(),
                 ClassKeyRow("The class's section and course number (\"CS:101\")"),
                 ChangeRow(FieldSemester, "TEXT", "A new semester, at most 11 characters",
                           SetEditValue<FieldSemester>),
                 ChangeRow(FieldSection, "TEXT", "A new section, at most 4 characters",
                           SetEditValue<FieldSection>),
                 ChangeRow(FieldCourseNumber, "N", "A new course number",
                           SetEditValue<FieldCourseNumber>),
                 ChangeRow(FieldTeacher, "TEXT", "A new teacher, at most 25 characters",
                           SetEditValue<FieldTeacher>),
                 ChangeRow(FieldCredits, "C", "New credits, one digit", SetEditValue<FieldCredits>),
                 ChangeRow(FieldGrade, "G", "A new grade", SetEditValue<FieldGrade>),
                 ChangeRow(FieldCourseName, "TEXT", "A new course name, at most 40 characters",
                           SetEditValue<FieldCourseName>),
                 EditDryRunRow("Check and show what would change; write nothing")},
     .Uses = EditUses,
     .Check = ChangeCheck,
     .Run = RunChange,
     .Undone = "nothing changed",
     .Exits = EditExits},
    {.Name = "remove",
     .Help = "One class out of the list, as the deletion screen (D) takes it out.",
     .Options = {ClassSemesterRow(), ClassKeyRow("The class's section and course number"),
                 EditDryRunRow("Check and show the class that would be removed; write nothing")},
     .Uses = EditUses,
     .Run = RunRemove,
     .Undone = "nothing removed",
     .Exits = EditExits},
    {.Name = "help",
     .Help = "The help of a command, or of the program.",
     .Options = {{.Long = "COMMAND",
                  .Kind = OptionKind::OptionalPositional,
                  .ValueName = "COMMAND",
                  .Help = "The command",
                  .Offers = {"rules", "screens"},
                  .CompletesCommands = true,
                  .Update = SetText<&CommandArgs::Help, &HelpArgs::Command>}},
     .Uses = NoFile,
     .Run = RunHelp,
     .Exits = "Exit status: 0 done, 2 usage."},
    {.Name = "completion",
     .Help = "A script for the shell that completes the commands, options and values.",
     .Options = {{.Long = "SHELL",
                  .Kind = OptionKind::Positional,
                  .ValueName = "SHELL",
                  .Help = "The shell: bash, zsh or fish",
                  .Choices = {"bash", "zsh", "fish"},
                  .Update = SetText<&CommandArgs::Completion, &CompletionArgs::Shell>}},
     .Uses = NoFile,
     .Run = RunCompletion,
     .Exits = "Exit status: 0 done, 2 usage."},
};

}  // namespace

// The span points at the static array above and copies nothing, so it stays valid for as long as
// the program runs. Commands is filled at run time, so this must not be called from another file's
// initialisers, which may run earlier.
std::span<const CommandRow> CommandTable() {
  return Commands;
}
