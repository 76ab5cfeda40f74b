#pragma once
// -o FILE, as a careful tool writes a file named for it. A regular file (or none) is
// replaced whole or not at all, through the same replacement as the save: a fresh file
// beside it, given its owner and mode, synced, renamed over it; a link is followed once,
// so the link stays. A FIFO, a device or a socket is written through, never replaced; a
// directory is refused, and so is the data file itself. "-" and /dev/stdout are standard
// output.
#include <string>

#include "cli/command_io.h"
#include "interchange/byte_sink.h"

// What a command writes: Produce hands it, in pieces, to the sink it is given.
struct OutputProducer {
  void (*Produce)(const void* What, ByteSink Sink, void* Context);
  const void* What;
};

// ExitOk, or ExitData after a message naming the file.
int WriteOutput(const std::string& Path, const OutputProducer& Output, CommandIo& Io);
