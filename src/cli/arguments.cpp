/*
 * Turns argv into a ParsedLine in one pass from left to right, with the command table's rows
 * saying which options and positionals exist. The first positional picks the command, and what
 * follows is matched against that command's rows, so its own options must come after its name.
 * Values reach Line.Args through each row's Update, by way of Apply. An error does not stop the
 * pass: the first message is kept and reading goes on. Check runs last, for what can be judged
 * only when the whole line has been read.
 */
#include "cli/arguments.h"

#include <cstdlib>
#include <string_view>
#include <vector>

#include "codec/nearest_name.h"

namespace {

// Options every command takes, besides its own.
constexpr std::string_view FileOption = "--file";
constexpr std::string_view ConfigOption = "--config";
constexpr std::string_view HelpOption = "--help";
constexpr std::string_view VersionOption = "--version";

// Joins the choices for a message: three come out as "a, b or c", two as "a or b", one as itself.
std::string ChoiceList(const std::vector<std::string>& choices) {
  std::string out;
  for (size_t i = 0; i < choices.size(); ++i)
    out += (i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ") + choices[i];
  return out;
}

std::string CommandList(std::span<const CommandRow> Table) {
  std::string out;
  for (const CommandRow& c : Table) out += (out.empty() ? "" : ", ") + std::string(c.Name);
  return out;
}

std::string Suggestion(std::string_view typed, const std::vector<std::string>& known) {
  const std::string near = NearestName(typed, known);
  return near.empty() ? "" : "; did you mean " + near + "?";
}

struct Parser {
  std::span<const CommandRow> Table;
  ParsedLine Line;
  // Runs parallel to Line.Command->Options and is sized when Command finds the row, so Apply must
  // not run before that.
  std::vector<int> Given;     // per option row of the command: times given
  size_t NextPositional = 0;  // rows of the command's positionals taken so far
  bool OptionsEnded = false;

  // Keeps the first message, since later ones may only follow from it. The false it returns lets a
  // caller report and leave in one statement.
  bool Fail(std::string message) {
    if (Line.Error.empty()) Line.Error = std::move(message);
    return false;
  }

  // The names Suggestion may offer for an unknown option. Positional rows are left out because
  // their names are never typed.
  std::vector<std::string> OptionNames() const {
    std::vector<std::string> names = {std::string(FileOption), std::string(HelpOption),
                                      std::string(VersionOption)};
    if (Line.Command != nullptr)
      for (const OptionRow& o : Line.Command->Options)
        if (o.Kind != OptionKind::Positional && o.Kind != OptionKind::OptionalPositional)
          names.emplace_back(o.Long);
    return names;
  }

  // The one way a value gets from the line into Args. The row's choices are checked first, then
  // the row counts as given, then its Update reads the value and supplies the reason if it
  // refuses.
  bool Apply(size_t row, std::string_view typed, std::string_view value) {
    const OptionRow& o = Line.Command->Options[row];
    if (!o.Choices.empty()) {
      bool known = false;
      for (const std::string& c : o.Choices) known = known || c == value;
      if (!known)
        return Fail(std::string(typed) + " " + std::string(value) + ": " + Line.Command->Name +
                    " takes " + ChoiceList(o.Choices) + Suggestion(value, o.Choices));
    }
    ++Given[row];
    std::string reason;
    if (!o.Update(Line.Args, value, reason)) return Fail(reason);
    return true;
  }

  bool Command(std::string_view name) {
    for (const CommandRow& c : Table)
      if (name == c.Name) {
        // Points into the caller's table, not at a copy, so the table must outlive the ParsedLine.
        Line.Command = &c;
        Given.assign(c.Options.size(), 0);
        return true;
      }
    std::vector<std::string> names;
    for (const CommandRow& c : Table) names.emplace_back(c.Name);
    return Fail("'" + std::string(name) + "' is not a command" + Suggestion(name, names) +
                " The commands: " + CommandList(Table) + ".");
  }

  // A command whose optional positional stands before a required one (change's
  // [SEMESTER] SECTION:NUMBER) takes its words at the end, when their number is known.
  std::vector<std::string_view> Deferred;
  bool DefersPositionals() const {
    bool optional = false;
    for (const OptionRow& o : Line.Command->Options) {
      if (o.Kind == OptionKind::OptionalPositional) optional = true;
      if (o.Kind == OptionKind::Positional && optional) return true;
    }
    return false;
  }

  // The deferred words: the required positionals take theirs, the optional ones, from the
  // left, the words left over.
  void TakeDeferred() {
    const auto& options = Line.Command->Options;
    size_t required = 0;
    for (const OptionRow& o : options) required += o.Kind == OptionKind::Positional ? 1 : 0;
    // The comparison guards the unsigned subtraction, which would wrap when fewer words than
    // required positionals were typed. For change, one word gives spare 0 and goes to
    // SECTION:NUMBER; two give spare 1, so the first goes to SEMESTER.
    size_t spare = Deferred.size() > required ? Deferred.size() - required : 0;
    size_t next = 0;
    for (size_t r = 0; r < options.size() && next < Deferred.size(); ++r) {
      const OptionKind kind = options[r].Kind;
      if (kind == OptionKind::OptionalPositional && spare > 0) {
        --spare;
      } else if (kind != OptionKind::Positional) {
        // Passes over options and flags, and over an optional positional once no spare word is
        // left.
        continue;
      }
      Apply(r, options[r].ValueName, Deferred[next++]);
    }
    if (next < Deferred.size())
      Fail(std::string(Line.Command->Name) + " takes no further argument '" +
           std::string(Deferred[next]) + "'");
  }

  bool Positional(std::string_view arg) {
    if (Line.Command == nullptr) return Command(arg);
    if (DefersPositionals()) {
      Deferred.push_back(arg);
      return true;
    }
    const auto& options = Line.Command->Options;
    size_t seen = 0;
    for (size_t r = 0; r < options.size(); ++r) {
      if (options[r].Kind != OptionKind::Positional &&
          options[r].Kind != OptionKind::OptionalPositional)
        continue;
      // Counts only positional rows. With rows flag, positional, option, positional and
      // NextPositional 1, the second row is passed at seen 0 and the fourth takes the word.
      if (seen++ == NextPositional) {
        ++NextPositional;
        return Apply(r, options[r].ValueName, arg);
      }
    }
    return Fail(std::string(Line.Command->Name) + " takes no further argument '" +
                std::string(arg) + "'");
  }

  // One option as typed (Name without any "=VALUE"); Inline is the value after '=' or
  // after a short option's letter, when there is one. May take the next argument.
  bool Option(std::string_view typed, std::string_view name, const std::string_view* inlineValue,
              int& i, int argc, const char* const* argv) {
    auto value = [&](std::string_view what, std::string_view& out) {
      // Tested by pointer, not by content: "--file=" gives an empty value and does not reach for
      // the next argument.
      if (inlineValue != nullptr) {
        out = *inlineValue;
        return true;
      }
      if (i + 1 >= argc)
        return Fail(std::string(typed) + " needs a value (" + std::string(what) + ")");
      // Takes the next argument even when it begins with '-'. Since i is the loop's own index in
      // ParseArguments, the value is not read again as an argument.
      out = argv[++i];
      return true;
    };
    if (name == HelpOption || name == "-h") {
      if (inlineValue != nullptr) return Fail(std::string(typed) + " takes no value");
      Line.Help = true;
      return true;
    }
    if (name == VersionOption) {
      if (inlineValue != nullptr) return Fail(std::string(typed) + " takes no value");
      Line.Version = true;
      return true;
    }
    if (name == FileOption || name == "-f") {
      std::string_view v;
      if (!value("FILE", v)) return false;
      Line.File = std::string(v);
      return true;
    }
    if (Line.Command == nullptr && name == ConfigOption) {
      std::string_view v;
      if (!value("FILE", v)) return false;
      if (v.empty()) return Fail(std::string(typed) + " needs a file name");
      Line.Config = std::string(v);
      return true;
    }
    // The names tested above come first, so a row with the same long name or letter would not be
    // reached.
    if (Line.Command != nullptr) {
      const auto& options = Line.Command->Options;
      for (size_t r = 0; r < options.size(); ++r) {
        const OptionRow& o = options[r];
        const bool positional =
            o.Kind == OptionKind::Positional || o.Kind == OptionKind::OptionalPositional;
        const bool matches =
            !positional && (name == o.Long || (o.Short != 0 && name.size() == 2 && name[0] == '-' &&
                                               name[1] == o.Short));
        if (!matches) continue;
        if (o.Kind == OptionKind::Flag) {
          if (inlineValue != nullptr) return Fail(std::string(typed) + " takes no value");
          return Apply(r, typed, "");
        }
        std::string_view v;
        const std::string what = o.Choices.empty() ? o.ValueName : ChoiceList(o.Choices);
        if (!value(what, v)) return false;
        // Such a row may take two words, joined by a NUL that the view's length carries through to
        // Update. The second is taken only if the first was a separate argument and the second is
        // neither empty nor begins with '-'. The joined string ends with this block, so Update
        // must copy what it keeps.
        if (o.LeadingWord && inlineValue == nullptr && i + 1 < argc && argv[i + 1][0] != '\0' &&
            argv[i + 1][0] != '-') {
          const std::string both = std::string(v) + '\0' + argv[++i];
          return Apply(r, typed, both);
        }
        return Apply(r, typed, v);
      }
    }
    const std::string where =
        Line.Command == nullptr ? "grades has" : std::string(Line.Command->Name) + " has";
    return Fail(where + " no option " + std::string(typed) + Suggestion(name, OptionNames()));
  }

  void Check() {
    // After an earlier error the deferred words stay unread, as the kept message would not change.
    if (Line.Command == nullptr || !Line.Error.empty()) return;
    TakeDeferred();
    if (!Line.Error.empty()) return;
    const auto& options = Line.Command->Options;
    for (size_t r = 0; r < options.size(); ++r) {
      const OptionRow& o = options[r];
      if (Given[r] > 0) continue;
      if (o.Kind == OptionKind::Positional)
        Fail(std::string(Line.Command->Name) + " needs " + o.ValueName + ": " + o.Help);
      else if (o.Required)
        Fail(std::string(o.Long) + " " + o.ValueName + " is required");
    }
    // The command's own check runs only when no required row is missing, so it can rely on those
    // having been given.
    std::string reason;
    if (Line.Error.empty() && Line.Command->Check != nullptr &&
        !Line.Command->Check(Line.Args, reason))
      Fail(reason);
  }
};

}  // namespace

ParsedLine ParseArguments(std::span<const CommandRow> Table, int argc, const char* const* argv) {
  Parser p;
  p.Table = Table;
  // Set before the loop so that -f or --file replaces it.
  if (const char* env = std::getenv("GRADES_FILE"); env != nullptr) p.Line.File = env;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // A lone "-" is an ordinary word, such as import's name for standard input. The empty test
    // must stand before arg[0].
    if (p.OptionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
      p.Positional(arg);
    } else if (arg == "--") {
      p.OptionsEnded = true;
    } else if (arg.starts_with("--")) {
      // Splits at the first '=' only: "--grade=A1:101=B" gives the name "--grade" and the value
      // "A1:101=B".
      const size_t eq = arg.find('=');
      if (eq == std::string_view::npos) {
        p.Option(arg, arg, nullptr, i, argc, argv);
      } else {
        const std::string_view v = arg.substr(eq + 1);
        p.Option(arg.substr(0, eq), arg.substr(0, eq), &v, i, argc, argv);
      }
    } else if (arg.size() > 2) {  // -oFILE
      // All after the letter is its value, so short flags cannot be run together: "-hx" fails
      // because -h takes no value.
      const std::string_view v = arg.substr(2);
      p.Option(arg.substr(0, 2), arg.substr(0, 2), &v, i, argc, argv);
    } else {
      p.Option(arg, arg, nullptr, i, argc, argv);
    }
  }
  // Runs even when help was asked for; a missing argument then sets Error, but RunCommandLine
  // still shows the help of a named command.
  p.Check();
  return p.Line;
}
