#pragma once
// -o FILE: a command's output written into a fresh file beside FILE, synced, and renamed
// over it, so a failure anywhere leaves an old FILE as it was. Like the data file, a link
// is followed once: the new file is made beside the file it points to and renamed over
// that file, so the link stays. An existing file keeps its permission bits.
#include <string>

#include "cli/byte_sink.h"
#include "cli/command_io.h"

// Writes what Produce hands its sink (What is Produce's own); ExitOk, or ExitData after a
// message naming the file.
int WriteOutputFile(const std::string& Path,
                    void (*Produce)(const void* What, ByteSink Sink, void* Context),
                    const void* What, CommandIo& Io);
