#pragma once
// Shell completion scripts made from the command table: every command, option and value.
#include <string>
#include <string_view>

#include "cli/command_table.h"

// The script for "bash", "zsh" or "fish"; "" for another shell.
std::string CompletionScript(std::string_view Shell);

int RunCompletion(const CommandArgs& Args, CommandIo& Io);
