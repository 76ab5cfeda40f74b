#pragma once
#include "base/system_calls.h"
#include "domain/rules.h"
#include "domain/screen_manners.h"
#include "runtime/console.h"

// What the configuration chooses for the screens: their manners, and the rules the G
// screen counts under when a manner says so. The default is the screens as they always were.
struct ScreenChoices {
  ScreenManners Manners;
  Rules Rule;
};

// The whole program over a backend: start-up, the main loop, shutdown, and every end
// through FatalExitHandler. Returns the termination code (CodeScriptEnd when a scripted
// console ran out of keys). Sets every module's state afresh, so it can run many times in
// one process. The second form takes the file operations to use (tests put faults there).
int RunGrades(ConsoleBackend& backend);
int RunGrades(ConsoleBackend& backend, const SystemCalls& files);
int RunGrades(ConsoleBackend& backend, const SystemCalls& files, const ScreenChoices& choices);

// Start-up up to the loading of the course file: the console bound to backend, every
// module set afresh, the toolkit started, an empty list, the normal colours. Tests and
// benchmarks that drive one feature start the same way.
void StartUp(ConsoleBackend& backend, const ScreenChoices& choices = {});

void MainMenu();
// True once S or a confirmed Q has ended the main loop.
bool EndRequested();
