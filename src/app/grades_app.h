#pragma once
#include "core/console.h"
#include "core/file_ops.h"

// The whole program over a backend: start-up, the main loop, shutdown, and every end
// through FatalExitHandler. Returns the termination code (CodeScriptEnd when a scripted
// console ran out of keys). Sets every module's state afresh, so it can run many times in
// one process. The second form takes the file operations to use (tests put faults there).
int RunGrades(ConsoleBackend& backend);
int RunGrades(ConsoleBackend& backend, const FileOps& files);

void MainMenu();
bool QuitRequested();
