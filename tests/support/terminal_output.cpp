/*
 * Reads terminal output the way a terminal would and keeps the screen that results, so tests can
 * look at cells instead of bytes. Feed cuts the bytes into pieces with NextPiece: a glyph goes to
 * Print, and a sequence is recorded and passed to the handler of its kind. The handlers share the
 * cursor, the pen, the scrolling region and a pending-wrap flag. Whatever is broken or unknown is
 * added to Faults and reading goes on, so one run can report several problems.
 */
#include "support/terminal_output.h"

#include <algorithm>
#include <cstdlib>

namespace {

// One glyph, or one sequence, and where the next piece starts.
struct Piece {
  // Ch counts for a glyph and Seq for a sequence; the other one is left at its empty value.
  bool IsGlyph;
  char32_t Ch;
  TerminalSequence Seq;
  size_t End;
};

Piece Sequence(SequenceKind Kind, size_t At, size_t End, std::string Params = "", char Final = 0,
               char32_t Code = 0) {
  return {false, 0, {Kind, At, Code, std::move(Params), Final}, End};
}

Piece Broken(size_t At, size_t End, const char* What) {
  // A broken piece carries its reason in Params, where Feed and SequenceText pick it up.
  return Sequence(SequenceKind::Broken, At, End, What);
}

// A broken sequence ends before the byte that broke it, as a terminal then reads that
// byte afresh.
Piece EscapePiece(const std::string& s, size_t i) {
  const size_t at = i++;
  if (i >= s.size()) return Broken(at, i, "ESC at the end");
  const char c = s[i++];
  if (c == '[') {
    // Gathers the bytes between the bracket and the final byte: ESC [ 1;31 m gives the parameters
    // "1;31" and the final m. If a line feed stands where the final byte should be, the piece ends
    // before it and the line feed still takes effect.
    std::string params;
    while (i < s.size() && s[i] >= 0x20 && s[i] <= 0x3F) params += s[i++];
    if (i >= s.size() || s[i] < 0x40 || s[i] > 0x7E) return Broken(at, i, "broken CSI");
    return Sequence(SequenceKind::Csi, at, i + 1, params, s[i]);
  }
  if (c == ']') {  // up to BEL or ST
    size_t j = i;
    // An ESC ends the text just when a backslash follows; any other ESC is taken as part of it.
    while (j < s.size() && s[j] != '\a' && !(s[j] == 0x1B && j + 1 < s.size() && s[j + 1] == '\\'))
      ++j;
    if (j >= s.size()) return Broken(at, j, "OSC without its end");
    // BEL is one byte and ST two, hence the two ends. The text kept leaves out both the bracket
    // and the terminator.
    return Sequence(SequenceKind::Osc, at, s[j] == '\a' ? j + 1 : j + 2, s.substr(i, j - i), c);
  }
  if (c == '(' || c == ')') {
    if (i >= s.size()) return Broken(at, i, "character set at the end");
    // The set's letter goes into Params and the bracket into Final, so ESC ( 0 arrives in Escape
    // as '(' with "0".
    return Sequence(SequenceKind::Escape, at, i + 1, std::string(1, s[i]), c);
  }
  return Sequence(SequenceKind::Escape, at, i, "", c);
}

Piece NextPiece(const std::string& s, size_t i, EmulatorCharset Charset) {
  const auto b = static_cast<unsigned char>(s[i]);
  // Comes before the control test, which would otherwise take ESC as a plain control byte.
  if (b == 0x1B) return EscapePiece(s, i);
  if (b < 0x20 || b == 0x7F) return Sequence(SequenceKind::Control, i, i + 1, "", 0, b);
  if (b < 0x80) return {true, b, {}, i + 1};
  if (Charset == EmulatorCharset::Latin1) {
    // In Latin-1 the bytes 0x80 to 0x9F are C1 controls; those above have the same number in
    // Unicode, so the byte serves as the character.
    if (b < 0xA0) return Sequence(SequenceKind::Control, i, i + 1, "", 0, b);
    return {true, b, {}, i + 1};
  }
  // UTF-8, neither overlong nor past U+10FFFF in its first byte.
  const int len = b >= 0xF5 ? 0 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
  // Checks that the whole character fits before the loop reads its later bytes.
  bool valid = len > 0 && i + len <= s.size();
  // The shift leaves the payload bits of the first byte. For E2 94 80, len is 3 and the mask 0x0F,
  // so ch runs 0x2, 0x94, 0x2500, which is a horizontal line.
  char32_t ch = b & (0x7F >> len);
  for (int k = 1; valid && k < len; ++k) {
    const auto next = static_cast<unsigned char>(s[i + k]);
    valid = (next & 0xC0) == 0x80;
    ch = (ch << 6) | (next & 0x3F);
  }
  // Gives up one byte, so that a good character right behind a bad byte is still read.
  if (!valid) return Broken(i, i + 1, "bad UTF-8");
  // C1 controls can also come as two bytes: C2 85 decodes to 0x85 and is a control, not a glyph.
  if (ch >= 0x80 && ch < 0xA0) return Sequence(SequenceKind::Control, i, i + len, "", 0, ch);
  return {true, ch, {}, i + len};
}

std::vector<int> Numbers(const std::string& params) {
  std::vector<int> p;
  // No parameters gives an empty list, not a single 0.
  if (params.empty()) return p;
  size_t a = 0;
  for (;;) {
    const size_t b = params.find(';', a);
    const std::string part = params.substr(a, b == std::string::npos ? std::string::npos : b - a);
    // An empty place counts as 0: "1;;3" gives 1, 0, 3 and "5;" gives 5, 0.
    p.push_back(part.empty() ? 0 : std::atoi(part.c_str()));
    if (b == std::string::npos) return p;
    a = b + 1;
  }
}

// Control bytes as \xNN, so that a report shows them.
std::string Visible(const std::string& bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F) {
      out += c;
    } else {
      // Both digits are written even for small values, so byte 10 shows as \x0a.
      const char* hex = "0123456789abcdef";
      out += std::string("\\x") + hex[b >> 4] + hex[b & 15];
    }
  }
  return out;
}

// The line-drawing set: the VT100's characters from 0x5F up, and the Linux console's
// arrows and block below them; 0 for a byte it does not draw.
char32_t LineDrawingGlyph(char32_t Ch) {
  static constexpr char32_t Low[] = {U'→', U'←', U'↑', U'↓'};  // + , - .
  static constexpr char32_t High[] = {U' ', U'◆', U'▒', U'␉', U'␌', U'␍', U'␊', U'°',
                                      U'±', U'░', U'␋', U'┘', U'┐', U'┌', U'└', U'┼',
                                      U'⎺', U'⎻', U'─', U'⎼', U'⎽', U'├', U'┤', U'┴',
                                      U'┬', U'│', U'≤', U'≥', U'π', U'≠', U'£', U'·'};
  if (Ch >= U'+' && Ch <= U'.') return Low[Ch - U'+'];
  if (Ch == U'0') return U'█';
  // The byte 'q' is 0x71, so it takes entry 18, the horizontal line.
  if (Ch >= 0x5F && Ch <= 0x7E) return High[Ch - 0x5F];
  return 0;
}

}  // namespace

std::string SequenceText(const TerminalSequence& Seq) {
  std::string text;
  switch (Seq.Kind) {
    case SequenceKind::Control:
      text = Seq.Code == 0x7F  ? "DEL"
             : Seq.Code < 0x20 ? "control byte " + std::to_string(Seq.Code)
                               : "C1 control " + std::to_string(Seq.Code);
      break;
    case SequenceKind::Escape:
      // The final byte stands before the parameters here and after them for CSI, the order in
      // which each is sent.
      text = "ESC " + Visible(std::string(1, Seq.Final) + Seq.Params);
      break;
    case SequenceKind::Csi:
      text = "CSI " + Visible(Seq.Params + Seq.Final);
      break;
    case SequenceKind::Osc:
      text = "OSC " + Visible(Seq.Params);
      break;
    case SequenceKind::Broken:
      text = Seq.Params;
      break;
  }
  return text + " at byte " + std::to_string(Seq.At);
}

TerminalEmulator::TerminalEmulator(int Rows, int Cols, EmulatorCharset Charset)
    : rows_(Rows), cols_(Cols), grid_(Rows * Cols), bottom_(Rows - 1), charset_(Charset) {}

std::u32string TerminalEmulator::Text(int Row, int Col, int Len) const {
  std::u32string s;
  for (int c = Col; c < Col + Len; ++c) s += At(Row, c).Ch;
  return s;
}

void TerminalEmulator::Feed(const std::string& Bytes) {
  // Nothing unfinished is kept between calls: a sequence or UTF-8 character split over two calls
  // is reported as broken, so callers pass whole ones.
  size_t i = 0;
  while (i < Bytes.size()) {
    Piece p = NextPiece(Bytes, i, charset_);
    i = p.End;
    if (p.IsGlyph) {
      // Notes the character as sent, before Print turns it into a line-drawing one.
      Glyphs.insert(p.Ch);
      Print(p.Ch);
      continue;
    }
    // NextPiece counts from the start of this call; adding the bytes fed earlier gives the place
    // in the whole output.
    p.Seq.At += fed_;
    Sequences.push_back(p.Seq);
    const TerminalSequence& seq = Sequences.back();
    switch (seq.Kind) {
      case SequenceKind::Control:
        Control(seq);
        break;
      case SequenceKind::Escape:
        Escape(seq);
        break;
      case SequenceKind::Csi:
        Csi(seq);
        break;
      case SequenceKind::Osc:  // a title or a colour: nothing on the screen
        break;
      case SequenceKind::Broken:
        Fault(seq, seq.Params);
        break;
    }
  }
  fed_ += Bytes.size();
}

TerminalCell TerminalEmulator::Blank() const {
  TerminalCell b;
  // Erased cells take the pen's background but none of its other attributes.
  b.Bg = pen_.Bg;  // background colour erase
  return b;
}

void TerminalEmulator::Fault(const TerminalSequence& Seq, const std::string& What) {
  Faults.push_back(What + " at byte " + std::to_string(Seq.At));
}

void TerminalEmulator::Control(const TerminalSequence& Seq) {
  switch (Seq.Code) {
    case '\r':
      col_ = 0;
      wrap_ = false;
      break;
    case '\n':
      // The column stays as it is; going to the left edge takes a carriage return as well.
      LineFeed();
      break;
    case '\b':
      if (col_ > 0) --col_;
      wrap_ = false;
      break;
    case '\t':
      // Tab stops are every 8 columns: from column 3 to 8. On 80 columns, column 78 would give 80
      // and is held at 79.
      col_ = std::min(cols_ - 1, (col_ / 8 + 1) * 8);
      wrap_ = false;
      break;
    case 0x07:
      ++Bells;
      break;
    case 0x0E:
      // Selects the G1 set for the glyphs that follow; 0x0F goes back to G0.
      shifted_ = true;
      break;
    case 0x0F:
      shifted_ = false;
      break;
    case 0x7F:
      Fault(Seq, "DEL byte");
      break;
    default:
      Fault(Seq, Seq.Code < 0x20 ? "control byte " + std::to_string(Seq.Code) : "C1 control");
  }
}

void TerminalEmulator::LineFeed() {
  wrap_ = false;
  // At the region's bottom the text moves instead of the cursor. Below the region the cursor goes
  // down to the last row and then stays there.
  if (row_ == bottom_)
    Scroll(top_, bottom_, 1);
  else if (row_ < rows_ - 1)
    ++row_;
}

// Moves rows [From, To] up by N (negative: down), blanking what comes in.
void TerminalEmulator::Scroll(int From, int To, int N) {
  for (int k = 0; k < std::abs(N); ++k) {
    // Rows are copied starting at the side they move towards, so each is read before it is
    // overwritten.
    if (N > 0)
      for (int r = From; r < To; ++r)
        for (int c = 0; c < cols_; ++c) Cell(r, c) = Cell(r + 1, c);
    else
      for (int r = To; r > From; --r)
        for (int c = 0; c < cols_; ++c) Cell(r, c) = Cell(r - 1, c);
    const int blankRow = N > 0 ? To : From;
    for (int c = 0; c < cols_; ++c) Cell(blankRow, c) = Blank();
  }
}

void TerminalEmulator::Print(char32_t Ch) {
  const bool drawing = shifted_ ? g1Drawing_ : g0Drawing_;
  if (shifted_ && !drawing)
    Faults.push_back("text shifted to a set that is not the line-drawing one");
  if (drawing) {
    const char32_t shown = LineDrawingGlyph(Ch);
    // The character is reported but still takes its cell, with the value 0, so the columns after
    // it keep their places.
    if (shown == 0) Faults.push_back("a character the line-drawing set lacks");
    Ch = shown;
  }
  // The wrap put off by the last column happens now that another glyph needs room. A row filled
  // exactly therefore scrolls nothing by itself.
  if (wrap_) {
    col_ = 0;
    LineFeed();
  }
  TerminalCell& cell = Cell(row_, col_);
  // Takes colours and attributes from the pen; the character and the drawing mark are then set for
  // this cell.
  cell = pen_;
  cell.Ch = Ch;
  cell.LineDrawing = drawing;
  last_ = Ch;
  if (col_ == cols_ - 1)
    wrap_ = true;
  else
    ++col_;
}

void TerminalEmulator::Escape(const TerminalSequence& Seq) {
  switch (Seq.Final) {
    case '(':
      // "0" selects line drawing; any other letter, such as B, means text.
      g0Drawing_ = Seq.Params == "0";
      break;
    case ')':
      g1Drawing_ = Seq.Params == "0";
      break;
    case '=':
    case '>':
      break;
    case '7':
      // Keeps the position alone; the pen and the character sets are not part of it.
      saved_ = {row_, col_};
      break;
    case '8':
      row_ = saved_.first;
      col_ = saved_.second;
      wrap_ = false;
      break;
    case 'M':
      // The mirror of LineFeed: at the region's top the text moves down and a blank row comes in.
      if (row_ == top_)
        Scroll(top_, bottom_, -1);
      else if (row_ > 0)
        --row_;
      break;
    case 'E':
      col_ = 0;
      LineFeed();
      break;
    default:
      Faults.push_back(SequenceText(Seq));
  }
}

void TerminalEmulator::Csi(const TerminalSequence& Seq) {
  const std::string& params = Seq.Params;
  const char final = Seq.Final;
  const bool privateMode = !params.empty() && (params[0] == '?' || params[0] == '>');
  const std::vector<int> p = Numbers(privateMode ? params.substr(1) : params);
  // A missing parameter and a 0 both mean the default, so "H", "0;0H" and "1;1H" all go to the top
  // left.
  auto arg = [&](size_t k, int dflt) { return k < p.size() && p[k] != 0 ? p[k] : dflt; };
  auto clampRow = [&](int r) { return std::max(0, std::min(rows_ - 1, r)); };
  auto clampCol = [&](int c) { return std::max(0, std::min(cols_ - 1, c)); };
  if (privateMode) {
    if (final != 'h' && final != 'l' && final != 'c') Faults.push_back(SequenceText(Seq));
    if (params == "?25") cursorVisible_ = final == 'h';
    // Leaves before the pending wrap is cleared, so showing or hiding the cursor after a full row
    // does not change where the next glyph lands.
    return;
  }
  wrap_ = false;
  switch (final) {
    case 'H':
    case 'f':
      // The sequence counts from 1 and the grid from 0: "5;10H" gives row 4, column 9. Positions
      // off the screen are held at its edge.
      row_ = clampRow(arg(0, 1) - 1);
      col_ = clampCol(arg(1, 1) - 1);
      break;
    case 'A':
      row_ = clampRow(row_ - arg(0, 1));
      break;
    case 'B':
      row_ = clampRow(row_ + arg(0, 1));
      break;
    case 'C':
      col_ = clampCol(col_ + arg(0, 1));
      break;
    case 'D':
      col_ = clampCol(col_ - arg(0, 1));
      break;
    case 'G':
      col_ = clampCol(arg(0, 1) - 1);
      break;
    case 'd':
      row_ = clampRow(arg(0, 1) - 1);
      break;
    case 'K': {
      const int mode = arg(0, 0);
      // Mode 0 clears from the cursor to the end of the row, 1 from the start through the cursor,
      // and 2 the whole row.
      const int from = mode == 0 ? col_ : 0, to = mode == 1 ? col_ : cols_ - 1;
      for (int c = from; c <= to; ++c) Cell(row_, c) = Blank();
      break;
    }
    case 'J': {
      const int mode = arg(0, 0);
      for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < cols_; ++c) {
          // The cursor's own cell counts as after, so mode 0 clears it along with the rest of its
          // row and the rows below.
          const bool after = r > row_ || (r == row_ && c >= col_);
          if (mode == 2 || mode == 3 || (mode == 0 && after) || (mode == 1 && !after))
            Cell(r, c) = Blank();
        }
      break;
    }
    case 'X':
      // Blanks cells in place: nothing shifts, the cursor stays, and a count past the right edge
      // is cut.
      for (int c = col_; c < std::min(cols_, col_ + arg(0, 1)); ++c) Cell(row_, c) = Blank();
      break;
    case 'b':
      for (int k = 0; k < arg(0, 1); ++k) Print(last_);
      break;
    case '@': {
      const int n = arg(0, 1);
      // Goes from the right so that each cell is read before it is overwritten. With abcd in four
      // columns, the cursor on b and a count of 1, the row becomes a, blank, b, c, and d is lost.
      for (int c = cols_ - 1; c >= col_; --c)
        Cell(row_, c) = c - n >= col_ ? Cell(row_, c - n) : Blank();
      break;
    }
    case 'P': {
      const int n = arg(0, 1);
      // Goes from the left for the same reason: abcd with the cursor on b and a count of 1 becomes
      // a, c, d, blank.
      for (int c = col_; c < cols_; ++c)
        Cell(row_, c) = c + n < cols_ ? Cell(row_, c + n) : Blank();
      break;
    }
    case 'L':
      // Inserting rows pushes the cursor's row and those below it down as far as the region's end.
      // With the cursor outside the region nothing moves.
      if (row_ >= top_ && row_ <= bottom_) Scroll(row_, bottom_, -arg(0, 1));
      break;
    case 'M':
      if (row_ >= top_ && row_ <= bottom_) Scroll(row_, bottom_, arg(0, 1));
      break;
    case 'S':
      Scroll(top_, bottom_, arg(0, 1));
      break;
    case 'T':
      Scroll(top_, bottom_, -arg(0, 1));
      break;
    case 'r':
      top_ = clampRow(arg(0, 1) - 1);
      // "5;20r" makes rows 4 to 19 the region, and a bare "r" the whole screen. The cursor goes to
      // the top left in either case.
      bottom_ = clampRow(arg(1, rows_) - 1);
      row_ = col_ = 0;
      break;
    case 'm':
      Sgr(Seq, p);
      break;
    // Accepted without effect, since they change no cell that is modelled here.
    case 't':
    case 'h':
    case 'l':
      break;
    default:
      Faults.push_back(SequenceText(Seq));
  }
}

void TerminalEmulator::Sgr(const TerminalSequence& Seq, const std::vector<int>& P) {
  // A bare "m" is a full reset, like "0m".
  if (P.empty()) pen_ = TerminalCell{};
  for (size_t k = 0; k < P.size(); ++k) {
    // Codes apply from left to right, so "0;1;31" resets, then sets bold and colour 1. Colours are
    // palette numbers: 31 gives 1, 91 gives 9, and -1 stands for the terminal's default.
    const int v = P[k];
    if (v == 0)
      pen_ = TerminalCell{};
    else if (v == 1)
      pen_.Bold = true;
    else if (v == 4)
      pen_.Underline = true;
    else if (v == 7)
      pen_.Reverse = true;
    else if (v == 22)
      pen_.Bold = false;
    else if (v == 24)
      pen_.Underline = false;
    else if (v == 27)
      pen_.Reverse = false;
    else if (v >= 30 && v <= 37)
      pen_.Fg = v - 30;
    else if (v >= 40 && v <= 47)
      pen_.Bg = v - 40;
    else if (v >= 90 && v <= 97)
      pen_.Fg = v - 90 + 8;
    else if (v >= 100 && v <= 107)
      pen_.Bg = v - 100 + 8;
    else if (v == 39)
      pen_.Fg = -1;
    else if (v == 49)
      pen_.Bg = -1;
    else if (v == 10) {
      // The Linux console's own character mapping, part of its reset: nothing to show.
    } else if ((v == 38 || v == 48) && k + 2 < P.size() && P[k + 1] == 5) {
      (v == 38 ? pen_.Fg : pen_.Bg) = P[k + 2];
      // Skips the 5 and the colour number; in "38;5;4" the 4 would otherwise turn on underline.
      k += 2;
    } else
      Fault(Seq, "SGR " + std::to_string(v));
  }
}
