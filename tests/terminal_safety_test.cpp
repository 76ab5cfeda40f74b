// A data file may hold any byte in any text. Classes holding every byte 0 to 255 in each
// of their text fields are shown through the ncurses terminal, in both listings and in
// the field editor, into a captured stream: every control byte in it belongs to an
// escape sequence or a cursor movement of the terminal's own, nothing the data could
// start (a status report, a title, a bell) is in it, and every byte arrived as its glyph.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "app/grades_app.h"
#include "core/console.h"
#include "core/course_file.h"
#include "core/course_list.h"
#include "core/cp437.h"
#include "platform/file_io.h"
#include "platform/terminal.h"
#include "support/fixture.h"
#include "toolkit/field_editor.h"
#include "views/listing.h"

namespace {

template <uint8_t N>
void FillFrom(CountedString<N>& s, int first) {
  s.Length = N;
  for (int j = 0; j < N; ++j) s.Chars[j] = static_cast<uint8_t>((first + j) % 256);
}

// Class i holds the bytes i, i+1, ... in each text field, so every byte stands in every
// place of every field once. One more holds what a hostile file would send.
std::vector<CourseRecord> EveryByte() {
  std::vector<CourseRecord> out;
  for (int i = 0; i < 256; ++i) {
    CourseRecord r = MakeCourse("", "", "101", "", "", "", "");
    FillFrom(r.Section, i);
    FillFrom(r.Teacher, i);
    FillFrom(r.Credits, i);
    FillFrom(r.Grade, i);
    FillFrom(r.CourseName, i);
    FillFrom(r.Semester, i);
    out.push_back(r);
  }
  out.push_back(MakeCourse("\x1b[6n", "\x1b[c", "102", "\x1b]0;TITLE\x07\x1b[2J\x0e", "\x07",
                           "\x1b=",
                           "\x1bP+q\x1b\\\x9b"
                           "6n\x1b[?1049l"));
  return out;
}

struct StreamReport {
  std::vector<std::string> Faults;
  std::set<char32_t> Glyphs;
};

// Reads the stream as a terminal would: escape sequences of the kinds ncurses sends for
// drawing, modes and the screen switch, CR, LF and BS for its cursor movements, the
// controls the terminal's description itself uses (Shifts), and UTF-8 glyphs. Anything
// else is a fault.
StreamReport Scan(const std::string& s, const std::string& shifts) {
  StreamReport r;
  auto fault = [&](size_t at, const std::string& what) {
    if (r.Faults.size() < 20) r.Faults.push_back(what + " at byte " + std::to_string(at));
  };
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b == 0x1B) {
      const size_t at = i++;
      if (i >= s.size()) {
        fault(at, "ESC at the end");
        break;
      }
      const char c = s[i++];
      if (c == '[') {
        std::string params;
        while (i < s.size() && s[i] >= 0x20 && s[i] <= 0x3F) params += s[i++];
        if (i >= s.size() || s[i] < 0x40 || s[i] > 0x7E) {
          fault(at, "a broken CSI");
          continue;
        }
        const char final = s[i++];
        const bool priv = !params.empty() && params[0] == '?';
        const std::string drawing = "HfABCDGdKJXbm@PLMSTrhlt";
        if (priv ? (final != 'h' && final != 'l' && final != 'c')
                 : drawing.find(final) == std::string::npos)
          fault(at, "CSI " + params + final);
      } else if (c == '(' || c == ')') {
        if (i >= s.size() || (s[i] != 'B' && s[i] != '0')) fault(at, "a character set");
        ++i;
      } else if (std::string("78=>ME").find(c) == std::string::npos) {
        fault(at, std::string("ESC ") + c);
      }
      continue;
    }
    if (b < 0x20) {
      if (b != '\r' && b != '\n' && b != '\b' &&
          shifts.find(static_cast<char>(b)) == std::string::npos)
        fault(i, "control byte " + std::to_string(b));
      ++i;
      continue;
    }
    if (b == 0x7F) {
      fault(i, "DEL");
      ++i;
      continue;
    }
    if (b < 0x80) {
      r.Glyphs.insert(b);
      ++i;
      continue;
    }
    const int len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
    if (len == 0 || i + len > s.size()) {
      fault(i, "a byte that is no UTF-8");
      ++i;
      continue;
    }
    char32_t ch = b & (0x7F >> len);
    for (int k = 1; k < len; ++k) ch = (ch << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    if (ch >= 0x80 && ch < 0xA0) fault(i, "a C1 control");
    r.Glyphs.insert(ch);
    i += len;
  }
  return r;
}

struct Terminal {
  const char* Name;
  const char* Shifts;  // SO and SI where the description's attribute strings hold them
};

class TerminalSafety : public ::testing::TestWithParam<Terminal> {};

TEST_P(TerminalSafety, EveryByteOfEveryTextFieldReachesTheTerminalAsAGlyph) {
  TempDir dir;
  const std::vector<CourseRecord> records = EveryByte();
  WriteCourses(records);
  const size_t pages = (records.size() + 9) / 10;

  // A terminal on a pipe and a file, of the program's size (ncurses takes the size of a
  // terminal that is a file from the environment).
  setenv("LINES", "25", 1);
  setenv("COLUMNS", "80", 1);
  int keys[2];
  ASSERT_EQ(pipe(keys), 0);
  FILE* in = fdopen(keys[0], "r");
  FILE* out = std::tmpfile();
  ASSERT_TRUE(in && out);
  // Every page of both listings, then Enter in each text field of each class.
  const std::string typed = std::string(2 * pages, ' ') + std::string(6 * records.size(), '\r');
  ASSERT_EQ(write(keys[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));

  ConsoleBackend* terminal = OpenTerminal({in, out, GetParam().Name});
  ASSERT_NE(terminal, nullptr);
  size_t edited = 0;
  try {
    SetFileOps(PosixFileOps());
    StartUp(*terminal);
    LoadCourseFile();
    ShowListing(1);
    ShowListing(2);
    for (CourseRecord* r = Head(); r != nullptr; r = NextCourse(r)) {
      ClearScreen();
      const CharSet esc = EscOnly();
      EditField(TextOf(r->Section), 'S', 1, 1, 4, 0, 26, 14, esc);
      EditField(TextOf(r->Teacher), 'S', 1, 3, 25, 0, 26, 14, esc);
      EditField(TextOf(r->Credits), 'S', 1, 5, 1, 0, 26, 14, esc);
      EditField(TextOf(r->Grade), 'S', 1, 7, 2, 0, 26, 14, esc);
      EditField(TextOf(r->CourseName), 'S', 1, 9, 40, 0, 26, 14, esc);
      EditField(TextOf(r->Semester), 'S', 1, 11, 11, 0, 26, 14, esc);
      ++edited;
    }
  } catch (...) {
    ADD_FAILURE() << "the run ended early";
  }
  ReleaseCourseList();
  ReleaseCourseFile();
  CloseTerminal();
  close(keys[1]);
  std::fclose(in);
  unsetenv("LINES");
  unsetenv("COLUMNS");

  EXPECT_EQ(edited, records.size());
  std::string stream;
  std::rewind(out);
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, out)) > 0) stream.append(buf, n);
  std::fclose(out);

  const StreamReport report = Scan(stream, GetParam().Shifts);
  for (const std::string& f : report.Faults) ADD_FAILURE() << f;
  for (int b = 0; b < 256; ++b)
    EXPECT_TRUE(report.Glyphs.count(Cp437ToUnicode(static_cast<uint8_t>(b))))
        << "byte " << b << " never showed as its glyph";
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalSafety,
                         ::testing::Values(Terminal{"xterm-256color", ""},
                                           Terminal{"vt100", "\x0e\x0f"},
                                           Terminal{"linux", "\x0e\x0f"}),
                         [](const ::testing::TestParamInfo<Terminal>& param) {
                           std::string name = param.param.Name;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

}  // namespace
