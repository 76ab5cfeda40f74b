// The class list as JSON: {"format":"grades","version":1,"classes":[...]}, one class a line.
#include <string>

#include "codec/json_text.h"
#include "interchange/course_fields.h"
#include "interchange/transfer_formats.h"

// A null list, or one whose courses are all left out, still gives a complete document with an
// empty array.
void ExportJson(const CourseRecord* rec, Output& out) {
  out.Buffer += "{\"format\":";
  AppendJsonString(out.Buffer, kJsonFormatName);
  out.Buffer += ",\"version\":" + std::to_string(kJsonVersion) + ",\"classes\":[";
  std::string text;
  for (bool first = true; rec != nullptr; rec = NextCourse(rec)) {
    if (!out.Writes(*rec)) continue;
    // The separator goes ahead of a class, and first changes only once one is written, so courses
    // skipped above leave no stray comma.
    out.Buffer += first ? "\n{" : ",\n{";
    first = false;
    for (int f = 0; f < CourseFieldCount; ++f) {
      if (f > 0) out.Buffer.push_back(',');
      AppendJsonString(out.Buffer, CourseFieldNames[f]);
      out.Buffer.push_back(':');
      text.clear();
      AppendCourseField(text, *rec, f);
      if (f == FieldCourseNumber) {
        out.Buffer += text;  // a JSON number as it stands
      } else {
        AppendJsonString(out.Buffer, text);
      }
    }
    out.Buffer.push_back('}');
    out.FlushIfFull();
  }
  // Added after the last FlushIfFull, so this ending is still in out.Buffer on return, for the
  // caller to write out.
  out.Buffer += "\n]}\n";
}
