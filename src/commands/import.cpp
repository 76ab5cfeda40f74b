// grades import: classes from CSV or JSON in the export's form, every one checked before
// anything is written, then added to the list (or put in its place) and saved as the S
// key saves. A writer like the screens: it holds the data file's lock for its run.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <new>
#include <string>

#include "base/escaped_text.h"
#include "base/program_end.h"
#include "cli/failure_words.h"
#include "cli/record_read.h"
#include "commands/commands.h"
#include "domain/course_list.h"
#include "interchange/transfer.h"
#include "store/course_file.h"

namespace {

struct Reporter {
  CommandIo* Io;
  std::string Source;
  const ImportArgs* Args;
  bool ToldEncoding = false;
  bool ToldTransliterate = false;
};

void Report(const ImportProblem& problem, void* context) {
  auto& r = *static_cast<Reporter*>(context);
  ImportProblem p = problem;
  // The option that takes what is refused, named once.
  if (p.Hint == ImportHint::Encoding && r.Args->Encoding.empty() && !r.ToldEncoding) {
    r.ToldEncoding = true;
    p.Message +=
        "; if the file is in another encoding, name it with --encoding (windows-1252, "
        "latin1, utf-16, ...)";
  }
  if (p.Hint == ImportHint::Transliterate && !r.Args->Transliterate && !r.ToldTransliterate) {
    r.ToldTransliterate = true;
    p.Message += "; --transliterate stores the nearest letter the code page has";
  }
  Put(r.Io->Err, "grades: " + EscapeControls(r.Source + ": " + DescribeProblem(p)) + "\n");
}

std::string Classes(size_t n) {
  return std::to_string(n) + (n == 1 ? " class" : " classes");
}

// What was left out or skipped besides the classes added.
std::string Skipped(const ImportOutcome& outcome, bool dryRun) {
  std::string out;
  if (outcome.Duplicates != 0)
    out += "; " + Classes(outcome.Duplicates) + " already present, " +
           (dryRun ? "would be skipped" : "skipped") + " (--keep-duplicates adds them)";
  if (outcome.Unchanged != 0)
    out += "; " + Classes(outcome.Unchanged) + " already as the file has " +
           (outcome.Unchanged == 1 ? "it" : "them");
  if (outcome.EmptyRows != 0)
    out += "; " + std::to_string(outcome.EmptyRows) +
           (outcome.EmptyRows == 1 ? " empty row" : " empty rows") + " skipped";
  if (outcome.EmptyColumns != 0)
    out += "; " + std::to_string(outcome.EmptyColumns) +
           (outcome.EmptyColumns == 1 ? " empty column" : " empty columns") + " skipped";
  return out;
}

// "1 class" or, with --update, "1 class and changed 2" (would add / would change).
std::string Done(const ImportOutcome& outcome, bool update, const char* changed) {
  std::string out = Classes(outcome.Classes);
  if (update) out += std::string(" and ") + changed + " " + std::to_string(outcome.Changed);
  return out;
}

bool EndsWith(const std::string& s, const char* suffix) {
  const size_t n = std::strlen(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

int Import(const CommandArgs& args, CommandIo& io, std::istream& in, const std::string& source) {
  const TransferFormat format =
      args.Form == OutputForm::Json ||
              (!args.Form && (EndsWith(source, ".json") || EndsWith(source, ".JSON")))
          ? TransferFormat::Json
          : TransferFormat::Csv;
  const bool dryRun = args.Import.DryRun;
  const size_t before = CourseListEmpty() ? 0 : CourseCount();
  Reporter reporter{&io, source, &args.Import};
  ImportOptions options;
  options.KeepDuplicates = args.Import.KeepDuplicates;
  options.Update = args.Import.Update;
  options.Transliterate = args.Import.Transliterate;
  options.Separator = args.Import.Delimiter;
  options.Encoding = args.Import.Encoding;
  const ImportOutcome outcome = ImportCourses(in, format, Report, &reporter, options);
  if (outcome.OffScale > OffScaleWarnings)
    Put(io.Err, "grades: " + EscapeControls(source) + ": " +
                    std::to_string(outcome.OffScale - OffScaleWarnings) +
                    " more grades off the scale, imported as they stand\n");
  if (outcome.Problems > 0)
    return DataError(io, "nothing imported: " + std::to_string(outcome.Problems) +
                             (outcome.Problems == 1 ? " problem" : " problems") + " in " + source +
                             (outcome.Problems > kReportedProblems
                                  ? " (the first " + std::to_string(kReportedProblems) + " shown)"
                                  : ""));
  const size_t after = before + outcome.Classes;
  if (!CourseListStorable())
    return DataError(io, "nothing imported: " + EscapeControls(FileName()) +
                             " would be left as "
                             "a list the file cannot hold: " +
                             ListNotStorableWords);
  const bool update = args.Import.Update;
  if (dryRun) {
    ExportCourses(outcome.First, ExportStyle{format, false}, StreamSink, io.Out);
    Put(io.Err, "grades: would add " + Done(outcome, update, "change") + " to " +
                    EscapeControls(FileName()) + ", which would then hold " +
                    std::to_string(after) + Skipped(outcome, true) + "\n");
    return ExitOk;
  }
  // Nothing new: the file stays as it is, not even rewritten.
  if (outcome.Classes == 0 && outcome.Changed == 0 && !args.Import.Replace) {
    Put(io.Err, "grades: nothing to import into " + EscapeControls(FileName()) +
                    ", which still holds " + std::to_string(after) + Skipped(outcome, false) +
                    "; the file is unchanged\n");
    return ExitOk;
  }
  try {
    SaveCourseFile();
  } catch (const ProgramEnd& end) {
    const std::string& why = SaveFailureWords();
    return DataError(io, "cannot save " + FileName() + ": " +
                             (why.empty() ? FailureWords(end.Code, Wording::Writer) : why) +
                             "; the file is as it was");
  }
  io.Saved = true;
  // Messages go to standard error, so the output holds data alone (and a full disk there
  // cannot be taken for a failed import).
  Put(io.Err, "grades: imported " + Done(outcome, update, "changed") + " into " +
                  EscapeControls(FileName()) + ", which now holds " + std::to_string(after) +
                  Skipped(outcome, false) + "\n");
  return ExitOk;
}

}  // namespace

// The list is read (or left empty for --replace) and the file locked by the command line.
int RunImport(const CommandArgs& Args, CommandIo& Io) {
  const std::string& source = Args.Import.Source;
  std::ifstream file;
  if (source != "-") {
    file.open(source, std::ios::binary);
    if (!file) return DataError(Io, source + ": " + std::strerror(errno));
  }
  std::istream& in = source == "-" ? std::cin : file;
  return Import(Args, Io, in, source == "-" ? "standard input" : source);
}
