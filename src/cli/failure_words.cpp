/*
 * Turns a failure code, either an errno value or one of the program's own, into words for a
 * message. Codes about what kind of thing stands at the name are answered first and alike for both
 * wordings; the rest depend on whether the caller speaks as the writer.
 */
#include "cli/failure_words.h"

#include <cerrno>
#include <cstring>

#include "base/program_end.h"

std::string FailureWords(int Code, Wording Words) {
  // What stands at the name, in either words.
  switch (Code) {
    case EISDIR:
      return "is a directory, not a data file";
    case EINVAL:
    case ENXIO:
      return "not a regular file";
    case ELOOP:
      return "a symbolic link that is not followed (another user's, in a directory that "
             "others may write), or a loop of links";
    default:
      break;
  }
  // ENOENT has no words of its own here and gets the system's text, unlike in the other wording
  // below.
  if (Words == Wording::Writer) {
    switch (Code) {
      case CodeFileShortWrite:
        return "the disk is full";
      case CodeFileShortRead:
        return "the file ends inside the list";
      case CodeOutOfMemory:
        return "not enough memory";
      default:
        return std::strerror(Code);
    }
  }
  switch (Code) {
    case ENOENT:
      return "no such file";
    case CodeFileShortRead:
      return "the file ends inside the list (its last whole record still says another "
             "follows); the screens refuse it too";
    case CodeOutOfMemory:
      return "not enough memory to read it";
    default:
      return std::strerror(Code);
  }
}
