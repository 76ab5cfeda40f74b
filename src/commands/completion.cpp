// grades completion bash|zsh|fish: the shell's completion script, from the command table.
#include "cli/completion.h"

#include "commands/command_table.h"
#include "commands/commands.h"

int RunCompletion(const CommandArgs& Args, CommandIo& Io) {
  Put(Io.Out, CompletionScript(CommandTable(), Args.Completion.Shell));
  return ExitOk;
}
