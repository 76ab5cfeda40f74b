/*
 * Loads the course list for a command and turns the loader's exceptions into one message and a
 * false result, except where a writer handles them otherwise.
 */
#include "cli/record_read.h"

#include <cerrno>
#include <new>

#include "base/program_end.h"
#include "domain/course_list.h"
#include "store/course_file.h"

std::string FileName() {
  return CourseFilePath();
}

bool ReadCourseList(CommandIo& Io, Wording Words) {
  const bool writer = Words == Wording::Writer;
  int code = 0;
  try {
    CreatePlaceholderHead();
    LoadCourseFileReadOnly();
    return true;
  } catch (const ProgramEnd& end) {
    code = end.Code;
  } catch (const std::bad_alloc&) {
    if (writer) throw;
    code = CodeOutOfMemory;
  }
  // A reader gets no such pardon: for it a missing file is an error.
  if (writer && code == ENOENT) {
    CreatePlaceholderHead();
    return true;
  }
  DataError(Io, FileName() + ": " + FailureWords(code, Words));
  return false;
}
