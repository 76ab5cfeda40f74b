#pragma once
// The data file read into the list for a command, through the screens' own loader.
#include <string>

#include "cli/command_io.h"
#include "cli/failure_words.h"

// Reads the data file into the list, read-only. False after a message naming the file
// and the reason in words (then the command returns ExitData). For a writer a file that
// does not exist yet reads as the empty list (its save makes the file), the reason is in
// the writer's words, and running out of memory is left to the writer's own message.
bool ReadRecord(CommandIo& Io, Wording Words = Wording::Reader);
// The data file's name as the user gave it, in UTF-8 as given.
std::string FileName();
