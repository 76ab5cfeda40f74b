/*
 * Truncates the data file while a program has it mapped. MmapCut notes a successful file mapping
 * in g_Mapped, and it or the next CloseCut makes the cut, as g_When says. CutDataFileAt must
 * choose the moment before the run.
 */
#include "support/cut_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include "platform/posix_calls.h"

namespace {

CutAt g_When = CutAt::Never;
bool g_Mapped = false;

void Cut() {
  if (truncate("GRDBK2", 107) != 0) _exit(99);  // no test can go on from here
}

void* MmapCut(void* at, size_t size, int prot, int flags, int fd, off_t offset) {
  void* m = PosixSystemCalls().Mmap(at, size, prot, flags, fd, offset);
  // An anonymous mapping (fd -1) does not count.
  g_Mapped = m != MAP_FAILED && fd >= 0;
  if (g_Mapped && g_When == CutAt::Mapping) Cut();
  return m;
}

int CloseCut(int fd) {
  if (g_Mapped && g_When == CutAt::CloseAfterMapping) Cut();
  // Cleared so that later closes do not cut again.
  g_Mapped = false;
  return PosixSystemCalls().Close(fd);
}

}  // namespace

void CutDataFileAt(CutAt When) {
  g_When = When;
  g_Mapped = false;
}

const SystemCalls& CuttingSystemCalls() {
  static const SystemCalls ops = [] {
    SystemCalls o = PosixSystemCalls();
    o.Mmap = MmapCut;
    o.Close = CloseCut;
    return o;
  }();
  return ops;
}
