#pragma once
// The data file read into the list for a command, through the screens' own loader.
#include <string>

#include "cli/command_io.h"
#include "cli/failure_words.h"

// Reads the whole data file into the list, read-only, through the screens' way in (the
// file found as they find it, never waited on, refused at once when it is no regular
// file); that file is then the one an -o may not write over. False after a message
// naming the file and the reason in words (then the command returns ExitData). For a
// writer a file that does not exist yet reads as the empty list (its save makes the
// file), the reason is in the writer's words, and running out of memory is left to the
// writer's own message.
bool ReadCourseList(CommandIo& Io, Wording Words = Wording::Reader);
// The data file's name as the user gave it, in UTF-8 as given.
std::string FileName();
