// grades export: every class with every field, as CSV (the default) or JSON, on standard
// output or into a file that is replaced whole or not at all.
#include "cli/output_file.h"
#include "cli/record_read.h"
#include "cli/rules_words.h"
#include "codec/text_form.h"
#include "commands/commands.h"
#include "domain/class_query.h"
#include "domain/course_list.h"
#include "interchange/transfer.h"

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
  // with a semester it cannot place in time, as report does, and a line on standard error
  // tells how many classes were picked, so a part is never taken for the whole record.
  const PreparedQuery filter = PrepareRulesQuery(Args.Rule);
  if (FiltersAnything(filter)) {
    RulesReport figures;
    if ((filter.HasFrom || filter.HasTo) && !EvaluateForCommand(Args.Rule, {}, Io, figures))
      return ExitData;
    style.Filter = &filter;
    int64_t all = 0, picked = 0;
    if (!CourseListEmpty())
      for (const CourseRecord* rec = Head(); rec != nullptr; rec = NextCourse(rec), ++all)
        picked += Matches(filter, *rec) ? 1 : 0;
    if (picked == 0 && all > 0)
      return DataError(
          Io, FileName() + ": the filters pick no class (" + Glyphs(RulesText(Args.Rule)) + ")");
    Put(Io.Err, "grades: exporting " + IntText(picked) + " of " + IntText(all) + " classes (" +
                    Glyphs(RulesText(Args.Rule)) + ")\n");
  }
  if (Args.Export.Output) return WriteOutput(*Args.Export.Output, {ProduceExport, &style}, Io);
  ExportCourseList(style, StreamSink, Io.Out);
  return ExitOk;
}
