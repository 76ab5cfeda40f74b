/* The floor of report, target, whatif and check: the cheapest C that reads GRDBK2 and forms
 * the figures they stand on. It reads the file through one small buffer used again and
 * again (no list kept), finds each class's semester in a small hash table, and sums per
 * semester and for the whole list the counted credits and the quality points, credits x
 * the grade's points truncated to 40 bits, each addition truncated to 40 bits as the
 * program's are. The cumulative rows, in time order, add the semesters' exact sums (kept
 * as 128-bit fixed point) and truncate once per row: as much work per class as a sum in
 * list order, without the program's nested sums. */
#include "figures_floor.h"

#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { RecordSize = 107, BufferRecords = 1224, Slots = 4096 };
enum { GradeAt = 47, CreditsAt = 45, SemesterAt = 91, MarkerAt = 103 };

__extension__ typedef unsigned __int128 U128;

/* A non-negative Float48 as mantissa (2^39 to 2^40 - 1, or 0) and exponent byte. */
struct Real {
  uint64_t M;
  int E;
};

/* R * 2^(E - 168) truncated to 40 bits. */
static struct Real Truncated(U128 r, int e) {
  struct Real out = {0, 0};
  if (r == 0) return out;
  while (r >> 40) {
    r >>= 1;
    ++e;
  }
  while (!(r >> 39)) {
    r <<= 1;
    --e;
  }
  out.M = (uint64_t)r;
  out.E = e;
  return out;
}

static struct Real Add(struct Real a, struct Real b) {
  if (a.M == 0) return b;
  if (b.M == 0) return a;
  if (a.E < b.E) {
    struct Real t = a;
    a = b;
    b = t;
  }
  const int d = a.E - b.E;
  if (d >= 64) return a;
  return Truncated(((U128)a.M << d) + b.M, b.E);
}

struct Semester {
  unsigned char Key[12]; /* the length byte and the characters, zero behind them */
  int Used;
  long Time;
  int64_t Credits;
  struct Real Own;
  U128 Exact; /* quality points in units of 2^-48 */
};

static struct Semester Table[Slots];
static unsigned char Buffer[BufferRecords * RecordSize];
static struct Real Quality[10][11];
static int QualityReady;

/* The G screen's grades: A A- B+ B B- C+ C C- D+ D F as their Float48 bytes. */
static const unsigned char Points[11][6] = {
    {0x83, 0, 0, 0, 0, 0},          {0x82, 0x33, 0x33, 0x33, 0x33, 0x73},
    {0x82, 0x33, 0x33, 0x33, 0x33, 0x53}, {0x82, 0, 0, 0, 0, 0x40},
    {0x82, 0xCC, 0xCC, 0xCC, 0xCC, 0x2C}, {0x82, 0x33, 0x33, 0x33, 0x33, 0x13},
    {0x82, 0, 0, 0, 0, 0},          {0x81, 0x99, 0x99, 0x99, 0x99, 0x59},
    {0x81, 0x66, 0x66, 0x66, 0x66, 0x26}, {0x81, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0}};

static void MakeQuality(void) {
  for (int g = 0; g < 11; ++g) {
    const unsigned char* b = Points[g];
    uint64_t m = 0;
    for (int i = 5; i >= 1; --i) m = m << 8 | b[i];
    m = (m & ((1ULL << 39) - 1)) | 1ULL << 39;
    for (int c = 0; c < 10; ++c)
      Quality[c][g] = b[0] == 0 ? (struct Real){0, 0} : Truncated((U128)m * (unsigned)c, b[0]);
  }
  QualityReady = 1;
}

static int GradeIndex(const unsigned char* g) {
  const int n = g[0] > 2 ? 2 : g[0];
  if (n == 0) return -1;
  static const char Letters[] = "ABCDF";
  static const int Alone[] = {0, 3, 6, 9, 10}, Minus[] = {1, 4, 7, -1, -1},
                   Plus[] = {-1, 2, 5, 8, -1};
  const char* at = memchr(Letters, g[1], 5);
  if (at == NULL || g[1] == 0) return -1;
  const int l = (int)(at - Letters);
  if (n == 1) return Alone[l];
  return g[2] == '-' ? Minus[l] : g[2] == '+' ? Plus[l] : -1;
}

/* FALL 1990 and SPRING 1990 (and anything else) as a number that sorts in time. */
static long TimeOf(const unsigned char* key) {
  long year = 0;
  for (int i = 1; i <= key[0]; ++i)
    if (key[i] >= '0' && key[i] <= '9') year = year * 10 + (key[i] - '0');
  const int term = key[1] == 'S' ? (key[2] == 'P' ? 1 : 2) : key[1] == 'F' ? 3 : 0;
  return year * 4 + term;
}

static struct Semester* Find(const unsigned char* field) {
  static struct Semester* last;
  unsigned char key[12] = {0};
  const int n = field[0] > 11 ? 11 : field[0];
  key[0] = (unsigned char)n;
  memcpy(key + 1, field + 1, (size_t)n);
  if (last != NULL && last->Used && memcmp(last->Key, key, 12) == 0) return last;
  uint64_t lo, hi32 = 0;
  memcpy(&lo, key, 8);
  memcpy(&hi32, key + 8, 4);
  size_t i = (size_t)((lo * 0x9E3779B97F4A7C15ULL ^ hi32 * 0xC2B2AE3D27D4EB4FULL) >> 52);
  for (;; i = (i + 1) & (Slots - 1)) {
    struct Semester* s = &Table[i];
    if (!s->Used) {
      memcpy(s->Key, key, 12);
      s->Used = 1;
      s->Time = TimeOf(key);
      return last = s;
    }
    if (memcmp(s->Key, key, 12) == 0) return last = s;
  }
}

static int ByTime(const void* a, const void* b) {
  const struct Semester* x = *(struct Semester* const*)a;
  const struct Semester* y = *(struct Semester* const*)b;
  return x->Time < y->Time ? -1 : x->Time > y->Time;
}

int SumFloorFigures(const char* Path, struct FloorFigures* Out) {
  if (!QualityReady) MakeQuality();
  memset(Table, 0, sizeof Table);
  memset(Out, 0, sizeof *Out);
  const int fd = open(Path, O_RDONLY);
  if (fd < 0) return -1;
  struct Real total = {0, 0};
  int last = 0;
  while (!last) {
    size_t got = 0;
    while (got < sizeof Buffer) {
      const ssize_t n = read(fd, Buffer + got, sizeof Buffer - got);
      if (n <= 0) break;
      got += (size_t)n;
    }
    if (got < RecordSize) break;
    for (size_t at = 0; at + RecordSize <= got && !last; at += RecordSize) {
      const unsigned char* r = Buffer + at;
      ++Out->Classes;
      last = (r[MarkerAt] | r[MarkerAt + 1] | r[MarkerAt + 2] | r[MarkerAt + 3]) == 0;
      struct Semester* s = Find(r + SemesterAt);
      const int g = GradeIndex(r + GradeAt);
      if (g < 0) continue;
      const int c = r[CreditsAt] == 1 && r[CreditsAt + 1] >= '0' && r[CreditsAt + 1] <= '9'
                        ? r[CreditsAt + 1] - '0'
                        : 0;
      const struct Real q = Quality[c][g];
      s->Credits += c;
      s->Own = Add(s->Own, q);
      if (q.M != 0) s->Exact += (U128)q.M << (q.E - 120);
      total = Add(total, q);
      Out->Credits += c;
    }
  }
  close(fd);
  struct Semester* order[Slots];
  size_t n = 0;
  for (size_t i = 0; i < Slots; ++i)
    if (Table[i].Used) order[n++] = &Table[i];
  qsort(order, n, sizeof order[0], ByTime);
  int64_t credits = 0;
  U128 exact = 0;
  for (size_t k = 0; k < n; ++k) {
    credits += order[k]->Credits;
    exact += order[k]->Exact;
    const struct Real row = Truncated(exact, 120);
    Out->CumulativeCheck ^= row.M + (uint64_t)row.E + order[k]->Own.M;
  }
  Out->Semesters = (long)n;
  Out->LastCumulative = credits;
  Out->QualityBits = total.M << 8 | (uint64_t)total.E;
  return 0;
}
