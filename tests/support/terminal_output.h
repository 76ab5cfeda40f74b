#pragma once
// A small terminal emulator: enough of xterm, the VT100 and the Linux console to replay
// what ncurses sends and tell what the screen then shows. Anything it does not know, and
// every control byte outside cursor movement, the bell, the tab and the shifts, is a
// fault. The line-drawing set (ESC ( 0 or ESC ) 0 with SO) shows the characters of the
// VT100's, with the Linux console's arrows and blocks. Beside the screen it keeps every control
// byte and sequence it read, so that a test can hold the stream to a stricter rule than the
// emulator's own.
#include <cstddef>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct TerminalCell {
  char32_t Ch = U' ';
  int Fg = -1, Bg = -1;  // -1: the terminal's default
  bool Bold = false, Underline = false, Reverse = false;
  bool LineDrawing = false;  // drawn from the line-drawing set
};

// How the emulator reads bytes from 0x80 up: as UTF-8, or each as one ISO-8859-1 character
// (0x80 to 0x9F are then C1 controls).
enum class EmulatorCharset { Utf8, Latin1 };

enum class SequenceKind {
  Control,  // a C0 control byte, DEL, or a C1 control sent as UTF-8: Code
  Escape,   // ESC and one byte, Final; for a character set, its designator in Params
  Csi,      // ESC [ Params Final
  Osc,      // ESC ] Params, up to BEL or ST
  Broken,   // bytes no terminal could read; Params says what is wrong
};

struct TerminalSequence {
  SequenceKind Kind;
  size_t At;  // its first byte, counted from the first byte fed
  char32_t Code;
  std::string Params;
  char Final;
};

// "CSI ?1049h at byte 12", "control byte 7 at byte 3".
std::string SequenceText(const TerminalSequence& Seq);

class TerminalEmulator {
 public:
  TerminalEmulator(int Rows, int Cols, EmulatorCharset Charset = EmulatorCharset::Utf8);

  std::vector<std::string> Faults;
  int Bells = 0;
  std::vector<TerminalSequence> Sequences;  // every one read, in order
  std::set<char32_t> Glyphs;                // every character ever drawn

  bool CursorVisible() const { return cursorVisible_; }
  int CursorRow() const { return row_; }  // from 0
  int CursorCol() const { return col_; }
  const TerminalCell& At(int Row, int Col) const { return grid_[Row * cols_ + Col]; }
  std::u32string Text(int Row, int Col, int Len) const;

  // The bytes go on from those fed before; a sequence is not split between calls.
  void Feed(const std::string& Bytes);

 private:
  TerminalCell& Cell(int Row, int Col) { return grid_[Row * cols_ + Col]; }
  TerminalCell Blank() const;
  void Fault(const TerminalSequence& Seq, const std::string& What);
  void Control(const TerminalSequence& Seq);
  void Escape(const TerminalSequence& Seq);
  void Csi(const TerminalSequence& Seq);
  void Sgr(const TerminalSequence& Seq, const std::vector<int>& P);
  void LineFeed();
  void Scroll(int From, int To, int N);
  void Print(char32_t Ch);

  int rows_, cols_;
  std::vector<TerminalCell> grid_;
  size_t fed_ = 0;
  int row_ = 0, col_ = 0;
  bool wrap_ = false;
  int top_ = 0, bottom_;
  TerminalCell pen_;
  char32_t last_ = U' ';
  EmulatorCharset charset_;
  bool shifted_ = false;
  bool g0Drawing_ = false, g1Drawing_ = false;  // each set designated the line-drawing one
  bool cursorVisible_ = true;
  std::pair<int, int> saved_{0, 0};
};
