#pragma once
// A command's two streams and its exit statuses: data on Out, messages on Err.
#include <cstdio>
#include <string>
#include <string_view>

struct CommandIo {
  std::FILE* Out;
  std::FILE* Err;
  std::string Usage;   // the command's usage line
  bool Utf8Locale;     // the terminal takes finer characters than plain ASCII
  bool Saved = false;  // the data file was saved: nothing after that makes the run a failure
};

// Exit statuses.
inline constexpr int ExitOk = 0;
inline constexpr int ExitData = 1;
inline constexpr int ExitUsage = 2;

void Put(std::FILE* Out, std::string_view Text);

// "grades: Reason" and the usage line on Err; returns ExitUsage.
int UsageError(CommandIo& Io, std::string_view Reason);
// "grades: Message" on Err; returns ExitData. Both show control bytes of the text escaped
// (a path or a value as typed may hold them).
int DataError(CommandIo& Io, std::string_view Message);

// Flushes Out; false after a message on Err ("cannot write What: ...") when the output
// could not be written.
bool OutputWritten(CommandIo& Io, std::string_view What = "the output");
