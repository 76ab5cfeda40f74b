#pragma once
// The command table: every command of the program with its options, one row each.
#include <span>

#include "cli/command_rows.h"

std::span<const CommandRow> CommandTable();
