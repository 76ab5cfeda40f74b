// The configuration is read with toml++ (header-only, in this one file: the parser's
// header is heavy) and checked key by key against the options' own words and limits.
#define TOML_HEADER_ONLY 1
#include "cli/rules_config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <toml++/toml.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "base/escaped_text.h"
#include "base/system_calls.h"
#include "cli/toml_depth.h"
#include "codec/text_form.h"
#include "interchange/course_key.h"

namespace {

// The limit is 1,048,576 bytes. ReadWhole refuses a file once more than that has been gathered, so
// a file of exactly this size still passes. Its message spells the limit out as 1 MiB and has to
// change along with it.
constexpr size_t MaxConfigBytes = 1 << 20;

std::string Pos(const std::string& file, const toml::source_region& where) {
  return file + ":" + IntText(static_cast<int64_t>(where.begin.line)) + ":" +
         IntText(static_cast<int64_t>(where.begin.column)) + ": ";
}

// One fault, at a node or key of File.
struct Faults {
  // Both members are references, so the path and the error string must outlive the Faults.
  // ReadScaleFile and ReadConfig each build one around their own arguments.
  const std::string& File;
  std::string& Error;
  // The result is always false, so a reader can report and give up in one statement, return
  // f.At(...). Error is overwritten, not added to: reading stops at the first fault.
  bool At(const toml::source_region& where, const std::string& what) {
    Error = Pos(File, where) + what;
    return false;
  }
};

// Through the table of file calls, opened without waiting: a FIFO or a device named as the
// configuration is refused rather than read forever.
bool ReadWhole(const std::string& path, std::string& text, std::string& error, bool& absent) {
  // Set for a missing file alone (ENOENT). ReadConfig relies on this to forgive a default place
  // with no file, while a file that is there but cannot be opened still fails.
  absent = false;
  // O_NOCTTY keeps a terminal named as the configuration from becoming the process's controlling
  // terminal, and O_CLOEXEC keeps the descriptor out of programs started later.
  const int fd = Sys().Open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0);
  if (fd < 0) {
    absent = errno == ENOENT;
    error = path + ": " + (absent ? std::string("no such file") : std::strerror(errno));
    return false;
  }
  // Zeroed so that a mode of 0 can stand for a failed Fstat: the message below then gives the
  // errno text instead of naming a kind of file.
  struct stat st {};
  if (Sys().Fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // Taken before Close, which may change errno.
    const int err = ErrnoOr(EIO);
    Sys().Close(fd);
    error = path + ": " +
            (S_ISDIR(st.st_mode) ? std::string("is a directory")
             : st.st_mode != 0   ? std::string("is not a regular file")
                                 : std::strerror(err));
    return false;
  }
  text.clear();
  char buf[65536];
  // The file's size is not asked for. Reading goes on until a read returns 0, and the limit is
  // tested after each block, so a file that grows meanwhile is refused too. At most one block of
  // 65,536 bytes beyond the limit is held by then.
  for (;;) {
    const ssize_t got = Sys().Read(fd, buf, sizeof buf);
    if (got == 0) break;
    if (got < 0) {
      // A signal that interrupts the read is no fault: the same read is tried again.
      if (errno == EINTR) continue;
      const int err = ErrnoOr(EIO);
      Sys().Close(fd);
      error = path + ": " + std::strerror(err);
      return false;
    }
    text.append(buf, static_cast<size_t>(got));
    if (text.size() > MaxConfigBytes) {
      Sys().Close(fd);
      error = path + ": longer than 1 MiB: not a configuration";
      return false;
    }
  }
  Sys().Close(fd);
  return true;
}

bool Parse(const std::string& path, const std::string& text, toml::table& out, std::string& error) {
  // The nesting is measured on the raw text before the parser runs, so a text found too deep is
  // never handed to it. A Line of 0 means that no such place was found.
  if (const TomlDepth deep = TooDeepAt(text); deep.Line != 0) {
    error = path + ":" + IntText(static_cast<int64_t>(deep.Line)) + ":" +
            IntText(static_cast<int64_t>(deep.Column)) +
            ": keys, tables and lists nest more than " +
            IntText(static_cast<int64_t>(MaxTomlDepth)) + " deep here: not a configuration";
    return false;
  }
  // toml++ reports a syntax fault by throwing. It is turned here into the false and the error text
  // that the other readers use, and out is assigned only once the whole text has parsed.
  try {
    out = toml::parse(std::string_view(text), std::string_view(path));
    return true;
  } catch (const toml::parse_error& e) {
    error = Pos(path, e.source()) + std::string(e.description());
    return false;
  }
}

// The words carry their own article so that they fit after "must be a string, not ". The last
// return takes what remains of TOML's types: a date, a time, or both together.
const char* TypeName(const toml::node& n) {
  if (n.is_string()) return "a string";
  if (n.is_integer()) return "a whole number";
  if (n.is_floating_point()) return "a number";
  if (n.is_boolean()) return "true or false";
  if (n.is_array()) return "a list";
  if (n.is_table()) return "a table";
  return "a date or time";
}

// The key serves only the message. When the node is of another type, out keeps what it held.
bool WantString(Faults& f, const toml::node& n, std::string_view key, std::string& out) {
  if (!n.is_string())
    return f.At(n.source(), std::string(key) + " must be a string, not " + TypeName(n));
  out = n.as_string()->get();
  return true;
}

bool WantStrings(Faults& f, const toml::node& n, std::string_view key,
                 std::vector<std::pair<std::string, toml::source_region>>& out) {
  // Each string is handed out with its own place in the file, so a later fault, such as a grade
  // too long, can point at that element and not just at the list. An empty list is accepted. When
  // an element is refused, out holds those before it.
  if (!n.is_array())
    return f.At(n.source(), std::string(key) + " must be a list of strings, not " + TypeName(n));
  // ReadRequirement passes the same vector for several keys, so what an earlier key left there
  // must go.
  out.clear();
  for (const toml::node& e : *n.as_array()) {
    if (!e.is_string())
      return f.At(e.source(),
                  std::string(key) + " must be a list of strings; this is " + TypeName(e));
    out.emplace_back(e.as_string()->get(), e.source());
  }
  return true;
}

// A grade as stored: 1 or 2 characters of code page 437.
bool GradeOf(Faults& f, const toml::source_region& where, const std::string& utf8,
             std::string& grade) {
  // Converted first, because the length below counts stored bytes. An e acute takes two bytes in
  // UTF-8 but one in code page 437, so it counts as 1 character, while "CR+" counts as 3 and is
  // refused.
  if (!ToCp437(utf8, grade))
    return f.At(where,
                "grade '" + CutForMessage(utf8) + "' has a character the data file cannot hold");
  if (grade.empty()) return f.At(where, "a grade cannot be empty");
  if (grade.size() > 2)
    return f.At(where, "grade '" + CutForMessage(utf8) +
                           "' is longer than 2 characters, as no grade can be");
  return true;
}

// Points as the R field would read their decimal, from 0 to 10 (a grade's points or a GPA
// threshold: What names it).
bool PointsOf(Faults& f, const toml::node& n, const std::string& what, Float48& points) {
  double value = 0;
  // TOML keeps 4 and 4.0 apart as an integer and a floating-point value, so both kinds are taken.
  if (n.is_integer()) {
    value = static_cast<double>(n.as_integer()->get());
  } else if (n.is_floating_point()) {
    value = n.as_floating_point()->get();
  } else {
    return f.At(n.source(), what + " must be a number, not " + TypeName(n));
  }
  // Written as a negated range so that nan, which TOML can express and which fails both
  // comparisons, is refused along with the numbers outside it. Both ends, 0 and 10, are allowed.
  if (!(value >= 0 && value <= 10)) return f.At(n.source(), what + " must lie from 0 to 10");
  // The decimal the value was written as: the shortest that reads back as the same double.
  // Room for any double up to 10 in fixed form (the smallest has 324 places).
  char buf[400];
  // Going through text hands on the digits the user wrote rather than the binary value nearest to
  // them: 3.7 becomes the text "3.7", and PointsFromText makes the Float48 from that. The fixed
  // form keeps an exponent out of the text.
  const auto [end, err] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  if (err != std::errc() ||
      !PointsFromText(std::string_view(buf, static_cast<size_t>(end - buf)), points))
    return f.At(n.source(), what + " cannot be read as a decimal");
  return true;
}

// The loop over the keys only gathers; the grades are judged after it, because the three groups
// are checked against one another and the keys come in no order to rely on. Where is the place to
// blame when points is missing. When false is returned, s may be half filled and must not be used.
bool ReadScale(Faults& f, const toml::table& t, const toml::source_region& where, GradingScale& s) {
  // A scale without a name key goes by this one, and ScaleNamed then finds it under "custom".
  s.Name = "custom";
  s.Graded.clear();
  // These defaults count only when the file has no such key. The list step further down then takes
  // out the grades already given.
  s.Pass = DefaultPassGrades();
  s.Neutral = DefaultNeutralGrades();
  const toml::node* points = nullptr;
  // Where each grade was given, so a grade given twice is refused at its second place.
  std::map<std::string, std::string> given;
  auto once = [&](const std::string& grade, const char* what, const toml::source_region& at) {
    // When the grade is already there, emplace leaves the first entry alone, so it->second still
    // tells which group had it. With D under points and again under pass, the message reads "grade
    // 'D' is already one of the graded grades".
    auto [it, fresh] = given.emplace(grade, what);
    if (fresh) return true;
    return f.At(at, "grade '" + Glyphs(grade) + "' is already one of the " + it->second);
  };
  std::vector<std::pair<std::string, toml::source_region>> pass, neutral;
  bool havePass = false, haveNeutral = false;
  for (auto&& [key, node] : t) {
    const std::string_view k = key.str();
    if (k == "name") {
      std::string name;
      if (!WantString(f, node, "name", name)) return false;
      // The length is counted in code page 437 characters, as the name is stored, not in the bytes
      // of the file.
      if (!ToCp437(name, s.Name) || s.Name.empty() || s.Name.size() > 24)
        return f.At(node.source(), "the name must be 1 to 24 characters the data file can hold");
      // ScaleNamed looks among the built-in scales first, so a scale of the user's own under one
      // of their names could not be chosen by that name.
      if (BuiltInScale(s.Name) != nullptr)
        return f.At(node.source(), "'" + CutForMessage(name) + "' is a built-in scale's name (" +
                                       BuiltInScaleNames() + "); give yours another");
    } else if (k == "points") {
      if (!node.is_table())
        return f.At(node.source(), "points must be a table of grades and their points, not " +
                                       std::string(TypeName(node)));
      points = &node;
    } else if (k == "pass") {
      if (!WantStrings(f, node, "pass", pass)) return false;
      havePass = true;
    } else if (k == "neutral") {
      if (!WantStrings(f, node, "neutral", neutral)) return false;
      haveNeutral = true;
    } else {
      return f.At(key.source(), "unknown key '" + CutForMessage(k) +
                                    "' in a scale (its keys: name, points, pass, neutral)");
    }
  }
  if (points == nullptr) return f.At(where, "a scale needs points = { \"A\" = 4.0, ... }");
  // Each key of this table is a grade and each value its points, so a fault in the grade points at
  // the key and a fault in the points at the value.
  for (auto&& [key, node] : *points->as_table()) {
    std::string grade;
    if (!GradeOf(f, key.source(), std::string(key.str()), grade)) return false;
    if (!once(grade, "graded grades", key.source())) return false;
    Float48 p{};
    if (!PointsOf(f, node, "the points of " + std::string(key.str()), p)) return false;
    s.Graded.push_back({grade, p});
  }
  if (s.Graded.empty()) return f.At(points->source(), "a scale needs at least one graded grade");
  if (s.Graded.size() > MaxScaleGrades)
    return f.At(points->source(),
                "a scale holds at most " + IntText(MaxScaleGrades) + " graded grades");
  // Settles the pass or the neutral list against the grades given so far. A list from the file is
  // taken strictly: a grade given before is a fault. A default list gives way silently: if P is
  // graded and the file has no pass key, the defaults P, S and CR come down to S and CR.
  auto list = [&](bool have, const std::vector<std::pair<std::string, toml::source_region>>& in,
                  const char* what, std::vector<std::string>& out) {
    if (!have) {
      // The default lists give way to the scale's own graded grades.
      std::vector<std::string> kept;
      for (const std::string& g : out)
        if (given.emplace(g, what).second) kept.push_back(g);
      out = kept;
      return true;
    }
    out.clear();
    for (const auto& [utf8, at] : in) {
      std::string grade;
      if (!GradeOf(f, at, utf8, grade) || !once(grade, what, at)) return false;
      out.push_back(grade);
    }
    return true;
  };
  // The order matters, since each call adds its grades to given. A grade named in both lists is
  // therefore refused at its place in neutral.
  if (!list(havePass, pass, "pass grades", s.Pass)) return false;
  if (!list(haveNeutral, neutral, "neutral grades", s.Neutral)) return false;
  // The scale's grades from the most points down, as a transcript lists them.
  std::stable_sort(s.Graded.begin(), s.Graded.end(), [](const auto& a, const auto& b) {
    return Float48Compare(a.Points, b.Points) > 0;
  });
  return true;
}

// The [student] table: name, school, programme, each a short string.
bool ReadStudent(Faults& f, const toml::node& n, StudentInfo& s) {
  if (!n.is_table())
    return f.At(n.source(), "student must be a table (name, school, programme), not " +
                                std::string(TypeName(n)));
  for (auto&& [key, node] : *n.as_table()) {
    const std::string_view k = key.str();
    // The key picks the member to fill, so the type check and the length limit are written once
    // for the three of them. A null pointer marks an unknown key.
    std::string* field = k == "name"        ? &s.Name
                         : k == "school"    ? &s.School
                         : k == "programme" ? &s.Programme
                                            : nullptr;
    if (field == nullptr)
      return f.At(key.source(), "unknown key '" + CutForMessage(k) +
                                    "' in [student] (its keys: name, school, programme)");
    if (!WantString(f, node, k, *field)) return false;
    // Measured by GlyphWidth and not in bytes, since this text is kept as the file has it and is
    // not converted to code page 437.
    if (GlyphWidth(*field) > MaxStudentText)
      return f.At(node.source(),
                  std::string(k) + " must be at most " + IntText(MaxStudentText) + " characters");
  }
  return true;
}

// The [screens] table: each manner a key, true or false.
bool ReadScreens(Faults& f, const toml::table& t, ScreenManners& m) {
  struct Key {
    const char* Name;
    bool ScreenManners::*Field;
  };
  // Each row ties the spelling of a key to its member. Both the lookup and the list of keys in the
  // fault message are made from these rows, so a new manner needs a row here. ScreensHelpText is
  // written by hand and needs its own lines.
  static constexpr Key Keys[] = {
      {"full_fields_wait", &ScreenManners::FullFieldsWait},
      {"numbers_start_empty", &ScreenManners::NumbersStartEmpty},
      {"accented_letters", &ScreenManners::AccentedLetters},
      {"wide_semester", &ScreenManners::WideSemester},
      {"choose_among_matches", &ScreenManners::ChooseAmongMatches},
      {"gpa_under_rules", &ScreenManners::GpaUnderRules},
  };
  for (auto&& [key, node] : t) {
    const std::string_view k = key.str();
    const Key* known = nullptr;
    for (const Key& x : Keys)
      if (k == x.Name) known = &x;
    if (known == nullptr) {
      std::string names;
      for (const Key& x : Keys) names += std::string(names.empty() ? "" : ", ") + x.Name;
      return f.At(key.source(),
                  "unknown key '" + std::string(k) + "' in [screens] (its keys: " + names + ")");
    }
    if (!node.is_boolean())
      return f.At(node.source(),
                  std::string(known->Name) + " must be true or false, not " + TypeName(node));
    // A manner whose key is not in the table keeps the value the caller passed in.
    m.*(known->Field) = node.as_boolean()->get();
  }
  return true;
}

// ---- [[requirement]], [degree] and [standing]

bool WholeOf(Faults& f, const toml::node& n, std::string_view key, int64_t low, int64_t high,
             int64_t& out) {
  // Both bounds are allowed values. The node must be a TOML integer: 3.0 is a floating-point value
  // and is refused although it is whole. The type is tested first because as_integer gives null
  // for other types.
  if (!n.is_integer() || n.as_integer()->get() < low || n.as_integer()->get() > high)
    return f.At(n.source(), std::string(key) + " must be a whole number from " + IntText(low) +
                                " to " + IntText(high));
  out = n.as_integer()->get();
  return true;
}

bool FlagOf(Faults& f, const toml::node& n, std::string_view key, bool& out) {
  if (!n.is_boolean())
    return f.At(n.source(), std::string(key) + " must be true or false, not " + TypeName(n));
  out = n.as_boolean()->get();
  return true;
}

// A text of code page 437 characters, 1 to Most of them.
bool NameOf(Faults& f, const toml::node& n, std::string_view key, size_t most, std::string& out) {
  std::string utf8;
  if (!WantString(f, n, key, utf8)) return false;
  // The conversion writes out before the length is tested, so out may be used only when true is
  // returned.
  if (!ToCp437(utf8, out) || out.empty() || out.size() > most)
    return f.At(n.source(), std::string(key) + " must be 1 to " +
                                IntText(static_cast<int64_t>(most)) +
                                " characters the data file can hold");
  return true;
}

// Counted in code page 437 characters, and used for the honours bands of [standing] as well as for
// requirements.
constexpr size_t MaxRequirementName = 40;

// "CS:101": a section as the filter takes it and a course number.
bool ListedOf(Faults& f, const toml::source_region& at, const std::string& utf8, ListedClass& c) {
  // The split is at the last colon: CS:101 gives the section CS and the number 101. A further
  // colon before it would belong to the section.
  const size_t colon = utf8.rfind(':');
  std::string reason;
  if (colon == std::string::npos)
    return f.At(at, "course '" + CutForMessage(utf8) + "' must be SECTION:NUMBER, as CS:101");
  // The number is not tried after a bad section, so reason holds the words about the part that
  // failed.
  if (!SectionFilterText(std::string_view(utf8).substr(0, colon), c.Section, reason) ||
      !ParseCourseNumber(std::string_view(utf8).substr(colon + 1), c.Number, reason))
    return f.At(at, "course '" + CutForMessage(utf8) + "': " + reason);
  return true;
}

// The requirement and the places of its keys are built apart and added to d only after every key
// has been read, so a fault leaves no half-read requirement behind. How the keys fit together is
// not tested here: ReadConfig hands the whole to CheckDegreeConfig after its last key.
bool ReadRequirement(Faults& f, const toml::table& t, DegreeConfig& d) {
  Requirement q;
  DegreeConfig::RequirementSpots spots;
  // The places are stored as finished text because they are kept longer than the parsed table:
  // ResolveRules may check the degree again after ReadConfig has returned.
  spots.Table = Pos(f.File, t.source());
  std::vector<std::pair<std::string, toml::source_region>> list;
  for (auto&& [key, node] : t) {
    const std::string_view k = key.str();
    const std::string at = Pos(f.File, node.source());
    if (k == "name") {
      if (!NameOf(f, node, "name", MaxRequirementName, q.Name)) return false;
      spots.Name = at;
    } else if (k == "credits" || k == "classes") {
      // The key picks the member that takes the value. 0 is accepted here, while the credits of
      // [degree] start at 1. Both keys share one place, so with both given the one visited last is
      // kept.
      if (!WholeOf(f, node, k, 0, MaxNeed, k == "credits" ? q.Credits : q.Classes)) return false;
      spots.Needs = at;
    } else if (k == "courses") {
      if (!WantStrings(f, node, "courses", list)) return false;
      for (const auto& [utf8, where] : list) {
        ListedClass c;
        if (!ListedOf(f, where, utf8, c)) return false;
        q.Which.Courses.push_back(c);
      }
    } else if (k == "sections") {
      if (!WantStrings(f, node, "sections", list)) return false;
      for (const auto& [utf8, where] : list) {
        std::string section, reason;
        if (!SectionFilterText(utf8, section, reason)) return f.At(where, reason);
        q.Which.Sections.push_back(section);
      }
    } else if (k == "numbers") {
      if (!WantStrings(f, node, "numbers", list)) return false;
      for (const auto& [utf8, where] : list) {
        NumberRange range{};
        std::string reason;
        if (!ReadNumberRange(utf8, range, reason))
          return f.At(where, "numbers '" + CutForMessage(utf8) + "': " + reason);
        q.Which.Numbers.push_back(range);
        // Kept in step with q.Which.Numbers: the place at an index belongs to the range at the
        // same index.
        spots.Numbers.push_back(Pos(f.File, where));
      }
    } else if (k == "semesters") {
      if (!WantStrings(f, node, "semesters", list)) return false;
      for (const auto& [utf8, where] : list) {
        std::string semester, reason;
        // The false is MustRead: a semester text that does not read as a term and a year is
        // accepted, and only a character outside code page 437 is refused.
        if (!ParseSemesterOption("semesters", utf8, false, semester, reason))
          return f.At(where, reason);
        q.Which.Semesters.push_back(semester);
      }
    } else if (k == "min_grade") {
      std::string utf8;
      // Only the form of the grade is tested. The scale key may not have been visited yet, so
      // whatever depends on the scale waits for the check at the end of ReadConfig.
      if (!WantString(f, node, "min_grade", utf8) ||
          !GradeOf(f, node.source(), utf8, q.Which.MinGrade))
        return false;
      spots.MinGrade = at;
    } else if (k == "pass") {
      if (!FlagOf(f, node, "pass", q.Which.PassAllowed)) return false;
    } else if (k == "shared") {
      if (!FlagOf(f, node, "shared", q.Shared)) return false;
    } else {
      return f.At(key.source(), "unknown key '" + CutForMessage(k) +
                                    "' in a requirement (its keys: name, credits, classes, "
                                    "courses, sections, numbers, semesters, min_grade, pass, "
                                    "shared)");
    }
  }
  // The two vectors grow together, so an index into one finds the same requirement in the other.
  d.Degree.Requirements.push_back(std::move(q));
  d.RequirementAt.push_back(std::move(spots));
  return true;
}

bool ReadDegree(Faults& f, const toml::node& n, DegreeConfig& d) {
  if (!n.is_table())
    return f.At(n.source(), "degree must be a table ([degree]), not " + std::string(TypeName(n)));
  DegreeRule& g = d.Degree.Degree;
  // The table's presence is what counts, even when it has no keys.
  d.HasDegree = true;
  d.DegreeAt = Pos(f.File, n.source());
  // Remembered instead of judged on the spot, since major may be visited after major_gpa. The node
  // also gives the fault its place.
  const toml::node* majorGpa = nullptr;
  for (auto&& [key, node] : *n.as_table()) {
    const std::string_view k = key.str();
    if (k == "credits") {
      if (!WholeOf(f, node, "credits", 1, MaxNeed, g.Credits)) return false;
    } else if (k == "gpa") {
      if (!PointsOf(f, node, "gpa", g.Gpa)) return false;
      // A flag of its own is needed because 0 is an allowed threshold and so cannot stand for
      // none.
      g.HasGpa = true;
    } else if (k == "major_gpa") {
      if (!PointsOf(f, node, "major_gpa", g.MajorGpa)) return false;
      g.HasMajorGpa = true;
      majorGpa = &node;
    } else if (k == "major") {
      std::vector<std::pair<std::string, toml::source_region>> names;
      if (!WantStrings(f, node, "major", names)) return false;
      for (const auto& [utf8, where] : names) {
        std::string name;
        // Converted as the requirements' names are, so that both are in the same form. Whether a
        // requirement of this name exists is not asked here, since the requirement key may still
        // be to come.
        if (!ToCp437(utf8, name))
          return f.At(where, "major '" + CutForMessage(utf8) +
                                 "' has a character the data file cannot hold");
        // Major and MajorAt are filled side by side: the same index gives a name and its place.
        g.Major.push_back(name);
        d.MajorAt.push_back(Pos(f.File, where));
      }
    } else {
      return f.At(key.source(), "unknown key '" + CutForMessage(k) +
                                    "' in [degree] (its keys: credits, gpa, major, major_gpa)");
    }
  }
  // An empty list, major = [], counts as no major given.
  if (majorGpa != nullptr && g.Major.empty())
    return f.At(majorGpa->source(),
                "major_gpa needs major = [...], the requirements whose classes form the major");
  return true;
}

bool ReadStanding(Faults& f, const toml::node& n, DegreeConfig& d) {
  if (!n.is_table())
    return f.At(n.source(),
                "standing must be a table ([standing]), not " + std::string(TypeName(n)));
  StandingRules& s = d.Standing;
  d.HasStanding = true;
  d.StandingAt = Pos(f.File, n.source());
  const toml::node* deansPart = nullptr;  // a key of the dean's list other than its GPA
  for (auto&& [key, node] : *n.as_table()) {
    const std::string_view k = key.str();
    if (k == "deans_list_gpa") {
      if (!PointsOf(f, node, "deans_list_gpa", s.DeansGpa)) return false;
      // This key alone switches the dean's list on. The other two only set conditions for it,
      // which is why deansPart is remembered for the test after the loop.
      s.DeansList = true;
    } else if (k == "deans_list_credits") {
      if (!WholeOf(f, node, "deans_list_credits", 0, MaxNeed, s.DeansCredits)) return false;
      deansPart = &node;
    } else if (k == "deans_list_lowest") {
      std::string utf8;
      if (!WantString(f, node, "deans_list_lowest", utf8) ||
          !GradeOf(f, node.source(), utf8, s.DeansLowest))
        return false;
      d.DeansLowestAt = Pos(f.File, node.source());
      deansPart = &node;
    } else if (k == "probation_below") {
      if (!PointsOf(f, node, "probation_below", s.ProbationBelow)) return false;
      s.Probation = true;
    } else if (k == "honours") {
      if (!node.is_table())
        return f.At(node.source(),
                    "honours must be a table of bands and their least GPA, as "
                    "{ \"cum laude\" = 3.5 }, not " +
                        std::string(TypeName(node)));
      d.HonoursAt = Pos(f.File, node.source());
      s.Honours.clear();
      for (auto&& [band, least] : *node.as_table()) {
        HonoursBand b;
        // Band names follow the same limits as requirement names, but they are keys here and not
        // values, so NameOf cannot read them.
        if (!ToCp437(band.str(), b.Name) || b.Name.empty() || b.Name.size() > MaxRequirementName)
          return f.At(band.source(), "an honours band's name must be 1 to " +
                                         IntText(static_cast<int64_t>(MaxRequirementName)) +
                                         " characters the data file can hold");
        if (!PointsOf(f, least, "the least GPA of '" + CutForMessage(band.str()) + "'", b.Least))
          return false;
        s.Honours.push_back(b);
      }
      // The table's keys come in no order of their own: the bands from the lowest up.
      std::stable_sort(s.Honours.begin(), s.Honours.end(), [](const auto& a, const auto& b) {
        return Float48Compare(a.Least, b.Least) < 0;
      });
    } else {
      return f.At(key.source(), "unknown key '" + CutForMessage(k) +
                                    "' in [standing] (its keys: deans_list_gpa, "
                                    "deans_list_credits, deans_list_lowest, probation_below, "
                                    "honours)");
    }
  }
  // Tested after the loop because deans_list_gpa may be visited after the other two. If both of
  // those are given without it, the one visited last is blamed.
  if (deansPart != nullptr && !s.DeansList)
    return f.At(deansPart->source(), "the dean's list needs deans_list_gpa as well");
  return true;
}

std::string DirectoryOf(const std::string& path) {
  // The slash is kept so that a file name can be added directly: /etc/grades/config.toml gives
  // /etc/grades/. A bare config.toml gives an empty string, which leaves the added name relative
  // to the working directory.
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

bool ReadTable(const std::string& path, toml::table& t, std::string& error, bool& absent) {
  std::string text;
  // Only ReadWhole sets absent, so a file that is there but does not parse is not taken for a
  // missing one.
  if (!ReadWhole(path, text, error, absent)) return false;
  return Parse(path, text, t, error);
}

// --from after --to picks nothing: a usage error rather than an empty report.
bool FromBeforeTo(const Rules& rule, std::string& error) {
  SemesterTime from{}, to{};
  // Passes whenever the two cannot be compared: an end left out, or a text that does not read as a
  // semester. The same semester at both ends passes too. Within a year the school's term order
  // decides: from FALL 2023 to SPRING 2023 is refused under the calendar's order but accepted
  // where terms lists FALL first.
  if (rule.From.empty() || rule.To.empty() || !ReadSemester(rule.From, from) ||
      !ReadSemester(rule.To, to) || TimeKey(from, rule.Terms) <= TimeKey(to, rule.Terms))
    return true;
  error = "--from " + Glyphs(rule.From) + " comes after --to " + Glyphs(rule.To) +
          ", so no semester lies between them";
  return false;
}

}  // namespace

// The first place that is set wins, and nothing here looks whether a file is there. The flag tells
// ReadConfig how to take a missing file: true, for the option and GRADES_CONFIG, makes it a fault;
// false, for the default places, means no configuration. An empty path means there is nowhere to
// look.
ConfigPlace FindConfig(const std::string& Option) {
  if (!Option.empty()) return {Option, true};
  const char* env = std::getenv("GRADES_CONFIG");
  if (env != nullptr && env[0] != '\0') return {env, true};
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // An XDG_CONFIG_HOME that is not an absolute path is passed over in favour of HOME. An absolute
  // one settles the matter: HOME is not tried even if that directory holds no configuration.
  if (xdg != nullptr && xdg[0] == '/') return {std::string(xdg) + "/grades/config.toml", false};
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0')
    return {std::string(home) + "/.config/grades/config.toml", false};
  return {"", false};
}

// The file has the keys of [scale] at its top level, without that heading. It is read for a scale
// named in the configuration and for one given to ScaleNamed. A missing file is a fault in both
// cases, so absent goes no further.
bool ReadScaleFile(const std::string& Path, GradingScale& Scale, std::string& Error) {
  toml::table t;
  bool absent = false;
  if (!ReadTable(Path, t, Error, absent)) return false;
  Faults f{Path, Error};
  toml::source_region start{};
  // With no heading to point at, a file that lacks points is blamed at its first line and column.
  start.begin = {1, 1};
  return ReadScale(f, t, start, Scale);
}

// Starts from the defaults and lets each key of the file replace its part, so a key left out keeps
// its default. When false is returned, Error holds the one fault found and Config may be partly
// filled, so it must not be used.
bool ReadConfig(const ConfigPlace& Place, ConfigRules& Config, std::string& Error) {
  Config = ConfigRules{};
  if (Place.Path.empty()) return true;
  toml::table t;
  bool absent = false;
  if (!ReadTable(Place.Path, t, Error, absent)) {
    // Only a default place may have no file. One that is there but cannot be read or parsed is
    // still a fault. ReadWhole has already written its message by now, so Error is emptied before
    // success is returned.
    if (absent && !Place.Named) {
      Error.clear();
      return true;
    }
    return false;
  }
  // Set only after a file has been read and parsed, so it stays empty when the defaults alone are
  // in force.
  Config.Path = Place.Path;
  Faults f{Place.Path, Error};
  Rules& r = Config.Rule;
  for (auto&& [key, node] : t) {
    const std::string_view k = key.str();
    std::string text;
    if (k == "scale") {
      if (node.is_table()) {
        if (!ReadScale(f, *node.as_table(), node.source(), r.Scale)) return false;
        // Marks a scale written out in the configuration itself, which ScaleNamed may then find by
        // its name. A scale taken from a scale file does not get this.
        Config.CustomScale = true;
        continue;
      }
      if (!WantString(f, node, "scale", text)) return false;
      if (const GradingScale* s = BuiltInScale(text); s != nullptr) {
        r.Scale = *s;
        continue;
      }
      // A relative name starts from the configuration's own directory, not from the working
      // directory: scale = "state.toml" in /etc/grades/config.toml reads /etc/grades/state.toml.
      // The rfind from position 0 only asks whether the text begins with a slash.
      const std::string file = text.rfind('/', 0) == 0 ? text : DirectoryOf(Place.Path) + text;
      // Kept apart from Error because it already names the scale file. The final message gives the
      // place of the scale key first and then this.
      std::string inner;
      if (!ReadScaleFile(file, r.Scale, inner))
        return f.At(node.source(), "scale '" + CutForMessage(text) + "' is no built-in scale (" +
                                       BuiltInScaleNames() + ") and no scale file: " + inner);
    } else if (k == "repeats") {
      if (!WantString(f, node, "repeats", text)) return false;
      if (!RepeatRuleNamed(text, r.Repeats))
        return f.At(node.source(),
                    "repeats '" + CutForMessage(text) + "' is not all, latest or highest");
    } else if (k == "order") {
      if (!WantString(f, node, "order", text)) return false;
      if (!OrderRuleNamed(text, r.Order))
        return f.At(node.source(), "order '" + CutForMessage(text) + "' is not auto, time or list");
    } else if (k == "need") {
      if (!node.is_integer() || node.as_integer()->get() < 1 || node.as_integer()->get() > MaxNeed)
        return f.At(node.source(),
                    "need must be a whole number of credits from 1 to " + IntText(MaxNeed));
      r.Need = node.as_integer()->get();
    } else if (k == "sections") {
      std::vector<std::pair<std::string, toml::source_region>> sections;
      if (!WantStrings(f, node, "sections", sections)) return false;
      r.Sections.clear();
      for (const auto& [utf8, at] : sections) {
        std::string section, reason;
        if (!SectionFilterText(utf8, section, reason)) return f.At(at, reason);
        r.Sections.push_back(section);
      }
    } else if (k == "terms") {
      std::vector<std::pair<std::string, toml::source_region>> terms;
      if (!WantStrings(f, node, "terms", terms)) return false;
      // The count must be tested before the loop, which fills listed by the list's own length
      // while the array has room for TermCount terms. A list of the right length that repeats a
      // term gets past here and is left to MakeTermOrder.
      if (terms.size() != TermCount)
        return f.At(node.source(), "terms must list WINTER, SPRING, SUMMER and FALL, each once");
      Term listed[TermCount];
      for (size_t i = 0; i < terms.size(); ++i)
        if (!TermNamed(terms[i].first, listed[i]))
          return f.At(terms[i].second, "'" + CutForMessage(terms[i].first) +
                                           "' is not a term (WINTER, "
                                           "SPRING, SUMMER, FALL)");
      if (!MakeTermOrder(listed, r.Terms))
        return f.At(node.source(), "terms must list WINTER, SPRING, SUMMER and FALL, each once");
    } else if (k == "attempted") {
      std::vector<std::pair<std::string, toml::source_region>> grades;
      if (!WantStrings(f, node, "attempted", grades)) return false;
      r.Attempted.clear();
      for (const auto& [utf8, at] : grades) {
        std::string grade;
        // Only the form is tested. Whether the grade is a neutral one is asked in ResolveRules,
        // when the scale to be used is settled.
        if (!GradeOf(f, at, utf8, grade)) return false;
        r.Attempted.push_back(grade);
      }
    } else if (k == "screens") {
      if (!node.is_table())
        return f.At(node.source(),
                    "screens must be a table ([screens]), not " + std::string(TypeName(node)));
      if (!ReadScreens(f, *node.as_table(), Config.Screens)) return false;
    } else if (k == "student") {
      if (!ReadStudent(f, node, Config.Student)) return false;
    } else if (k == "requirement") {
      // Once this holds, each element is a table, so as_table in the loop below cannot give null.
      if (!node.is_array_of_tables())
        return f.At(node.source(), "requirement must be tables, each under [[requirement]]");
      for (const toml::node& one : *node.as_array())
        if (!ReadRequirement(f, *one.as_table(), Config.Degree)) return false;
    } else if (k == "degree") {
      if (!ReadDegree(f, node, Config.Degree)) return false;
    } else if (k == "standing") {
      if (!ReadStanding(f, node, Config.Degree)) return false;
    } else {
      return f.At(key.source(),
                  "unknown key '" + CutForMessage(k) +
                      "' (the keys: scale, repeats, order, need, sections, terms, attempted, "
                      "screens, student, requirement, degree, standing)");
    }
  }
  // Under the file's own scale, wherever in the file it was given.
  return CheckDegreeConfig(Config.Degree, r.Scale, Error);
}

bool ScaleNamed(std::string_view NameOrFile, const ConfigRules& Config, GradingScale& Scale,
                std::string& Error) {
  // The order is the built-in scales, then the configuration's own, then a file. A scale file that
  // shares a built-in scale's name therefore has to be given with a path, as ./standard. A
  // relative path counts from the working directory here, unlike the one in the scale key.
  if (const GradingScale* s = BuiltInScale(NameOrFile); s != nullptr) {
    Scale = *s;
    return true;
  }
  std::string name;
  // The names are compared in code page 437, the form in which ReadScale stored its own. A text
  // that cannot be converted matches no name but may still be a path, so it goes on to the file.
  if (Config.CustomScale && ToCp437(NameOrFile, name) && name == Config.Rule.Scale.Name) {
    Scale = Config.Rule.Scale;
    return true;
  }
  std::string inner;
  if (ReadScaleFile(std::string(NameOrFile), Scale, inner)) return true;
  std::string names = BuiltInScaleNames();
  if (Config.CustomScale) names += ", " + Glyphs(Config.Rule.Scale.Name);
  // Looks for the very words that ReadWhole writes for a missing file, so the two must be changed
  // together. Other faults, such as an unknown key in the scale file, already name the file and
  // pass through as they are.
  Error = inner.find("no such file") != std::string::npos
              ? "--scale " + CutForMessage(NameOrFile) + ": no scale of that name (" + names +
                    ") and no such file"
              : inner;
  return false;
}

bool SectionFilterText(std::string_view Utf8, std::string& Section, std::string& Reason) {
  std::string bytes;
  if (!ToCp437(Utf8, bytes)) {
    Reason = "section '" + CutForMessage(Utf8) + "' has a character the data file cannot hold";
    return false;
  }
  // The limit of 4 applies to the key that SectionKey makes, not to the text as typed. The
  // configuration's sections, a requirement's sections and its listed courses all come through
  // here, so a section is read alike in each.
  Section = SectionKey(bytes);
  if (Section.empty() || Section.size() > 4) {
    Reason = "section '" + CutForMessage(Utf8) + "' must be 1 to 4 characters, as sections are";
    return false;
  }
  return true;
}

// The Config option is not counted: it says where rules are read from and is not a rule itself.
bool RuleOptions::Any() const {
  return Scale || Repeats || Order || !Semesters.empty() || !From.empty() || !To.empty() ||
         !Sections.empty() || Need || NoFilters;
}

// NoFilters is left out because ResolveRules uses this to find a filter given together with
// --no-filters. Counted here, that option would clash with itself.
bool RuleOptions::Filters() const {
  return !Semesters.empty() || !From.empty() || !To.empty() || !Sections.empty();
}

bool ParseSemesterOption(std::string_view Option, std::string_view Utf8, bool MustRead,
                         std::string& Semester, std::string& Reason) {
  if (!ToCp437(Utf8, Semester)) {
    Reason = std::string(Option) + " '" + CutForMessage(Utf8) +
             "' has a character the data file cannot hold";
    return false;
  }
  SemesterTime time{};
  // MustRead is for a semester that has to be placed in time; the time read is thrown away and
  // only the text is handed back. Without it, any text that code page 437 can hold is accepted.
  if (MustRead && !ReadSemester(Semester, time)) {
    Reason = std::string(Option) + " '" + CutForMessage(Utf8) +
             "' is not a term and a year (FALL 2021, Fall '21, F21, 2021 FALL, SUMMER II 2022)";
    return false;
  }
  return true;
}

bool ParseNeedOption(std::string_view Option, std::string_view Text, int64_t& Need,
                     std::string& Reason) {
  int64_t v = 0;
  // from_chars skips no blanks and takes no plus sign, so " 120" and "+120" are refused. For
  // "120x" it stops at the x, which the comparison of end catches, and a number too big for 64
  // bits comes back as an error. Need changes only on success.
  const auto [end, err] = std::from_chars(Text.data(), Text.data() + Text.size(), v);
  if (err != std::errc() || end != Text.data() + Text.size() || v < 1 || v > MaxNeed) {
    Reason = std::string(Option) + " '" + CutForMessage(Text) +
             "' must be a whole number of credits from 1 to " + IntText(MaxNeed);
    return false;
  }
  Need = v;
  return true;
}

// Lays the command line over the configuration and that over the defaults, then tests what can
// only be judged on the result. Student and Degree may be null when the caller does not want them.
// With FiltersOnly, Degree is not written at all.
bool ResolveRules(const RuleOptions& Options, bool FiltersOnly, Rules& Rule, std::string& Error,
                  StudentInfo* Student, DegreeConfig* Degree) {
  ConfigRules config;
  Rule = Rules{};
  // Returns before a configuration is even looked for, so a fault in one cannot stop a command
  // that takes filters alone and was given none. Student is not written on this path.
  if (FiltersOnly && !Options.Filters()) return true;
  if (!ReadConfig(FindConfig(Options.Config), config, Error)) return false;
  if (Student != nullptr) *Student = config.Student;
  if (FiltersOnly) {
    // The term order is all that the rules get from the configuration here, because it places
    // --from and --to within a year. The configuration's own sections do not narrow the result.
    Rule.Terms = config.Rule.Terms;
    Rule.Semesters = Options.Semesters;
    Rule.From = Options.From;
    Rule.To = Options.To;
    Rule.Sections = Options.Sections;
    return FromBeforeTo(Rule, Error);
  }
  Rule = config.Rule;
  // Rule is a copy, so writing the new scale into it leaves the configuration's own scale in
  // config, where ScaleNamed looks it up by name.
  if (Options.Scale && !ScaleNamed(*Options.Scale, config, Rule.Scale, Error)) return false;
  if (Options.Repeats) Rule.Repeats = *Options.Repeats;
  if (Options.Order) Rule.Order = *Options.Order;
  if (!Options.Semesters.empty()) Rule.Semesters = Options.Semesters;
  // No key of the configuration sets these two, so the options are taken as they are, empty or
  // not.
  Rule.From = Options.From;
  Rule.To = Options.To;
  if (!Options.Sections.empty()) Rule.Sections = Options.Sections;
  if (Options.NoFilters) {
    if (Options.Filters()) {
      Error =
          "--no-filters turns every filter off: it makes no sense with --semester, --from, "
          "--to or --section";
      return false;
    }
    // Enough to turn every filter off: sections are the one filter the configuration can set, and
    // the test above has made sure that the command line gave none.
    Rule.Sections.clear();
  }
  if (Options.Need) Rule.Need = *Options.Need;
  // Only a neutral grade can be made attempted: the others are attempted already, or
  // unknown to the scale.
  for (const std::string& g : Rule.Attempted)
    if (std::find(Rule.Scale.Neutral.begin(), Rule.Scale.Neutral.end(), g) ==
        Rule.Scale.Neutral.end()) {
      // The scale tested is the final one. With attempted = ["W"] in the file, a --scale whose
      // neutral grades lack W is refused, although the file was sound under its own scale. No
      // option sets attempted, so the message names the configuration.
      std::string neutral;
      for (const std::string& n : Rule.Scale.Neutral) neutral += (neutral.empty() ? "" : " ") + n;
      Error = config.Path + ": attempted names '" + Glyphs(g) + "', not a neutral grade of scale " +
              Glyphs(Rule.Scale.Name) + " (" + Glyphs(neutral) + ")";
      return false;
    }
  if (Degree != nullptr) {
    // ReadConfig has checked the degree under the configuration's scale only, so a scale from
    // --scale calls for a second check. It is made only for a caller that asks for the degree, so
    // other commands are not stopped by it.
    if (Options.Scale && !CheckDegreeConfig(config.Degree, Rule.Scale, Error)) return false;
    *Degree = config.Degree;
  }
  if (Rule.Order == OrderRule::List && (!Rule.From.empty() || !Rule.To.empty())) {
    // The option wins over the configuration, so it is the one named whenever it was given.
    const std::string order = Options.Order ? "--order list" : "order = \"list\" in " + config.Path;
    Error = std::string(Rule.From.empty() ? "--to" : "--from") + " makes no sense with " + order +
            ": it picks semesters in time order";
    return false;
  }
  return FromBeforeTo(Rule, Error);
}

// One raw string, printed as laid out here, blanks and line ends included. The text must not
// contain a closing parenthesis directly followed by a double quote, which would end it early.
// Limits and key names are written out by hand, so a change to the keys of ReadConfig or ReadScale
// needs the same change here.
const char* RulesHelpText() {
  return R"(A student's own rules

With no option and no configuration, report, whatif, target and check count as
the GPA screen (G) counts: its scale (A- is 3.8), every attempt of a class, and
the semesters in time order where every semester text reads as a term and a
year. The GPA screen keeps its own rules unless the configuration's [screens]
table says gpa_under_rules = true (grades help screens).

  --scale NAME|FILE   the grade scale: screen (the default), standard (A- 3.7,
                      D- 0.7), plus (standard with A+ 4.3), thirds (A- 3.67,
                      B+ 3.33, ...), the configuration's own scale by its name,
                      or a scale file (the keys of [scale] below).
                      Pass grades (P S CR) earn their credits without points;
                      neutral grades (W I AU NR) earn nothing and count nowhere.
                      Grades match exactly, upper and lower case apart.
  --repeats all|latest|highest
                      a class taken again (the same section and course number):
                      all attempts count (the default), only the latest
                      semester's, or only the one with the most points (a pass
                      ranks above F). A replaced attempt earns nothing and
                      counts nowhere; a neutral grade never replaces one.
                      The latest is the latest in time wherever every
                      semester reads as a term and a year, whatever --order
                      says; only when one does not is it the one listed last,
                      and a line on standard error says so.
  --order auto|time|list
                      semester rows in time order (FALL 2021, Fall '21, F21,
                      2021 FALL, SUMMER II 2022: a term and a year, either way
                      round); auto falls back to the list's order, with a
                      warning, when a semester text does not read; time refuses
                      then. Cumulative figures always add in list order.
                      An academic-year label runs from the fall: 2023-24 FALL
                      is FALL 2023, 2023-24 SPRING is SPRING 2024.
  --semester TEXT     only this semester (the same text but for case and
                      blanks, or the same term and year); repeatable
  --from TEXT, --to TEXT
                      only the semesters from or up to this one, in time order
  --section TEXT      only classes of this section, in upper case without
                      surrounding blanks: a major GPA; repeatable
  --no-filters        none of the configuration's filters: every class
  --need CREDITS      the credits to earn: progress in every report, over
                      every credit earned (and under filters, those of the
                      classes picked too)
  --config FILE       the configuration file (below)

A filter that picks no class of the record is a line on standard error and
exit status 1. check tells faults (exit status 1) from notes (status 0): pass
and neutral grades, replaced attempts, and under a repeats rule a retake that
shares its key with the earlier attempt are the rules at work, not faults.

Every report gives attempted credits (classes graded on the scale or passed),
earned credits (graded above 0 points, or passed), GPA credits, quality points
and the GPA. When any rule differs from the default, the output names them.
Repeated classes are settled on the whole record first; then the filters pick
classes. export takes --semester, --from, --to and --section alone.

The configuration file: --config FILE, else $GRADES_CONFIG, else
$XDG_CONFIG_HOME/grades/config.toml, else ~/.config/grades/config.toml; none
is fine. Options on the command line win over it. A fault in it (an unknown
key, a wrong type, a grade longer than 2 characters, points outside 0 to 10)
is refused with its line and column, exit status 2, before anything runs.
Two keys have no option: terms, the order of the terms within the year a label
names (the calendar's WINTER, SPRING, SUMMER, FALL by default, right for
calendar-year labels and academic-year ones alike; only a school whose labels
of one year count it from the fall, SPRING 2023 after FALL 2023, lists FALL
first), and attempted, the neutral grades whose credits count as attempted (W
at some schools; none by default).

  # ~/.config/grades/config.toml
  repeats = "latest"
  order = "time"
  need = 120
  sections = ["CS", "MATH"]        # --section
  attempted = ["W"]                # W's credits count as attempted
  terms = ["WINTER", "SPRING", "SUMMER", "FALL"]   # the calendar's, the default

  [student]                        # whose record: report --format html, svg
  name = "Ada Lovelace"
  school = "State University"
  programme = "BSc Mathematics"

  [scale]                          # or: scale = "standard" (or a file)
  name = "state"
  points = { A = 4.0, A- = 3.7, "B+" = 3.3, B = 3.0, C = 2.0, D = 1.0, F = 0 }
  pass = ["P", "S"]
  neutral = ["W", "I", "AU"]
)";
}

// The keys described and the block to paste repeat the rows of Keys in ReadScreens, and a key
// misspelt here would be refused there as unknown. The string is a literal that lasts as long as
// the program, so the caller has nothing to free.
const char* ScreensHelpText() {
  return R"(The screens' manners

Without a [screens] table the screens behave as they always have. Each key
below, set to true in the configuration file (the rules' file: --config FILE,
else $GRADES_CONFIG, else $XDG_CONFIG_HOME/grades/config.toml, else
~/.config/grades/config.toml), changes one thing:

  full_fields_wait      a field typed full waits for Enter (or Down) instead
                        of ending by itself: 3 Enter A Enter gives credits 3
                        and grade A
  numbers_start_empty   number fields start empty and in insert mode, so 450
                        stores 450 (not 4500 typed over 0.00); a course number
                        of 1000 or more can be changed too
  accented_letters      text fields take every letter code page 437 has
                        (e acute, u umlaut, ...), typed in UTF-8 or in an
                        8-bit locale; a character it lacks beeps
  wide_semester         the semester field is 11 wide, as much as is kept,
                        so nothing is cut unseen
  choose_among_matches  when D or C finds more than one class with the number
                        and section typed, it lists them and asks which
  gpa_under_rules       the G screen counts under the file's rules (scale,
                        pass and neutral grades, repeats) and names them

A fault in the table (an unknown key, a value that is not true or false) is
refused with its line and column, exit status 2, before the screens start.
Paste this into the configuration file and set what you want:

  # ~/.config/grades/config.toml
  [screens]
  full_fields_wait = true
  numbers_start_empty = true
  accented_letters = true
  wide_semester = true
  choose_among_matches = true
  gpa_under_rules = true
)";
}
