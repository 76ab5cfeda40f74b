#pragma once
// A file system in memory behind the SystemCalls table, for the fuzz targets: no disk, no
// leftovers between runs, and a record of every change made to a file.
#include <cstddef>
#include <string>

#include "base/system_calls.h"

const SystemCalls& MemorySystemCalls();

// Empties the file system and forgets its changes.
void ResetMemoryFiles();
void PutMemoryFile(const std::string& Name, const std::string& Bytes);
// The bytes of a file, or null when there is none.
const std::string* MemoryFile(const std::string& Name);
size_t MemoryFileCount();
size_t MemoryOpenDescriptors();

// Every change to the file system (a create, a write, a truncate, a rename, an unlink of
// a file) calls this first, with the name of the file that changes.
using MemoryChangeHook = void (*)(const std::string& Name);
void SetMemoryChangeHook(MemoryChangeHook Hook);
