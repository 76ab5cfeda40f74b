// grades change: fields of one class edited in place, as the change screens (C) edit
// them, every value checked as the import checks it. A writer: it holds the lock.
#include <cstddef>
#include <cstring>
#include <string>

#include "commands/class_edit.h"
#include "commands/commands.h"
#include "domain/course_list.h"
#include "interchange/course_fields.h"

int RunChange(const CommandArgs& Args, CommandIo& Io) {
  const EditArgs& e = Args.Edit;
  NamedClass found{};
  if (!FindNamedClass(e, Io, found)) return ExitData;
  // Checked on a copy, so that a refused value leaves the class as it was.
  CourseRecord edited = *found.Class;
  bool good = true;
  for (int f = 0; f < CourseFieldCount; ++f)
    if (e.Values[f]) good = SetTypedField(edited, f, *e.Values[f], ChangeOptions[f], Io) && good;
  if (!good) return ExitData;
  std::string changes;
  for (int f = 0; f < CourseFieldCount; ++f) {
    const std::string was = FieldWords(*found.Class, f), now = FieldWords(edited, f);
    if (e.Values[f] && was != now)
      changes += (changes.empty() ? "" : ", ") + std::string(CourseFieldNames[f]) + " " + was +
                 " -> " + now;
  }
  const std::string named = ClassWords(*found.Class);
  if (changes.empty()) {
    Put(Io.Err, "grades: " + named + " holds these values already; nothing changed\n");
    return ExitOk;
  }
  // In place, as the screens edit: the list's link stays.
  std::memcpy(found.Class, &edited, offsetof(CourseRecord, Next));
  NoteCourseChanged();
  if (e.Values[FieldGrade] || e.Values[FieldCredits]) WarnUncounted(edited, Io);
  return FinishEdit(e, Io, "changed " + named + ": " + changes, "change " + named + ": " + changes);
}
