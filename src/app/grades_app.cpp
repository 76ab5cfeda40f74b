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
#include "toolkit/manners.h"
#include "toolkit/menu_row.h"
#include "views/gpa_report.h"
#include "views/listing.h"

namespace {

bool g_EndRequested = false;

void ConfirmQuit() {
  TextColor(10);
  WriteLine("CONFIRM NO SAVE (Y/N)");
  CheckOutput();
  int key = ReadKey();
  g_EndRequested = key == 'Y';
  TextColor(NormalForeground);
}

void SaveAndQuit() {
  g_EndRequested = true;
  SaveCourseFile();
  NoteListMatchesFile();  // nothing left to rescue
}

// The main menu: each entry's text with its hot letter marked (the key is that letter)
// and what it runs.
struct MainMenuEntry {
  std::string_view Text;
  void (*Action)();
};
constexpr std::string_view MainMenuTitle = "PLEASE SELECT A FUNCTION FROM THE FOLLOWING";
constexpr MainMenuEntry MainMenuEntries[] = {
    {"&UPDATE STORAGE BASE", EnterSemester},
    {"&VIEW A LISTING OF ALL ENTERED CLASSES", [] { ShowListing(ListingMode::Regular); }},
    {"VIEW &EXTENDED LISTING", [] { ShowListing(ListingMode::Extended); }},
    {"&DELETE A CERTAIN SELECTION", DeleteCourse},
    {"&CHANGE A CERTAIN ASPECT OF A RECORDED CLASS", ChangeMenu},
    {"COMPUTE &GRADE POINT AVERAGE AND TOTAL NUMBER OF CREDITS", ShowGpaReport},
    {"&SAVE AND QUIT ", SaveAndQuit},
    {"&QUIT (WITHOUT SAVING RECENT CHANGES)", ConfirmQuit},
};

}  // namespace

bool EndRequested() {
  return g_EndRequested;
}

void MainMenu() {
  // Unknown keys start the pass again; a loop, so their number does not matter.
  for (;;) {
    g_EndRequested = false;
    ClearScreen();
    WriteMenuRow(MainMenuTitle);
    for (const MainMenuEntry& e : MainMenuEntries) WriteMenuRow(e.Text);
    FlushKeyboard();
    const int key = UpperCaseKey(ReadKey());
    for (const MainMenuEntry& e : MainMenuEntries) {
      if (HotKeyOf(e.Text) != key) continue;
      e.Action();
      return;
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

void StartUp(ConsoleBackend& backend, const ScreenChoices& choices) {
  InitConsole(backend);
  SetManners(choices.Manners);
  SetGpaRules(choices.Rule);
  InstallFatalExitHandler();
  ResetDisplay();
  ResetFieldEditor();
  ResetListing();
  ResetRescueCopy();
  InitDisplay();
  InitFieldLimits();
  HideCursor();
  SetBreakCheck(false);
  g_EndRequested = false;
  CreatePlaceholderHead();
  SetNormalColours();
}

int RunGrades(ConsoleBackend& backend, const SystemCalls& files) {
  return RunGrades(backend, files, ScreenChoices{});
}

int RunGrades(ConsoleBackend& backend, const SystemCalls& files, const ScreenChoices& choices) {
  SetSystemCalls(files);
  int code = 0;
  try {
    StartUp(backend, choices);
    if (LoadCourseFile(AnnounceCreating) == LoadOutcome::CreatedEmpty) Delay(500);
    NoteListMatchesFile();
    while (!g_EndRequested) MainMenu();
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
