#include "interchange/transfer.h"

#include <cstdio>
#include <string>

#include "codec/grade_words.h"
#include "domain/grading.h"
#include "interchange/transfer_formats.h"

namespace {

void NoProblemReport(const ImportProblem&, void*) {}

// Grades off the scale are warned of one by one up to this many, then counted (import's
// own message says how many more).
constexpr size_t kOffScaleWarnings = 10;

}  // namespace

void Importer::AddScratchCourse(long Line) {
  if (Outcome.Problems != 0) return;
  if (Seen == nullptr) return Add(Scratch, nullptr, Line);
  if (QueueCount == kWaiting) {
    const Waiting& w = Queue[QueueFirst];
    Add(w.Course, &w.Key, w.Line);
    QueueFirst = (QueueFirst + 1) % kWaiting;
    --QueueCount;
  }
  Waiting& w = Queue[(QueueFirst + QueueCount++) % kWaiting];
  w.Course = Scratch;
  w.Key = CourseSetKeyOf(Scratch);
  w.Line = Line;
  CourseSetPrefetch(*Seen, w.Key);
}

void Importer::Flush() {
  for (; QueueCount > 0; --QueueCount, QueueFirst = (QueueFirst + 1) % kWaiting) {
    const Waiting& w = Queue[QueueFirst];
    Add(w.Course, &w.Key, w.Line);
  }
}

void Importer::Add(const CourseRecord& Course, const CourseSetKey* Key, long Line) {
  if (Outcome.Problems != 0) return;
  CourseSetPlace place{};
  if (Key != nullptr) {
    place = CourseSetFind(*Seen, *Key);
    if (place.Found) {
      ++Outcome.Duplicates;
      return;
    }
  }
  ++Outcome.Classes;
  CourseRecord* rec = NewCourseRecord();
  std::memcpy(rec, &Course, sizeof Course);
  AddCourse(rec);
  if (Outcome.First == nullptr) Outcome.First = rec;
  if (Key != nullptr) CourseSetAddAt(*Seen, place, rec);
  // The words only for the grades warned of: the rest are counted.
  if (ScaleIndex(rec->Grade.View()) >= 0 || ++Outcome.OffScale > kOffScaleWarnings) return;
  Report(ImportProblem{Line, 0, "grade",
                       GradeProblem(rec->Grade.View()) +
                           "; imported as it stands, and the GPA screen (G) will not count it",
                       true},
         Context);
}

void StreamSink(const char* Bytes, size_t Size, void* Context) {
  std::fwrite(Bytes, 1, Size, static_cast<std::FILE*>(Context));
}

void ExportCourses(const CourseRecord* First, const ExportStyle& Style, ByteSink Sink,
                   void* Context) {
  Output out{std::string(), Sink, Context, Style.Filter};
  if (Style.Format == TransferFormat::Json) {
    out.Buffer.reserve(kBlock + 4096);
    ExportJson(First, out);
  } else {
    ExportCsv(First, Style, out);
  }
  out.Flush();
}

void ExportCourseList(const ExportStyle& Style, ByteSink Sink, void* Context) {
  ExportCourses(CourseListEmpty() ? nullptr : Head(), Style, Sink, Context);
}

ImportOutcome ImportCourses(std::istream& In, TransferFormat Format, ProblemReport Report,
                            void* Context, const ImportOptions& Options) {
  // The classes of the list count as met already.
  CourseSet seen;
  if (!Options.KeepDuplicates && !CourseListEmpty())
    for (const CourseRecord* rec = Head(); rec != nullptr; rec = NextCourse(rec))
      CourseSetAdd(seen, rec);
  Importer im{Report ? Report : NoProblemReport, Context, Options.KeepDuplicates ? nullptr : &seen};
  if (Format == TransferFormat::Json) {
    ImportJson(In, im);
  } else {
    ImportCsv(In, im);
  }
  im.Flush();
  if (In.bad()) im.Problem(0, 0, "", "the input could not be read");
  return im.Outcome;
}

std::string DescribeProblem(const ImportProblem& p) {
  std::string out;
  if (p.Line > 0) out = "line " + std::to_string(p.Line);
  if (p.Line > 0 && p.Column > 0) out += ", column " + std::to_string(p.Column);
  if (!p.Field.empty()) out += (out.empty() ? "(" : " (") + p.Field + ")";
  return (out.empty() ? "" : out + ": ") + (p.Warning ? "warning: " : "") + p.Message;
}
