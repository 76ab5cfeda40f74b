#pragma once
#include "base/system_calls.h"

// The system's own calls.
const SystemCalls& PosixSystemCalls();
