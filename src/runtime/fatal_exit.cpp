#include "runtime/fatal_exit.h"

#include "domain/course_list.h"
#include "runtime/console.h"
#include "store/course_file.h"

namespace {
int g_Code = 0;
bool g_Installed = false;
}  // namespace

int TerminationCode() {
  return g_Code;
}
void SetTerminationCode(int Code) {
  g_Code = Code;
}

// The program's entry calls the handler itself at every end (there is no run-time exit
// chain to hook into); installing only arms it, so it runs once per run.
void InstallFatalExitHandler() {
  g_Installed = true;
  g_Code = 0;
}

bool CodeHasMessage(int Code) {
  int low = Code & 0xFF;
  return low != 0 && low != 255;
}

std::string FatalMessage(int Code) {
  return "FATAL ERROR HAS OCCURED....TERMINATION CODE IS........." + std::to_string(Code);
}

void FatalExitHandler() {
  if (!g_Installed) return;
  g_Installed = false;
  SetWindow(1, 1, ScreenCols, ScreenRows);
  CloseCourseFile();
  ReleaseCourseList();
  TextBackground(0);
  TextColor(7);
  if (g_Code != 0) ClearScreen();
  LineBreak();
  if (CodeHasMessage(g_Code)) {
    WriteText(FatalMessage(g_Code));
    LineBreak();
  }
  // A failing write here is not reported again.
  IoResult();
}
