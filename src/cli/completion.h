#pragma once
// Shell completion scripts made from the command table: every command, option and value.
#include <span>
#include <string>
#include <string_view>

#include "cli/command_rows.h"

// The script for "bash", "zsh" or "fish"; "" for another shell.
std::string CompletionScript(std::span<const CommandRow> Table, std::string_view Shell);
