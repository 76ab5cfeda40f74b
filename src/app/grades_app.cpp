#include "app/grades_app.h"

#include <new>

#include "base/program_end.h"
#include "domain/course_list.h"
#include "maintenance/course_change.h"
#include "maintenance/course_deletion.h"
#include "maintenance/semester_entry.h"
#include "platform/posix_calls.h"
#include "runtime/colour_roles.h"
#include "runtime/fatal_exit.h"
#include "store/course_file.h"
#include "store/rescue_copy.h"
#include "toolkit/display.h"
#include "toolkit/field_editor.h"
#include "toolkit/field_values.h"
#include "toolkit/menu_row.h"
#include "views/gpa_report.h"
#include "views/listing.h"

namespace {

bool g_QuitRequested = false;

constexpr std::string_view MenuRows[] = {
    "PLEASE SELECT A FUNCTION FROM THE FOLLOWING",
    "&UPDATE STORAGE BASE",
    "&VIEW A LISTING OF ALL ENTERED CLASSES",
    "VIEW &EXTENDED LISTING",
    "&DELETE A CERTAIN SELECTION",
    "&CHANGE A CERTAIN ASPECT OF A RECORDED CLASS",
    "COMPUTE &GRADE POINT AVERAGE AND TOTAL NUMBER OF CREDITS",
    "&SAVE AND QUIT ",
    "&QUIT (WITHOUT SAVING RECENT CHANGES)",
};

void ConfirmQuit() {
  TextColor(10);
  WriteLine("CONFIRM NO SAVE (Y/N)");
  CheckOutput();
  int key = ReadKey();
  g_QuitRequested = key == 'Y';
  TextColor(NormalForeground);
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
    for (std::string_view row : MenuRows) WriteMenuRow(row);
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
        NoteCourseListLoaded();  // the file holds the list: nothing left to rescue
        return;
      case 'Q':
        ConfirmQuit();
        return;
      default:
        break;
    }
  }
}

// The screen the user sees while an absent file is created.
static int AnnounceCreating() {
  ClearScreen();
  GotoXY(25, 12);
  WriteLine("THE FILE IS NOT PRESENT.....CREATING");
  return IoResult();
}

int RunGrades(ConsoleBackend& backend) {
  return RunGrades(backend, PosixSystemCalls());
}

void StartUp(ConsoleBackend& backend) {
  InitConsole(backend);
  InstallFatalExitHandler();
  ResetDisplay();
  ResetFieldEditor();
  ResetListing();
  ResetRescueCopy();
  InitDisplay();
  InitFieldLimits();
  HideCursor();
  SetBreakCheck(false);
  g_QuitRequested = false;
  CreatePlaceholderHead();
  SetNormalColours();
}

int RunGrades(ConsoleBackend& backend, const SystemCalls& files) {
  SetSystemCalls(files);
  int code = 0;
  try {
    StartUp(backend);
    if (LoadCourseFile(AnnounceCreating) == LoadOutcome::CreatedEmpty) Delay(500);
    NoteCourseListLoaded();
    while (!g_QuitRequested) MainMenu();
    TextBackground(0);
    TextColor(7);
    ClearScreen();
    RestoreCursor();
    // A terminal that failed while a key was read blind ends as the failure it is, even
    // after a save.
    CheckOutput();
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
