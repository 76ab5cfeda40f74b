// grades help [COMMAND|rules]: the program's help, a command's, or the rules'.
#include <string>
#include <vector>

#include "base/escaped_text.h"
#include "cli/help_text.h"
#include "cli/rules_config.h"
#include "codec/nearest_name.h"
#include "commands/command_table.h"
#include "commands/commands.h"

int RunHelp(const CommandArgs& Args, CommandIo& Io) {
  if (Args.Help.Command.empty()) {
    Put(Io.Out, ProgramHelp(CommandTable()));
    // Help that could not be written ends in ExitData, not ExitOk.
    return OutputWritten(Io, "the help") ? ExitOk : ExitData;
  }
  // Tested before the table, so a command row with either name would never be reached here.
  if (Args.Help.Command == "rules" || Args.Help.Command == "screens") {
    if (Args.Help.Command == "rules")
      Put(Io.Out, std::string(RulesHelpText()) + "\n" + DegreeHelpText());
    else
      Put(Io.Out, ScreensHelpText());
    return OutputWritten(Io, "the help") ? ExitOk : ExitData;
  }
  // The two topics are not taken from the table, so they are seeded here for the suggestion.
  std::vector<std::string> names = {"rules", "screens"};
  for (const CommandRow& c : CommandTable()) {
    if (Args.Help.Command == c.Name) {
      Put(Io.Out, CommandHelp(c));
      return OutputWritten(Io, "the help") ? ExitOk : ExitData;
    }
    // The list is complete only when no row matched, which is the only case that uses it.
    names.emplace_back(c.Name);
  }
  const std::string near = NearestName(Args.Help.Command, names);
  // The typed name is escaped before it is echoed.
  Put(Io.Err, "grades: no command '" + EscapeControls(Args.Help.Command) + "'" +
                  (near.empty() ? "" : "; did you mean " + near + "?") + "\n" + MainUsage + "\n");
  return ExitUsage;
}
