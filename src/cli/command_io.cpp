#include "cli/command_io.h"

#include <cerrno>
#include <cstring>

#include "base/escaped_text.h"

void Put(std::FILE* Out, std::string_view Text) {
  std::fwrite(Text.data(), 1, Text.size(), Out);
}

// A message may carry a path or a value as typed: no byte of it reaches the terminal
// as a control.
int UsageError(CommandIo& Io, std::string_view Reason) {
  Put(Io.Err, "grades: " + EscapeControls(Reason) + "\n" + Io.Usage + "\n");
  return ExitUsage;
}

int DataError(CommandIo& Io, std::string_view Message) {
  Put(Io.Err, "grades: " + EscapeControls(Message) + "\n");
  return ExitData;
}

bool OutputWritten(CommandIo& Io, std::string_view What) {
  if (std::fflush(Io.Out) == 0 && !std::ferror(Io.Out)) return true;
  const int err = errno != 0 ? errno : EIO;
  DataError(Io, "cannot write " + std::string(What) + ": " + std::strerror(err));
  // Told once: the check after the command finds nothing more to say.
  std::clearerr(Io.Out);
  return false;
}
