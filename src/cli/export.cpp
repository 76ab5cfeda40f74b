// grades export: every class with every field, as CSV (the default) or JSON, on standard
// output or into a file that is replaced whole or not at all.
#include "cli/commands.h"
#include "cli/output_file.h"
#include "cli/rules_words.h"
#include "cli/transfer.h"

namespace {

void ProduceExport(const void* Style, ByteSink Sink, void* Context) {
  ExportCourseList(*static_cast<const ExportStyle*>(Style), Sink, Context);
}

}  // namespace

int RunExport(const CommandArgs& Args, CommandIo& Io) {
  ExportStyle style;
  style.Format = Args.Form == OutputForm::Json ? TransferFormat::Json : TransferFormat::Csv;
  style.Excel = Args.Export.Excel;
  // Filters pick classes; the export keeps the list's order. A time filter refuses a list
  // with a semester it cannot place in time, as report does, so no class goes missing
  // without a word.
  const CourseFilter filter = MakeCourseFilter(Args.Rule);
  if (FiltersAnything(filter)) {
    RulesReport figures;
    if ((filter.HasFrom || filter.HasTo) && !EvaluateForCommand(Args.Rule, {}, Io, figures))
      return ExitData;
    style.Filter = &filter;
  }
  if (Args.Export.Output) return WriteOutput(*Args.Export.Output, {ProduceExport, &style}, Io);
  ExportCourseList(style, StreamSink, Io.Out);
  return ExitOk;
}
