// grades export: every class with every field, as CSV (the default) or JSON, on standard
// output or into a file that is replaced whole or not at all.
#include "cli/commands.h"
#include "cli/output_file.h"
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
  if (Args.Export.Output) return WriteOutput(*Args.Export.Output, {ProduceExport, &style}, Io);
  ExportCourseList(style, StreamSink, Io.Out);
  return ExitOk;
}
