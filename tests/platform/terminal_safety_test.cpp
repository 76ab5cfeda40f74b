// A data file may hold any byte in any text. Classes holding every byte 0 to 255 in each
// of their text fields are shown through the ncurses terminal, in both listings and in
// the field editor, into a captured stream: every control byte in it belongs to an
// escape sequence or a cursor movement of the terminal's own, nothing the data could
// start (a status report, a title, a bell) is in it, and every byte arrived as its glyph.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/grades_app.h"
#include "codec/cp437.h"
#include "domain/course_list.h"
#include "platform/posix_calls.h"
#include "platform/terminal.h"
#include "runtime/console.h"
#include "store/course_file.h"
#include "support/fixture.h"
#include "support/terminal_output.h"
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

// What ncurses may send: escape sequences of the kinds it uses for drawing, modes and the
// screen switch, CR, LF and BS for its cursor movements, and the controls the terminal's
// description itself uses (Shifts). Anything else, a bell, a tab, a title or a status
// request, is what the data could have started.
bool Allowed(const TerminalSequence& s, const std::string& shifts) {
  const auto among = [](char c, const char* set) {
    return c != 0 && std::string(set).find(c) != std::string::npos;
  };
  switch (s.Kind) {
    case SequenceKind::Control:
      return s.Code == '\r' || s.Code == '\n' || s.Code == '\b' ||
             (s.Code < 0x20 && among(static_cast<char>(s.Code), shifts.c_str()));
    case SequenceKind::Escape:
      if (s.Final == '(' || s.Final == ')') return s.Params == "B" || s.Params == "0";
      return among(s.Final, "78=>ME");
    case SequenceKind::Csi:
      if (!s.Params.empty() && s.Params[0] == '?') return among(s.Final, "hlc");
      return among(s.Final, "HfABCDGdKJXbm@PLMSTrhlt");
    case SequenceKind::Osc:
    case SequenceKind::Broken:
      return false;
  }
  return false;
}

// Whatever the emulator reads, the rule still finds: what it accepts for drawing (a bell,
// a tab, a title) as much as what it cannot read.
TEST(TerminalSafetyRule, FindsWhatTheDataCouldStart) {
  struct Case {
    const char* Name;
    std::string Bytes;
    const char* Shifts;
    bool Safe;
  };
  const Case cases[] = {
      {"drawing", "\x1b[?1049h\x1b[1;1H\x1b[0;1;37;44mA\x1b[K\r\n\b\x1b(B\x1b)0\x1b=\x1b[?25l", "",
       true},
      {"shifts of the description", "\x0e\x0f", "\x0e\x0f", true},
      {"shifts elsewhere", "\x0e", "", false},
      {"bell", "A\aB", "", false},
      {"tab", "A\tB", "", false},
      {"title", "\x1b]0;TITLE\x07", "", false},
      {"title ended by ST", "\x1b]2;TITLE\x1b\\", "", false},
      {"status request", "\x1b[6n", "", false},
      {"device attributes", "\x1b[c", "", false},
      {"device control string", "\x1bP+q\x1b\\", "", false},
      {"other character set", "\x1b(K", "", false},
      {"DEL", "\x7f", "", false},
      {"raw C1", "\x9b", "", false},
      {"C1 as UTF-8", "\xc2\x9b", "", false},
      {"overlong UTF-8", "\xc0\x9b", "", false},
      {"ESC at the end", "A\x1b", "", false},
      {"CSI without its end", "\x1b[12", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TerminalEmulator screen(25, 80);
    screen.Feed(c.Bytes);
    std::vector<std::string> found;
    for (const TerminalSequence& seq : screen.Sequences)
      if (!Allowed(seq, c.Shifts)) found.push_back(SequenceText(seq));
    EXPECT_EQ(found.empty(), c.Safe) << (found.empty() ? "" : found.front());
  }
}

struct Terminal {
  const char* Name;
  const char* Shifts;  // SO and SI where the description's attribute strings hold them
  const char* Locale;  // LC_ALL of the run
};

class TerminalSafety : public ::testing::TestWithParam<Terminal> {};

TEST_P(TerminalSafety, EveryByteOfEveryTextFieldReachesTheTerminalAsAGlyph) {
  TempDir dir;
  ScopedEnv locale("LC_ALL", GetParam().Locale);
  const bool utf8 = std::strstr(GetParam().Locale, "UTF-8") != nullptr;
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
    SetSystemCalls(PosixSystemCalls());
    StartUp(*terminal);
    LoadCourseFile();
    ShowListing(ListingMode::Regular);
    ShowListing(ListingMode::Extended);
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

  // Read as a terminal would.
  TerminalEmulator screen(25, 80);
  screen.Feed(stream);
  size_t faults = 0;
  for (const TerminalSequence& seq : screen.Sequences)
    if (!Allowed(seq, GetParam().Shifts) && ++faults <= 20) ADD_FAILURE() << SequenceText(seq);
  EXPECT_EQ(faults, 0u);
  for (const std::string& f : screen.Faults) ADD_FAILURE() << f;
  if (utf8) {
    for (int b = 0; b < 256; ++b)
      EXPECT_TRUE(screen.Glyphs.count(Cp437ToUnicode(static_cast<uint8_t>(b))))
          << "byte " << b << " never showed as its glyph";
  } else {
    // In the C locale the glyphs are ASCII stand-ins and line-drawing characters alone.
    EXPECT_EQ(std::count_if(stream.begin(), stream.end(),
                            [](char c) { return static_cast<unsigned char>(c) > 0x7F; }),
              0);
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalSafety,
                         ::testing::Values(Terminal{"xterm-256color", "", "C.UTF-8"},
                                           Terminal{"vt100", "\x0e\x0f", "C.UTF-8"},
                                           Terminal{"linux", "\x0e\x0f", "C.UTF-8"},
                                           Terminal{"vt100", "\x0e\x0f", "C"},
                                           Terminal{"linux", "\x0e\x0f", "C"}),
                         [](const ::testing::TestParamInfo<Terminal>& param) {
                           std::string name =
                               std::string(param.param.Name) + "_" + param.param.Locale;
                           for (char& c : name)
                             if (c == '-' || c == '.') c = '_';
                           return name;
                         });

}  // namespace
