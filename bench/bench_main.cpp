// grades_bench: Google Benchmark over the program's own code, then the table of figures
// (each against its floor, measured in the same run) that the README shows. Exits 1 when a
// target is missed.
#include <benchmark/benchmark.h>
#include <ftw.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_support.h"

namespace {

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  return remove(path);
}

}  // namespace

int main(int argc, char** argv) {
  // A fixed threshold: every large block is mapped afresh, as in the program's one
  // start-up, instead of reusing memory an earlier pass of a benchmark left behind.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  if (argc == 3 && std::strcmp(argv[1], "--memory-probe") == 0) return RunMemoryProbe(argv[2]);

  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/grades-bench-XXXXXX";
  if (!mkdtemp(dir.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  SetBenchDir(dir);
  AddListFigures();
  AddKeyFigures();
  AddStartupFigures();

  // Only a run of every benchmark must measure every figure.
  bool filtered = false;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--benchmark_filter", 18) == 0) filtered = true;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  if (chdir("/") != 0) std::perror("chdir");
  nftw(dir.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);

  std::printf("\nFigures (medians of every pass; each ratio against a floor of the same run):\n");
  int missed = PrintFigures(stdout, !filtered);
  if (missed > 0) std::printf("\n%d target(s) missed.\n", missed);
  // A missed target fails the run, so the benchmarks guard against regressions.
  return missed > 0 ? 1 : 0;
}
