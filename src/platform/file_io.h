#pragma once
#include "core/file_ops.h"

// The system's own calls.
const FileOps& PosixFileOps();
