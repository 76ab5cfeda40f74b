/*
 * Picks the JSON or CSV code for a transfer and owns the state it works on. Exports collect in an
 * Output that passes blocks to the sink; imports run through one Importer, whose Outcome is
 * returned.
 */
#include "cli/transfer.h"

#include <cstdio>
#include <string>

#include "cli/transfer_formats.h"

namespace {

void NoProblemReport(const ImportProblem&, void*) {}

}  // namespace

void StreamSink(const char* Bytes, size_t Size, void* Context) {
  std::fwrite(Bytes, 1, Size, static_cast<std::FILE*>(Context));
}

void ExportCourses(const CourseRecord* First, const ExportStyle& Style, ByteSink Sink,
                   void* Context) {
  Output out{std::string(), Sink, Context};
  if (Style.Format == TransferFormat::Json) {
    out.Buffer.reserve(kBlock + 4096);
    ExportJson(First, out);
  } else {
    ExportCsv(First, Style, out);
  }
  // Sends the remainder that never filled a block.
  out.Flush();
}

void ExportCourseList(const ExportStyle& Style, ByteSink Sink, void* Context) {
  ExportCourses(CourseListEmpty() ? nullptr : Head(), Style, Sink, Context);
}

ImportOutcome ImportCourses(std::istream& In, TransferFormat Format, ProblemReport Report,
                            void* Context) {
  Importer im{Report ? Report : NoProblemReport, Context};
  if (Format == TransferFormat::Json) {
    ImportJson(In, im);
  } else {
    ImportCsv(In, im);
  }
  if (In.bad()) im.Problem(0, 0, "", "the input could not be read");
  return im.Outcome;
}

std::string DescribeProblem(const ImportProblem& p) {
  std::string out;
  if (p.Line > 0) out = "line " + std::to_string(p.Line);
  if (p.Line > 0 && p.Column > 0) out += ", column " + std::to_string(p.Column);
  if (!p.Field.empty()) out += (out.empty() ? "(" : " (") + p.Field + ")";
  return (out.empty() ? "" : out + ": ") + p.Message;
}
