#pragma once
// What every benchmark of grades shares: a scratch directory with data files of any
// size, the samples each benchmark leaves, and the table of figures that compares each
// measurement with its floor and its target at the end of the run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The scratch directory of the run (made by main, removed at the end).
void SetBenchDir(const std::string& path);
const std::string& BenchDir();
// An empty configuration file in the scratch directory: the commands then follow no
// student's rules, whatever the machine's own configuration holds.
const std::string& EmptyConfig();
// The shapes of the data files. Ordered: 2 semesters, 900 keys, each semester's classes
// together. Real: a record built over years and gathered from several sources: 200
// semesters (100 years of FALL and SPRING) mixed in list order, not in time order, and
// about one class in ten a repeat of a key met before (distinct keys otherwise).
enum class DataShape { Ordered, Real };
// A directory under the scratch directory holding GRDBK2 with Count records, written
// once and read back once so that it is warm; returns its path.
const std::string& DataDirFor(size_t Count, DataShape Shape = DataShape::Ordered);
// The file image of Count varied records: every grade of the scale and some that are
// not, credits 0 to 9 and one letter, markers non-zero in all but the last.
std::vector<uint8_t> MakeFileImage(size_t Count, DataShape Shape = DataShape::Ordered);

// The size of the biggest lists measured.
constexpr size_t Million = 1000000;
// The key of a measurement's samples at Count classes: "load/1000000".
std::string Key(const char* What, size_t Count);

// Samples, by key. A figure uses the median of all the samples of its keys, so one
// slow iteration on a busy machine moves nothing.
void AddSample(const std::string& Key, double Value);
// A run that failed (a command's error status): its samples are dropped and none is taken
// after, so its figure reads "not measured", a miss, never a time of the failure.
void DiscardSamples(const std::vector<std::string>& Keys);
bool HasSamples(const std::string& Key);
double MedianOf(const std::string& Key);

// One line of the table: Subject against Floor (keys of samples). With a Floor the
// target is a ratio; with FloorValue instead, a fixed reference (a record's size) and the
// target is in the subject's unit. Target 0 means reported only.
struct FigureSpec {
  std::string Figure;
  std::string Subject;
  std::string Floor;      // key of the floor's samples, or empty
  double FloorValue = 0;  // a fixed floor when Floor is empty
  std::string FloorText;  // what the floor is
  double Target = 0;      // at most this ratio (or this value without a floor key)
  std::string Unit;       // "ms", "us", "ns", "bytes"
  double Scale = 1;       // samples are multiplied by this for the unit
};
void AddFigure(const FigureSpec& Row);
// The markdown table of every figure whose samples exist; returns the number of targets
// missed. RequireAll: a target whose samples are missing counts as missed (a whole run).
int PrintFigures(std::FILE* Out, bool RequireAll);

// Elapsed seconds of one call.
template <typename F>
double TimeOnce(F&& Fn) {
  auto start = std::chrono::steady_clock::now();
  Fn();
  auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(end - start).count();
}

// Resident memory of this process from /proc/self/status, in bytes: now (VmRSS) and at
// its peak (VmHWM).
size_t ResidentBytes();
size_t PeakResidentBytes();
// Sets the peak back to the current size; false where the kernel does not allow it.
bool ResetPeakResident();

// Runs the command line in this process (args without the program's name); its status.
int RunCli(const std::vector<std::string>& Args, std::FILE* Out);
// In a child of its own, so nothing this process holds is counted: the growth of the
// resident peak while Work runs, from a peak reset to the current size; -1 when the child
// failed.
double ChildGrowth(void (*Work)());

// The figures of each benchmark file, added to the table by main.
void AddListFigures();
void AddKeyFigures();
void AddStartupFigures();
// The child of the memory benchmark: loads the data file of Dir in a fresh process and
// prints the resident bytes the list added and its number of classes.
int RunMemoryProbe(const char* Dir);
