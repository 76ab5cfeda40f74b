/*
 * Every entry point has the same signature: the parsed arguments come in read-only, output and
 * state such as Saved go through Io, and the int returned is an exit status, such as ExitOk or
 * ExitData.
 */
#pragma once
// The commands, each in its own file, as the command table runs them.
#include "cli/command_args.h"
#include "cli/command_io.h"

int RunReport(const CommandArgs& Args, CommandIo& Io);
int RunWhatIf(const CommandArgs& Args, CommandIo& Io);
int RunTarget(const CommandArgs& Args, CommandIo& Io);
int RunCheck(const CommandArgs& Args, CommandIo& Io);
int RunExport(const CommandArgs& Args, CommandIo& Io);
int RunImport(const CommandArgs& Args, CommandIo& Io);
int RunAdd(const CommandArgs& Args, CommandIo& Io);
int RunChange(const CommandArgs& Args, CommandIo& Io);
int RunRemove(const CommandArgs& Args, CommandIo& Io);
int RunHelp(const CommandArgs& Args, CommandIo& Io);
int RunCompletion(const CommandArgs& Args, CommandIo& Io);
int RunAudit(const CommandArgs& Args, CommandIo& Io);
