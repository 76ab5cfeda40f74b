#include "platform/terminal.h"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <deque>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cp437.h"
#include "core/program_end.h"

namespace {

// ---------------------------------------------------------------------------------
// Signals

volatile std::sig_atomic_t Signalled = 0;
volatile std::sig_atomic_t Resized = 0;
constexpr int HandledSignals[] = {SIGHUP, SIGTERM, SIGINT, SIGPIPE};
struct sigaction OldActions[std::size(HandledSignals)];
bool SignalsInstalled = false;
struct sigaction OldWinch;

extern "C" void OnTerminationSignal(int) {
  Signalled = 1;
}
extern "C" void OnWinch(int) {
  Resized = 1;
}

void CheckSignal() {
  if (Signalled) throw ProgramEnd{CodeSignal};
}

// ---------------------------------------------------------------------------------
// Keys

constexpr int EscDelayMs = 25;    // how long the bytes of one key may lie apart
constexpr int WaitSliceMs = 100;  // how late a blocking wait may notice a signal

KeyEvent Plain(uint8_t Code, bool Ctrl = false) {
  return {Code, 0, false, Ctrl};
}
KeyEvent Extended(uint8_t Scan, bool Ctrl = false) {
  return {0, Scan, true, Ctrl};
}

struct KeyCap {
  const char* Name;
  KeyEvent Event;
};

// The keys of the terminal description that are PC keys. Its other keys (Shift and Alt
// variants, F13 and up) are sequences nobody knows here, and are dropped.
const KeyCap TerminfoKeys[] = {
    {"kcuu1", Extended(72)},        {"kcud1", Extended(80)},        {"kcub1", Extended(75)},
    {"kcuf1", Extended(77)},        {"khome", Extended(71)},        {"kend", Extended(79)},
    {"kpp", Extended(73)},          {"knp", Extended(81)},          {"kich1", Extended(82)},
    {"kdch1", Extended(83)},        {"kcbt", Extended(15)},         {"kf1", Extended(59)},
    {"kf2", Extended(60)},          {"kf3", Extended(61)},          {"kf4", Extended(62)},
    {"kf5", Extended(63)},          {"kf6", Extended(64)},          {"kf7", Extended(65)},
    {"kf8", Extended(66)},          {"kf9", Extended(67)},          {"kf10", Extended(68)},
    {"kf11", Extended(133)},        {"kf12", Extended(134)},        {"ka1", Extended(71)},
    {"ka3", Extended(73)},          {"kc1", Extended(79)},          {"kc3", Extended(81)},
    {"kfnd", Extended(71)},         {"kslt", Extended(79)},         {"kent", Plain(13)},
    {"kLFT5", Extended(115, true)}, {"kRIT5", Extended(116, true)},
};

// Sequences that terminals send whatever their description says: both cursor-key
// modes, the VT220 and rxvt editing keys, the Linux console's F1..F5, and Ctrl+arrows,
// Ctrl+Tab and Ctrl+Enter in the xterm forms. The description wins where the two disagree.
// clang-format off
const KeyCap CommonKeys[] = {
    {"\033[A", Extended(72)}, {"\033OA", Extended(72)},
    {"\033[B", Extended(80)}, {"\033OB", Extended(80)},
    {"\033[D", Extended(75)}, {"\033OD", Extended(75)},
    {"\033[C", Extended(77)}, {"\033OC", Extended(77)},
    {"\033[H", Extended(71)}, {"\033OH", Extended(71)},
    {"\033[1~", Extended(71)}, {"\033[7~", Extended(71)},
    {"\033[F", Extended(79)}, {"\033OF", Extended(79)},
    {"\033[4~", Extended(79)}, {"\033[8~", Extended(79)},
    {"\033[5~", Extended(73)}, {"\033[6~", Extended(81)},
    {"\033[2~", Extended(82)}, {"\033[3~", Extended(83)},
    {"\033OP", Extended(59)}, {"\033[11~", Extended(59)}, {"\033[[A", Extended(59)},
    {"\033OQ", Extended(60)}, {"\033[12~", Extended(60)}, {"\033[[B", Extended(60)},
    {"\033OR", Extended(61)}, {"\033[13~", Extended(61)}, {"\033[[C", Extended(61)},
    {"\033OS", Extended(62)}, {"\033[14~", Extended(62)}, {"\033[[D", Extended(62)},
    {"\033[15~", Extended(63)}, {"\033[[E", Extended(63)},
    {"\033[17~", Extended(64)}, {"\033[18~", Extended(65)}, {"\033[19~", Extended(66)},
    {"\033[20~", Extended(67)}, {"\033[21~", Extended(68)},
    {"\033[23~", Extended(133)}, {"\033[24~", Extended(134)},
    {"\033[Z", Extended(15)},
    {"\033OM", Plain(13)},
    {"\033[1;5D", Extended(115, true)}, {"\033[5D", Extended(115, true)},
    {"\033O5D", Extended(115, true)}, {"\033Od", Extended(115, true)},
    {"\033[1;5C", Extended(116, true)}, {"\033[5C", Extended(116, true)},
    {"\033O5C", Extended(116, true)}, {"\033Oc", Extended(116, true)},
    {"\033[27;5;9~", Plain(9, true)}, {"\033[9;5u", Plain(9, true)},
    {"\033[27;5;13~", Plain(10, true)}, {"\033[13;5u", Plain(10, true)},
};
// clang-format on

// The PC's scan codes for Alt with a letter or a digit.
std::optional<uint8_t> AltScan(int Ch) {
  static constexpr uint8_t Letters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                          49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  if (Ch >= 'a' && Ch <= 'z') return Letters[Ch - 'a'];
  if (Ch >= 'A' && Ch <= 'Z') return Letters[Ch - 'A'];
  if (Ch >= '1' && Ch <= '9') return static_cast<uint8_t>(120 + Ch - '1');
  if (Ch == '0') return 129;
  return std::nullopt;
}

// ---------------------------------------------------------------------------------
// Screen

bool Utf8Locale() {
  return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

// What a cell shows when the locale cannot show its glyph in one column.
wchar_t AsciiFallback(uint8_t Byte) {
  if (Byte == 0xB3 || Byte == 0xBA) return L'|';
  if (Byte == 0xC4 || Byte == 0xCD) return L'-';
  if (Byte >= 0xB4 && Byte <= 0xDA) return L'+';
  if (Byte == 0x00 || Byte == 0xFF) return L' ';
  return L'?';
}

// PC colour numbers have the low bits blue, green, red; ANSI's red, green, blue.
constexpr short AnsiColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                 COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// The field editor paints field cells in 26 and the edit position in 14.
constexpr uint8_t FieldAttr = 26;
constexpr uint8_t EditPositionAttr = 14;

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
// The backend. ncurses draws; the keys are read and decoded here, from the bytes, so
// that a byte that is not UTF-8 or a sequence nobody knows costs no other key.

class Terminal final : public ConsoleBackend {
 public:
  Terminal(SCREEN* Screen, FILE* In, FILE* Out)
      : screen_(Screen), out_(Out), inFd_(fileno(In)), outFd_(fileno(Out)) {
    colour_ = has_colors();
    if (colour_) {
      start_color();
      // Pair 0 as the terminal's own colours: an update then ends without a colour reset.
      use_default_colors();
    }
    const char* name = termname();
    linuxConsole_ = name && std::strncmp(name, "linux", 5) == 0;
    for (int b = 0; b < 256; ++b) {
      const auto g = static_cast<wchar_t>(Cp437ToUnicode(static_cast<uint8_t>(b)));
      glyph_[b] = wcwidth(g) == 1 ? g : AsciiFallback(static_cast<uint8_t>(b));
    }
    for (const KeyCap& k : TerminfoKeys) {
      const char* s = tigetstr(k.Name);
      if (s && s != reinterpret_cast<const char*>(-1)) AddKey(s, k.Event);
    }
    for (const KeyCap& k : CommonKeys) AddKey(k.Name, k.Event);
  }

  void Close() {
    set_term(screen_);
    if (linuxConsole_ && bellSet_) {
      try {
        WriteRaw("\033[10]\033[11]");  // the console's own bell again
      } catch (const ProgramEnd&) {
        // The output is gone; nothing to give back.
      }
    }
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
    const KeyEvent k = keys_.front();
    keys_.pop_front();
    return k;
  }

  bool KeyWaiting() override {
    CheckSignal();
    TakeResize();
    while (keys_.empty() && Fill(0)) DecodeNext();
    return !keys_.empty();
  }

  void WaitForKey() override {
    for (;;) {
      CheckSignal();
      TakeResize();
      if (!keys_.empty()) return;
      if (Fill(WaitSliceMs)) DecodeNext();
    }
  }

  void Tone(unsigned Hz, unsigned Ms) override {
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
    Delay(Ms);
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
      if (Fill(static_cast<int>(left < WaitSliceMs ? left : WaitSliceMs))) DecodeNext();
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

  void CheckWrite() {
    int e = errno;
    if (std::ferror(out_)) {
      std::clearerr(out_);
      if (!IsWriteError(e)) e = EIO;
    }
    if (IsWriteError(e)) throw ProgramEnd{e};
  }

  // Bytes past ncurses, which has nothing buffered between our calls: every drawing
  // ends with a flush.
  void WriteRaw(std::string_view Bytes) {
    while (!Bytes.empty()) {
      const ssize_t n = write(outFd_, Bytes.data(), Bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw ProgramEnd{n < 0 ? errno : EIO};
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
  // Terminals without colours: the field editor's field cells (26) are underlined and
  // its edit position (14) reversed, so editing stays visible; every other attribute is
  // plain, bold for a bright foreground.
  const CellLook& Look(uint8_t Attr) {
    CellLook& look = looks_[Attr];
    if (look.Known) return look;
    look.Known = true;
    look.Pair = 0;
    look.Attrs = A_NORMAL;
    const int fg = Attr & 0x0F;
    const int bg = (Attr >> 4) & 0x07;
    if (!colour_) {
      if (Attr == FieldAttr)
        look.Attrs = A_UNDERLINE;
      else if (Attr == EditPositionAttr)
        look.Attrs = A_REVERSE;
      else if (fg & 8)
        look.Attrs = A_BOLD;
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
        const wchar_t text[2] = {glyph_[cell.Ch], L'\0'};
        cchar_t cc;
        setcchar(&cc, text, look.Attrs, look.Pair, nullptr);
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

  // ---- input bytes

  // True when a byte waits, after waiting up to TimeoutMs for one. The end of the input
  // means the terminal hung up, which ends the program as SIGHUP would.
  bool Fill(int TimeoutMs) {
    if (!bytes_.empty()) return true;
    pollfd p{inFd_, POLLIN, 0};
    if (poll(&p, 1, TimeoutMs) <= 0) return false;  // nothing, or a signal
    unsigned char buf[256];
    const ssize_t n = read(inFd_, buf, sizeof buf);
    if (n > 0) {
      bytes_.insert(bytes_.end(), buf, buf + n);
      return true;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return false;
    throw ProgramEnd{CodeSignal};
  }

  int Take(int TimeoutMs) {
    if (!Fill(TimeoutMs)) return -1;
    const int b = bytes_.front();
    bytes_.pop_front();
    return b;
  }

  int TakeBuffered() { return bytes_.empty() ? -1 : Take(0); }

  void Unread(std::string_view Bytes) {
    for (auto it = Bytes.rbegin(); it != Bytes.rend(); ++it)
      bytes_.push_front(static_cast<unsigned char>(*it));
  }

  // ---- decoding

  void AddKey(std::string_view Seq, KeyEvent Event) {
    if (Seq.size() < 2 || Seq[0] != '\033') return;  // one-byte keys are decoded as bytes
    for (const auto& k : sequences_)
      if (k.first == Seq) return;
    sequences_.emplace_back(std::string(Seq), Event);
  }

  void Push(KeyEvent Key) { keys_.push_back(Key); }

  void DecodeNext() {
    const int b = Take(0);
    if (b == 0x1B) return DecodeEscape();
    if (b == 0) return Push(Extended(3, true));  // Ctrl+@, as the PC gives it
    if (b == 127 || b == 8) return Push(Plain(8));
    if (b == 9 || b == 13) return Push(Plain(static_cast<uint8_t>(b)));
    if (b < 32) return Push(Plain(static_cast<uint8_t>(b), true));  // Ctrl+letter, Ctrl+J
    if (b < 127) return Push(Plain(static_cast<uint8_t>(b)));
    DecodeUtf8(b);
  }

  // A typed character beyond ASCII: its code page 437 byte, if any. The glyph of a
  // control byte (a typed smiling face) is not taken, so it cannot act as Ctrl+A. A
  // broken sequence is dropped; the byte that broke it is input of its own.
  void DecodeUtf8(int Lead) {
    const int length = Lead >= 0xF5   ? 0
                       : Lead >= 0xF0 ? 4
                       : Lead >= 0xE0 ? 3
                       : Lead >= 0xC2 ? 2
                                      : 0;
    if (length == 0) return;
    auto ch = static_cast<char32_t>(Lead & (0x7F >> (length + 1)));
    for (int k = 1; k < length; ++k) {
      const int b = Take(EscDelayMs);
      if (b < 0) return;
      if ((b & 0xC0) != 0x80) {
        Unread(std::string(1, static_cast<char>(b)));
        return;
      }
      ch = (ch << 6) | static_cast<char32_t>(b & 0x3F);
    }
    const int cp = UnicodeToCp437(ch);
    if (cp >= 128) Push(Plain(static_cast<uint8_t>(cp)));
  }

  // ESC: a key's sequence, a lone Esc, Alt with a letter or digit, or a sequence nobody
  // knows, which is dropped whole rather than delivered as keys.
  void DecodeEscape() {
    std::string seq = "\033";
    for (;;) {
      bool prefix = false;
      for (const auto& [known, event] : sequences_) {
        if (known == seq) return Push(event);
        if (known.size() > seq.size() && known.compare(0, seq.size(), seq) == 0) prefix = true;
      }
      if (!prefix) break;
      const int b = Take(EscDelayMs);
      if (b < 0) break;
      seq += static_cast<char>(b);
    }
    Unread(std::string_view(seq).substr(1));
    const int next = TakeBuffered();
    if (next < 0) return Push(Plain(27));
    if (next == '[' || next == 'O') {
      const int first = Take(EscDelayMs);
      if (first >= 0) return SkipSequence(first);
      if (next == 'O') return Push(Extended(*AltScan('O')));
      Push(Plain(27));
      return Push(Plain('['));
    }
    if (auto scan = AltScan(next)) return Push(Extended(*scan));
    Push(Plain(27));  // Esc, then another key typed at once
    Unread(std::string(1, static_cast<char>(next)));
  }

  // Parameter and intermediate bytes up to a final byte; any other byte ends the
  // sequence and is input of its own.
  void SkipSequence(int B) {
    for (;;) {
      if (B < 0x20 || B > 0x7E) {
        Unread(std::string(1, static_cast<char>(B)));
        return;
      }
      if (B >= 0x40) return;
      B = Take(EscDelayMs);
      if (B < 0) return;
    }
  }

  SCREEN* screen_;
  FILE* out_;
  int inFd_;
  int outFd_;
  bool colour_ = false;
  bool linuxConsole_ = false;
  bool bellSet_ = false;
  unsigned bellHz_ = 0, bellMs_ = 0;

  wchar_t glyph_[256];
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

  std::vector<std::pair<std::string, KeyEvent>> sequences_;
  std::deque<unsigned char> bytes_;  // read, not yet decoded
  std::deque<KeyEvent> keys_;        // decoded, not yet read
};

Terminal* Current = nullptr;
std::string OldLocale;  // LC_CTYPE before OpenTerminal, given back by CloseTerminal

}  // namespace

ConsoleBackend* OpenTerminal(const TerminalOptions& Options) {
  CloseTerminal();
  // The glyphs need a UTF-8 locale.
  OldLocale = std::setlocale(LC_CTYPE, nullptr);
  if (!std::setlocale(LC_CTYPE, "") || !Utf8Locale()) std::setlocale(LC_CTYPE, "C.UTF-8");
  FILE* in = Options.In ? Options.In : stdin;
  FILE* out = Options.Out ? Options.Out : stdout;
  // Ours before newterm, so that ncurses leaves SIGWINCH alone.
  struct sigaction sa = {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = OnWinch;
  sigaction(SIGWINCH, &sa, &OldWinch);
  Resized = 0;
  SCREEN* screen = newterm(Options.Term, out, in);
  if (!screen) {
    sigaction(SIGWINCH, &OldWinch, nullptr);
    std::setlocale(LC_CTYPE, OldLocale.c_str());
    return nullptr;
  }
  set_term(screen);
  raw();  // Ctrl+C, Ctrl+Z, Ctrl+\, Ctrl+S and Ctrl+Q are keys: no signals, no XON/XOFF
  noecho();
  nonl();                // Enter stays 13: no CR to NL translation
  keypad(stdscr, TRUE);  // the keys send the sequences the terminal description names
  typeahead(-1);  // an update is never cut short by waiting keys: Show skips unchanged models
  try {
    Current = new Terminal(screen, in, out);
  } catch (...) {
    // No backend to give the terminal back later: give it back now.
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
  Current->Close();
  delete Current;
  Current = nullptr;
  sigaction(SIGWINCH, &OldWinch, nullptr);
  std::setlocale(LC_CTYPE, OldLocale.c_str());
}

bool StdinStdoutAreTty() {
  return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

void InstallTerminationSignals() {
  if (SignalsInstalled) return;
  for (size_t i = 0; i < std::size(HandledSignals); ++i) {
    struct sigaction sa = {};
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a blocking wait returns at once
    sa.sa_handler = HandledSignals[i] == SIGPIPE ? SIG_IGN : OnTerminationSignal;
    sigaction(HandledSignals[i], &sa, &OldActions[i]);
  }
  SignalsInstalled = true;
}

bool TerminationRequested() {
  return Signalled != 0;
}

void ResetTerminationSignals() {
  if (SignalsInstalled) {
    for (size_t i = 0; i < std::size(HandledSignals); ++i)
      sigaction(HandledSignals[i], &OldActions[i], nullptr);
  }
  SignalsInstalled = false;
  Signalled = 0;
}
