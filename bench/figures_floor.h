#pragma once
/* The floor of the commands' figures: the cheapest C that reads GRDBK2 and forms the same
 * figures (figures_floor.c). */
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct FloorFigures {
  long Classes;
  long Semesters;
  int64_t Credits;          /* counted credits of the whole list */
  uint64_t QualityBits;     /* the list's truncating sum, exponent byte and mantissa */
  int64_t LastCumulative;   /* credits of the last semester's cumulative row */
  uint64_t CumulativeCheck; /* every cumulative sum folded together, so none is skipped */
};

/* Reads the file at Path; 0 when it was read, -1 when not. */
int SumFloorFigures(const char* Path, struct FloorFigures* Out);

#ifdef __cplusplus
}
#endif
