// The command table against what is made from it and what is written about it: the
// parser takes every option of every row, the shell completions offer exactly the
// table's commands, options and values, and the manual's synopsis of each command is
// its usage line.
#include "commands/command_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_args.h"
#include "cli/command_rows.h"
#include "cli/completion.h"
#include "cli/help_text.h"
#include "cli/rules_config.h"
#include "domain/class_query.h"
#include "platform/posix_calls.h"
#include "support/command_run.h"
#include "support/fixture.h"

namespace {

bool IsPositional(const OptionRow& o) {
  return o.Kind == OptionKind::Positional || o.Kind == OptionKind::OptionalPositional;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// What bash's completion function offers for the words typed so far (the last one being
// completed), or "" without a bash to ask.
std::string BashOffers(const std::string& script, const std::vector<std::string>& words) {
  TempDir dir;
  WriteFile("grades.bash", script);
  std::string array, cmd;
  for (const std::string& w : words) array += " '" + w + "'";
  cmd = "bash -c 'source ./grades.bash; COMP_WORDS=(grades" +
        std::regex_replace(array, std::regex("'"), "'\\''") +
        "); COMP_CWORD=" + std::to_string(words.size()) +
        "; _grades; echo \"${COMPREPLY[*]}\"' 2>&1";
  std::FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return "";
  std::string out;
  char buf[512];
  while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  pclose(p);
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// A shell's output for a command line run in a fresh directory holding the script, and
// whether it ended with 0; Ran is false without that shell.
struct ShellRun {
  bool Ran;
  bool Ok;
  std::string Out;
};
ShellRun InShell(const std::string& shell, const std::string& script, const std::string& file,
                 const std::string& command) {
  if (std::system(("command -v " + shell + " >/dev/null 2>&1").c_str()) != 0)
    return {false, false, ""};
  TempDir dir;
  WriteFile(file, script);
  std::FILE* p = popen((shell + " -c '" + command + "' 2>&1").c_str(), "r");
  if (p == nullptr) return {false, false, ""};
  std::string out;
  char buf[512];
  while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  return {true, pclose(p) == 0, out};
}

std::set<std::string> Words(const std::string& text) {
  std::set<std::string> out;
  std::istringstream in(text);
  for (std::string w; in >> w;) out.insert(w);
  return out;
}

TEST(CommandTable, EveryRowIsParsedAsItsHelpSays) {
  for (const CommandRow& c : CommandTable()) {
    SCOPED_TRACE(c.Name);
    ASSERT_NE(c.Run, nullptr);
    ASSERT_NE(c.Uses, nullptr);
    const CliRun help = Cli({"help", c.Name});
    EXPECT_EQ(help.Status, 0) << help.Err;
    EXPECT_EQ(help.Out, CommandHelp(c));
    EXPECT_EQ(Cli({c.Name, "--help"}).Out, help.Out);
    for (const std::string& line : {help.Out})
      for (size_t at = 0, end; at < line.size(); at = end + 1) {
        end = line.find('\n', at);
        EXPECT_LE(end - at, 80u) << line.substr(at, end - at);
      }
    for (const OptionRow& o : c.Options) {
      ASSERT_NE(o.Update, nullptr) << o.Long;
      if (!IsPositional(o)) {
        EXPECT_NE(help.Out.find(o.Long), std::string::npos) << o.Long;
        // A mistyped option is refused with the right one suggested.
        std::string typo = o.Long;
        std::swap(typo[2], typo[3]);
        const CliRun wrong = Cli({c.Name, typo});
        EXPECT_EQ(wrong.Status, 2);
        EXPECT_NE(wrong.Err.find("no option " + typo + "; did you mean " + o.Long + "?"),
                  std::string::npos)
            << wrong.Err;
      }
      for (const std::string& choice : o.Choices)
        EXPECT_NE(help.Out.find(choice), std::string::npos) << choice;
    }
  }
}

// The zsh script parses in zsh, and fish offers a value's choices: each skipped, saying so,
// where its shell is not installed.
bool SameQuery(const ClassQuery& a, const ClassQuery& b) {
  auto sameNumbers = [](const NumberRange& x, const NumberRange& y) {
    return Float48Equal(x.Low, y.Low) && Float48Equal(x.High, y.High);
  };
  auto sameClass = [](const ListedClass& x, const ListedClass& y) {
    return x.Section == y.Section && Float48Equal(x.Number, y.Number);
  };
  return a.Semesters == b.Semesters && a.From == b.From && a.To == b.To &&
         a.Sections == b.Sections && a.MinGrade == b.MinGrade && a.PassAllowed == b.PassAllowed &&
         std::equal(a.Courses.begin(), a.Courses.end(), b.Courses.begin(), b.Courses.end(),
                    sameClass) &&
         std::equal(a.Numbers.begin(), a.Numbers.end(), b.Numbers.begin(), b.Numbers.end(),
                    sameNumbers);
}

// export takes the rules' filters and nothing else of the rules: each of its filter
// options, given alone and settled as export settles it, must reach the query, or report,
// check and export would pick every class in spite of it.
TEST(CommandTable, EveryFilterOptionReachesTheQuery) {
  KeepUserConfigAway();
  SetSystemCalls(PosixSystemCalls());
  const std::set<std::string> notFilters = {"--format", "--excel", "--output", "--config"};
  const ClassQuery none = QueryOfRules(Rules{});
  const auto table = CommandTable();
  const auto exportRow = std::find_if(table.begin(), table.end(), [](const CommandRow& c) {
    return std::string(c.Name) == "export";
  });
  ASSERT_NE(exportRow, table.end());
  size_t filters = 0;
  for (const OptionRow& o : exportRow->Options) {
    if (notFilters.count(o.Long) != 0 || IsPositional(o)) continue;
    ++filters;
    // A value every filter takes: a semester that reads as a term and a year is also a
    // section's text.
    const std::string value = o.Kind == OptionKind::Flag ? ""
                              : o.Choices.empty()        ? "F21"
                                                         : o.Choices.back();
    CommandArgs args;
    std::string why;
    ASSERT_TRUE(o.Update(args, value, why)) << o.Long << " " << value << ": " << why;
    Rules rule;
    ASSERT_TRUE(ResolveRules(args.RulesTyped, true, rule, why)) << o.Long << ": " << why;
    EXPECT_FALSE(SameQuery(QueryOfRules(rule), none)) << o.Long << " does not reach the query";
  }
  EXPECT_GE(filters, 4u);  // --semester, --from, --to, --section at least
}

TEST(CommandTable, ZshParsesItsScript) {
  const ShellRun z =
      InShell("zsh", CompletionScript(CommandTable(), "zsh"), "_grades", "zsh -n _grades");
  if (!z.Ran) GTEST_SKIP() << "zsh is not installed: its completion script is not tried";
  EXPECT_TRUE(z.Ok) << z.Out;
}

TEST(CommandTable, FishOffersAValuesChoices) {
  const ShellRun f = InShell("fish", CompletionScript(CommandTable(), "fish"), "grades.fish",
                             "source grades.fish; complete -C \"grades export --format \"");
  if (!f.Ran) GTEST_SKIP() << "fish is not installed: its completion script is not tried";
  EXPECT_TRUE(f.Ok) << f.Out;
  std::set<std::string> offered;
  std::istringstream lines(f.Out);
  for (std::string line; std::getline(lines, line);)
    offered.insert(line.substr(0, line.find('\t')));
  EXPECT_EQ(offered, (std::set<std::string>{"csv", "json"})) << f.Out;
  // Each value alone: not the option's help repeated beside it.
  EXPECT_EQ(f.Out.find('\t'), std::string::npos) << f.Out;
}

TEST(CommandTable, CompletionsOfferExactlyTheTable) {
  const std::string bash = CompletionScript(CommandTable(), "bash");
  const std::string zsh = CompletionScript(CommandTable(), "zsh");
  const std::string fish = CompletionScript(CommandTable(), "fish");
  EXPECT_EQ(Cli({"completion", "bash"}).Out, bash);
  EXPECT_EQ(Cli({"completion", "fish"}).Out, fish);
  EXPECT_EQ(Cli({"completion", "tcsh"}).Status, 2);
  if (BashOffers(bash, {""}).empty())
    GTEST_SKIP() << "bash is not installed: its completions are not tried";
  std::set<std::string> commands;
  for (const CommandRow& c : CommandTable()) commands.insert(c.Name);
  std::set<std::string> top = commands;
  top.insert({"-f", "--file", "-h", "--help", "--version", "--config"});
  EXPECT_EQ(Words(BashOffers(bash, {""})), top);
  EXPECT_EQ(Words(BashOffers(bash, {"-f", "x", "rep"})), std::set<std::string>{"report"});
  for (const CommandRow& c : CommandTable()) {
    SCOPED_TRACE(c.Name);
    std::set<std::string> options = {"-f", "--file", "-h", "--help"};
    std::set<std::string> positionalValues;
    for (const OptionRow& o : c.Options) {
      if (IsPositional(o)) {
        positionalValues.insert(o.Choices.begin(), o.Choices.end());
        if (o.CompletesCommands) positionalValues.insert(commands.begin(), commands.end());
        positionalValues.insert(o.Offers.begin(), o.Offers.end());
        continue;
      }
      options.insert(o.Long);
      if (o.Short != 0) options.insert(std::string("-") + o.Short);
      // Each value: its choices, and nothing at all for a free value.
      if (o.Kind != OptionKind::Flag && !o.CompletesFiles) {
        EXPECT_EQ(Words(BashOffers(bash, {c.Name, o.Long, ""})),
                  std::set<std::string>(o.Choices.begin(), o.Choices.end()))
            << o.Long;
      }
      // Words offered beside a file's name (the scales' names): each of them.
      if (o.CompletesFiles && !o.Offers.empty()) {
        const std::set<std::string> values = Words(BashOffers(bash, {c.Name, o.Long, ""}));
        for (const std::string& w : o.Offers) EXPECT_EQ(values.count(w), 1u) << o.Long << " " << w;
      }
      const std::string fishLine = "__fish_seen_subcommand_from " + std::string(c.Name) + "' " +
                                   (o.Short != 0 ? std::string("-s ") + o.Short + " " : "") +
                                   "-l " + std::string(o.Long + 2);
      EXPECT_NE(fish.find(fishLine), std::string::npos) << o.Long;
      EXPECT_TRUE(zsh.find(std::string(o.Long) + "[") != std::string::npos ||
                  zsh.find(std::string(o.Long) + "}'[") != std::string::npos)
          << o.Long;
    }
    std::set<std::string> offered = options;
    offered.insert(positionalValues.begin(), positionalValues.end());
    std::set<std::string> got = Words(BashOffers(bash, {c.Name, ""}));
    for (auto it = got.begin(); it != got.end();)  // files offered for a file argument
      it = (offered.count(*it) == 0 && (*it)[0] != '-' && !commands.count(*it)) ? got.erase(it)
                                                                                : std::next(it);
    EXPECT_EQ(got, offered);
  }
}

// The manual's COMMANDS section names each command with its usage line, in roff.
TEST(CommandTable, TheManualsSynopsisIsTheUsageLine) {
  const std::string manual = Slurp(std::string(GRADES_SOURCE_DIR) + "/grades.1");
  ASSERT_FALSE(manual.empty());
  // The commands come first in the section, its subsections (.SS) after them.
  const size_t from = manual.find(".SH COMMANDS");
  const size_t to = std::min(manual.find(".SH", from + 1), manual.find(".SS", from));
  ASSERT_NE(from, std::string::npos);
  std::set<std::string> described;
  std::istringstream in(manual.substr(from, to - from));
  // A command's synopsis is the tag of a .TP paragraph.
  std::string before;
  for (std::string line; std::getline(in, line); before = line) {
    if (before != ".TP" || line.rfind(".B ", 0) != 0) continue;
    std::string plain = std::regex_replace(line.substr(3), std::regex(R"(\\f[RBIP])"), "");
    plain = std::regex_replace(plain, std::regex(R"(\\-)"), "-");
    const std::string name = plain.substr(0, plain.find(' '));
    for (const CommandRow& c : CommandTable())
      if (name == c.Name) {
        EXPECT_EQ(plain, std::string(c.Name) + " " + OptionsSynopsis(c));
        described.insert(name);
      }
  }
  for (const CommandRow& c : CommandTable())
    EXPECT_EQ(described.count(c.Name), 1u) << c.Name << " is not in the manual's COMMANDS";
}

}  // namespace
