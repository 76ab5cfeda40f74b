#include "app/grades_app.h"

#include <new>

#include "core/course_file.h"
#include "core/course_list.h"
#include "core/fatal_exit.h"
#include "core/program_end.h"
#include "core/rescue_copy.h"
#include "maintenance/course_change.h"
#include "maintenance/course_deletion.h"
#include "maintenance/semester_entry.h"
#include "platform/file_io.h"
#include "toolkit/display.h"
#include "views/gpa_report.h"
#include "views/listing.h"

namespace {

bool g_QuitRequested = false;

void WriteHotKeyLine(std::string_view before, char key, std::string_view after) {
  WriteText(before);
  SetHotKeyColours();
  WriteText(std::string_view(&key, 1));
  SetNormalColours();
  WriteLine(after);
  LineBreak();
  CheckOutput();
}

void ConfirmQuit() {
  TextColor(10);
  WriteLine("CONFIRM NO SAVE (Y/N)");
  CheckOutput();
  int key = ReadKey();
  g_QuitRequested = key == 'Y';
  TextColor(12);
}

}  // namespace

bool QuitRequested() {
  return g_QuitRequested;
}

void MainMenu() {
  // Unknown keys start the pass again; a loop, so their number does not matter.
  for (;;) {
    g_QuitRequested = false;
    ClearScreen();
    WriteLine("PLEASE SELECT A FUNCTION FROM THE FOLLOWING");
    LineBreak();
    CheckOutput();
    WriteHotKeyLine("", 'U', "PDATE STORAGE BASE");
    WriteHotKeyLine("", 'V', "IEW A LISTING OF ALL ENTERED CLASSES");
    WriteHotKeyLine("VIEW ", 'E', "XTENDED LISTING");
    WriteHotKeyLine("", 'D', "ELETE A CERTAIN SELECTION");
    WriteHotKeyLine("", 'C', "HANGE A CERTAIN ASPECT OF A RECORDED CLASS");
    WriteHotKeyLine("COMPUTE ", 'G', "RADE POINT AVERAGE AND TOTAL NUMBER OF CREDITS");
    WriteHotKeyLine("", 'S', "AVE AND QUIT ");
    WriteHotKeyLine("", 'Q', "UIT (WITHOUT SAVING RECENT CHANGES)");
    FlushKeyboard();
    switch (UpperCaseKey(ReadKey())) {
      case 'U':
        EnterSemester();
        return;
      case 'V':
        ShowListing(1);
        return;
      case 'E':
        ShowListing(2);
        return;
      case 'D':
        DeleteCourse();
        return;
      case 'C':
        ChangeMenu();
        return;
      case 'G':
        ShowGpaReport();
        return;
      case 'S':
        g_QuitRequested = true;
        SaveCourseFile();
        return;
      case 'Q':
        ConfirmQuit();
        return;
      default:
        break;
    }
  }
}

int RunGrades(ConsoleBackend& backend) {
  return RunGrades(backend, PosixFileOps());
}

int RunGrades(ConsoleBackend& backend, const FileOps& files) {
  SetFileOps(files);
  InitConsole(backend);
  InstallFatalExitHandler();
  ResetToolkit();
  ResetListing();
  ResetRescueCopy();
  g_QuitRequested = false;
  int code = 0;
  try {
    InitDisplay();
    InitFieldLimits();
    HideCursor();
    SetBreakCheck(false);
    g_QuitRequested = false;
    CreatePlaceholderHead();
    SetNormalColours();
    LoadCourseFile();
    NoteCourseListLoaded();
    while (!g_QuitRequested) MainMenu();
    TextBackground(0);
    TextColor(7);
    ClearScreen();
    RestoreCursor();
  } catch (const ProgramEnd& end) {
    code = end.Code;
  } catch (const std::bad_alloc&) {
    code = CodeOutOfMemory;
  }
  if (code == CodeScriptEnd) {
    // A test's keys ran out: the screen stays as it was for the test to read.
    ReleaseCourseFile();
    ReleaseCourseList();
    return code;
  }
  // Unsaved classes outlive a failed end; the data file stays as it was.
  WriteRescueCopy(code);
  SetTerminationCode(code);
  try {
    FatalExitHandler();
  } catch (...) {
    // A failure while ending is not reported again.
  }
  ReleaseCourseFile();
  return code;
}
