/*
 * Builds usage lines and help screens from the command table, so a new option row shows up in both
 * without further text. UsagePiece gives an option's short form for the synopsis, and OptionName
 * the longer form for the help rows. WrappedUsage breaks the synopsis for the screen, while
 * UsageLine leaves it on one line. CommandHelp and ProgramHelp put these pieces together with
 * wrapped paragraphs.
 */
#include "cli/help_text.h"

#include "base/escaped_text.h"
#include "codec/nearest_name.h"
#include "codec/text_form.h"

namespace {

constexpr size_t HelpColumn = 26;  // where the help of an option starts
constexpr size_t Width = 80;

std::string Choices(const OptionRow& o) {
  std::string value;
  for (const std::string& c : o.Choices) value += (value.empty() ? "" : "|") + c;
  return value;
}

// The short name is preferred here to save room, and brackets mark what may be left out. An option
// with choices shows them in place of its value name, as in "[--format csv|json]".
std::string UsagePiece(const OptionRow& o) {
  const std::string value = o.Choices.empty() ? std::string(o.ValueName) : Choices(o);
  const std::string name = o.Short != 0 ? std::string("-") + o.Short : std::string(o.Long);
  switch (o.Kind) {
    case OptionKind::Flag:
      return "[" + name + "]";
    case OptionKind::Value:
      return o.Required ? name + " " + value : "[" + name + " " + value + "]";
    case OptionKind::Repeated:
      return "[" + name + " " + value + "]...";
    case OptionKind::Positional:
      return value;
    case OptionKind::OptionalPositional:
      return "[" + value + "]";
  }
  return "";
}

// "  --format FORMAT         Help", the help on the next line when the name is long.
std::string HelpRow(const std::string& name, const std::string& help) {
  std::string row = "  " + name;
  // At least two blanks must stand between name and help. A name of 22 characters just fits (2 +
  // 22 + 2 = 26); one of 23 sends its help to the next line.
  if (row.size() + 2 > HelpColumn)
    row += "\n" + std::string(HelpColumn, ' ');
  else
    row.append(HelpColumn - row.size(), ' ');
  // The text starts at HelpColumn in both cases, so WrapText is given that column as its starting
  // point as well as its indent.
  return row + WrapText(help, HelpColumn, Width, HelpColumn) + "\n";
}

std::string Paragraph(std::string_view text, size_t indent = 0) {
  return WrapText(text, indent, Width) + "\n";
}

std::string OptionName(const OptionRow& o) {
  std::string name = o.Short != 0 ? std::string("-") + o.Short + ", " + o.Long : o.Long;
  // An argument has no dashes to show, so the name built above is dropped for the value name.
  if (o.Kind == OptionKind::Positional || o.Kind == OptionKind::OptionalPositional)
    return o.ValueName;
  if (o.Kind != OptionKind::Flag)
    name += " " + (o.Choices.empty() ? std::string(o.ValueName) : Choices(o));
  return name;
}

// The usage line broken between options, never inside one, the later lines under the
// first option.
std::string WrappedUsage(const CommandRow& command) {
  std::string out = std::string("usage: grades [-f FILE] ") + command.Name;
  // Each piece brings its own leading blank, so a later line is padded to one column less. For
  // "report" the prefix is 30 wide, and the options of every line start at column 31.
  const size_t indent = out.size() + 1;
  size_t column = out.size();
  for (const OptionRow& o : command.Options) {
    const std::string piece = UsagePiece(o);
    // The second test keeps the first piece of a line from being broken off: column is then indent
    // - 1. A piece too wide for any line thus stands alone and runs over, instead of leaving an
    // empty line before it.
    if (column + 1 + GlyphWidth(piece) > Width && column > indent) {
      out += "\n" + std::string(indent - 1, ' ');
      column = indent - 1;
    }
    out += " " + piece;
    column += 1 + GlyphWidth(piece);
  }
  return out + "\n";
}

}  // namespace

std::string OptionsSynopsis(const CommandRow& Command) {
  std::string out;
  for (const OptionRow& o : Command.Options) out += (out.empty() ? "" : " ") + UsagePiece(o);
  return out;
}

std::string UsageText(const CommandRow& Command) {
  std::string text = WrappedUsage(Command);
  // Takes off the newline that WrappedUsage ends with, so the caller decides what follows.
  text.pop_back();
  return text;
}

std::string UsageLine(const CommandRow& Command) {
  const std::string options = OptionsSynopsis(Command);
  return std::string("usage: grades [-f FILE] ") + Command.Name +
         (options.empty() ? "" : " " + options);
}

std::string CommandHelp(const CommandRow& Command) {
  std::string out = WrappedUsage(Command) + "\n" + Paragraph(Command.Help) + "\n";
  bool positionals = false;
  // The rows are walked twice, so arguments come before options whatever their order in the table.
  // The heading is written at the first argument, and not at all without one.
  for (const OptionRow& o : Command.Options)
    if (o.Kind == OptionKind::Positional || o.Kind == OptionKind::OptionalPositional) {
      if (!positionals) out += "Arguments:\n";
      positionals = true;
      out += HelpRow(OptionName(o), o.Help);
    }
  if (positionals) out += "\n";
  out += "Options:\n";
  for (const OptionRow& o : Command.Options)
    if (o.Kind != OptionKind::Positional && o.Kind != OptionKind::OptionalPositional)
      out += HelpRow(OptionName(o), o.Help);
  // These two rows are written for every command here, so a command's own rows need not list them.
  out += HelpRow("-f, --file FILE", "The data file (else GRADES_FILE, else GRDBK2 here)");
  out += HelpRow("-h, --help", "This help");
  if (Command.Notes != nullptr) {
    out += "\n";
    const std::string notes = Command.Notes();
    // Notes are wrapped line by line, which keeps their own breaks and indents. An indented line
    // is continued two columns further in, so 4 blanks give 6, while an unindented one continues
    // at the margin.
    for (size_t at = 0; at < notes.size();) {
      size_t end = notes.find('\n', at);
      if (end == std::string::npos) end = notes.size();
      const std::string_view line = std::string_view(notes).substr(at, end - at);
      const size_t indent = line.find_first_not_of(' ');
      out += std::string(indent == std::string_view::npos ? 0 : indent, ' ') +
             WrapText(line, indent == 0 ? 0 : indent + 2, Width, indent) + "\n";
      // Steps over the newline. After a final newline, at equals the size and the loop ends
      // without an extra empty line.
      at = end + 1;
    }
  }
  return out + "\n" + Paragraph(Command.Exits);
}

std::string ProgramHelp(std::span<const CommandRow> Table) {
  std::string out = std::string(MainUsage) +
                    "\n\nA student's classes semester by semester, with credits and GPA.\n"
                    "Without a command, the full-screen program on the data file.\n\n"
                    "Commands:\n";
  // The same row layout serves commands and options, so both lists line up at HelpColumn.
  for (const CommandRow& c : Table) out += HelpRow(c.Name, c.Help);
  out += "\nOptions:\n";
  out += HelpRow("-f, --file FILE", "The data file (else GRADES_FILE, else GRDBK2 here)");
  out += HelpRow("-h, --help", "This help; with a command, that command's help");
  out += HelpRow("--version", "The version");
  out += HelpRow("--config FILE",
                 "Before any command: the configuration the screens read ([screens], the G "
                 "screen's rules), and a command's when it names none");
  return out + "\n" +
         Paragraph(
             "'grades help COMMAND' (or 'grades COMMAND --help') tells every option of a "
             "command; 'grades help rules', a student's own rules (a scale, repeated "
             "classes, time order, filters) and their configuration file; 'grades help "
             "screens', the screens' manners a student may choose.") +
         Paragraph(
             "Exit status: 0 done, 1 the data file or its data cannot be used, 2 usage "
             "(check: 0 nothing found, 1 found something, 2 it could not check).");
}
