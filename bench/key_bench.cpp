// Every keystroke: the bytes the ncurses backend sends for a key and for the first menu
// frame, beside minimal ncurses programs that make the same change, and the program's
// own work per key beside the terminal's cost of showing it.
#include <curses.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/grades_app.h"
#include "bench_support.h"
#include "domain/course_list.h"
#include "platform/posix_calls.h"
#include "platform/terminal.h"
#include "runtime/colour_roles.h"
#include "runtime/console.h"
#include "support/scripted_console.h"
#include "toolkit/display.h"
#include "toolkit/field_editor.h"

namespace {

// The terminals the bytes are counted on: 256 colours, tmux, the Linux console's 8
// colours, and none.
constexpr const char* Terms[] = {"xterm-256color", "tmux-256color", "linux", "vt100"};
constexpr const char* TermType = Terms[0];
// The locales the bytes per key are counted in: UTF-8, and two that are not (the screens
// then send the locale's own characters and the terminal's line-drawing set).
constexpr const char* Locales[] = {"C.UTF-8", "C", "en_US.ISO-8859-1"};

// LC_ALL for the program (which takes it from the environment) and LC_CTYPE for the
// minimal programs, both given back afterwards. False when the system lacks the locale.
class LocaleScope {
 public:
  explicit LocaleScope(const char* Locale) : old_(std::setlocale(LC_CTYPE, nullptr)) {
    const char* env = std::getenv("LC_ALL");
    hadEnv_ = env != nullptr;
    if (hadEnv_) oldEnv_ = env;
    setenv("LC_ALL", Locale, 1);
    Ok = std::setlocale(LC_CTYPE, Locale) != nullptr;
  }
  ~LocaleScope() {
    std::setlocale(LC_CTYPE, old_.c_str());
    if (hadEnv_)
      setenv("LC_ALL", oldEnv_.c_str(), 1);
    else
      unsetenv("LC_ALL");
  }
  LocaleScope(const LocaleScope&) = delete;
  LocaleScope& operator=(const LocaleScope&) = delete;
  bool Ok = false;

 private:
  std::string old_, oldEnv_;
  bool hadEnv_ = false;
};
// 39 characters typed into the 40-wide course-name field.
constexpr const char* CourseName = "INTRODUCTION TO THE THEORY OF COMPUTING";
static_assert(sizeof("INTRODUCTION TO THE THEORY OF COMPUTING") - 1 == 39);

// The captured stream holds the whole screen: ncurses takes the size from here.
void UseScreenSize() {
  setenv("LINES", "25", 1);
  setenv("COLUMNS", "80", 1);
}

long StreamBytes(std::FILE* out) {
  std::fflush(out);
  struct stat st {};
  fstat(fileno(out), &st);
  return static_cast<long>(st.st_size);
}

struct Pipe {
  int Read = -1, Write = -1;
  Pipe() {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    Read = fds[0];
    Write = fds[1];
  }
  ~Pipe() {
    if (Read >= 0) close(Read);
    if (Write >= 0) close(Write);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  void Put(const std::string& bytes) {
    if (write(Write, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      throw std::runtime_error("pipe write");
  }
};

// The terminal backend, typing the script one key at a time as the program asks for it
// (a key typed ahead would be discarded by the menu), counting what it has sent by then
// and keeping the screen the user sees.
class CountingBackend : public ConsoleBackend {
 public:
  CountingBackend(ConsoleBackend& inner, std::FILE* out, Pipe& keys, const std::string& script)
      : inner_(inner), out_(out), keys_(keys), script_(script) {}
  std::vector<long> BytesAtRead;
  std::vector<ScreenModel> ScreenAtRead;

  void Show(const ScreenModel& screen) override { inner_.Show(screen); }
  KeyEvent ReadKey() override {
    BytesAtRead.push_back(StreamBytes(out_));
    ScreenAtRead.push_back(::Screen());
    if (next_ < script_.size()) keys_.Put(script_.substr(next_++, 1));
    return inner_.ReadKey();
  }
  bool KeyWaiting() override { return inner_.KeyWaiting(); }
  void WaitForKey() override { inner_.WaitForKey(); }
  void Tone(unsigned Hz, unsigned Ms, bool Wait) override { inner_.Tone(Hz, Ms, Wait); }
  void Delay(unsigned Ms) override { inner_.Delay(Ms); }
  void SetCursorVisible(bool Visible) override { inner_.SetCursorVisible(Visible); }
  uint8_t VideoMode() override { return inner_.VideoMode(); }

 private:
  ConsoleBackend& inner_;
  std::FILE* out_;
  Pipe& keys_;
  const std::string& script_;
  size_t next_ = 0;
};

// ---- a minimal ncurses program: the same cells in the same looks, nothing else; its
// cursor stays hidden where ncurses leaves it, never moved

constexpr short AnsiColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                 COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

struct Minimal {
  std::FILE* Out = nullptr;
  std::FILE* In = nullptr;
  SCREEN* Screen = nullptr;
  short Pairs[16][8] = {};
  short NextPair = 1;

  bool Colour = false;

  // DefaultColours: the terminal's own colours stand for pair 0, so resetting the
  // attributes at the end of an update costs fewer bytes.
  Minimal(const char* Term, bool DefaultColours) {
    UseScreenSize();
    Out = std::tmpfile();
    In = std::fopen("/dev/null", "r");
    Screen = newterm(Term, Out, In);
    if (!Screen) throw std::runtime_error("newterm");
    set_term(Screen);
    raw();
    noecho();
    keypad(stdscr, TRUE);
    Colour = has_colors();
    if (Colour) {
      start_color();
      if (DefaultColours) use_default_colors();
    }
    curs_set(0);
    leaveok(stdscr, TRUE);
  }
  ~Minimal() {
    endwin();
    delscreen(Screen);
    std::fclose(Out);
    std::fclose(In);
  }
  Minimal(const Minimal&) = delete;
  Minimal& operator=(const Minimal&) = delete;

  // As the program shows them: without colours the field underlined, the edit position
  // reversed, a bright foreground bold; with 8 colours a bright one bold as well.
  chtype Look(uint8_t attr) {
    const bool bright = (attr & 8) != 0;
    if (!Colour) {
      if (attr == FieldColour) return A_UNDERLINE;
      if (attr == EditPositionColour) return A_REVERSE;
      return bright ? A_BOLD : A_NORMAL;
    }
    const bool boldBright = bright && COLORS < 16;
    short fg = static_cast<short>(AnsiColour[attr & 7] + (bright && !boldBright ? 8 : 0));
    int bg = (attr >> 4) & 7;
    short& pair = Pairs[attr & 15][bg];
    if (pair == 0) {
      init_pair(NextPair, fg, AnsiColour[bg]);
      pair = NextPair++;
    }
    return static_cast<chtype>(COLOR_PAIR(pair)) | (boldBright ? A_BOLD : A_NORMAL);
  }
  // The whole frame: blank in the colours of the blank cells, then every other cell.
  void Paint(const ScreenModel& m) {
    const uint8_t blank = m.Cells[ScreenRows - 1][ScreenCols - 1].Attr;
    wbkgdset(stdscr, ' ' | Look(blank));
    werase(stdscr);
    for (int r = 0; r < ScreenRows; ++r)
      for (int c = 0; c < ScreenCols; ++c) {
        const ScreenCell& cell = m.Cells[r][c];
        if (cell.Ch == ' ' && cell.Attr == blank) continue;
        mvaddch(r, c, cell.Ch | Look(cell.Attr));
      }
    refresh();
  }
  long Bytes() { return StreamBytes(Out); }
};

struct MinimalBytes {
  double Frame;          // the menu frame, from the start
  double Key;            // a key in the field: the typed cell and the edit cell
  double KeyRowRedrawn;  // the same, with the field's row sent whole for every key
};

double TypeIntoField(const char* term, const ScreenModel& field, bool defaultColours,
                     bool redrawRow) {
  Minimal m(term, defaultColours);
  m.Paint(field);
  const int row = field.Row - 1, col = field.Col - 1;  // the field starts at the cursor
  const chtype fieldLook = m.Look(FieldColour), cursorLook = m.Look(EditPositionColour);
  const size_t typed = std::strlen(CourseName);
  long start = m.Bytes();
  for (size_t i = 0; i < typed; ++i) {
    const int at = col + static_cast<int>(i);
    mvaddch(row, at, static_cast<chtype>(CourseName[i]) | fieldLook);
    mvaddch(row, at + 1, '_' | cursorLook);
    if (redrawRow) wredrawln(stdscr, row, 1);
    refresh();
  }
  return static_cast<double>(m.Bytes() - start) / static_cast<double>(typed);
}

MinimalBytes MeasureMinimal(const char* term, const ScreenModel& menu, const ScreenModel& field,
                            bool defaultColours) {
  MinimalBytes out{};
  {
    Minimal m(term, defaultColours);
    m.Paint(menu);
    out.Frame = static_cast<double>(m.Bytes());
  }
  out.Key = TypeIntoField(term, field, defaultColours, false);
  out.KeyRowRedrawn = TypeIntoField(term, field, defaultColours, true);
  return out;
}

// The keys of one run: a semester of one class whose course name is typed last, then
// quitting without saving.
struct KeyScript {
  std::string Keys;
  size_t NameFirstRead = 0;  // the read of the first course-name character (0-based)
};

KeyScript SemesterScript() {
  KeyScript s;
  s.Keys = "U1\rFALL 1990\rA1\r101\rSMITH\r3A\r";
  s.NameFirstRead = s.Keys.size();
  s.Keys += CourseName;
  s.Keys += "\rQY";
  return s;
}

// Keys of the samples of one terminal: "bytes-key" on xterm-256color, "bytes-key@linux"
// on the others; in a locale other than UTF-8, "bytes-key@vt100/C".
std::string TermKey(const char* what, const char* term, const char* locale = Locales[0]) {
  std::string key =
      term == TermType && locale == Locales[0] ? what : std::string(what) + "@" + term;
  return locale == Locales[0] ? key : key + "/" + locale;
}

void BM_TerminalBytes(benchmark::State& state) {
  const char* term = Terms[state.range(0)];
  const char* locale = Locales[state.range(1)];
  LocaleScope inLocale(locale);
  if (!inLocale.Ok) {
    state.SkipWithError((std::string("the locale ") + locale + " is missing (localedef)").c_str());
    return;
  }
  if (chdir(DataDirFor(3).c_str()) != 0) throw std::runtime_error("chdir");
  const KeyScript script = SemesterScript();
  const size_t typed = std::strlen(CourseName);
  for (auto _ : state) {
    UseScreenSize();
    Pipe keys;
    std::FILE* in = fdopen(dup(keys.Read), "r");
    std::FILE* out = std::tmpfile();
    ConsoleBackend* terminal = OpenTerminal(TerminalOptions{in, out, term});
    if (!terminal) {
      state.SkipWithError((std::string("no terminal description for ") + term).c_str());
      return;
    }
    CountingBackend counting(*terminal, out, keys, script.Keys);
    int code = RunGrades(counting, PosixSystemCalls());
    CloseTerminal();
    std::fclose(out);
    std::fclose(in);
    if (code != 0 || counting.BytesAtRead.size() != script.Keys.size()) {
      state.SkipWithError(("the run ended with " + std::to_string(code)).c_str());
      return;
    }
    const auto& at = counting.BytesAtRead;
    const size_t first = script.NameFirstRead;
    double perKey = static_cast<double>(at[first + typed] - at[first]) / static_cast<double>(typed);
    double frame = static_cast<double>(at[0]);

    const ScreenModel& menu = counting.ScreenAtRead[0];
    const ScreenModel& field = counting.ScreenAtRead[first];
    const MinimalBytes plain = MeasureMinimal(term, menu, field, false);
    const MinimalBytes lean = MeasureMinimal(term, menu, field, true);
    state.counters["bytes_per_key"] = perKey;
    state.counters["minimal_per_key"] = lean.Key;
    state.counters["menu_frame"] = frame;
    state.counters["minimal_frame"] = lean.Frame;
    if (locale != Locales[0]) {
      AddSample(TermKey("bytes-key", term, locale), perKey);
      AddSample(TermKey("bytes-key-minimal", term, locale), lean.Key);
      continue;
    }
    AddSample(TermKey("bytes-key", term), perKey);
    AddSample(TermKey("bytes-key-minimal", term), lean.Key);
    AddSample(TermKey("bytes-frame", term), frame);
    AddSample(TermKey("bytes-frame-minimal", term), lean.Frame);
    if (term == TermType) {
      AddSample("bytes-key-minimal-plain", plain.Key);
      AddSample("bytes-key-row-redrawn", lean.KeyRowRedrawn);
      AddSample("bytes-frame-minimal-plain", plain.Frame);
    }
  }
  if (chdir(BenchDir().c_str()) != 0) std::perror("chdir");
}
BENCHMARK(BM_TerminalBytes)
    ->ArgNames({"xterm_tmux_linux_vt100", "utf8_c_latin1"})
    ->ArgsProduct({benchmark::CreateDenseRange(0, static_cast<int>(std::size(Terms)) - 1, 1),
                   benchmark::CreateDenseRange(0, static_cast<int>(std::size(Locales)) - 1, 1)})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// ---- the program's own work per key, over the scripted console

void StartToolkit(ScriptedConsole& console) {
  StartUp(console);
  ClearScreen();
}

constexpr uint8_t NameRow = 20;

void BM_FieldKey(benchmark::State& state) {
  ScriptedConsole console;
  StartToolkit(console);
  CountedString<40> name{};
  const size_t keys = std::strlen(CourseName) + 1;  // and Enter
  for (auto _ : state) {
    console.Shots.clear();
    console.Keys(CourseName).Enter();
    name.Length = 0;
    int result = 0;
    double t = TimeOnce([&] { result = AskField(TextOf(name), 'S', 1, NameRow, 40, 0); });
    if (result != 13) {
      state.SkipWithError("the field did not end with Enter");
      return;
    }
    state.SetIterationTime(t);
    AddSample("work-field-key", t / static_cast<double>(keys));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * keys));
}
BENCHMARK(BM_FieldKey)->UseManualTime()->Unit(benchmark::kMicrosecond);

constexpr int MenuKeys = 50;

void BM_MenuKey(benchmark::State& state) {
  ScriptedConsole console;
  StartToolkit(console);
  for (auto _ : state) {
    console.Shots.clear();
    // Keys that are no choice redraw the menu; Q and N leave it without quitting.
    console.Keys(std::string(MenuKeys, 'X')).Keys("QN");
    double t = TimeOnce(MainMenu);
    if (EndRequested() || console.KeysLeft() != 0) {
      state.SkipWithError("the menu did not take its keys");
      return;
    }
    state.SetIterationTime(t);
    AddSample("work-menu-key", t / (MenuKeys + 1));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * (MenuKeys + 1)));
}
BENCHMARK(BM_MenuKey)->UseManualTime()->Unit(benchmark::kMicrosecond);

// ---- the terminal's cost of showing the same changes

// Screens as the scripted console saw them: the field before and after one key, the
// menu, and the screen before the menu.
struct Screens {
  ScreenModel FieldBefore, FieldAfter, Menu, Blank;
};

Screens CaptureScreens() {
  Screens s{};
  ScriptedConsole console;
  StartToolkit(console);
  s.Blank = Screen();
  CountedString<40> name{};
  console.Keys("INTRO").Enter();
  AskField(TextOf(name), 'S', 1, NameRow, 40, 0);
  s.FieldBefore = console.Shots[3].Screen;  // three characters typed, then four
  s.FieldAfter = console.Shots[4].Screen;
  console.Shots.clear();
  console.Keys("QN");
  MainMenu();
  s.Menu = console.Shots[0].Screen;
  return s;
}

void BM_TerminalShow(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  const Screens screens = CaptureScreens();
  UseScreenSize();
  Pipe keys;
  std::FILE* in = fdopen(dup(keys.Read), "r");
  std::FILE* out = std::fopen("/dev/null", "w");
  ConsoleBackend* terminal = OpenTerminal(TerminalOptions{in, out, TermType});
  if (!terminal) {
    state.SkipWithError("no terminal description for xterm-256color");
    return;
  }
  const ScreenModel* a = &screens.FieldBefore;
  const ScreenModel* b = &screens.FieldAfter;
  const char* key = "terminal-field-key";
  if (which == 1) {
    a = b = &screens.Menu;
    key = "terminal-menu-same";
  } else if (which == 2) {
    a = &screens.Blank;
    b = &screens.Menu;
    key = "terminal-menu-full";
  }
  terminal->Show(*a);
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    const ScreenModel& next = flip ? *b : *a;
    double t = TimeOnce([&] { terminal->Show(next); });
    state.SetIterationTime(t);
    AddSample(key, t);
  }
  CloseTerminal();
  std::fclose(out);
  std::fclose(in);
}
BENCHMARK(BM_TerminalShow)
    ->ArgName("field_menu_same_menu_full")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// A key read through the terminal, the key already waiting in its input.
void BM_TerminalReadKey(benchmark::State& state) {
  UseScreenSize();
  Pipe keys;
  std::FILE* in = fdopen(dup(keys.Read), "r");
  std::FILE* out = std::fopen("/dev/null", "w");
  ConsoleBackend* terminal = OpenTerminal(TerminalOptions{in, out, TermType});
  if (!terminal) {
    state.SkipWithError("no terminal description for xterm-256color");
    return;
  }
  for (auto _ : state) {
    keys.Put("x");
    KeyEvent k{};
    double t = TimeOnce([&] { k = terminal->ReadKey(); });
    benchmark::DoNotOptimize(k);
    state.SetIterationTime(t);
    AddSample("terminal-read-key", t);
  }
  CloseTerminal();
  std::fclose(out);
  std::fclose(in);
}
BENCHMARK(BM_TerminalReadKey)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

void AddKeyFigures() {
  for (const char* term : Terms) {
    const bool main = term == TermType;
    const std::string on = main ? "" : std::string(" (") + term + ")";
    AddFigure({"Bytes sent per key typed into the 40-wide course-name field" + on,
               TermKey("bytes-key", term), TermKey("bytes-key-minimal", term), 0,
               "minimal ncurses program, the same two cells", 1.0, "bytes"});
    if (!main) continue;
    AddFigure({"The same, against a minimal program without default colours", "bytes-key",
               "bytes-key-minimal-plain", 0, "minimal program, pair 0 white on black", 0, "bytes"});
    AddFigure({"Bytes per key with the field's row repainted whole", "bytes-key-row-redrawn",
               "bytes-key-minimal", 0, "minimal ncurses program, the same two cells", 0, "bytes"});
  }
  for (const char* locale : Locales) {
    if (locale == Locales[0]) continue;
    for (const char* term : Terms)
      AddFigure({"Bytes sent per key typed into the 40-wide course-name field (" +
                     std::string(term) + ", LC_ALL=" + locale + ")",
                 TermKey("bytes-key", term, locale), TermKey("bytes-key-minimal", term, locale), 0,
                 "minimal ncurses program, the same two cells, the same locale", 1.0, "bytes"});
  }
  for (const char* term : Terms) {
    const bool main = term == TermType;
    const std::string on = main ? "" : std::string(" (") + term + ")";
    AddFigure({"Bytes of the first main-menu frame" + on, TermKey("bytes-frame", term),
               TermKey("bytes-frame-minimal", term), 0,
               "minimal ncurses program, the same rows and looks", main ? 1.1 : 0, "bytes"});
    if (!main) continue;
    AddFigure({"The same, against a minimal program without default colours", "bytes-frame",
               "bytes-frame-minimal-plain", 0, "minimal program, pair 0 white on black", 0,
               "bytes"});
  }
  AddFigure({"Work per key in a 40-wide field (scripted console)", "work-field-key",
             "terminal-field-key", 0, "terminal showing that key's change", 0, "us", 1e6});
  AddFigure({"Work per key at the main menu, one full redraw (scripted console)", "work-menu-key",
             "terminal-menu-full", 0, "terminal showing a whole new menu frame", 0, "us", 1e6});
  AddFigure(
      {"Terminal showing an unchanged menu frame", "terminal-menu-same", "", 0, "", 0, "us", 1e6});
  AddFigure({"Terminal reading one waiting key", "terminal-read-key", "", 0, "", 0, "us", 1e6});
}
