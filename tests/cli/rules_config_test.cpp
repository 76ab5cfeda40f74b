// The configuration file and scale files: what a good file sets, and a table of faults
// each refused with its line and column.
#include "cli/rules_config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/escaped_text.h"
#include "cli/toml_depth.h"
#include "platform/posix_calls.h"
#include "support/fixture.h"

namespace {

class RulesConfigTest : public ::testing::Test {
 protected:
  TempDir dir;
  ConfigRules config;
  std::string error;
  void SetUp() override { SetSystemCalls(PosixSystemCalls()); }
  bool Read(const std::string& text) {
    WriteFile("config.toml", text);
    return ReadConfig({"config.toml", true}, config, error);
  }
};

std::string Bytes(const Float48& v) {
  return std::string(reinterpret_cast<const char*>(v.Bytes), 6);
}

TEST_F(RulesConfigTest, AGoodFileSetsEveryRule) {
  ASSERT_TRUE(
      Read("# my school\n"
           "scale = \"standard\"\n"
           "repeats = \"latest\"\n"
           "order = \"time\"\n"
           "need = 120\n"
           "sections = [\"cs\", \" MATH \"]\n"
           "terms = [\"FALL\", \"winter\", \"Spring\", \"SUMMER\"]\n"))
      << error;
  const Rules& r = config.Rule;
  EXPECT_EQ(r.Scale.Name, "standard");
  EXPECT_EQ(r.Repeats, RepeatRule::Latest);
  EXPECT_EQ(r.Order, OrderRule::Time);
  EXPECT_EQ(r.Need, 120);
  EXPECT_EQ(r.Sections, (std::vector<std::string>{"CS", "MATH"}));
  EXPECT_EQ(r.Terms.Place[static_cast<int>(Term::Fall)], 0);
  EXPECT_EQ(r.Terms.Place[static_cast<int>(Term::Summer)], 3);
  EXPECT_FALSE(config.CustomScale);
  EXPECT_EQ(RulesText(r),
            "scale standard, repeats latest, order time, terms FALL WINTER SPRING SUMMER, "
            "sections CS MATH");
}

TEST_F(RulesConfigTest, AScaleOfItsOwn) {
  // Points go onto the Float48 grid as the R field reads their decimal: 4.33 as
  // PointsFromText("4.33"). The grades are kept from the most points down.
  ASSERT_TRUE(
      Read("[scale]\n"
           "name = \"mine\"\n"
           "points = { \"A+\" = 4.33, A = 4, A- = 3.67, \"F\" = 0.0, S = 1 }\n"
           "neutral = [\"W\", \"X\"]\n"))
      << error;
  ASSERT_TRUE(config.CustomScale);
  const GradingScale& s = config.Rule.Scale;
  EXPECT_EQ(s.Name, "mine");
  ASSERT_EQ(s.Graded.size(), 5u);
  const char* order[] = {"A+", "A", "A-", "S", "F"};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(s.Graded[i].Grade, order[i]);
  Float48 want{};
  ASSERT_TRUE(PointsFromText("4.33", want));
  EXPECT_EQ(Bytes(s.Graded[0].Points), Bytes(want));
  ASSERT_TRUE(PointsFromText("3.67", want));
  EXPECT_EQ(Bytes(s.Graded[2].Points), Bytes(want));
  // S is graded here, so the default pass grades keep only P and CR.
  EXPECT_EQ(s.Pass, (std::vector<std::string>{"P", "CR"}));
  EXPECT_EQ(s.Neutral, (std::vector<std::string>{"W", "X"}));
  EXPECT_EQ(RulesText(config.Rule), "scale mine");

  // --scale names it, a built-in scale, or a scale file.
  GradingScale named;
  ASSERT_TRUE(ScaleNamed("mine", config, named, error)) << error;
  EXPECT_EQ(named.Graded.size(), 5u);
  WriteFile("tenths.toml", "name = \"tenths\"\npoints = { A = 4, B = 3.1 }\npass = []\n");
  ASSERT_TRUE(ScaleNamed("tenths.toml", config, named, error)) << error;
  EXPECT_EQ(named.Name, "tenths");
  EXPECT_TRUE(named.Pass.empty());
  ASSERT_TRUE(ScaleNamed("plus", config, named, error));
  EXPECT_EQ(named.Graded[0].Grade, "A+");
  EXPECT_FALSE(ScaleNamed("nothing", config, named, error));
  EXPECT_EQ(error,
            "--scale nothing: no scale of that name (screen, standard, plus, thirds, mine) and no "
            "such file");

  // Points too small for the data file's real (1e-39 and below) read as the R field would
  // read their decimal, however many places it has.
  ASSERT_TRUE(Read("[scale]\npoints = { A = 4, B = 1e-39, C = 5e-324 }\n")) << error;
  ASSERT_EQ(config.Rule.Scale.Graded.size(), 3u);
  for (size_t i = 1; i < 3; ++i) {
    ASSERT_TRUE(PointsFromText(
        i == 1 ? "0." + std::string(38, '0') + "1" : "0." + std::string(323, '0') + "5", want));
    EXPECT_EQ(Bytes(config.Rule.Scale.Graded[i].Points), Bytes(want)) << i;
  }
}

TEST_F(RulesConfigTest, AScaleFileBesideTheConfiguration) {
  mkdir("etc", 0755);
  WriteFile("etc/school.toml", "points = { A = 4, F = 0 }\n");
  WriteFile("etc/config.toml", "scale = \"school.toml\"\n");
  ASSERT_TRUE(ReadConfig({"etc/config.toml", true}, config, error)) << error;
  EXPECT_EQ(config.Rule.Scale.Graded.size(), 2u);
  EXPECT_EQ(config.Rule.Scale.Name, "custom");
  // A fault inside it is told with its own file, line and column.
  WriteFile("etc/school.toml", "\npoints = { A = 40 }\n");
  EXPECT_FALSE(ReadConfig({"etc/config.toml", true}, config, error));
  EXPECT_EQ(error,
            "etc/config.toml:1:9: scale 'school.toml' is no built-in scale (screen, standard, "
            "plus, thirds) and no scale file: etc/school.toml:2:16: the points of A must lie "
            "from 0 to 10");
}

TEST_F(RulesConfigTest, FaultsAreToldWithLineAndColumn) {
  struct Case {
    std::string Text;
    const char* Where;  // "LINE:COLUMN"
    const char* What;   // part of the message
  };
  const Case cases[] = {
      {"scael = \"standard\"\n", "1:1", "unknown key 'scael'"},
      {"\n\nrepeats = 3\n", "3:11", "repeats must be a string, not a whole number"},
      {"repeats = \"newest\"\n", "1:11", "is not all, latest or highest"},
      {"order = \"random\"\n", "1:9", "is not auto, time or list"},
      {"need = 0\n", "1:8", "need must be a whole number of credits from 1 to 100000"},
      {"need = 12.5\n", "1:8", "need must be a whole number"},
      {"sections = \"CS\"\n", "1:12", "sections must be a list of strings, not a string"},
      {"sections = [\"CS\", \"COMPSCI\"]\n", "1:19", "must be 1 to 4 characters"},
      {"sections = [\"CS\", 7]\n", "1:19", "this is a whole number"},
      {"terms = [\"FALL\", \"WINTER\", \"SPRING\"]\n", "1:9", "each once"},
      {"terms = [\"FALL\", \"FALL\", \"SPRING\", \"SUMMER\"]\n", "1:9", "each once"},
      {"terms = [\"FALL\", \"WINTER\", \"SPRING\", \"SUMMR\"]\n", "1:38", "'SUMMR' is not a term"},
      {"scale = \"nosuch\"\n", "1:9", "no built-in scale"},
      {"scale = 4\n", "1:9", "scale must be a string"},
      {"[scale]\npoints = { ABC = 4 }\n", "2:12", "longer than 2 characters"},
      {"[scale]\npoints = { \"\" = 4 }\n", "2:12", "cannot be empty"},
      {"[scale]\npoints = { \"\xE2\x82\xAC\" = 4 }\n", "2:12", "cannot hold"},
      {"[scale]\npoints = { A = 11 }\n", "2:16", "the points of A must lie from 0 to 10"},
      {"[scale]\npoints = { A = -0.5 }\n", "2:16", "from 0 to 10"},
      {"[scale]\npoints = { A = nan }\n", "2:16", "from 0 to 10"},
      {"[scale]\npoints = { A = \"4\" }\n", "2:16", "must be a number, not a string"},
      {"[scale]\npoints = {}\n", "2:10", "at least one graded grade"},
      {"[scale]\nname = \"x\"\n", "1:1", "a scale needs points"},
      {"[scale]\npoints = { A = 4 }\npass = [\"P\", \"A\"]\n", "3:14",
       "'A' is already one of the graded grades"},
      {"[scale]\npoints = { A = 4 }\npass = [\"P\"]\nneutral = [\"P\"]\n", "4:12",
       "already one of the pass grades"},
      {"[scale]\npoints = { A = 4 }\ncolour = \"red\"\n", "3:1", "unknown key 'colour' in a scale"},
      {"[scale]\nname = \"standard\"\npoints = { A = 4 }\n", "2:8", "a built-in scale's name"},
      {"[scale]\nname = \"\"\npoints = { A = 4 }\n", "2:8", "the name must be 1 to 24"},
      {"repeats = latest\n", "1:11", ""},  // not TOML: the parser's own words
      {"need = 10\nneed = 20\n", "2:8", "cannot redefine"},
      {"student = \"Ada\"\n", "1:11", "student must be a table"},
      {"[student]\nnmae = \"Ada\"\n", "2:1", "unknown key 'nmae' in [student]"},
      {"[student]\nname = 7\n", "2:8", "name must be a string, not a whole number"},
      {"[student]\nschool = \"" + std::string(121, 'x') + "\"\n", "2:10", "at most 120 characters"},
  };
  // Keys and headers deep enough to end the parser on its own stack are refused before it
  // reads them; strings and comments are not counted.
  std::string dotted = "a", header = "# [a.a.a]\nx = \"a.a.a.a\"\n\n [a", lists = "x = ";
  for (int i = 0; i < 200000; ++i) dotted += ".a";
  for (int i = 0; i < 40; ++i) header += ".'a.b'";
  for (int i = 0; i < 40; ++i) lists += "[";
  std::string tables, parts = "b";
  for (int i = 0; i < 10; ++i) tables += "{ z = ";
  for (int i = 0; i < 21; ++i) parts += ".b";
  const std::string deep[][2] = {
      {dotted + " = 1\n", "1:1"},
      {header + "]\n", "4:3"},
      // Eleven inline tables around a key of 22 parts: 33 deep.
      {"[[x]]\ny = " + tables + "{ " + parts + " = 1 }" + std::string(10, '}') + "\n", "2:67"},
      {lists, "1:37"},
  };
  for (const auto& [text, where] : deep) {
    EXPECT_FALSE(Read(text)) << text.substr(0, 80);
    EXPECT_EQ(error.substr(0, error.find(": ") + 2), "config.toml:" + where + ": ") << error;
    EXPECT_NE(error.find("nest more than 32 deep"), std::string::npos) << error;
  }
  // A long value is shown cut, not whole.
  EXPECT_FALSE(Read("repeats = \"" + std::string(1 << 20, 'x').substr(0, (1 << 20) - 20) + "\"\n"));
  EXPECT_EQ(error, "config.toml:1:11: repeats '" + std::string(MessageValueChars, 'x') +
                       "\xE2\x80\xA6' is not all, latest or highest");
  // As deep as a file may go, and whatever strings and comments hold.
  std::string fits = "a";
  for (int i = 1; i < 32; ++i) fits += ".a";
  EXPECT_EQ(TooDeepAt(fits + " = 1 # " + dotted + "\nb = '''\n" + dotted + "'''\n").Line, 0u);
  EXPECT_EQ(TooDeepAt("\n" + fits + ".a = 1\n").Line, 2u);
  for (const Case& k : cases) {
    EXPECT_FALSE(Read(k.Text)) << k.Text;
    const std::string prefix = std::string("config.toml:") + k.Where + ": ";
    EXPECT_EQ(error.rfind(prefix, 0), 0u) << k.Text << " gave " << error;
    EXPECT_NE(error.find(k.What), std::string::npos) << k.Text << " gave " << error;
  }
}

TEST_F(RulesConfigTest, OptionsWinOverTheFile) {
  WriteFile("config.toml",
            "repeats = \"highest\"\norder = \"list\"\nsections = [\"CS\"]\nneed = 120\n"
            "[scale]\nname = \"mine\"\npoints = { A = 4, F = 0 }\n");
  RuleOptions o;
  o.Config = "config.toml";
  Rules r;
  ASSERT_TRUE(ResolveRules(o, false, r, error)) << error;
  EXPECT_EQ(RulesText(r), "scale mine, repeats highest, order list, sections CS");
  o.Repeats = RepeatRule::All;
  o.Order = OrderRule::Time;
  o.Sections = {"MATH", "EE"};
  o.Scale = "mine";
  o.Need = 30;
  o.From = "F21";
  ASSERT_TRUE(ResolveRules(o, false, r, error)) << error;
  EXPECT_EQ(RulesText(r), "scale mine, order time, from F21, sections MATH EE");
  EXPECT_EQ(r.Need, 30);
  o.Scale = "thirds";
  ASSERT_TRUE(ResolveRules(o, false, r, error)) << error;
  EXPECT_EQ(r.Scale.Name, "thirds");
  // A time filter needs time order: the file's list order is named with its place.
  o.Order.reset();
  EXPECT_FALSE(ResolveRules(o, false, r, error));
  EXPECT_EQ(error,
            "--from makes no sense with order = \"list\" in config.toml: it picks semesters in "
            "time order");
  o.Order = OrderRule::List;
  o.From.clear();
  o.To = "W22";
  EXPECT_FALSE(ResolveRules(o, false, r, error));
  EXPECT_EQ(error, "--to makes no sense with --order list: it picks semesters in time order");
  // From after to: nothing lies between them. The file's term order decides it.
  RuleOptions span;
  span.Config = "config.toml";
  span.From = "SPRING 22";
  span.To = "FALL 21";
  WriteFile("config.toml", "order = \"time\"\n");
  EXPECT_FALSE(ResolveRules(span, false, r, error));
  EXPECT_EQ(error, "--from SPRING 22 comes after --to FALL 21, so no semester lies between them");
  span.From = "SPRING 21";
  span.To = "W21";
  EXPECT_FALSE(ResolveRules(span, true, r, error));
  WriteFile("config.toml", "terms = [\"SPRING\", \"FALL\", \"WINTER\", \"SUMMER\"]\n");
  EXPECT_TRUE(ResolveRules(span, true, r, error)) << error;
  // export takes the filters typed and the file's term order, nothing else of it.
  WriteFile("config.toml",
            "terms = [\"FALL\", \"WINTER\", \"SPRING\", \"SUMMER\"]\n"
            "repeats = \"latest\"\nsections = [\"CS\"]\n");
  RuleOptions filters;
  filters.Config = "config.toml";
  ASSERT_TRUE(ResolveRules(filters, true, r, error));
  EXPECT_EQ(RulesText(r), "");  // no filter given: the file is not read
  filters.To = "W22";
  ASSERT_TRUE(ResolveRules(filters, true, r, error));
  EXPECT_EQ(RulesText(r), "terms FALL WINTER SPRING SUMMER, to W22");
  // The values as typed.
  std::string text, reason;
  EXPECT_FALSE(ParseSemesterOption("--from", "LATER", true, text, reason));
  EXPECT_EQ(reason.rfind("--from 'LATER' is not a term and a year", 0), 0u) << reason;
  EXPECT_TRUE(ParseSemesterOption("--semester", "THIRD TERM", false, text, reason));
  int64_t need = 0;
  for (const char* bad : {"0", "-3", "12.5", "100001", "", "12x"})
    EXPECT_FALSE(ParseNeedOption("--need", bad, need, reason)) << bad;
  EXPECT_TRUE(ParseNeedOption("--need", "120", need, reason));
  EXPECT_EQ(need, 120);
}

// The sample file of `grades help rules` reads as it says.
TEST_F(RulesConfigTest, TheHelpsSampleIsAGoodFile) {
  const std::string help = RulesHelpText();
  const size_t start = help.find("  # ~/.config/grades/config.toml");
  ASSERT_NE(start, std::string::npos);
  std::string sample;
  for (size_t at = start; at < help.size();) {
    const size_t end = help.find('\n', at);
    const std::string line = help.substr(at, end - at);
    sample += (line.size() < 2 ? "" : line.substr(2)) + "\n";  // without the indent
    at = end + 1;
  }
  ASSERT_TRUE(Read(sample)) << error << "\n" << sample;
  EXPECT_EQ(RulesText(config.Rule),
            "scale state, repeats latest, order time, attempted W, sections CS MATH");
  EXPECT_EQ(config.Rule.Need, 120);
  // Its term order puts calendar-year labels in time order, academic-year ones too.
  std::vector<int32_t> keys;
  for (const char* label : {"FALL 2022", "2022-23 SPRING", "SPRING 2023", "SUMMER 2023",
                            "FALL 2023", "2023-24 WINTER"}) {
    SemesterTime t{};
    ASSERT_TRUE(ReadSemester(label, t)) << label;
    keys.push_back(TimeKey(t, config.Rule.Terms));
  }
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  EXPECT_EQ(keys[1], keys[2]) << "2022-23 SPRING is SPRING 2023";
  EXPECT_LT(keys[2], keys[4]) << "SPRING 2023 before FALL 2023";
  EXPECT_EQ(config.Rule.Scale.Graded.size(), 7u);
  EXPECT_EQ(config.Student.Name, "Ada Lovelace");
  EXPECT_EQ(config.Student.Programme, "BSc Mathematics");
  // Every line of the help fits 80 columns.
  for (size_t at = 0, end; (end = help.find('\n', at)) != std::string::npos; at = end + 1)
    EXPECT_LE(end - at, 80u) << help.substr(at, end - at);
}

TEST_F(RulesConfigTest, WhereTheFileIs) {
  const char* oldHome = std::getenv("HOME");
  const std::string home = oldHome == nullptr ? "" : oldHome;
  unsetenv("GRADES_CONFIG");
  setenv("HOME", dir.Path().c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  ConfigPlace p = FindConfig("");
  EXPECT_EQ(p.Path, dir.Path() + "/.config/grades/config.toml");
  EXPECT_FALSE(p.Named);
  // None there: the default rules.
  EXPECT_TRUE(ReadConfig(p, config, error)) << error;
  EXPECT_EQ(config.Path, "");
  setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: not used
  EXPECT_EQ(FindConfig("").Path, dir.Path() + "/.config/grades/config.toml");
  setenv("XDG_CONFIG_HOME", "/etc/xdg", 1);
  EXPECT_EQ(FindConfig("").Path, "/etc/xdg/grades/config.toml");
  setenv("GRADES_CONFIG", "env.toml", 1);
  p = FindConfig("");
  EXPECT_EQ(p.Path, "env.toml");
  EXPECT_TRUE(p.Named);
  EXPECT_EQ(FindConfig("opt.toml").Path, "opt.toml");
  // A file named must be there; a directory is no file.
  EXPECT_FALSE(ReadConfig(p, config, error));
  EXPECT_EQ(error, "env.toml: no such file");
  mkdir("adir", 0755);
  EXPECT_FALSE(ReadConfig({"adir", true}, config, error));
  EXPECT_EQ(error, "adir: is a directory");
  // Nothing but a regular file is read, and a FIFO is refused without waiting for a writer:
  // named, at the usual place, or as a scale file.
  ASSERT_EQ(mkfifo("fifo", 0600), 0);
  unsetenv("GRADES_CONFIG");
  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", dir.Path().c_str(), 1);
  mkdir(".config", 0755);
  mkdir(".config/grades", 0755);
  ASSERT_EQ(mkfifo(".config/grades/config.toml", 0600), 0);
  EXPECT_FALSE(ReadConfig({"fifo", true}, config, error));
  EXPECT_EQ(error, "fifo: is not a regular file");
  EXPECT_FALSE(ReadConfig(FindConfig(""), config, error));
  EXPECT_EQ(error, dir.Path() + "/.config/grades/config.toml: is not a regular file");
  EXPECT_FALSE(ReadConfig({"/dev/null", true}, config, error));
  EXPECT_EQ(error, "/dev/null: is not a regular file");
  GradingScale scale;
  EXPECT_FALSE(ReadScaleFile("fifo", scale, error));
  EXPECT_EQ(error, "fifo: is not a regular file");
  EXPECT_FALSE(Read("scale = \"fifo\"\n"));
  EXPECT_NE(error.find("no scale file: fifo: is not a regular file"), std::string::npos) << error;
  unsetenv("GRADES_CONFIG");
  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", home.c_str(), 1);
}

}  // namespace
