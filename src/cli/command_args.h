#pragma once
// Every command's options once parsed: one typed field per option, grouped by the command
// that reads it. The command table's rows fill them in; a command never looks an option up
// by its name.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/rules_config.h"
#include "domain/rules.h"
#include "interchange/course_fields.h"
#include "interchange/course_key.h"

enum class OutputForm { Text, Csv, Json, Svg, Html };

// One change of whatif, in the order typed.
struct WhatIfChange {
  enum class Kind { Add, Grade, Drop, Retake } What;
  std::string NewGrade;  // code page 437, known to the rules' scale (Add, Grade, Retake)
  char Credits = '0';    // Add
  std::string Section;   // Add: the added class's section, code page 437 ("" for none)
  CourseKey Key{};       // Grade, Drop, Retake
  // Grade, Drop: the semester of the attempt meant; Retake: the new attempt's (code page
  // 437, at most 11 characters). None: the attempt that counts; a term after the latest.
  std::optional<std::string> Semester;
  std::string Typed;  // "--grade A1:101=B", for the messages
};

struct ReportArgs {
  bool Classes = false;
  bool Ascii = false;
  bool Excel = false;  // CSV for spreadsheets (and --format csv when no form is given)
  std::optional<std::string> Output;  // -o FILE, for the picture or the page
};

struct WhatIfArgs {
  std::vector<WhatIfChange> Changes;
  bool Audit = false;  // --audit: the degree audit after the changes
};

struct AuditArgs {
  bool Classes = false;  // --classes: the classes no requirement picks, one by one
};

struct TargetArgs {
  int GpaHundredths = 0;  // 0 to 1000
  std::string GpaTyped;   // as typed, for the messages
  int64_t Credits = 0;    // 1 and more; 0: the fewest that reach the GPA are asked for
};

struct ExportArgs {
  bool Excel = false;
  std::optional<std::string> Output;  // -o FILE
};

struct ImportArgs {
  std::string Source = "-";  // FILE, "-" for standard input
  bool Replace = false;
  bool DryRun = false;
  bool KeepDuplicates = false;
  bool Update = false;
  bool Transliterate = false;
  char Delimiter = 0;    // 0: chosen from the header
  std::string Encoding;  // "" for UTF-8
};

// add, change and remove: the class named (SEMESTER may be left out by change and remove),
// and the values given for its fields, as typed, by field (interchange/course_fields).
struct EditArgs {
  std::optional<std::string> Semester;  // of the class named
  std::string Key;                      // SECTION:NUMBER of the class named
  std::optional<std::string> Values[CourseFieldCount];
  bool DryRun = false;
};

struct HelpArgs {
  std::string Command;  // "" for the program's help
};

struct CompletionArgs {
  std::string Shell;  // bash, zsh or fish
};

struct CommandArgs {
  std::optional<OutputForm> Form;  // --format; each command has its own default
  ReportArgs Report;
  WhatIfArgs WhatIf;
  AuditArgs Audit;
  TargetArgs Target;
  ExportArgs Export;
  ImportArgs Import;
  EditArgs Edit;
  HelpArgs Help;
  CompletionArgs Completion;
  RuleOptions RulesTyped;  // --scale, --repeats, ... as typed
  Rules Rule;              // the rules a command runs by: settled before it runs (else the default)
  StudentInfo Student;     // the configuration's [student], settled with the rules
  DegreeConfig Degree;     // the configuration's requirements and standing, settled with Rule
};
