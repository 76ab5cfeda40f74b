// grades add over a million classes beside the least any writer does to add a class: the
// list loaded under the lock and saved. Neither syncs, and both save to a name of their
// own, so the data file stays as it is from pass to pass and the figure is the program's
// work, not the disk's.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/system_calls.h"
#include "bench_support.h"
#include "cli/command_line.h"
#include "commands/command_table.h"
#include "domain/course_list.h"
#include "platform/posix_calls.h"
#include "store/course_file.h"

namespace {

int NoFsync(int) {
  return 0;
}
int RenameAside(int fromDir, const char* from, int toDir, const char*) {
  return renameat(fromDir, from, toDir, "GRDBK2.saved");
}
const SystemCalls& SaveAside() {
  static SystemCalls ops = [] {
    SystemCalls o = PosixSystemCalls();
    o.Fsync = NoFsync;
    o.Renameat = RenameAside;
    return o;
  }();
  return ops;
}

void BM_CliAdd(benchmark::State& state) {
  static bool added = false;
  if (!added) {
    added = true;
    AddFigure({"add over 1000000 classes", Key("cli-add", Million), Key("cli-add-floor", Million),
               0, "the list loaded under the lock and saved", 1.2, "ms", 1e3});
    AddFigure({"the same beside the save alone", Key("cli-add", Million),
               Key("cli-add-save", Million), 0, "the save of the loaded list", 0, "ms", 1e3});
  }
  const std::string dir = DataDirFor(Million);
  const std::string file = dir + "/GRDBK2";
  const std::string saved = dir + "/GRDBK2.saved";
  SetSystemCalls(SaveAside());
  std::FILE* devnull = std::fopen("/dev/null", "w");
  const std::vector<std::string> args = {"grades",    "-f",        file,        "add",
                                         "FALL 2030", "CS:101",    "3",         "A",
                                         "--name",    "BENCHMARK", "--teacher", "SMITH"};
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  double save = 0;
  auto plain = [&] {
    SetCourseFilePath(file.c_str());
    LockCourseFile();
    CreatePlaceholderHead();
    LoadCourseFileReadOnly();
    save = TimeOnce(SaveCourseFile);
    ReleaseCourseFile();
    SetCourseFilePath(nullptr);
  };
  int status = 0;
  bool addFirst = false;
  for (auto _ : state) {
    addFirst = !addFirst;
    double t = 0, floor = 0;
    auto add = [&] {
      ReleaseCourseList();
      unlink(saved.c_str());
      t = TimeOnce([&] {
        status |= RunCommandLine(CommandTable(), static_cast<int>(argv.size()), argv.data(),
                                 devnull, devnull)
                      .Status;
      });
      SetCourseFilePath(nullptr);
    };
    if (addFirst) add();
    ReleaseCourseList();
    unlink(saved.c_str());
    floor = TimeOnce(plain);
    if (!addFirst) add();
    state.SetIterationTime(t);
    AddSample(Key("cli-add", Million), t);
    AddSample(Key("cli-add-floor", Million), floor);
    AddSample(Key("cli-add-save", Million), save);
  }
  // The last pass that ran add left its file: one class more than the data file.
  if (addFirst) {
    ReleaseCourseList();
    unlink(saved.c_str());
    RunCommandLine(CommandTable(), static_cast<int>(argv.size()), argv.data(), devnull, devnull);
    SetCourseFilePath(nullptr);
  }
  struct stat st {};
  if (status != 0 || stat(saved.c_str(), &st) != 0 ||
      static_cast<size_t>(st.st_size) != (Million + 1) * sizeof(CourseRecord))
    state.SkipWithError("add failed or saved the wrong size");
  unlink(saved.c_str());
  ReleaseCourseList();
  std::fclose(devnull);
  SetSystemCalls(PosixSystemCalls());
}
BENCHMARK(BM_CliAdd)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
