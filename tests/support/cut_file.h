#pragma once
// Another program cutting the data file short under a read in place: the system's calls,
// except that GRDBK2 of the current directory is truncated to 107 bytes at the moment
// chosen, right after the data file's pages are mapped (before a record of them is read)
// or at the first close after that (the list then lies in the pages).
#include "base/system_calls.h"

enum class CutAt { Never, Mapping, CloseAfterMapping };
void CutDataFileAt(CutAt When);
const SystemCalls& CuttingSystemCalls();
