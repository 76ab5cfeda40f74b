// grades remove: one class out of the list, as the deletion screen (D) takes it out. A
// writer: it holds the lock for its run.
#include <string>

#include "commands/class_edit.h"
#include "commands/commands.h"
#include "domain/course_match.h"

int RunRemove(const CommandArgs& Args, CommandIo& Io) {
  NamedClass found{};
  if (!FindNamedClass(Args.Edit, Io, found)) return ExitData;
  const std::string words = ClassWords(*found.Class);
  RemoveMatchedCourse(CourseMatch{true, found.Before});
  return FinishEdit(Args.Edit, Io, "removed " + words, "remove " + words);
}
