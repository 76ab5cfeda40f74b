/*
 * Moves classes between the course list and CSV or JSON streams. On import, SetField fills one
 * scratch record, and AddScratchCourse then queues it for a duplicate check, adds it directly or
 * matches it against the list for an update. New records stay outside the list and changes stay
 * pending until Finish, which commits them or, after any problem, hands over to Discard. JSON gets
 * a quick reading first and a full one, with fresh state, if that fails. Export picks the format's
 * writer and flushes what remains in its buffer.
 */
#include "interchange/transfer.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>

#include "base/escaped_text.h"
#include "codec/grade_words.h"
#include "codec/text_codec.h"
#include "codec/transliteration.h"
#include "domain/grading.h"
#include "interchange/transfer_formats.h"

namespace {

void NoProblemReport(const ImportProblem&, void*) {}

// What is left of a file to read; 0 for a stream that does not say (a pipe).
size_t InputSize(std::istream& in) {
  const std::streampos here = in.tellg();
  if (here == std::streampos(-1) || !in.seekg(0, std::ios::end)) {
    // Drops the end and fail bits that the probing may have set, so reading can still go on, but
    // keeps the bad bit for the later check of the stream.
    in.clear(in.rdstate() & std::ios::badbit);
    return 0;
  }
  const std::streamoff size = in.tellg() - here;
  in.seekg(here);
  return size > 0 ? static_cast<size_t>(size) : 0;
}

// A class as --update names it: "FALL 2023 CS 101".
std::string ClassName(const CourseRecord& c) {
  std::string out;
  AppendCourseField(out, c, FieldSemester);
  out += ' ';
  AppendCourseField(out, c, FieldSection);
  out += ' ';
  AppendCourseField(out, c, FieldCourseNumber);
  return CutForMessage(out);
}

}  // namespace

// The field counts as given even when its text is refused. Nearest letters are tried only for text
// that is not too long, not plain ASCII and valid UTF-8; everything else goes unchanged to
// SetCourseField, which finds the fault. The note is reported only once the converted text has
// been stored.
bool Importer::SetField(int f, std::string_view text, FieldProblem& p, long line, bool tooLong) {
  Given |= 1u << f;
  std::string nearest;
  const bool changed = Options->Transliterate && !tooLong && !IsPrintableAscii(text) &&
                       InvalidUtf8Position(text) == 0 && TransliterateUtf8(text, nearest);
  if (changed && SetCourseField(Scratch, f, nearest, p)) {
    Report(ImportProblem{line, 0, std::string(CourseFieldNames[f]),
                         "\"" + CutForMessage(text) + "\" stored as \"" + CutForMessage(nearest) +
                             "\" (--transliterate)",
                         false, true},
           Context);
    return true;
  }
  if (changed) {
    p.Position = 0;  // a place in the nearest letters is none in the input
    return false;
  }
  return SetCourseField(Scratch, f, text, p, tooLong);
}

void Importer::AddScratchCourse(long Line) {
  // After one problem nothing can reach the list any more, so later rows are not looked up or
  // made.
  if (Outcome.Problems != 0) return;
  if (Named != nullptr) return Update(Line);
  if (Seen == nullptr) return Add(Scratch, nullptr, Line);
  // A full ring gives up its oldest class first. With QueueFirst 3 and 16 waiting, slot 3 is
  // added, QueueFirst becomes 4 and the count 15, so the new class goes to (4 + 15) % 16 = 3, the
  // slot just freed.
  if (QueueCount == kWaiting) {
    const Waiting& w = Queue[QueueFirst];
    Add(w.Course, &w.Key, w.Line);
    QueueFirst = (QueueFirst + 1) % kWaiting;
    --QueueCount;
  }
  Waiting& w = Queue[(QueueFirst + QueueCount++) % kWaiting];
  w.Course = Scratch;
  // Hashed from Scratch, whose bytes were stored a while ago, not from the copy just made.
  w.Key = {&w.Course, CourseSetKeyOfFresh(Scratch).Hash};
  w.Line = Line;
  CourseSetPrefetch(*Seen, w.Key);
}

void Importer::Expect(size_t Rows) {
  CourseSet* set = Named != nullptr ? Named : Seen;
  if (set != nullptr) CourseSetReserve(*set, set->Count + Rows);
  Added.reserve(Added.size() + Rows);
  ExpectCourseRecords(Rows);
}

void Importer::Flush() {
  // Oldest first, so the classes are made in the order they were read.
  for (; QueueCount > 0; --QueueCount, QueueFirst = (QueueFirst + 1) % kWaiting) {
    const Waiting& w = Queue[QueueFirst];
    Add(w.Course, &w.Key, w.Line);
  }
}

void Importer::WarnOffScale(const CourseRecord& Course, long Line) {
  // The words only for the grades warned of: the rest are counted.
  if (ScaleIndex(Course.Grade.View()) >= 0 || ++Outcome.OffScale > OffScaleWarnings) return;
  Report(ImportProblem{Line, 0, "grade",
                       GradeProblem(Course.Grade.View()) +
                           "; imported as it stands, and the GPA screen (G) will not count it",
                       true},
         Context);
}

// The record is only noted in Added here, not linked into the list, so Discard can still release
// it. The order of Added becomes the order in the list.
CourseRecord* Importer::Make(const CourseRecord& Course, long Line) {
  ++Outcome.Classes;
  CourseRecord* rec = NewCourseRecord();
  std::memcpy(rec, &Course, sizeof Course);
  Added.push_back(CourseSlot(rec));
  WarnOffScale(*rec, Line);
  return rec;
}

void Importer::Add(const CourseRecord& Course, const CourseSetKey* Key, long Line) {
  // Tested again because a class may have been queued before the problem turned up.
  if (Outcome.Problems != 0) return;
  CourseSetPlace place{};
  if (Key != nullptr) {
    place = CourseSetFind(*Seen, *Key);
    if (place.Found) {
      ++Outcome.Duplicates;
      return;
    }
  }
  CourseRecord* rec = Make(Course, Line);
  // The place found above is still good, as nothing has been put into the set since.
  if (Key != nullptr) CourseSetAddAt(*Seen, place, rec);
}

void Importer::Mark(uint32_t Slot, long By) {
  // Grows at least twofold so that rising slots do not resize each time: slot 100 with 60 entries
  // gives max(101, 120) = 120. The new entries are 0, meaning not named yet.
  if (Slot >= NamedBy.size()) NamedBy.resize(std::max<size_t>(Slot + 1, 2 * NamedBy.size()), 0);
  NamedBy[Slot] = By;
}

// A row whose name is unknown becomes a new class, marked with its negative line. A known name is
// sorted by that mark: negative for a class this input added, positive for a listed class already
// named, 0 for the first naming.
void Importer::Update(long Line) {
  const CourseSetPlace place = CourseSetFind(*Named, CourseSetKeyOf(Scratch, true));
  if (!place.Found) {
    CourseRecord* rec = Make(Scratch, Line);
    CourseSetAddAt(*Named, place, rec);
    Mark(CourseSlot(rec), -Line);
    return;
  }
  CourseRecord* found = CourseSetCourse(*Named, place);
  const uint32_t slot = CourseSlot(found);
  const long by = slot < NamedBy.size() ? NamedBy[slot] : 0;
  const std::string name = ClassName(Scratch);
  if (const auto a = Ambiguous.find(slot); a != Ambiguous.end())
    return Problem(Line, 0, "",
                   name + " names " + std::to_string(a->second) +
                       " classes of the list; --update changes a class only where no other has "
                       "its semester, section and number");
  if (by < 0) {
    // The earlier row's class is not in the list yet, so an equal row is a plain duplicate,
    // counted or made once more as the options say. A differing row is a problem, since neither
    // row has precedence.
    if (SameCourseFields(*found, Scratch)) {
      if (!Options->KeepDuplicates) ++Outcome.Duplicates;
      if (Options->KeepDuplicates) Make(Scratch, Line);
      return;
    }
    return Problem(Line, 0, "",
                   name + " again (first on line " + std::to_string(-by) + "), with other fields");
  }
  if (by > 0)
    return Problem(
        Line, 0, "",
        name + " again (first on line " + std::to_string(by) + "): --update changes a class once");
  // Marked before the comparison below, so a row that changes nothing also uses up the one naming
  // allowed per class.
  Mark(slot, Line);
  // The merge is done in a copy, as the listed record must stay as it is until Finish. If Given
  // has bits 0 and 5 set, only those two fields come from Scratch.
  CourseRecord merged = *found;
  for (int f = 0; f < CourseFieldCount; ++f)
    if ((Given >> f) & 1u) CopyCourseField(merged, Scratch, f);
  if (SameCourseFields(merged, *found)) {
    ++Outcome.Unchanged;
    return;
  }
  ++Outcome.Changed;
  Changes.push_back({slot, merged, Line});
  // A grade the row did not give was in the list before and is not warned of.
  if ((Given >> FieldGrade) & 1u) WarnOffScale(merged, Line);
}

void Importer::Discard() {
  // Waiting classes have no record of their own yet, so dropping the count is enough; those in
  // Added must be released.
  QueueCount = 0;
  for (const uint32_t slot : Added) ReleaseCourseRecord(CourseAtSlot(slot));
  Added.clear();
  Changes.clear();
  Outcome.First = nullptr;
}

void Importer::Finish() {
  // The queue must be emptied before the commit, or the last classes read would be missing from
  // Added.
  Flush();
  if (Outcome.Problems != 0) return Discard();
  for (const uint32_t slot : Added) {
    CourseRecord* rec = CourseAtSlot(slot);
    AddCourse(rec);
    if (Outcome.First == nullptr) Outcome.First = rec;
  }
  for (const Change& c : Changes) {
    CourseRecord& rec = *CourseAtSlot(c.Slot);
    std::string what;
    for (int f = 0; f < CourseFieldCount; ++f) {
      std::string was, now;
      AppendCourseField(was, rec, f);
      AppendCourseField(now, c.Course, f);
      // Compared as exported text, so the note names just the fields whose written form differs.
      if (was == now) continue;
      what += (what.empty() ? "" : ", ") + std::string(CourseFieldNames[f]) + " \"" +
              CutForMessage(was) + "\" to \"" + CutForMessage(now) + "\"";
    }
    Report(ImportProblem{c.Line, 0, "", ClassName(c.Course) + " changed: " + what, false, true},
           Context);
    // Copied only after the note is built, because the old values are read from this same record.
    for (int f = 0; f < CourseFieldCount; ++f) CopyCourseField(rec, c.Course, f);
    NoteCourseChanged();
  }
}

void StreamSink(const char* Bytes, size_t Size, void* Context) {
  std::fwrite(Bytes, 1, Size, static_cast<std::FILE*>(Context));
}

void ExportCourses(const CourseRecord* First, const ExportStyle& Style, ByteSink Sink,
                   void* Context) {
  Output out{std::string(), Sink, Context, Style.Filter};
  if (Style.Format == TransferFormat::Json) {
    // The buffer is tested for being full only after text was appended, so it can run past kBlock;
    // the extra room avoids a reallocation then.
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

std::string EncodingProblem(const std::string& Encoding) {
  if (Encoding.empty() || IsUtf8Name(Encoding)) return "";
  // The decoder is opened on an empty stream merely to learn whether the conversion is available.
  std::istringstream none;
  TextDecoder decoder;
  std::string why;
  return OpenTextDecoder(decoder, Encoding, none, why) ? "" : why;
}

namespace {

// One reading of the input: the importer with the sets it looks the classes up in, the
// list's classes in them already.
struct Attempt {
  // Im keeps pointers to these two sets, so an Attempt must stay where it was built and not be
  // copied.
  CourseSet Seen;
  CourseSet Named;
  Importer Im{};

  Attempt(const ImportOptions& options, ProblemReport report, void* context, size_t inputBytes) {
    Named.ByName = true;
    Im.Report = report;
    Im.Context = context;
    // At most one set is in use: Named for an update, Seen when duplicates are left out, neither
    // when they are kept without an update.
    Im.Seen = options.KeepDuplicates || options.Update ? nullptr : &Seen;
    Im.Named = options.Update ? &Named : nullptr;
    Im.Options = &options;
    Im.InputBytes = inputBytes;
    if (CourseListEmpty()) return;
    if (Im.Seen != nullptr) CourseSetReserve(Seen, CourseCount());
    for (CourseRecord* rec = Head(); rec != nullptr; rec = NextCourse(rec)) {
      if (Im.Named != nullptr) {
        const CourseSetPlace place = CourseSetFind(Named, CourseSetKeyOf(*rec, true));
        if (!place.Found) {
          CourseSetAddAt(Named, place, rec);
        } else {
          size_t& count = Im.Ambiguous[CourseSlot(CourseSetCourse(Named, place))];
          // The first class of a name is not counted when it is entered, so the second one starts
          // the count at 2 and a third makes it 3.
          count = count == 0 ? 2 : count + 1;
        }
      } else if (Im.Seen != nullptr) {
        CourseSetAdd(Seen, rec);
      }
    }
  }
};

// What the quick reading of a JSON document tells, held until it is known to have read the
// whole: a problem ends it (the full reading then tells every problem in its place).
struct Held {
  ProblemReport Report;
  void* Context;
  std::vector<ImportProblem> Told;
};

void Hold(const ImportProblem& p, void* context) {
  static_cast<Held*>(context)->Told.push_back(p);
}

}  // namespace

ImportOutcome ImportCourses(std::istream& In, TransferFormat Format, ProblemReport Report,
                            void* Context, const ImportOptions& Options) {
  if (Report == nullptr) Report = NoProblemReport;
  // Measured before a decoder or reader takes anything from the stream.
  const size_t inputBytes = InputSize(In);
  TextDecoder decoder;
  TextDecoder* converter = nullptr;
  if (!Options.Encoding.empty() && !IsUtf8Name(Options.Encoding)) {
    std::string why;
    if (!OpenTextDecoder(decoder, Options.Encoding, In, why)) {
      // An importer that reads nothing, used so that this problem is counted and reported like the
      // others.
      Attempt none(Options, Report, Context, 0);
      none.Im.Problem(0, 0, "", why);
      return none.Im.Outcome;
    }
    converter = &decoder;
  }
  if (Format == TransferFormat::Csv) {
    Attempt a(Options, Report, Context, inputBytes);
    ImportCsv(In, converter, a.Im);
    if (In.bad()) a.Im.Problem(0, 0, "", "the input could not be read");
    a.Im.Finish();
    return a.Im.Outcome;
  }
  // JSON from one buffer, the whole document.
  std::string text;
  if (inputBytes > 0) text.reserve(inputBytes + 1);
  const bool read = ReadAllDecoded(converter, In, text);
  if (read) {
    Held held{Report, Context, {}};
    // Reports go to Hold, so warnings and notes of a reading that is given up never reach the
    // caller and are not told twice.
    Attempt quick(Options, Hold, &held, inputBytes);
    if (ImportJsonQuickly(text, quick.Im) && quick.Im.Outcome.Problems == 0) {
      for (const ImportProblem& p : held.Told) Report(p, Context);
      quick.Im.Report = Report;  // what Finish tells (the changes) goes straight out
      quick.Im.Context = Context;
      quick.Im.Finish();
      return quick.Im.Outcome;
    }
    // Releases the records of the failed quick reading before the full one makes its own.
    quick.Im.Discard();
  }
  Attempt a(Options, Report, Context, inputBytes);
  if (read) ImportJson(text, a.Im);
  // Recorded before Finish, which then discards everything instead of committing half an input.
  if (!read || In.bad()) a.Im.Problem(0, 0, "", "the input could not be read");
  a.Im.Finish();
  return a.Im.Outcome;
}

std::string DescribeProblem(const ImportProblem& p) {
  std::string out;
  if (p.Line > 0) out = "line " + std::to_string(p.Line);
  if (p.Line > 0 && p.Column > 0) out += ", column " + std::to_string(p.Column);
  if (!p.Field.empty()) out += (out.empty() ? "(" : " (") + p.Field + ")";
  return (out.empty() ? "" : out + ": ") + (p.Warning ? "warning: " : "") + p.Message;
}
