#pragma once
// Where a writer's output goes, in pieces: a stream, a file, a buffer.
#include <cstddef>

// Receives the output in pieces; a failure is the sink's to report (it may throw).
using ByteSink = void (*)(const char* Bytes, size_t Size, void* Context);
