/*
 * Writes a completion script for bash, zsh or fish as one string, built from the command table
 * passed in. CompletionScript picks the shell's generator, which walks the commands and their
 * options and asks Values for the words to offer. A second, fixed list holds the options that
 * belong to no command. Most of the care goes into quoting, since the text passes through C++ and
 * then through one or more rounds of the shell's own reading.
 */
#include "cli/completion.h"

#include <vector>

namespace {

// Must be asked before Long is used as an option: for a positional it is a bare name such as GPA,
// without the dashes the generators count on.
bool IsPositional(const OptionRow& o) {
  return o.Kind == OptionKind::Positional || o.Kind == OptionKind::OptionalPositional;
}

// The words an option or argument completes to: its choices, the command names, and what it
// offers beside them (a file's name is completed apart).
std::vector<std::string> Values(std::span<const CommandRow> Table, const OptionRow& o) {
  // The order is choices, then command names, then offers. An empty result means there are no
  // words to offer, and the generators then fall back to file names or to nothing.
  std::vector<std::string> words = o.Choices;
  if (o.CompletesCommands)
    for (const CommandRow& c : Table) words.emplace_back(c.Name);
  words.insert(words.end(), o.Offers.begin(), o.Offers.end());
  return words;
}

// The shells split these lists at blanks, so a word with a blank in it would be offered as two.
std::string Joined(const std::vector<std::string>& words, const char* between = " ") {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : between) + w;
  return out;
}

// The options every command takes, and those taken before any command, as the parser
// does.
struct CommonOption {
  // 0 where there is no short form.
  char Short;
  const char* Long;
  bool TakesFile;
  const char* Help;
  bool BeforeCommand = false;  // only before a command (after one, a command's own)
};
// Kept by hand beside the parser. A change here is not enough on its own: the bash text names -f,
// --file and --config again, and the zsh text for each command repeats -f and -h.
const CommonOption Common[] = {
    {'f', "--file", true, "The data file (else GRADES_FILE, else GRDBK2 here)"},
    {'h', "--help", false, "The help"},
    {0, "--version", false, "The version", true},
    {0, "--config", true, "The configuration the screens read (else GRADES_CONFIG, ...)", true},
};

// With true the result is -f --file -h --help --version --config; with false the last two drop
// out, since they count only before a command.
std::vector<std::string> CommonWords(bool beforeCommand) {
  std::vector<std::string> out;
  for (const CommonOption& c : Common) {
    if (!beforeCommand && c.BeforeCommand) continue;
    if (c.Short != 0) out.push_back(std::string("-") + c.Short);
    out.emplace_back(c.Long);
  }
  return out;
}

// A pattern for a bash case arm, such as -o|--output, or just --format where there is no short
// form.
std::string OptionWords(const OptionRow& o) {
  return (o.Short != 0 ? std::string("-") + o.Short + "|" : std::string()) + o.Long;
}

std::string Bash(std::span<const CommandRow> Table) {
  // The loop looks for the command among the words before the cursor. In grades -f my.dat report,
  // the word -f moves i one further, so my.dat is skipped and report is found; without that step
  // my.dat would be taken for the command. Other words with a dash are passed over.
  std::string out =
      "# bash completion for grades, made by `grades completion bash` from its command table.\n"
      "_grades() {\n"
      "  local cur prev cmd i\n"
      "  cur=\"${COMP_WORDS[COMP_CWORD]}\"\n"
      "  prev=\"${COMP_WORDS[COMP_CWORD-1]}\"\n"
      "  case \"$prev\" in\n"
      "    -f|--file|--config) COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n"
      "  esac\n"
      "  cmd=\"\"\n"
      "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
      "    case \"${COMP_WORDS[i]}\" in\n"
      "      -f|--file|--config) ((i++)) ;;\n"
      "      -*) ;;\n"
      "      *) cmd=\"${COMP_WORDS[i]}\"; break ;;\n"
      "    esac\n"
      "  done\n"
      "  case \"$cmd\" in\n";
  std::vector<std::string> commands;
  for (const CommandRow& c : Table) commands.emplace_back(c.Name);
  std::vector<std::string> top = commands;
  for (const std::string& w : CommonWords(true)) top.push_back(w);
  // The arm for an empty cmd: no command stands before the cursor yet, so the commands and all
  // common options are offered.
  out += "    \"\") COMPREPLY=($(compgen -W \"" + Joined(top) + "\" -- \"$cur\")) ;;\n";
  for (const CommandRow& c : Table) {
    // Each command's arm first looks at the word before the cursor, in case that is an option
    // waiting for its value.
    out += "    " + std::string(c.Name) + ")\n      case \"$prev\" in\n";
    std::vector<std::string> words;
    std::vector<std::string> positionalWords;
    bool positionalFiles = false;
    for (const OptionRow& o : c.Options) {
      if (IsPositional(o)) {
        positionalFiles = positionalFiles || o.CompletesFiles;
        for (const std::string& choice : Values(Table, o)) positionalWords.push_back(choice);
        continue;
      }
      if (o.Short != 0) words.push_back(std::string("-") + o.Short);
      words.emplace_back(o.Long);
      // A flag takes no value, so it gets no arm, and the word after it is completed like any
      // other.
      if (o.Kind == OptionKind::Flag) continue;
      out += "        " + OptionWords(o) + ")";
      const std::vector<std::string> values = Values(Table, o);
      if (!values.empty())
        out += " COMPREPLY=($(compgen -W \"" + Joined(values) + "\" -- \"$cur\"));";
      // Where words were already put in COMPREPLY the files are added with +=; a plain = would
      // throw the words away.
      if (o.CompletesFiles)
        out += std::string(" COMPREPLY") + (values.empty() ? "=" : "+=") +
               "($(compgen -f -- \"$cur\"));";
      // The return keeps option names from being offered where a value belongs. For --credits,
      // with neither words nor files, the arm is the return alone, so nothing is offered.
      out += " return ;;\n";
    }
    for (const std::string& w : CommonWords(false)) words.push_back(w);
    out += "      esac\n";
    // Reached when the previous word asks for no value. For import the list is --format --replace
    // --dry-run -f --file -h --help, and since its operand is a file, the next line adds file
    // names unless the word begins with a dash.
    out += "      COMPREPLY=($(compgen -W \"" + Joined(positionalWords) +
           (positionalWords.empty() ? "" : " ") + Joined(words) + "\" -- \"$cur\"))\n";
    if (positionalFiles)
      out += "      [[ $cur == -* ]] || COMPREPLY+=($(compgen -f -- \"$cur\"))\n";
    out += "      ;;\n";
  }
  return out + "  esac\n}\ncomplete -F _grades grades\n";
}

// Inside a single-quoted word of zsh's _arguments: quotes closed and reopened, and the
// characters _arguments gives meaning to ([ ] : \) escaped.
std::string ZshText(std::string_view text) {
  // For example [SECTION:]CREDITS:GRADE becomes \[SECTION\:\]CREDITS\:GRADE. Left bare, the first
  // colon would end the field and the rest would be read as the action.
  std::string out;
  for (char c : text) {
    if (c == '\'')
      out += "'\\''";
    else if (c == '[' || c == ']' || c == ':' || c == '\\')
      out += std::string("\\") + c;
    else
      out += c;
  }
  return out;
}

// An option's value: its words, a file, or both through _alternative (inside the single
// quotes of the _arguments word, so its own quotes are closed and reopened).
std::string ZshValue(std::span<const CommandRow> Table, const OptionRow& o) {
  const std::vector<std::string> values = Values(Table, o);
  // The leading colon starts the value's part of an _arguments word, and the closing one ends its
  // message. The action follows: a list such as (text json), _files, or a single blank, which
  // offers nothing.
  const std::string head = ":" + ZshText(o.ValueName) + ":";
  if (!values.empty() && o.CompletesFiles)
    return head + "_alternative '\\''values:value:(" + Joined(values) +
           ")'\\'' '\\''files:file:_files'\\''";
  if (!values.empty()) return head + "(" + Joined(values) + ")";
  return head + (o.CompletesFiles ? "_files" : " ");
}

std::string Zsh(std::span<const CommandRow> Table) {
  std::string out =
      "#compdef grades\n"
      "# zsh completion for grades, made by `grades completion zsh` from its command table.\n"
      "_grades() {\n"
      "  local context state state_descr line\n"
      "  local -a commands\n"
      "  commands=(\n";
  // _describe splits each entry at the first bare colon, so the help is escaped while the name
  // goes in as it is and must hold no colon or quote.
  for (const CommandRow& c : Table)
    out += "    '" + std::string(c.Name) + ":" + ZshText(c.Help) + "'\n";
  out +=
      "  )\n"
      "  _arguments -C \\\n";
  std::string common;
  // With a short form this gives '(-f --file)'{-f,--file}'[...]:FILE:_files', where the braces
  // must lie outside the quotes to expand into two words. The list in parentheses stops one form
  // from being offered once the other is used. Without a short form it is a single quoted word,
  // '--version[The version]'.
  for (const CommonOption& o : Common) {
    const std::string names = o.Short != 0 ? std::string("'(-") + o.Short + " " + o.Long + ")'{-" +
                                                 o.Short + "," + o.Long + "}'"
                                           : std::string("'") + o.Long;
    common += "    " + names + "[" + ZshText(o.Help) + "]" + (o.TakesFile ? ":FILE:_files" : "") +
              "' \\\n";
  }
  // The two colons in *:: make zsh cut words down to the remaining arguments, so the command is
  // $words[1] in the case below, whatever options came before it.
  out += common +
         "    '1:command:->command' \\\n"
         "    '*::argument:->argument'\n"
         "  case $state in\n"
         "    command) _describe -t commands 'grades command' commands ;;\n"
         "    argument)\n"
         "      case $words[1] in\n";
  for (const CommandRow& c : Table) {
    out += "        " + std::string(c.Name) + ")\n          _arguments \\\n";
    // zsh numbers positionals from 1, so the counter is raised before use, and only for
    // positionals. Import's operand gives 1::FILE|-:_files, the double colon marking it optional;
    // target's gives 1:GPA: with a blank as its action.
    int place = 0;
    for (const OptionRow& o : c.Options) {
      std::string word;
      if (IsPositional(o)) {
        word = std::to_string(++place) + (o.Kind == OptionKind::OptionalPositional ? "::" : ":") +
               ZshText(o.ValueName) + ":" +
               (!Values(Table, o).empty() ? "(" + Joined(Values(Table, o)) + ")"
                                          : (o.CompletesFiles ? "_files" : " "));
      } else {
        const std::string repeat = o.Kind == OptionKind::Repeated ? "*" : "";
        const std::string help = "[" + ZshText(o.Help) + "]";
        const std::string value = o.Kind == OptionKind::Flag ? "" : ZshValue(Table, o);
        if (o.Short != 0)
          word = "'" + repeat + "(-" + o.Short + " " + o.Long + ")'{-" + o.Short + "," + o.Long +
                 "}'" + help + value;
        else
          word = repeat + o.Long + help + value;
      }
      // A word with a short form opened its own quote and only needs the closing one; any other is
      // wrapped whole. The backslash continues the _arguments call on the next line, and the fixed
      // -h line after the loop has none because it ends the call.
      out += "            " + (word.front() == '\'' ? word + "'" : "'" + word + "'") + " \\\n";
    }
    out +=
        "            '(-f --file)'{-f,--file}'[The data file]:FILE:_files' \\\n"
        "            '(-h --help)'{-h,--help}'[The help]'\n"
        "          ;;\n";
  }
  return out +
         "      esac\n"
         "      ;;\n"
         "  esac\n"
         "}\n"
         "_grades \"$@\"\n";
}

// Within single quotes fish gives meaning only to the quote and the backslash, so a backslash
// before each is enough and the quote need not be closed as in zsh.
std::string FishText(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

// Words for fish's -a, each with an empty description of its own: fish would otherwise show
// the option's help beside every value.
std::string FishWords(const std::vector<std::string>& words) {
  // The C++ literal writes a backslash and a t, not a tab. FishText doubles the backslash, so text
  // and json end up as 'text\\t json\\t'; fish undoes one level when it reads the quotes and makes
  // the tab when it expands the -a list.
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : " ") + w + "\\t";
  return out;
}

std::string Fish(std::span<const CommandRow> Table) {
  std::string out =
      "# fish completion for grades, made by `grades completion fish` from its command table.\n"
      "complete -c grades -f\n";
  for (const CommandRow& c : Table)
    out += "complete -c grades -n __fish_use_subcommand -a " + std::string(c.Name) + " -d " +
           FishText(c.Help) + "\n";
  // Long + 2 steps over the two dashes, as -l wants the bare name; a Long without them would lose
  // its first two letters.
  for (const CommonOption& o : Common)
    out += std::string("complete -c grades") +
           (o.Short != 0 ? std::string(" -s ") + o.Short : std::string()) + " -l " +
           std::string(o.Long + 2) + (o.TakesFile ? " -r -F" : "") + " -d " + FishText(o.Help) +
           "\n";
  for (const CommandRow& c : Table) {
    // Limits each line to a command line that already holds this command, so options of the same
    // name, such as --format, can offer different words for each command.
    const std::string when = " -n '__fish_seen_subcommand_from " + std::string(c.Name) + "'";
    for (const OptionRow& o : c.Options) {
      std::string line = "complete -c grades" + when;
      // Positionals have no -s or -l, only what they complete to. One with neither words nor
      // files, such as GPA, gets no line at all.
      if (IsPositional(o)) {
        if (!Values(Table, o).empty())
          line += " -x -a " + FishText(FishWords(Values(Table, o)));
        else if (o.CompletesFiles)
          line += " -F";
        else
          continue;
        out += line + " -d " + FishText(o.Help) + "\n";
        continue;
      }
      if (o.Short != 0) line += std::string(" -s ") + o.Short;
      line += " -l " + std::string(o.Long + 2);
      const std::vector<std::string> values = Values(Table, o);
      // The script's first line turns file names off, so -F has to bring them back where the value
      // is a file. -x demands a value and keeps files out: with words for --format, without them
      // for --credits. A flag gets none of these, as it takes no value.
      if (!values.empty())
        line +=
            std::string(o.CompletesFiles ? " -r -F" : " -x") + " -a " + FishText(FishWords(values));
      else if (o.CompletesFiles)
        line += " -r -F";
      else if (o.Kind != OptionKind::Flag)
        line += " -x";
      out += line + " -d " + FishText(o.Help) + "\n";
    }
  }
  return out;
}

}  // namespace

// The name must match exactly, in lower case. Any other gives an empty string, which a caller can
// tell from a script, since each generator starts with fixed text.
std::string CompletionScript(std::span<const CommandRow> Table, std::string_view Shell) {
  if (Shell == "bash") return Bash(Table);
  if (Shell == "zsh") return Zsh(Table);
  if (Shell == "fish") return Fish(Table);
  return "";
}
