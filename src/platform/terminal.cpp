#include "platform/terminal.h"

#include <curses.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <string>
#include <string_view>

#include "base/program_end.h"
#include "codec/cp437.h"
#include "codec/locale_text.h"
#include "platform/key_decoder.h"
#include "platform/signals.h"
#include "runtime/colour_roles.h"

namespace {

// ---------------------------------------------------------------------------------
// Signals: the terminal's own, the resize; the others are platform/signals'.

volatile std::sig_atomic_t Resized = 0;
struct sigaction OldWinch;

extern "C" void OnWinch(int) {
  Resized = 1;
}

void CheckSignal() {
  if (TerminationRequested()) throw ProgramEnd{CodeSignal};
}

// A string capability of the current terminal; nullptr when it has none.
const char* TerminfoString(const char* Cap) {
  const char* s = tigetstr(Cap);
  return s == reinterpret_cast<const char*>(-1) ? nullptr : s;
}

// Called once ncurses knows the terminal: its strings for leaving the alternate screen,
// showing the cursor and plain colours, without their padding, for a fatal signal to
// write.
void RememberRestoreStrings() {
  char restore[256];
  size_t length = 0;
  for (const char* cap : {"sgr0", "cnorm", "rmcup"}) {
    const char* s = TerminfoString(cap);
    if (s == nullptr) continue;
    for (; *s != 0 && length < sizeof restore; ++s) {
      if (s[0] == '$' && s[1] == '<') {
        const char* end = std::strchr(s, '>');
        if (end != nullptr) {
          s = end;
          continue;
        }
      }
      restore[length++] = *s;
    }
  }
  RememberTerminalRestore(restore, length);
}

// ---------------------------------------------------------------------------------
// Keys

constexpr int WaitSliceMs = 100;  // how late a blocking wait may notice a signal

long long NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// ---------------------------------------------------------------------------------
// Screen

// A terminal that cannot place the cursor (TERM=dumb) cannot show the screen. Asked of
// the description alone, before ncurses sends anything; an unknown type is newterm's to
// refuse.
bool CanAddressCursor(const char* Term, int Fd) {
  int error = 0;
  if (setupterm(Term, Fd, &error) != OK) return true;
  TERMINAL* probe = cur_term;
  const bool can = TerminfoString("cup") != nullptr;
  del_curterm(probe);
  return can;
}

// The terminal's line-drawing set (ncurses' alternate character set) for the glyphs it
// holds: the VT100 letter of each, drawn where the locale lacks the glyph itself. Double
// lines take the single line of the same shape; the half blocks, the whole block.
struct LineDrawing {
  char32_t Glyph;
  char Letter;
};
// clang-format off
constexpr LineDrawing LineDrawings[] = {
    {U'─', 'q'}, {U'═', 'q'}, {U'│', 'x'}, {U'║', 'x'},
    {U'┌', 'l'}, {U'╔', 'l'}, {U'╒', 'l'}, {U'╓', 'l'},
    {U'┐', 'k'}, {U'╗', 'k'}, {U'╕', 'k'}, {U'╖', 'k'},
    {U'└', 'm'}, {U'╚', 'm'}, {U'╘', 'm'}, {U'╙', 'm'},
    {U'┘', 'j'}, {U'╝', 'j'}, {U'╛', 'j'}, {U'╜', 'j'},
    {U'├', 't'}, {U'╠', 't'}, {U'╞', 't'}, {U'╟', 't'},
    {U'┤', 'u'}, {U'╣', 'u'}, {U'╡', 'u'}, {U'╢', 'u'},
    {U'┴', 'v'}, {U'╩', 'v'}, {U'╧', 'v'}, {U'╨', 'v'},
    {U'┬', 'w'}, {U'╦', 'w'}, {U'╤', 'w'}, {U'╥', 'w'},
    {U'┼', 'n'}, {U'╬', 'n'}, {U'╪', 'n'}, {U'╫', 'n'},
    {U'█', '0'}, {U'▄', '0'}, {U'▌', '0'}, {U'▐', '0'}, {U'▀', '0'}, {U'■', '0'},
    {U'░', 'h'}, {U'▒', 'a'}, {U'▓', 'a'},
    {U'→', '+'}, {U'►', '+'}, {U'←', ','}, {U'◄', ','},
    {U'↑', '-'}, {U'▲', '-'}, {U'↓', '.'}, {U'▼', '.'},
    {U'♦', '`'}, {U'°', 'f'}, {U'±', 'g'}, {U'≤', 'y'}, {U'≥', 'z'}, {U'π', '{'},
    {U'£', '}'}, {U'·', '~'}, {U'∙', '~'}, {U'•', '~'},
};
// clang-format on

// Whether the description names Letter in the terminal's line-drawing set (acsc) as a
// character of its own (printable ASCII: a code page byte there would leave the locale's
// set), and has the way into that set (smacs). ncurses then sends it.
bool HasLineDrawing(char Letter) {
  const char* acsc = TerminfoString("acsc");
  if (acsc == nullptr || TerminfoString("smacs") == nullptr) return false;
  for (; acsc[0] != 0 && acsc[1] != 0; acsc += 2)
    if (acsc[0] == Letter) return acsc[1] >= 0x20 && acsc[1] < 0x7F;
  return false;
}

// How a cell byte is drawn: a character of the locale, with A_ALTCHARSET one of the
// terminal's line-drawing set.
struct Glyph {
  wchar_t Ch;
  attr_t Attrs;
};

// In a UTF-8 locale every byte is its glyph, as long as the C library gives it one
// column. In any other the glyph where the locale's set holds it, else the terminal's
// line-drawing character where its description names one, else the ASCII stand-in.
Glyph GlyphFor(uint8_t Byte, bool Utf8) {
  const char32_t glyph = Cp437ToUnicode(Byte);
  if (Utf8) {
    const auto wide = static_cast<wchar_t>(glyph);
    return {wcwidth(wide) == 1 ? wide : static_cast<wchar_t>(AsciiStandIn(glyph)), A_NORMAL};
  }
  char bytes[MaxCharsetBytes];
  if (glyph < 0x80 || CharsetBytes(glyph, bytes) > 0)
    return {static_cast<wchar_t>(glyph), A_NORMAL};
  for (const LineDrawing& d : LineDrawings)
    if (d.Glyph == glyph && HasLineDrawing(d.Letter))
      return {static_cast<wchar_t>(d.Letter), A_ALTCHARSET};
  return {static_cast<wchar_t>(AsciiStandIn(glyph)), A_NORMAL};
}

// The keys a terminal in an 8-bit locale sends beyond ASCII, one byte each.
void TakeEightBitKeys(KeyDecoder& Decoder) {
  Decoder.EightBit = true;
  if (MB_CUR_MAX != 1) return;  // a multibyte set other than UTF-8: none are taken
  for (int b = 0x80; b < 0x100; ++b) {
    const char byte = static_cast<char>(b);
    wchar_t wide = 0;
    std::mbstate_t state{};
    if (std::mbrtowc(&wide, &byte, 1, &state) != 1) continue;
    const int key = UnicodeToCp437(static_cast<char32_t>(wide));
    if (key > 0) Decoder.ByteKeys[b - 0x80] = static_cast<uint8_t>(key);
  }
}

// PC colour numbers have the low bits blue, green, red; ANSI's red, green, blue.
constexpr short AnsiColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                 COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Without colours, the field editor's cells keep a look of their own so editing stays
// visible; every other attribute is plain, bold for a bright foreground.
struct MonochromeLook {
  uint8_t Attr;
  attr_t Look;
};
constexpr MonochromeLook MonochromeLooks[] = {
    {FieldColour, A_UNDERLINE},
    {EditPositionColour, A_REVERSE},
};

constexpr char SmallNotice[] = "ENLARGE THE TERMINAL TO 80 X 25";

// The errors of a write whose terminal is gone; others (ENOTTY from mode calls on a
// stream that is no terminal) say nothing about the output.
bool IsWriteError(int e) {
  switch (e) {
    case EIO:
    case EPIPE:
    case ENOSPC:
    case EBADF:
    case ENXIO:
    case EFBIG:
    case EDQUOT:
    case ENODEV:
    case ECONNRESET:
    case ENOTCONN:
    case EROFS:
      return true;
    default:
      return false;
  }
}

struct CellLook {
  attr_t Attrs;
  short Pair;
  bool Known;
};

// ---------------------------------------------------------------------------------
// The backend. ncurses draws; the keys are read here and decoded from the bytes by the
// key decoder, so that a byte that is not UTF-8 or a sequence nobody knows costs no
// other key.

class Terminal final : public ConsoleBackend {
 public:
  Terminal(SCREEN* Screen, FILE* In, FILE* Out, bool KeyForEveryCharacter)
      : screen_(Screen), out_(Out), inFd_(fileno(In)), outFd_(fileno(Out)) {
    decoder_.KeyForEveryCharacter = KeyForEveryCharacter;
    // NO_COLOR set and not empty (no-color.org): the looks of a terminal without colours.
    const char* noColour = std::getenv("NO_COLOR");
    colour_ = has_colors() && (noColour == nullptr || *noColour == 0);
    if (colour_) {
      start_color();
      // Pair 0 as the terminal's own colours: an update then ends without a colour reset.
      use_default_colors();
    }
    const char* name = termname();
    linuxConsole_ = name && std::strncmp(name, "linux", 5) == 0;
    const bool utf8 = CharsetIsUtf8();
    for (int b = 0; b < 256; ++b) glyph_[b] = GlyphFor(static_cast<uint8_t>(b), utf8);
    if (!utf8) TakeEightBitKeys(decoder_);
    for (const KeyCapability& k : TerminfoKeyCapabilities()) {
      if (const char* s = TerminfoString(k.Name)) AddKeySequence(decoder_, s, k.Event);
    }
    AddCommonKeySequences(decoder_);
  }

  void Close() {
    set_term(screen_);
    // The console's own bell again; should the output be gone, nothing is given back.
    if (linuxConsole_ && bellSet_) WriteRaw("\033[10]\033[11]");
    endwin();
    delscreen(screen_);
  }

  void Show(const ScreenModel& Model) override {
    TakeResize();
    // A hidden cursor is never moved, so its position alone changes nothing shown.
    const bool samePosition = cursorHidden_ || (Model.Col == model_.Col && Model.Row == model_.Row);
    const bool same = shown_ && !dirty_ && LINES == shownLines_ && COLS == shownCols_ &&
                      samePosition &&
                      std::memcmp(Model.Cells, model_.Cells, sizeof Model.Cells) == 0;
    model_.Col = Model.Col;
    model_.Row = Model.Row;
    if (same) return;
    std::memcpy(model_.Cells, Model.Cells, sizeof Model.Cells);
    haveModel_ = true;
    Render();
  }

  KeyEvent ReadKey() override {
    WaitForKey();
    const KeyEvent k = decoder_.Keys.front();
    decoder_.Keys.pop_front();
    return k;
  }

  bool KeyWaiting() override {
    CheckSignal();
    TakeResize();
    // A key whose bytes stop short is waited for no longer than the escape delay.
    while (decoder_.Keys.empty()) {
      const int pending = KeyWaitMs(decoder_, NowMs());
      if (!ReadInput(pending > 0 ? pending : 0) && pending < 0) break;
    }
    return !decoder_.Keys.empty();
  }

  void WaitForKey() override {
    for (;;) {
      CheckSignal();
      TakeResize();
      if (!decoder_.Keys.empty()) return;
      ReadInput(WaitSliceMs);
    }
  }

  void Tone(unsigned Hz, unsigned Ms, bool Wait) override {
    if (linuxConsole_ && (!bellSet_ || Hz != bellHz_ || Ms != bellMs_)) {
      char pitch[48];
      std::snprintf(pitch, sizeof pitch, "\033[10;%u]\033[11;%u]", Hz, Ms);
      WriteRaw(pitch);
      bellSet_ = true;
      bellHz_ = Hz;
      bellMs_ = Ms;
    }
    errno = 0;
    beep();
    CheckWrite();
    if (Wait) Delay(Ms);
  }

  // Keys typed meanwhile are decoded and kept, and a resize is drawn at once.
  void Delay(unsigned Ms) override {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(Ms);
    for (;;) {
      CheckSignal();
      TakeResize();
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      if (left <= 0) return;
      ReadInput(static_cast<int>(left < WaitSliceMs ? left : WaitSliceMs));
    }
  }

  // curs_set writes at once, past doupdate, so its failure is taken here. While hidden
  // the cursor stays wherever an update ends (leaveok); shown, it is first placed at the
  // model's output position.
  void SetCursorVisible(bool Visible) override {
    cursorHidden_ = !Visible;
    leaveok(stdscr, Visible ? FALSE : TRUE);
    if (Visible && drawnValid_ && !noticeShown_) {
      PlaceCursor();
      wnoutrefresh(stdscr);
      Flush();
    }
    errno = 0;
    curs_set(Visible ? 1 : 0);
    CheckWrite();
    Flush();
  }

  uint8_t VideoMode() override { return colour_ ? 3 : 7; }

 private:
  // ---- output

  // A failed write is the console's output status, as a failed write of the model's
  // would be: the screens' next check ends the program with the error number.
  void CheckWrite() {
    int e = errno;
    if (std::ferror(out_)) {
      std::clearerr(out_);
      if (!IsWriteError(e)) e = EIO;
    }
    if (IsWriteError(e)) ReportOutputFailure(e);
  }

  // Bytes past ncurses, which has nothing buffered between our calls: every drawing
  // ends with a flush.
  void WriteRaw(std::string_view Bytes) {
    while (!Bytes.empty()) {
      const ssize_t n = write(outFd_, Bytes.data(), Bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return ReportOutputFailure(n < 0 ? errno : EIO);
      Bytes.remove_prefix(static_cast<size_t>(n));
    }
  }

  void Flush() {
    errno = 0;
    doupdate();
    CheckWrite();
  }

  // Colour terminals: background bits 4-6 and foreground bits 0-3 (bit 7, blink, is not
  // shown); a bright foreground is colours 8-15 where the terminal has 16, else bold.
  // Terminals without colours: MonochromeLooks, else bold for a bright foreground.
  const CellLook& Look(uint8_t Attr) {
    CellLook& look = looks_[Attr];
    if (look.Known) return look;
    look.Known = true;
    look.Pair = 0;
    look.Attrs = A_NORMAL;
    const int fg = Attr & 0x0F;
    const int bg = (Attr >> 4) & 0x07;
    if (!colour_) {
      if (fg & 8) look.Attrs = A_BOLD;
      for (const MonochromeLook& m : MonochromeLooks)
        if (Attr == m.Attr) look.Attrs = m.Look;
      return look;
    }
    short fgColour = AnsiColour[fg & 7];
    if (fg & 8) {
      if (COLORS >= 16)
        fgColour = static_cast<short>(fgColour + 8);
      else
        look.Attrs = A_BOLD;
    }
    short& pair = pairs_[fgColour][bg];
    if (pair == 0 && nextPair_ < COLOR_PAIRS) {
      init_pair(nextPair_, fgColour, AnsiColour[bg]);
      pair = nextPair_++;
    }
    look.Pair = pair;  // 0, the terminal's own colours, once the pairs ran out
    return look;
  }

  void Render() {
    shownLines_ = LINES;
    shownCols_ = COLS;
    shown_ = true;
    if (LINES < ScreenRows || COLS < ScreenCols) {
      werase(stdscr);
      mvwaddnstr(stdscr, 0, 0, SmallNotice, COLS);
      noticeShown_ = true;
      wnoutrefresh(stdscr);
      Flush();
      return;
    }
    const bool whole = dirty_ || noticeShown_ || !drawnValid_;
    if (dirty_ || noticeShown_) {
      werase(stdscr);
      clearok(curscr, TRUE);  // after a resize the terminal's contents are unknown
    }
    dirty_ = false;
    noticeShown_ = false;
    for (int r = 0; r < ScreenRows; ++r) {
      for (int c = 0; c < ScreenCols; ++c) {
        const ScreenCell& cell = model_.Cells[r][c];
        // Only cells that changed since the last drawing are handed to ncurses.
        ScreenCell& drawn = drawn_[r][c];
        if (!whole && drawn.Ch == cell.Ch && drawn.Attr == cell.Attr) continue;
        drawn = cell;
        const CellLook& look = Look(cell.Attr);
        const Glyph& glyph = glyph_[cell.Ch];
        const wchar_t text[2] = {glyph.Ch, L'\0'};
        cchar_t cc;
        setcchar(&cc, text, look.Attrs | glyph.Attrs, look.Pair, nullptr);
        mvwadd_wch(stdscr, r, c, &cc);
      }
    }
    drawnValid_ = true;
    if (!cursorHidden_) PlaceCursor();
    wnoutrefresh(stdscr);
    Flush();
  }

  void PlaceCursor() {
    const int col = model_.Col < 1 ? 1 : (model_.Col > ScreenCols ? ScreenCols : model_.Col);
    const int row = model_.Row < 1 ? 1 : (model_.Row > ScreenRows ? ScreenRows : model_.Row);
    wmove(stdscr, row - 1, col - 1);
  }

  // A resize is never a key: the model is drawn whole again in the new size.
  void TakeResize() {
    if (!Resized) return;
    Resized = 0;
    winsize ws = {};
    if (ioctl(outFd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0 &&
        (ws.ws_row != LINES || ws.ws_col != COLS))
      resize_term(ws.ws_row, ws.ws_col);
    dirty_ = true;
    if (haveModel_) Render();
  }

  // ---- input

  // Waits up to TimeoutMs for the terminal's bytes and hands them to the decoder; a key
  // left unfinished waits no longer than the escape delay for the rest. False when no
  // byte came. The end of the input means the terminal hung up, which ends the program
  // as SIGHUP would.
  bool ReadInput(int TimeoutMs) {
    const int pending = KeyWaitMs(decoder_, NowMs());
    pollfd p{inFd_, POLLIN, 0};
    const int ready = poll(&p, 1, pending >= 0 && pending < TimeoutMs ? pending : TimeoutMs);
    if (ready < 0) return false;  // a signal
    const size_t before = decoder_.Keys.size();
    // While the notice stands in for the screen, keys would act blind: they are dropped.
    const auto dropUnseen = [&] {
      if (noticeShown_) decoder_.Keys.resize(before);
    };
    if (ready == 0) {
      DecodeTimeout(decoder_, NowMs());
      dropUnseen();
      return false;
    }
    char buf[256];
    const ssize_t n = read(inFd_, buf, sizeof buf);
    if (n > 0) {
      DecodeBytes(decoder_, std::string_view(buf, static_cast<size_t>(n)), NowMs());
      dropUnseen();
      return true;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return false;
    throw ProgramEnd{CodeSignal};
  }

  SCREEN* screen_;
  FILE* out_;
  int inFd_;
  int outFd_;
  bool colour_ = false;
  bool linuxConsole_ = false;
  bool bellSet_ = false;
  unsigned bellHz_ = 0, bellMs_ = 0;

  Glyph glyph_[256];
  CellLook looks_[256] = {};
  short pairs_[16][8] = {};
  short nextPair_ = 1;

  ScreenModel model_ = {};
  bool haveModel_ = false;
  ScreenCell drawn_[ScreenRows][ScreenCols] = {};  // what stdscr holds of the model
  bool drawnValid_ = false;
  bool shown_ = false;
  bool dirty_ = false;
  bool noticeShown_ = false;
  bool cursorHidden_ = false;  // ncurses starts with it shown
  int shownLines_ = 0, shownCols_ = 0;

  KeyDecoder decoder_;
};

Terminal* Current = nullptr;
std::string OldLocale;  // LC_CTYPE before OpenTerminal, given back by CloseTerminal

}  // namespace

ConsoleBackend* OpenTerminal(const TerminalOptions& Options) {
  CloseTerminal();
  // The environment's character set: ncurses writes each character in it.
  OldLocale = std::setlocale(LC_CTYPE, nullptr);
  TakeEnvironmentCharset();
  FILE* in = Options.In ? Options.In : stdin;
  FILE* out = Options.Out ? Options.Out : stdout;
  // Ours before newterm, so that ncurses leaves SIGWINCH alone.
  struct sigaction sa = {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = OnWinch;
  sigaction(SIGWINCH, &sa, &OldWinch);
  Resized = 0;
  RememberTerminalModes(fileno(out));
  SCREEN* screen =
      CanAddressCursor(Options.Term, fileno(out)) ? newterm(Options.Term, out, in) : nullptr;
  if (!screen) {
    ForgetTerminalModes();
    sigaction(SIGWINCH, &OldWinch, nullptr);
    std::setlocale(LC_CTYPE, OldLocale.c_str());
    return nullptr;
  }
  set_term(screen);
  RememberRestoreStrings();
  raw();  // Ctrl+C, Ctrl+Z, Ctrl+\, Ctrl+S and Ctrl+Q are keys: no signals, no XON/XOFF
  noecho();
  nonl();                // Enter stays 13: no CR to NL translation
  keypad(stdscr, TRUE);  // the keys send the sequences the terminal description names
  typeahead(-1);  // an update is never cut short by waiting keys: Show skips unchanged models
  try {
    Current = new Terminal(screen, in, out, Options.KeyForEveryCharacter);
  } catch (...) {
    // No backend to give the terminal back later: give it back now.
    ForgetTerminalModes();
    endwin();
    delscreen(screen);
    sigaction(SIGWINCH, &OldWinch, nullptr);
    std::setlocale(LC_CTYPE, OldLocale.c_str());
    throw;
  }
  return Current;
}

void CloseTerminal() {
  if (!Current) return;
  ForgetTerminalModes();
  Current->Close();
  delete Current;
  Current = nullptr;
  sigaction(SIGWINCH, &OldWinch, nullptr);
  std::setlocale(LC_CTYPE, OldLocale.c_str());
}

bool StdinStdoutAreTty() {
  return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}
