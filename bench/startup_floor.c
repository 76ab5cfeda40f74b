/* The floor of start-up: the cheapest C ncurses program that does what grades visibly does
 * when it starts. It reads GRDBK2 of the current directory as cat does, through one small
 * buffer used again and again (no list kept, so no fresh memory to fill), looking at every
 * record's marker for the end of the list, and draws the main-menu frame it is handed (a
 * file of cells: code point and attribute, 80 x 25) in the same looks as grades, with the
 * cursor hidden and never moved. Then it waits for a key. */
#define _XOPEN_SOURCE_EXTENDED 1
#include <curses.h>
#include <fcntl.h>
#include <locale.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>
#include <wchar.h>

enum { Rows = 25, Cols = 80, RecordSize = 107, MarkerAt = 103, BufferRecords = 1224 };

struct FrameCell {
  uint32_t Ch;
  uint32_t Attr;
};

static struct FrameCell Frame[Rows][Cols];
static unsigned char Buffer[BufferRecords * RecordSize];
static const short AnsiColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
static short Pairs[16][8];
static short NextPair = 1;

static int ReadFull(int fd, unsigned char* to, size_t size) {
  size_t got = 0;
  while (got < size) {
    ssize_t n = read(fd, to + got, size - got);
    if (n <= 0) break;
    got += (size_t)n;
  }
  return (int)got;
}

/* The number of records in the list: up to the first whose marker is 0. */
static long ReadList(void) {
  int fd = open("GRDBK2", O_RDONLY);
  if (fd < 0) return 0;
  long records = 0;
  for (;;) {
    int got = ReadFull(fd, Buffer, sizeof Buffer);
    for (int at = 0; at + RecordSize <= got; at += RecordSize) {
      ++records;
      const unsigned char* m = Buffer + at + MarkerAt;
      if ((m[0] | m[1] | m[2] | m[3]) == 0) {
        close(fd);
        return records;
      }
    }
    if (got < (int)sizeof Buffer) break;
  }
  close(fd);
  return records;
}

static void Look(uint32_t attr, attr_t* attrs, short* pair) {
  const int bright = (attr & 8) != 0;
  *attrs = A_NORMAL;
  *pair = 0;
  if (!has_colors()) {
    if (attr == 26)
      *attrs = A_UNDERLINE;
    else if (attr == 14)
      *attrs = A_REVERSE;
    else if (bright)
      *attrs = A_BOLD;
    return;
  }
  const int boldBright = bright && COLORS < 16;
  const short fg = (short)(AnsiColour[attr & 7] + (bright && !boldBright ? 8 : 0));
  const int bg = (attr >> 4) & 7;
  short* p = &Pairs[attr & 15][bg];
  if (*p == 0) {
    init_pair(NextPair, fg, AnsiColour[bg]);
    *p = NextPair++;
  }
  *pair = *p;
  if (boldBright) *attrs = A_BOLD;
}

static void Put(int r, int c, const struct FrameCell* cell) {
  attr_t attrs;
  short pair;
  Look(cell->Attr, &attrs, &pair);
  const wchar_t text[2] = {(wchar_t)cell->Ch, L'\0'};
  cchar_t cc;
  setcchar(&cc, text, attrs, pair, NULL);
  mvadd_wch(r, c, &cc);
}

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  int frame = open(argv[1], O_RDONLY);
  if (frame < 0 || ReadFull(frame, (unsigned char*)Frame, sizeof Frame) != (int)sizeof Frame)
    return 1;
  close(frame);
  setlocale(LC_ALL, "");
  initscr();
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  if (has_colors()) {
    start_color();
    use_default_colors();
  }
  curs_set(0);
  leaveok(stdscr, TRUE);
  if (ReadList() < 1) {
    endwin();
    return 1;
  }
  /* Blank in the colours of the blank cells, then every other cell. */
  const struct FrameCell blank = Frame[Rows - 1][Cols - 1];
  attr_t attrs;
  short pair;
  Look(blank.Attr, &attrs, &pair);
  cchar_t background;
  setcchar(&background, L" ", attrs, pair, NULL);
  wbkgrndset(stdscr, &background);
  werase(stdscr);
  for (int r = 0; r < Rows; ++r)
    for (int c = 0; c < Cols; ++c)
      if (Frame[r][c].Ch != ' ' || Frame[r][c].Attr != blank.Attr) Put(r, c, &Frame[r][c]);
  refresh();
  getch();
  endwin();
  return 0;
}
